#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "app/HVBooking.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"
#include "projects/HVApplicantsLogic.h"
#include "projects_fixture.h"

namespace {

constexpr int kTimeoutMs = ProjectsFixture::kTimeoutMs;
using S = HVBookingSegment;

// The talent row stands in for the search library's: it records what the list fills in.
class TalentRowStandIn : public QWidget, public HVFavouritesRow {
 public:
  // The labels are children of the row, so the list can write into them and the test can read them
  // back; the other setters store their arguments in public fields.
  TalentRowStandIn() : description(new QLabel(this)), rate(new QLabel(this)) {}
  QWidget* rowWidget() override { return this; }
  void setDelegate(HVFavouritesCellDelegate* d) override { delegate = d; }
  void setAttributedTitleWithNameString(const QString& n, const QString& a) override {
    name = n;
    address = a;
  }
  // Dollar signs and the delete button are not examined, so these do nothing and deleteShowing
  // always reports false.
  void setNumberOfDollarSigns(std::int32_t, std::int32_t, bool) override {}
  QLabel* descriptionLabel() const override { return description; }
  QLabel* hourlyRateLabel() const override { return rate; }
  void showPictureOfUser(const std::shared_ptr<HVUser>& u) override { user = u; }
  std::shared_ptr<HVUser> shownUser() const override { return user; }
  void showDeleteButton(bool) override {}
  void hideDeleteButton(bool) override {}
  bool deleteShowing() const override { return false; }
  void setHireAndMessageHidden(bool hidden) override { hireAndMessage = hidden; }
  void setHireHidden(bool hidden) override { hire = hidden; }
  bool hireAndMessageHidden() const override { return hireAndMessage; }
  bool hireHidden() const override { return hire; }

  HVFavouritesCellDelegate* delegate = nullptr;
  QString name, address;
  QLabel* description;
  QLabel* rate;
  std::shared_ptr<HVUser> user;
  bool hireAndMessage = false;
  bool hire = false;
};

class ApplicantsScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    f = std::make_unique<ProjectsFixture>(*backend);
    f->storyboard.registerScreen(QStringLiteral("HVFavouritesCell"),
                                 [](HVContext&) { return new TalentRowStandIn; });
  }
  void TearDown() override { f.reset(); }

  // The client's projects screen with its lists fetched.
  HVBookingsViewController* clientsProjects() {
    // Returns null on a failed sign-in, a missing screen, or lists still empty after the timeout,
    // so callers need only one ASSERT_NE.
    if (!f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword)) return nullptr;
    HVBookingsViewController* screen = f->openProjects();
    if (!screen || !halvery_test::waitUntil([&] { return !screen->lists().all().isEmpty(); }, kTimeoutMs))
      return nullptr;
    return screen;
  }
  // A posted project of mine without a provider and with applicants, shown in PENDING.
  static std::shared_ptr<HVBooking> postedWithApplicants(HVBookingsViewController* screen) {
    // The first pending project with no provider and a non-null, non-empty applicant list wins;
    // null if there is none.
    screen->showPendingBookingsSegment();
    for (const auto& booking : screen->bookings()) {
      if (!booking->provider && booking->applicants && !booking->applicants->isEmpty()) return booking;
    }
    return nullptr;
  }
  static TalentRowStandIn* rowAt(HVApplicantsViewController* details, const halvery::IndexPath& path) {
    return dynamic_cast<TalentRowStandIn*>(details->applicantsTableView()->visibleCellAtIndexPath(path));
  }

  std::unique_ptr<ProjectsFixture> f;
};

