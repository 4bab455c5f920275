#pragma once
// The app's navigation stack of screens, with push and pop transitions and the
// appearance calls in the phone's order.

#include <QList>
#include <QPointer>
#include <QStackedWidget>

#include <memory>

namespace halvery {

class ViewController;

class NavigationController : public QStackedWidget {
  Q_OBJECT

 public:
  enum class Transition { None, PushFromRight, PushFromLeft, Fade };

  // The duration of the animated push and pop.
  static constexpr int kPushDurationMs = 350;

  explicit NavigationController(ViewController* root = nullptr, QWidget* parent = nullptr);
  ~NavigationController() override;

  // The stack, root first (the phone's childViewControllers).
  QList<ViewController*> viewControllers() const;
  ViewController* topViewController() const;
  ViewController* rootViewController() const;

  // Takes the screen (unless a keeper keeps it, see ViewController). Pushing a
  // screen that is already on the stack does nothing.
  void pushViewController(ViewController* screen, bool animated);
  // The popped screen, or null when only the root is left. A popped screen is
  // deleted later (with deleteLater) unless a keeper keeps it.
  ViewController* popViewControllerAnimated(bool animated);
  void popToRootViewControllerAnimated(bool animated);
  // Does nothing when the screen is not on the stack.
  void popToViewController(ViewController* screen, bool animated);
  // Replaces the whole stack; the last one shows.
  void setViewControllers(const QList<ViewController*>& screens, bool animated);

  // Like a transition added to the navigation view's layer: the next change of
  // the shown screen, animated or not, shows it for `ms` milliseconds.
  void addTransition(Transition transition, int ms);

  bool isTransitioning() const { return m_running != nullptr; }
  // Ends a running transition at once.
  void finishTransition();

 signals:
  // After the appearance calls of a change have all run.
  void didShowViewController(halvery::ViewController* screen);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Running;
  void changeStack(QList<ViewController*> stack, bool animated, Transition defaultTransition);
  void complete();
  void adopt(ViewController* screen);
  void release(ViewController* screen);

  QList<QPointer<ViewController>> m_stack;
  Transition m_pendingTransition = Transition::None;
  int m_pendingDurationMs = 0;
  std::unique_ptr<Running> m_running;
  quint64 m_changeCount = 0;
};

}  // namespace halvery
