#pragma once
// The app's screens by identifier: each feature library registers a factory
// for its screens (and the few views made by name), so that a screen can open
// another without linking its library. The composition root makes the one
// storyboard and has every library register into it; tests make their own.

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace halvery {

class ViewController;

class Storyboard {
 public:
  // Makes a new widget (or hands out one that the library keeps, such as a
  // shared screen); the caller parents or pushes it.
  using Factory = std::function<QWidget*()>;

  // The new storyboard becomes the current one.
  Storyboard();
  ~Storyboard();
  Storyboard(const Storyboard&) = delete;
  Storyboard& operator=(const Storyboard&) = delete;

  // The current storyboard ("Main"), or null.
  static Storyboard* main();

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
  QHash<QString, Factory> m_factories;
};

}  // namespace halvery
