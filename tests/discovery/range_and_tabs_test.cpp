#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "discovery/HVSubcategoryPicker.h"
#include "discovery/RangeSelector.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"

namespace {

struct RangeListener : RangeSelectorDelegate {
  void rangeSelectorSelectedUpperValue(RangeSelector*, float upper, float lower) override {
    reports.append({upper, lower});
  }
  QList<QPair<float, float>> reports;  // upper, lower
};

struct TabListener : QObject, HVSubcategoryPickerDelegate {
  void tabPickedAtIndex(int index, const QString& title) override { picks.append({index, title}); }
  QList<QPair<int, QString>> picks;
};

// A drag from one point to another, let go.
void drag(RangeSelector& selector, QPoint from, QPoint to) {
  QTest::mousePress(&selector, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), selector.mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&selector, &move);
  QTest::mouseRelease(&selector, Qt::LeftButton, {}, to);
}

}  // namespace

TEST(RangeSelectorTest, ThumbsReportFractionsOfTheTravelAndStopShortOfEachOther) {
  RangeSelector selector(QRect(0, 0, 280, 40));
  RangeListener listener;
  selector.setDelegate(&listener);
  EXPECT_EQ(selector.totalRange(), 240.0f);
  EXPECT_EQ(selector.leftTab()->geometry(), QRect(0, 0, 40, 40));
  EXPECT_EQ(selector.rightTab()->geometry(), QRect(240, 0, 40, 40));

  // At their starting places: lower 0, upper 1.
  selector.touchesBegan(QPoint(20, 20));
  selector.handleTouch(QPoint(20, 20));
  ASSERT_EQ(listener.reports.size(), 1);
  EXPECT_EQ(listener.reports.last(), qMakePair(1.0f, 0.0f));
  selector.touchesEnded();
  EXPECT_EQ(selector.selectedTab(), nullptr);

  // The left thumb dragged past the right one stops 2 points short of its centre.
  drag(selector, QPoint(20, 20), QPoint(275, 20));
  EXPECT_EQ(selector.leftTab()->x() + selector.leftTab()->width(), 260 - 2);
  EXPECT_EQ(selector.backgroundView()->geometry(), QRect(238, 19, 22, 2));
  EXPECT_EQ(listener.reports.last(), qMakePair(1.0f, 218.0f / 240.0f));

  // The right thumb dragged past the left one stops 2 points right of the left centre.
  drag(selector, QPoint(260, 20), QPoint(0, 20));
  EXPECT_EQ(selector.rightTab()->x(), 238 + 2);
  // Left beyond its end, then the right thumb into the middle: upper never below lower.
  drag(selector, QPoint(230, 20), QPoint(-50, 20));
  EXPECT_EQ(selector.leftTab()->x(), 0);
  drag(selector, QPoint(260, 20), QPoint(120, 20));
  EXPECT_EQ(selector.rightTab()->x(), 100);
  EXPECT_EQ(listener.reports.last(), qMakePair(100.0f / 240.0f, 0.0f));
}

TEST(RangeSelectorTest, TouchesBesideTheThumbsOrCancelledMoveNothing) {
  RangeSelector selector(QRect(0, 0, 280, 40));
  RangeListener listener;
  selector.setDelegate(&listener);

  // A touch between the thumbs moves nothing and reports nothing, even right after a thumb was held.
  selector.touchesBegan(QPoint(20, 20));
  selector.touchesBegan(QPoint(140, 20));
  EXPECT_EQ(selector.selectedTab(), nullptr);
  selector.touchesMoved(QPoint(100, 20));
  EXPECT_TRUE(listener.reports.isEmpty());
  EXPECT_EQ(selector.leftTab()->x(), 0);

  // A cancelled touch lets go of the thumb.
  selector.touchesBegan(QPoint(260, 20));
  EXPECT_EQ(selector.selectedTab(), selector.rightTab());
  selector.touchesCancelled();
  selector.touchesMoved(QPoint(150, 20));
  EXPECT_TRUE(listener.reports.isEmpty());
  EXPECT_EQ(selector.rightTab()->x(), 240);
}

TEST(RangeSelectorTest, NoTravelReportsZero) {
  for (int width : {40, 30}) {
    RangeSelector selector(QRect(0, 0, width, 40));
    RangeListener listener;
    selector.setDelegate(&listener);
    selector.touchesBegan(QPoint(5, 20));
    selector.handleTouch(QPoint(10, 20));
    ASSERT_EQ(listener.reports.size(), 1) << width;
    EXPECT_EQ(listener.reports.last(), qMakePair(0.0f, 0.0f)) << width;
  }
}

