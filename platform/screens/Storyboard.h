#pragma once
// The app's screens by identifier: each feature library registers a factory
// for its screens (and the few views made by name), so that a screen can open
// another without linking its library. The app's context owns the storyboard
// and every factory is handed that context, from which the screen it makes
// takes what it works with.

#include <QHash>
#include <QString>

#include <functional>

class QWidget;
// The app's context (app/HVContext.h); opaque here.
class HVContext;

namespace halvery {

class ViewController;

class Storyboard {
 public:
  // Makes a new widget from the context; the caller parents or pushes it.
  using Factory = std::function<QWidget*(HVContext& context)>;

  // Factories are handed `context`, which outlives the storyboard.
  explicit Storyboard(HVContext& context);
  ~Storyboard();
  Storyboard(const Storyboard&) = delete;
  Storyboard& operator=(const Storyboard&) = delete;

  // Replaces any earlier factory of the identifier.
  void registerScreen(const QString& identifier, Factory factory);
  // Registers only when the identifier has no factory yet (stand-ins).
  bool registerScreenIfAbsent(const QString& identifier, Factory factory);
  bool contains(const QString& identifier) const;

  // Null when the identifier is unknown.
  QWidget* instantiateWithIdentifier(const QString& identifier) const;
  // Null when the identifier is unknown or names no screen.
  ViewController* instantiateViewControllerWithIdentifier(const QString& identifier) const;

  // The widget of the identifier as T (a screen class or an interface it
  // implements), or null.
  template <typename T>
  T* instantiate(const QString& identifier) const {
    return dynamic_cast<T*>(instantiateWithIdentifier(identifier));
  }

 private:
  HVContext& m_context;
  QHash<QString, Factory> m_factories;
};

}  // namespace halvery
