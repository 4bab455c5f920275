// The real hire form opened from a talent's profile and from a favourites row:
// the opener is its delegate, sends the hire and comes back on top.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "discovery/HVFavouritesCell.h"
#include "discovery/HVFavouritesViewController.h"
#include "discovery/HVProfileViewController.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TextView.h"
#include "profile_screens_fixture.h"
#include "projects/HVCreateBookingViewController.h"

namespace {

class HireFromOpenersTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    fixture = std::make_unique<ProfileScreensFixture>(*backend);
    // The real form in place of the stand-in.
    HVCreateBookingViewController::registerInStoryboard(fixture->storyboard);
    ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  }
  void TearDown() override { fixture.reset(); }

  // Fills the form the opener pushed, hires without the agreement and waits
  // for the opener to be on top again; how many hires were sent.
  QString hireThroughForm(halvery::ViewController* opener) {
    auto* form = dynamic_cast<HVCreateBookingViewController*>(fixture->top());
    if (!form) return QStringLiteral("<no form>");
    form->titleField()->becomeFirstResponder();
    QTest::keyClicks(form->titleField(), QStringLiteral("Shop logo"));
    form->amountField()->becomeFirstResponder();
    QTest::keyClicks(form->amountField(), QStringLiteral("300"));
    form->dueDateField()->becomeFirstResponder();
    form->descriptionView()->becomeFirstResponder();
    QTest::keyClicks(form->descriptionView(), QStringLiteral("A logo."));
    form->donePressed();
    QTest::mouseClick(form->continueButton(), Qt::LeftButton);
    QTest::mouseClick(form->dontSendICAButton(), Qt::LeftButton);
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    if (!halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }))
      return QStringLiteral("<no alert>");
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    alert->clickButtonAtIndex(alert->buttonTitles().indexOf(QStringLiteral("Hire")));
    if (!halvery_test::waitUntil([&] { return fixture->top() == opener; }, ProfileScreensFixture::kTimeoutMs))
      return QStringLiteral("<not back>");
    // The backend took the hire: the opener came back on top.
    return QString::number(fixture->transport->sentPaths.count(QStringLiteral("booking/create")));
  }

  std::unique_ptr<ProfileScreensFixture> fixture;
};

}  // namespace

TEST_F(HireFromOpenersTest, FromATalentsProfile) {
  const std::shared_ptr<HVUser> talent = fixture->userNamed(QStringLiteral("Aiden Nguyen"), true);
  ASSERT_NE(talent, nullptr);
  HVProfileViewController* profile = fixture->openProfile(talent);
  ASSERT_NE(profile, nullptr);
  profile->hireUserButtonPressed();
  EXPECT_EQ(hireThroughForm(profile), QStringLiteral("1"));
}

TEST_F(HireFromOpenersTest, FromAFavouritesRow) {
  fixture->navigation->quickJumpToViewControllerWithIndex(2);
  auto* favourites = dynamic_cast<HVFavouritesViewController*>(fixture->top());
  ASSERT_NE(favourites, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return favourites->favouritesTableView()->isVisible(); },
                                      ProfileScreensFixture::kTimeoutMs));
  auto* row = dynamic_cast<HVFavouritesCell*>(favourites->favouritesTableView()->cellForRowIfVisible(0));
  ASSERT_NE(row, nullptr);
  const std::shared_ptr<HVUser> user = fixture->session->favourites().first();
  QTest::mouseClick(row->bookButton(), Qt::LeftButton);
  EXPECT_EQ(hireThroughForm(favourites), QStringLiteral("1"));
  EXPECT_EQ(user, fixture->session->favourites().first());
}
