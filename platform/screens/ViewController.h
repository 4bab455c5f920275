#pragma once
// The base of a screen on the navigation stack: a widget with the load and
// appearance calls of a phone screen.

#include <QPointer>
#include <QWidget>

namespace halvery {

class NavigationController;

class ViewController : public QWidget {
  Q_OBJECT

 public:
  // The size of a screen until a navigation stack gives it its own.
  static constexpr int kDefaultWidth = 320;
  static constexpr int kDefaultHeight = 568;

  explicit ViewController(QWidget* parent = nullptr);
  ~ViewController() override;

  // Runs viewDidLoad once: the stack calls it before the screen first shows;
  // anyone may call it earlier.
  void loadViewIfNeeded();
  bool isViewLoaded() const { return m_viewLoaded; }

  // The stack the screen is on, or null.
  NavigationController* navigationController() const;

  // A screen that a registry keeps for later is not deleted when it leaves the
  // stack; it then has no parent and its keeper deletes it. Others are deleted.
  void setDeletedWhenPopped(bool deleted) { m_deletedWhenPopped = deleted; }
  bool deletedWhenPopped() const { return m_deletedWhenPopped; }

  // Called by the stack in the phone's order: the leaving screen's
  // viewWillDisappear, the coming screen's viewWillAppear, the transition, then
  // viewDidDisappear and viewDidAppear. Overrides call the base version first.
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
  virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }

 private:
  friend class NavigationController;
  QPointer<NavigationController> m_navigationController;
  bool m_viewLoaded = false;
  bool m_deletedWhenPopped = true;
};

}  // namespace halvery
