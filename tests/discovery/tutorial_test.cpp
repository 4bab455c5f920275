/*
 * Tests the tutorial screen controller, shown inside a navigation controller at 320 by 568, and
 * the fonts named by the bundled SVG pictures. The fixture sets a TutorialOwner as delegate, which
 * records finish callbacks, then loads the view before each test runs. The tests check the page
 * layout and each page's pictures. They check that swiping moves the page index, the dots and the
 * skip button text together, and that the skip button reports a finish from both the first and
 * last page. A separate test reads every bundled SVG and checks that each font-family it names is
 * installed.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "discovery/HVTutorialViewController.h"
#include "platform/screens/NavigationController.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/ScrollView.h"

namespace {

// Keeps every widget passed to the finish callback in call order, duplicates included, so a test
// can count finishes and check who sent them.
struct TutorialOwner : HVTutorialViewControllerDelegate {
  void tutorialViewControllerFinished(QWidget* tutorial) override { finishedBy.append(tutorial); }
  QList<QWidget*> finishedBy;
};

class TutorialTest : public ::testing::Test {
 protected:
  // The delegate is set before the view loads, and the 320 by 568 size is set before
  // loadViewIfNeeded; the geometry expectations below assume this size.
  void SetUp() override {
    tutorial = new HVTutorialViewController;
    tutorial->setDelegate(&owner);
    navigation = std::make_unique<halvery::NavigationController>(tutorial);
    navigation->resize(320, 568);
    navigation->show();
    tutorial->loadViewIfNeeded();
  }

  // A swipe of `pages` pages (negative: back) that comes to rest.
  void swipe(int pages) {
    halvery::ScrollView* pager = tutorial->backgroundScrollView();
    // Drags 0.6 of the pager's width per page, and a negative x moves forward. For example, with
    // the 330-wide pager, swipe(1) drags by -198 and swipe(-1) by +198.
    pager->dragBy(QPointF(-pages * pager->width() * 0.6, 0));
  }

  // Declared before navigation, so it is destroyed after it and outlives any callback made while
  // the navigation controller is torn down.
  TutorialOwner owner;
  // Handed to the navigation controller in SetUp; the fixture never deletes it itself.
  HVTutorialViewController* tutorial = nullptr;
  std::unique_ptr<halvery::NavigationController> navigation;
};

}  // namespace

TEST_F(TutorialTest, NinePagesWithTheirOwnPictures) {
  const QList<QWidget*>& pages = tutorial->tutorialScreens();
  ASSERT_EQ(pages.size(), 9);
  // The pager is 330 wide: a 320 page plus a 10-point gap. Page i therefore starts at i * 330, and
  // the content width 9 * 320 + 90 = 2970 holds nine gaps, one of them after the last page.
  EXPECT_EQ(tutorial->backgroundScrollView()->geometry(), QRect(0, 0, 330, 568));
  EXPECT_EQ(tutorial->backgroundScrollView()->contentSize(), QSize(9 * 320 + 90, 568));
  for (int i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i]->geometry(), QRect(i * 330, 0, 320, 568)) << i;
    QStringList names;
    for (QWidget* part : pages[i]->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      names << part->objectName();
    // Page 0 holds only the welcome picture, and pages 1 to 8 hold a top and bottom picture named
    // by their page. For example, page 3 must have the direct children Tutorial-Top-3 and then
    // Tutorial-Bottom-3, in that order.
    const QStringList expected = i == 0 ? QStringList{"Tutorial-Welcome"}
                                        : QStringList{QStringLiteral("Tutorial-Top-%1").arg(i),
                                                      QStringLiteral("Tutorial-Bottom-%1").arg(i)};
    EXPECT_EQ(names, expected) << i;
    // Every picture is one of the app's own drawings.
    for (const QString& name : expected)
      EXPECT_FALSE(halvery::bundleImageSize(name).isEmpty()) << name.toStdString();
  }
  // The bar picture is not a page child, so its presence in the bundle is checked on its own.
  EXPECT_FALSE(halvery::bundleImageSize(QStringLiteral("Tutorial-Bar")).isEmpty());
  EXPECT_EQ(tutorial->pageControl()->numberOfPages(), 9);
  EXPECT_EQ(tutorial->pageControl()->currentPage(), 0);
  EXPECT_EQ(tutorial->skipButton()->text(), QStringLiteral("Exit"));
}

TEST_F(TutorialTest, SwipesMoveTheDotsAndTheLastPageSaysDone) {
  swipe(1);
  EXPECT_EQ(tutorial->tutorialIndex(), 1);
  EXPECT_EQ(tutorial->pageControl()->currentPage(), 1);
  // Seven more swipes reach index 8, the last of nine pages, where the button reads Done instead
  // of Exit.
  for (int page = 2; page <= 8; ++page) swipe(1);
  EXPECT_EQ(tutorial->tutorialIndex(), 8);
  EXPECT_EQ(tutorial->skipButton()->text(), QStringLiteral("Done"));
  // Writes a screenshot next to the test binary; it asserts nothing.
  navigation->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/tutorial_last_page.png"));
  swipe(1);  // nothing beyond the last page
  EXPECT_EQ(tutorial->tutorialIndex(), 8);
  swipe(-1);
  EXPECT_EQ(tutorial->tutorialIndex(), 7);
  EXPECT_EQ(tutorial->skipButton()->text(), QStringLiteral("Exit"));
  EXPECT_EQ(tutorial->pageControl()->currentPage(), 7);

  // The dots take no touches, so they never show another page than the one shown.
  QTest::mouseClick(tutorial->pageControl(), Qt::LeftButton, {}, QPoint(5, 15));
  // Clicks near both ends of the control leave the page at 7, and the attribute check below shows
  // why.
  QTest::mouseClick(tutorial->pageControl(), Qt::LeftButton, {}, QPoint(135, 15));
  EXPECT_EQ(tutorial->pageControl()->currentPage(), 7);
  EXPECT_EQ(tutorial->tutorialIndex(), 7);
  EXPECT_TRUE(tutorial->pageControl()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TutorialTest, TheBarButtonFinishesOnAnyPage) {
  // The first click comes on page 0 and the second on page 8, so the owner must have recorded the
  // same tutorial twice.
  QTest::mouseClick(tutorial->skipButton(), Qt::LeftButton);
  for (int page = 1; page <= 8; ++page) swipe(1);
  QTest::mouseClick(tutorial->skipButton(), Qt::LeftButton);
  EXPECT_EQ(owner.finishedBy, QList<QWidget*>({tutorial, tutorial}));
}

// The tour's pages (and the other pictures with words) name one face the app
// has: a list of faces is read as one unknown name and drawn in a wider
// stand-in that runs to the window's edges.
TEST(BundlePictures, TheirWordsAreSetInAFaceTheAppHas) {
  // Called only for its side effect of loading the app's faces, which must happen before hasFamily
  // is asked about them.
  halvery::appFont(0, 14);  // the app's faces are loaded
  // Captures the whole quoted value of each font-family attribute, so a comma-separated list is
  // checked as one family name.
  const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
  int named = 0;
  for (QDirIterator it(QStringLiteral(":/images"), {QStringLiteral("*.svg")}); it.hasNext();) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    // Counts every font-family attribute across all files; the final check fails if no bundled SVG
    // names a face, so the loop cannot pass without checking anything.
    for (auto match = family.globalMatch(svg); match.hasNext(); ++named) {
      const QString face = match.next().captured(1);
      EXPECT_TRUE(QFontDatabase::hasFamily(face))
          << file.fileName().toStdString() << ": " << face.toStdString();
    }
  }
  EXPECT_GT(named, 0);
}
