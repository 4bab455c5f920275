#pragma once
// The first-run tutorial: nine pictures to swipe through, page dots and a
// button to leave ("Exit", "Done" on the last page). It stores nothing and
// decides nothing about when it is shown; it tells its delegate when the
// person leaves.

#include <QList>

#include "app/HVScreenInterfaces.h"
#include "platform/screens/ViewController.h"
#include "platform/system/WeakDelegate.h"

class QPushButton;

namespace halvery {
class PageControl;
class ScrollView;
class Storyboard;
}  // namespace halvery

class HVTutorialViewController : public halvery::ViewController, public HVTutorialScreen {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVTutorialViewController");
  static constexpr int kNumberOfPages = 9;
  // Pages are this much narrower than the paging width, so each stop shows one page at the left edge.
  static constexpr int kPageGap = 10;
  static constexpr int kBarHeight = 30;
  static constexpr int kBottomImageHeight = 200;

  explicit HVTutorialViewController(QWidget* parent = nullptr);
  ~HVTutorialViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // HVTutorialScreen
  void setDelegate(HVTutorialViewControllerDelegate* delegate) override { m_delegate.set(delegate); }
  HVTutorialViewControllerDelegate* delegate() const { return m_delegate.get(); }

  void viewDidLoad() override;
  // The page resting at the screen's left edge becomes the current one.
  void scrollViewDidEndDecelerating();
  void skipPressed();
  // One page forward or back, scrolled into view.
  void nextPressed();
  void previousPressed();

  // --- state and parts, for the tutorial's own tests ---
  int tutorialIndex() const { return m_tutorialIndex; }
  const QList<QWidget*>& tutorialScreens() const { return m_tutorialScreens; }
  halvery::ScrollView* backgroundScrollView() const { return m_backgroundScrollView; }
  QPushButton* skipButton() const { return m_skipButton; }
  halvery::PageControl* pageControl() const { return m_pageControl; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showIndex(int index);

  halvery::ScrollView* m_backgroundScrollView = nullptr;
  int m_tutorialIndex = 0;
  QList<QWidget*> m_tutorialScreens;
  QPushButton* m_skipButton = nullptr;
  halvery::PageControl* m_pageControl = nullptr;
  halvery::WeakDelegate<HVTutorialViewControllerDelegate> m_delegate;
};