// Each case gives the flags in the order sections() takes them: provider, applicants, parties. In
// these cases the parties flag adds the demander section first, and with a provider the provider
// section after it. Applicants always come last.
TEST(ApplicantsSections, PartiesThenApplicantsByTheOpenersFlags) {
  using Sec = HVApplicantsLogic::Section;
  const struct {
    bool provider, applicants, parties;
    QList<Sec> sections;
  } cases[] = {
      {false, true, false, {Sec::Applicants}},
      {true, true, true, {Sec::Demander, Sec::Provider, Sec::Applicants}},
      {true, false, true, {Sec::Demander, Sec::Provider}},
      {false, true, true, {Sec::Demander, Sec::Applicants}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HVApplicantsLogic::sections(c.provider, c.applicants, c.parties), c.sections);
}

TEST_F(ApplicantsScreenTest, HiringAnApplicantWithoutTheAgreementReturnsToTheList) {
  HVBookingsViewController* screen = clientsProjects();
  ASSERT_NE(screen, nullptr);
  const std::shared_ptr<HVBooking> posted = postedWithApplicants(screen);
  ASSERT_NE(posted, nullptr) << "the demo client has a posted project with applicants";
  const int row = static_cast<int>(screen->bookings().indexOf(posted));
  auto* cell = qobject_cast<HVBookingCell*>(screen->bookingsTableView()->cellForRowIfVisible(row));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->cellType(), HVBookingRowType::DemanderPosted);
  QTest::mouseClick(cell->viewApplicantsButton(), Qt::LeftButton);

  auto* details = dynamic_cast<HVApplicantsViewController*>(f->top());
  ASSERT_NE(details, nullptr);
  // Reached through the applicants button with no provider, the detail screen allows hiring and
  // deleting and shows only the applicants section.
  EXPECT_TRUE(details->allowHiring());
  EXPECT_TRUE(details->allowDeleting());
  EXPECT_EQ(details->sections(), QList<HVApplicantsLogic::Section>{HVApplicantsLogic::Section::Applicants});
  EXPECT_EQ(details->budgetLabel()->text(), QStringLiteral("Budget: $%1").arg(posted->budget));
  EXPECT_TRUE(details->deleteBookingButton()->isVisibleTo(details));
  ASSERT_NE(details->applicantsTableView()->headerViewForSection(0), nullptr);
  EXPECT_TRUE(details->applicantsTableView()->headerViewForSection(0)->findChild<QLabel*>()->text() ==
              QStringLiteral("Applicants"));
  TalentRowStandIn* applicantRow = rowAt(details, {0, 0});
  ASSERT_NE(applicantRow, nullptr);
  const std::shared_ptr<HVUser> applicant = posted->applicants->first();
  EXPECT_EQ(applicantRow->user, applicant);
  EXPECT_FALSE(applicantRow->hire) << "applicants can be hired";
  EXPECT_TRUE(applicantRow->address.endsWith(QStringLiteral(" MILES AWAY")));
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-applicants.png")));

  // Hire, then send no agreement.
  details->favouritesCellBookPressed(applicantRow);
  // Hiring asks two questions in turn: first to confirm the hire, then whether to send the
  // agreement. Declining the agreement still sends the hire, with the overlay showing until the
  // screen pops back to the list.
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Hire %1?").arg(applicant->fullName),
                                           QStringLiteral("Hire")));
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Send an independent contracter agreement"),
                                           QStringLiteral("Don't Send")));
  EXPECT_GT(halvery::viewAlpha(details->progressAnimationView()), 0.0);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return f->top() == screen; }, kTimeoutMs));
  // The last hire query carries ica=0 for the declined agreement, together with the chosen
  // applicant's and project's ids.
  const QUrlQuery hire(f->transport->queriesTo(QStringLiteral("booking/hire_applicant")).last());
  EXPECT_EQ(hire.queryItemValue(QStringLiteral("applicant_id")), QString::number(applicant->userID));
  EXPECT_EQ(hire.queryItemValue(QStringLiteral("ica")), QStringLiteral("0"));
  EXPECT_EQ(hire.queryItemValue(QStringLiteral("booking_id")), QString::number(posted->bookingID));
}

