// A name as long as the backend keeps (200 characters) where the projects
// screens draw one: cut short with an ellipsis inside its label, never clipped
// at the label's edge.

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>
#include <memory>

#include "app/HVBooking.h"
#include "booking_forms_fixture.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "common/ShownText.h"
#include "platform/widgets/TableView.h"
#include "projects/HVBookingCell.h"
#include "projects_fixture.h"

namespace {

// Both cases share the projects fixture's limit for backend replies and for screens to fill their
// lists.
constexpr int kTimeoutMs = ProjectsFixture::kTimeoutMs;
const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
const QString kTalentPassword = QStringLiteral("demo-talent-1");
using halvery_test::ShownIn;

// Each test starts with no alerts left open. Each case below builds its own fixture, so no screen
// carries over from one case to the next.
class LongNameTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override { halvery_test::dismissAlerts(); }
};

TEST_F(LongNameTest, TheRatingPanelAndTheHireFormEndTheNameWithAnEllipsis) {
  const QString name = halvery_test::longName();

  // The demo talent takes the long name; the client completes the project she works on for him.
  {
    // This fixture lives only inside the block. Its screens are gone before either case opens a
    // fresh fixture.
    ProjectsFixture f(*backend);
    const halvery_test::Party talent = f.signInDirectly(kTalentEmail, kTalentPassword);
    ASSERT_TRUE(halvery_test::renameDirectly(f.handler, talent, name));
    const halvery_test::Party client =
        f.signInDirectly(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword);
    // Holds the ID of the last matching booking. The value 0 is read as "none found", which the
    // assertion below turns into a failure with a message.
    std::int32_t running = 0;
    const HVBookingLists lists = f.listsOf(client);
    // Only a project between the demo client and the renamed talent counts here. It must be
    // accepted and not yet completed.
    for (const auto& booking : lists.list(HVBookingSegment::Current)) {
      if (booking->provider && booking->provider->userID == talent.id && booking->accepted &&
          !booking->completed)
        running = booking->bookingID;
    }
    ASSERT_NE(running, 0) << "the demo client has a project in progress with the demo talent";
    // Completion goes through the backend with the client's token. Any reported error stops the
    // test, because the rating case below looks for a rating row in the client's CURRENT list.
    ASSERT_TRUE(f.call(QStringLiteral("booking/complete"),
                       {{"token", client.token}, {"booking_id", QString::number(running)}})
                    .errors.isEmpty());
  }

  // Each case pairs a screen with the exact text its label must hold. It also holds a function
  // that opens that screen in a fresh fixture and returns the label. An empty ShownIn, with a null
  // label, means the screen or the row could not be reached.
  const struct {
    const char* screen;
    QString text;
    std::function<ShownIn()> open;
  } cases[] = {
      {"rating panel of the completed project", QStringLiteral("Rate %1!").arg(name),
       [&]() -> ShownIn {
         // The fixture is shared so that the returned ShownIn can hold it. This keeps the screen
         // alive after the lambda returns, while the label is checked.
         auto f = std::make_shared<ProjectsFixture>(*backend);
         if (!f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword)) return {};
         HVBookingsViewController* screen = f->openProjects();
         if (!screen ||
             !halvery_test::waitUntil([&] { return !screen->lists().all().isEmpty(); }, kTimeoutMs))
           return {};
         screen->showCurrentBookingsSegment();
         // A cell exists only while its row is visible, so each row is scrolled to the middle
         // before its cell is asked for. The first row of the rating type wins.
         for (int row = 0; row < int(screen->bookings().size()); ++row) {
           screen->bookingsTableView()->scrollToRowAtIndexPath({0, row},
                                                               halvery::TableView::ScrollPosition::Middle);
           auto* cell = qobject_cast<HVBookingCell*>(screen->bookingsTableView()->cellForRowIfVisible(row));
           if (cell && cell->cellType() == HVBookingRowType::RateOtherParty)
             return {f, cell->reviewTitleLabel()};
         }
         return {};
       }},
      {"hire form", name,
       [&]() -> ShownIn {
         auto f = std::make_shared<BookingFormsFixture>(*backend);
         if (!f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword)) return {};
         // The talent as the profile that opens the form has her, from a search.
         const halvery_test::DirectReply found = halvery_test::callDirectly(
             f->handler, QStringLiteral("users/search_users"), {{"type", "provider"}});
         for (const QJsonValue& entry : found.response().toArray()) {
           const auto talent = HVUser::initWithDictionary(entry.toObject());
           // Entries that fail to parse or carry another name are skipped. If none matches, the
           // case returns an empty result and the null-label assertion fails.
           if (!talent || talent->fullName != name) continue;
           HVCreateBookingViewController* form = f->openHireForm(talent);
           return {f, form->nameLabel()};
         }
         return {};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    const ShownIn shown = c.open();
    ASSERT_NE(shown.label, nullptr);
    EXPECT_EQ(shown.label->text(), c.text);
    EXPECT_TRUE(halvery_test::showsCutShort(shown.label, c.text));
  }
}

}  // namespace
