/*
 * Builds the first-run tutorial that the storyboard creates under kIdentifier. viewDidLoad lays
 * out a paged scroll view of kNumberOfPages pages: the first page is a welcome picture, and each
 * later page is a numbered top and bottom picture pair. Over the pages it places a bar with page
 * dots and an Exit button. When scrolling settles, the page whose left edge is at the screen's
 * left becomes current, which updates the dots and turns the button into Done on the last page.
 * next and previous scroll by one page, clamped at both ends. Both Exit and Done only tell the
 * delegate.
 */
#include "discovery/HVTutorialViewController.h"

#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "app/Colours.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/ScrollView.h"

namespace {

// The bar's picture behind the dots and the button.
class TutorialBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The bar picture is stretched to the bar's size.
    painter.drawPixmap(0, 0, halvery::bundlePixmap(QStringLiteral("Tutorial-Bar"), size()));
  }
};

// A picture kept at its own size at the top of its frame (the phone's top-aligned mode).
class TopAlignedImage : public QWidget {
 public:
  TopAlignedImage(const QString& name, QWidget* parent) : QWidget(parent), m_name(name) {}
  QString imageName() const { return m_name; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The picture keeps its natural size, is centred horizontally and sits at the top. One wider
    // than the frame gets a negative x and is cut off on both sides.
    const QSize own = halvery::bundleImageSize(m_name);
    const QPixmap picture = halvery::bundlePixmap(m_name, own);
    painter.drawPixmap((width() - own.width()) / 2, 0, picture);
  }

 private:
  QString m_name;
};

// A picture stretched over its whole frame.
class StretchedImage : public QWidget {
 public:
  StretchedImage(const QString& name, QWidget* parent) : QWidget(parent), m_name(name) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The image is drawn scaled to fill the whole frame.
    painter.drawImage(rect(), halvery::bundleImage(m_name, size()));
  }

 private:
  QString m_name;
};

}  // namespace

HVTutorialViewController::HVTutorialViewController(QWidget* parent) : halvery::ViewController(parent) {}

HVTutorialViewController::~HVTutorialViewController() = default;

void HVTutorialViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The factory ignores the context it is given.
  storyboard.registerScreen(kIdentifier, [](HVContext&) { return new HVTutorialViewController; });
}

