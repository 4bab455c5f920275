#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "platform/Animations.h"
#include "platform/ScrollIndicator.h"
#include "platform/ScrollView.h"

namespace {

TEST(ScrollView, ThePersonsScrollingShowsTheIndicatorAndCodeDoesNot) {
  halvery::Animations::setInstant(true);
  halvery::ScrollView view;
  view.setGeometry(0, 0, 320, 200);
  view.setContentSize(QSize(320, 1000));
  view.show();
  auto* indicator = view.findChild<halvery::ScrollIndicator*>();
  ASSERT_NE(indicator, nullptr);

  view.setContentOffset(QPointF(0, 100), false);
  EXPECT_FALSE(indicator->isVisible());

  // A drag half way down: a thin bar at the right edge, in the middle of its travel.
  view.dragBy(QPointF(0, -300));
  EXPECT_EQ(view.contentOffset(), QPointF(0, 400));
  ASSERT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->geometry().right(), view.width() - 1 - halvery::ScrollIndicator::kWidth);
  EXPECT_EQ(indicator->height(), (200 - 2 * halvery::ScrollIndicator::kWidth) * 200 / 1000);
  EXPECT_NEAR(indicator->geometry().center().y(), 100, 2);
  EXPECT_TRUE(halvery_test::waitUntil([&] { return !indicator->isVisible(); }));

  // Content that fits the view shows none.
  view.setContentSize(QSize(320, 150));
  view.dragBy(QPointF(0, -50));
  EXPECT_FALSE(indicator->isVisible());
}

}  // namespace
