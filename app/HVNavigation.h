#pragma once
// The screen registry: takes the five menu screens from the context (made
// from the storyboard once and kept), and switches between them on the app's
// one navigation stack.

#include <QObject>
#include <QPointer>
#include <QString>

class HVContext;

namespace halvery {
class NavigationController;
class Storyboard;
class ViewController;
}  // namespace halvery

class HVNavigation : public QObject {
  Q_OBJECT

 public:
  // The five menu screens in index order: projects, messages, favourites,
  // statistics, settings.
  static const QStringList& menuScreenIdentifiers();

  // Screens come from the context's storyboard.
  HVNavigation(halvery::NavigationController* navigationController, HVContext& context,
               QObject* parent = nullptr);
  ~HVNavigation() override;

  // The context's kept screen of the identifier, made on first request; null
  // when the storyboard cannot make it.
  halvery::ViewController* getControllerWithIdentifier(const QString& identifier);
  // The menu screen of index 0..4; null for any other index.
  halvery::ViewController* getControllerWithIndex(int index);
  // Pops to the root at once, then pushes the menu screen, animated.
  void quickJumpToViewControllerWithIndex(int index);
  // Pops to the root at once and pushes a new sign-in screen with the root as
  // its listener.
  void showLogin();

  // Registers a simple titled screen under each menu identifier that has no
  // screen yet, until the feature libraries bring theirs.
  static void registerPlaceholderScreens(halvery::Storyboard& storyboard);

  halvery::NavigationController* navigationController() const;
  HVContext& context() const { return m_context; }

 private:
  QPointer<halvery::NavigationController> m_navigationController;
  HVContext& m_context;
};