TEST_F(ApplicantsScreenTest, DeletingRemovesThatVeryProjectAndStopsTheOverlayOnEveryOutcome) {
  HVBookingsViewController* screen = clientsProjects();
  ASSERT_NE(screen, nullptr);
  screen->showPendingBookingsSegment();
  std::shared_ptr<HVBooking> own;
  for (const auto& booking : screen->bookings()) {
    // The loop keeps overwriting own, so the last unaccepted pending project demanded by the
    // signed-in client is picked.
    if (!booking->accepted && HVBookingsLogic::isDemander(*booking, f->session->loggedInUser().get()))
      own = booking;
  }
  ASSERT_NE(own, nullptr);
  const qsizetype pending = screen->lists().count(S::Pending);
  const int row = static_cast<int>(screen->bookings().indexOf(own));
  auto* cell = qobject_cast<HVBookingCell*>(screen->bookingsTableView()->cellForRowIfVisible(row));
  ASSERT_NE(cell, nullptr);
  // Tapping the row itself, not the applicants button, opens the detail with hiring off and both
  // parties shown, the demander first.
  screen->bookingCellTapped(cell);
  auto* details = dynamic_cast<HVApplicantsViewController*>(f->top());
  ASSERT_NE(details, nullptr);
  EXPECT_FALSE(details->allowHiring());
  EXPECT_TRUE(details->showDemanderAndProvider());
  EXPECT_EQ(details->sections().first(), HVApplicantsLogic::Section::Demander);
  // My own row offers neither hiring nor messaging.
  TalentRowStandIn* mine = rowAt(details, {0, 0});
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->hireAndMessage);

  // A refused delete (of a project that is no longer there) shows its errors and stops the overlay.
  const std::int32_t ownID = own->bookingID;
  // Pointing the record at an id that does not exist makes the backend refuse the delete; the real
  // id is restored once the error has been seen.
  own->bookingID = 999999;
  QTest::mouseClick(details->deleteBookingButton(), Qt::LeftButton);
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Are you sure you want to delete this project?"),
                                           QStringLiteral("Delete")));
  // The wait ends only when exactly one error alert is open and the overlay has faded to zero, so
  // a failed delete must stop the overlay too.
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] {
        return halvery_test::openAlerts().size() == 1 &&
               halvery::viewAlpha(details->progressAnimationView()) == 0.0;
      },
      kTimeoutMs));
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), QStringLiteral("The Following Errors Occurred"));
  EXPECT_EQ(f->top(), details);
  halvery_test::dismissAlerts();
  own->bookingID = ownID;

  // Meanwhile the lists are fetched again: the record the detail screen holds is
  // no longer shown, so nothing is removed by position and the lists come fresh.
  const qsizetype fetches = f->transport->queriesTo(QStringLiteral("bookings/list_all_bookings")).size();
  // Before deleting again, the wait needs both a new list request and the held record missing from
  // every segment.
  screen->formatBookings();
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] {
        return f->transport->queriesTo(QStringLiteral("bookings/list_all_bookings")).size() > fetches &&
               screen->lists().segmentOf(own) == S::None;
      },
      kTimeoutMs));
  // With the real id back the delete succeeds: the detail pops to the list, pending shrinks by
  // exactly one and no list holds that id.
  QTest::mouseClick(details->deleteBookingButton(), Qt::LeftButton);
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Are you sure you want to delete this project?"),
                                           QStringLiteral("Delete")));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return f->top() == screen; }, kTimeoutMs));
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return screen->lists().count(S::Pending) == pending - 1; }, kTimeoutMs));
  for (const auto& booking : screen->lists().all()) EXPECT_NE(booking->bookingID, own->bookingID);
  // The menu's project count must equal current plus pending after the delete.
  EXPECT_EQ(f->session->menuBookingsCount(),
            screen->lists().count(S::Current) + screen->lists().count(S::Pending));
}

}  // namespace