void HVTutorialViewController::viewDidLoad() {
  halvery::ViewController::viewDidLoad();
  const int w = width();
  const int h = height();

  m_backgroundScrollView = new halvery::ScrollView(this);
  // The scroll view is wider than the screen by kPageGap, and page i starts at i * (w + kPageGap).
  // For example, with w 320 and a gap of 10, pages start at 0, 330 and 660, and the content is
  // kNumberOfPages * 330 wide.
  m_backgroundScrollView->setGeometry(0, 0, w + kPageGap, h);
  m_backgroundScrollView->setPagingEnabled(true);
  m_backgroundScrollView->setContentSize(QSize(kNumberOfPages * w + kNumberOfPages * kPageGap, h));
  connect(m_backgroundScrollView, &halvery::ScrollView::didEndDecelerating, this,
          [this] { scrollViewDidEndDecelerating(); });

  for (int i = 0; i < kNumberOfPages; ++i) {
    auto* page = new QWidget(m_backgroundScrollView->contentView());
    page->setGeometry(i * (w + kPageGap), 0, w, h);
    page->setObjectName(QStringLiteral("tutorialPage%1").arg(i));
    // Page 0 is the welcome picture filling the page; the numbered picture names start at 1.
    if (i == 0) {
      auto* welcome = new halvery::ImageView(page);
      welcome->setGeometry(page->rect());
      welcome->setContentMode(halvery::ImageView::ContentMode::AspectFill);
      welcome->setImageNamed(QStringLiteral("Tutorial-Welcome"));
      welcome->setObjectName(welcome->imageName());
    } else {
      const QString top = QStringLiteral("Tutorial-Top-%1").arg(i);
      const QString bottom = QStringLiteral("Tutorial-Bottom-%1").arg(i);
      auto* topView = new TopAlignedImage(top, page);
      // Both pictures are 320 wide whatever w is. The top one fills the height above the bottom
      // strip of kBottomImageHeight.
      topView->setGeometry(0, 0, 320, h - kBottomImageHeight);
      topView->setObjectName(top);
      auto* bottomView = new StretchedImage(bottom, page);
      bottomView->setGeometry(0, h - kBottomImageHeight, 320, kBottomImageHeight);
      bottomView->setObjectName(bottom);
    }
    m_tutorialScreens.append(page);
  }

  auto* bar = new TutorialBar(this);
  // The bar is created after the scroll view, so as a later sibling it stacks above the pages.
  bar->setGeometry(0, h - kBarHeight, 320, kBarHeight);
  m_pageControl = new halvery::PageControl(bar);
  m_pageControl->setGeometry(5, 0, 140, kBarHeight);
  m_pageControl->setNumberOfPages(kNumberOfPages);
  m_pageControl->setPageIndicatorTintColor(Qt::black);
  // The current page's dot is in the app's green; the others are black.
  m_pageControl->setCurrentPageIndicatorTintColor(halveryGreenColourWithAlpha(1.0));

  m_skipButton = new QPushButton(QStringLiteral("Exit"), bar);
  // The button takes the last 50 points of the 320-wide bar.
  m_skipButton->setGeometry(270, 0, 50, kBarHeight);
  m_skipButton->setFont(halvery::appFont(5, 16));
  m_skipButton->setFlat(true);
  m_skipButton->setFocusPolicy(Qt::NoFocus);
  m_skipButton->setCursor(Qt::PointingHandCursor);
  m_skipButton->setStyleSheet(
      QStringLiteral("QPushButton { color: black; background: transparent; border: none; }"));
  connect(m_skipButton, &QPushButton::clicked, this, [this] { skipPressed(); });
}

void HVTutorialViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, halvery::bundlePixmap(QStringLiteral("Map-BKG"), size()));
}

void HVTutorialViewController::showIndex(int index) {
  m_tutorialIndex = index;
  m_pageControl->setCurrentPage(m_tutorialIndex);
  // Only the last page shows Done; either label leads to skipPressed.
  m_skipButton->setText(m_tutorialIndex == kNumberOfPages - 1 ? QStringLiteral("Done")
                                                              : QStringLiteral("Exit"));
}

void HVTutorialViewController::scrollViewDidEndDecelerating() {
  int index = m_tutorialIndex;
  for (int i = 0; i < m_tutorialScreens.size(); ++i) {
    QWidget* page = m_tutorialScreens[i];
    // Each page's position is mapped into this controller's coordinates, and the page at exactly x
    // 0 becomes current. If no page matches, the previous index stays.
    if (page->parentWidget()->mapTo(this, page->pos()).x() == 0) index = i;
  }
  showIndex(index);
}

void HVTutorialViewController::skipPressed() {
  // The controller only notifies the delegate; closing the tutorial is left to the delegate.
  if (HVTutorialViewControllerDelegate* d = delegate()) d->tutorialViewControllerFinished(this);
}

void HVTutorialViewController::nextPressed() {
  // The index moves at once, but the dots and button text change only through showIndex.
  m_tutorialIndex = std::min(m_tutorialIndex + 1, kNumberOfPages - 1);
  m_backgroundScrollView->scrollRectToVisible(m_tutorialScreens[m_tutorialIndex]->geometry(), true);
}

void HVTutorialViewController::previousPressed() {
  // The index is clamped at the first page.
  m_tutorialIndex = std::max(m_tutorialIndex - 1, 0);
  m_backgroundScrollView->scrollRectToVisible(m_tutorialScreens[m_tutorialIndex]->geometry(), true);
}
