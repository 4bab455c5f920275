#pragma once
// The first-run tutorial as the screens that open it see it: made by the
// storyboard as "HVTutorialViewController", it tells its delegate when the
// person has gone through it.

class QWidget;

class HVTutorialViewControllerDelegate {
 public:
  virtual void tutorialViewControllerFinished(QWidget* tutorial) = 0;

 protected:
  ~HVTutorialViewControllerDelegate() = default;
};

class HVTutorialScreen {
 public:
  // The delegate is not owned; it outlives the tutorial (a screen below it on the stack).
  virtual void setDelegate(HVTutorialViewControllerDelegate* delegate) = 0;

 protected:
  ~HVTutorialScreen() = default;
};
