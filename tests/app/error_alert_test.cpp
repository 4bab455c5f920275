/*
 * Checks that displayErrors opens one standard alert with a fixed title, a single OK button and
 * the given messages joined into one text. A single string counts as a list of one, and an empty
 * list still opens the alert with an empty message. The OK button closes the alert.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/ErrorAlert.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/AlertView.h"

using halvery::AlertView;

namespace {
// Each test leaves its alert open, so teardown dismisses every open alert. It then runs deferred
// deletions, so the next test starts with no alerts.
class DisplayErrors : public ::testing::Test {
 protected:
  void TearDown() override {
    halvery_test::dismissAlerts();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};
}  // namespace

TEST_F(DisplayErrors, OpensTheStandardAlertWithJoinedMessages) {
  AlertView* alert = displayErrors(QStringList{"A", "B", "A"});
  ASSERT_NE(alert, nullptr);
  ASSERT_EQ(halvery_test::openAlerts(), QList<AlertView*>{alert});
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->title(), "The Following Errors Occurred");
  // Messages are joined with carriage returns, and duplicates are kept in their order.
  EXPECT_EQ(alert->message(), "A\rB\rA");
  EXPECT_EQ(alert->buttonTitles(), QStringList{"OK"});
  alert->clickButtonAtIndex(0);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

TEST_F(DisplayErrors, SingleTextIsAListOfOne) {
  AlertView* alert = displayErrors(QStringLiteral("To proceed, you must log in. Thx"));
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "To proceed, you must log in. Thx");
}

TEST_F(DisplayErrors, EmptyListShowsAnEmptyMessage) {
  AlertView* alert = displayErrors(QStringList{});
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(halvery_test::openAlerts(), QList<AlertView*>{alert});
  EXPECT_EQ(alert->title(), "The Following Errors Occurred");
  EXPECT_EQ(alert->message(), "");
  EXPECT_EQ(alert->buttonTitles(), QStringList{"OK"});
  // joinedErrorMessage adds no separator: no messages give an empty text, and one message comes
  // back unchanged.
  EXPECT_EQ(joinedErrorMessage({}), "");
  EXPECT_EQ(joinedErrorMessage({"only"}), "only");
}