TEST(SubcategoryPickerTest, TabsLineUpWithTheChosenOneMarked) {
  HVSubcategoryPicker picker(QRect(0, 0, 320, 40), {"Logos", "Web", "Print"}, 1);
  const auto& tabs = picker.tabs();
  ASSERT_EQ(tabs.size(), 3);
  int right = 0;
  for (int i = 0; i < tabs.size(); ++i) {
    const QLabel* label = tabs[i].label;
    EXPECT_EQ(tabs[i].index, i);
    EXPECT_EQ(label->x(), right);
    EXPECT_EQ(label->width(), label->sizeHint().width() + 20);
    EXPECT_EQ(tabs[i].indicator->geometry(), QRect(label->x() + label->width() / 2, 0, 12, 10));
    EXPECT_EQ(tabs[i].indicator->imageName(),
              i == 1 ? QStringLiteral("Arrow-Selected") : QStringLiteral("Arrow"));
    EXPECT_EQ(picker.tabButtons()[i]->geometry(), label->geometry());
    right = label->x() + label->width();
  }
  EXPECT_EQ(picker.backgroundScrollView()->contentSize(), QSize(right, 40));
  EXPECT_EQ(picker.selectedTabIndex(), 1);

  HVSubcategoryPicker empty(QRect(0, 0, 320, 40), {}, 0);
  EXPECT_TRUE(empty.tabs().isEmpty());
  EXPECT_TRUE(empty.backgroundScrollView()->contentSize().isEmpty());
  EXPECT_FALSE(empty.selectedTabInfo());
}

TEST(SubcategoryPickerTest, TouchingAnotherTabSelectsAndReportsIt) {
  HVSubcategoryPicker picker(QRect(0, 0, 320, 40), {"Logos", "Web", "Print"}, 1);
  TabListener listener;
  picker.setDelegate(&listener);
  QTest::mouseClick(picker.tabButtons()[1], Qt::LeftButton);
  EXPECT_TRUE(listener.picks.isEmpty());
  QTest::mouseClick(picker.tabButtons()[2], Qt::LeftButton);
  EXPECT_EQ(listener.picks, (QList<QPair<int, QString>>{{2, QString()}}));
  EXPECT_EQ(picker.selectedIndex(), 2);
  EXPECT_EQ(picker.tabs()[1].indicator->imageName(), QStringLiteral("Arrow"));
  EXPECT_EQ(picker.tabs()[2].indicator->imageName(), QStringLiteral("Arrow-Selected"));

  // With no tab selected at first, touching the first tab selects it.
  HVSubcategoryPicker unselected(QRect(0, 0, 320, 40), {"Logos", "Web"}, 5);
  unselected.setDelegate(&listener);
  EXPECT_EQ(unselected.selectedTabIndex(), -1);
  QTest::mouseClick(unselected.tabButtons()[0], Qt::LeftButton);
  EXPECT_EQ(listener.picks.last(), qMakePair(0, QString()));
  EXPECT_EQ(unselected.selectedTabIndex(), 0);
}

TEST(SubcategoryPickerTest, SnapsToTheTabNearestTheLeftEdge) {
  const QStringList titles{"Accounting", "Architecture", "Consulting", "Design", "Education", "Engineering"};
  HVSubcategoryPicker picker(QRect(0, 0, 320, 40), titles, 0);
  picker.followStripScrolling();
  halvery::ScrollView* strip = picker.backgroundScrollView();
  const auto& tabs = picker.tabs();
  ASSERT_GT(strip->contentSize().width(), 320);

  // Just short of the third tab's start: it is the nearest, not the first or the last one.
  const int third = tabs[2].label->x();
  strip->setContentOffset(QPointF(third - 3, 0), false);
  picker.handleScroll(strip);
  EXPECT_EQ(strip->contentOffset().x(), third);
  // Just past the second tab's start.
  const int second = tabs[1].label->x();
  strip->setContentOffset(QPointF(second + 4, 0), false);
  picker.handleScroll(strip);
  EXPECT_EQ(strip->contentOffset().x(), second);

  // A let-go drag snaps too, once the picker follows the strip.
  strip->setContentOffset(QPointF(0, 0), false);
  strip->dragBy(QPointF(-(third - 5), 0));
  EXPECT_EQ(strip->contentOffset().x(), third);
}
