// A name as long as the backend keeps (200 characters) on every screen of
// talent discovery that draws one: cut short with an ellipsis inside its label,
// never clipped at the label's edge.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include <functional>
#include <memory>

#include "common/BackendSuite.h"
#include "common/DirectCalls.h"
#include "common/OpenDialogs.h"
#include "common/ShownText.h"
#include "platform/maps/MapView.h"
#include "platform/widgets/TableView.h"
#include "profile_screens_fixture.h"

namespace {

// The fixture's wait limit, shared by every screen opener below.
constexpr int kTimeoutMs = ProfileScreensFixture::kTimeoutMs;
using halvery_test::ShownIn;
using halvery_test::waitUntil;

// Each case builds its own fixture inside the opener, so the suite keeps no fixture as a member.
class LongNameTest : public halvery_test::BackendSuite<> {
 protected:
  // Closes any alerts still open so they cannot cover the screens under test.
  void SetUp() override { halvery_test::dismissAlerts(); }

  // Renames the demo talent through the backend, as her own account would.
  static std::int32_t renameTalent(const QString& name) {
    // A short-lived fixture used only to sign in as the talent and rename her; it is destroyed
    // when the function returns.
    ProfileScreensFixture fixture(*backend);
    const halvery_test::Party talent = halvery_test::signInDirectly(
        fixture.handler, ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword);
    // Returns 0 when the rename fails; the test asserts on that value before opening any screen.
    return halvery_test::renameDirectly(fixture.handler, talent, name) ? talent.id : 0;
  }

  // The search screen of the demo client, its search done.
  static std::shared_ptr<SearchScreenFixture> clientsSearch() {
    auto fixture = std::make_shared<SearchScreenFixture>(*backend);
    // The client's account is stored before the screen is shown, so the screen's first search runs
    // as that client.
    fixture->storeAccount(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword);
    MainViewController* screen = fixture->show();
    QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
    // Null when no search result arrives in time, which makes every opener that uses it return an
    // empty result.
    if (!applied.wait(kTimeoutMs)) return nullptr;
    // The result is ignored: if startup has not finished, the result is still returned and the
    // label check decides.
    waitUntil([&] { return screen->isStartupFinished(); }, kTimeoutMs);
    return fixture;
  }

  static std::shared_ptr<ProfileScreensFixture> clientsScreens() {
    auto fixture = std::make_shared<ProfileScreensFixture>(*backend);
    // Null when the client cannot sign in.
    if (!fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword))
      return nullptr;
    return fixture;
  }
};

TEST_F(LongNameTest, EveryScreenEndsTheNameWithAnEllipsis) {
  // In words, and one word wider than any label.
  const QString names[] = {halvery_test::longName(), QString(200, u'W')};

  // The row and the map card of the search, the profile's title, the favourites row, and the
  // name under a review she wrote on the client's profile.
  using Open = std::function<ShownIn(std::int32_t talent, const QString& name)>;
  // Each case opens one screen for the renamed talent and returns the label that shows her name
  // together with the fixture that owns it; an empty result fails the ASSERT_NE on its label.
  const struct {
    const char* screen;
    Open open;
  } cases[] = {
      {"search list row",
       [](std::int32_t talent, const QString&) -> ShownIn {
         auto fixture = clientsSearch();
         if (!fixture) return {};
         MainViewController* screen = fixture->screen;
         // Stays -1 until the talent's result is found; if several results match, the last one
         // wins.
         qsizetype row = -1;
         for (qsizetype i = 0; i < screen->searchResults().size(); ++i)
           if (screen->searchResults()[i]->userID == talent) row = i;
         if (row < 0) return {};
         // The list is hidden behind the map until the toggle is pressed.
         screen->mapToggleButtonPressed();
         halvery::TableView* list = screen->resultsTableView();
         // Scrolls the row into view first, because cellForRowIfVisible gives null for rows that
         // have no cell on screen.
         list->scrollToRowAtIndexPath({0, int(row)}, halvery::TableView::ScrollPosition::Middle);
         auto* cell = qobject_cast<HVUserCell*>(list->cellForRowIfVisible(int(row)));
         return {fixture, cell ? cell->label() : nullptr};
       }},
      {"map card",
       [](std::int32_t talent, const QString&) -> ShownIn {
         auto fixture = clientsSearch();
         if (!fixture) return {};
         MainViewController* screen = fixture->screen;
         for (const auto& marker : screen->mapViewMarkers()) {
           // Each marker carries the HVUser it stands for as its user data.
           const auto user = *marker->userDataAs<std::shared_ptr<HVUser>>();
           // Skips markers of other users and taps that do not open a card.
           if (user->userID != talent || !screen->didTapMarker(marker.get())) continue;
           HVUserInfoWindow* card = screen->visibleMapInfoWindow();
           return {fixture, card ? card->label() : nullptr};
         }
         return {};
       }},
      {"profile title",
       [](std::int32_t, const QString& name) -> ShownIn {
         auto fixture = clientsScreens();
         // The new name is the lookup key, because the rename has already reached the backend.
         const auto talent = fixture ? fixture->userNamed(name, true) : nullptr;
         if (!talent) return {};
         HVProfileViewController* screen = fixture->openProfile(talent);
         return {fixture, screen ? screen->profileNameLabel() : nullptr};
       }},
      {"favourites row",
       [](std::int32_t talent, const QString&) -> ShownIn {
         auto fixture = clientsScreens();
         if (!fixture) return {};
         fixture->navigation->quickJumpToViewControllerWithIndex(2);
         auto* screen = dynamic_cast<HVFavouritesViewController*>(fixture->top());
         if (!screen || !waitUntil([&] { return screen->favouritesTableView()->isVisible(); }, kTimeoutMs))
           return {};
         halvery::TableView* list = screen->favouritesTableView();
         // Scrolls each row in turn, because only rows on screen have cells to inspect.
         for (int row = 0; row < list->numberOfRowsInSectionShown(0); ++row) {
           list->scrollToRowAtIndexPath({0, row}, halvery::TableView::ScrollPosition::Middle);
           auto* cell = dynamic_cast<HVFavouritesCell*>(list->cellForRowIfVisible(row));
           if (cell && cell->shownUser() && cell->shownUser()->userID == talent)
             return {fixture, cell->userNameLabel()};
         }
         return {};
       }},
      {"review on the client's profile",
       [](std::int32_t, const QString& name) -> ShownIn {
         auto fixture = clientsScreens();
         const auto client = fixture ? fixture->userNamed(QStringLiteral("Daniel Brooks"), false) : nullptr;
         if (!client) return {};
         HVProfileViewController* screen = fixture->openProfile(client);
         // Finds the label under her review by its exact text, among all labels of the review
         // view.
         const auto author = [&]() -> const QLabel* {
           if (!screen->reviewView()) return nullptr;
           for (const QLabel* label : screen->reviewView()->findChildren<QLabel*>())
             if (label->text() == name) return label;
           return nullptr;
         };
         // Reviews arrive after the profile opens, so the search repeats until the label appears
         // or time runs out.
         waitUntil([&] { return author() != nullptr; }, kTimeoutMs);
         return {fixture, author()};
       }},
  };

  for (const QString& name : names) {
    // Both names are exactly 200 characters: one made of words, one a single word wider than any
    // label.
    ASSERT_EQ(name.size(), 200);
    // Renames her once per name; every case then opens its screen fresh, so each one reads the new
    // name from the backend.
    const std::int32_t talent = renameTalent(name);
    ASSERT_NE(talent, 0);
    for (const auto& c : cases) {
      // Labels a failure with the screen and the first 12 characters of the name.
      SCOPED_TRACE(std::string(c.screen) + " / " + name.left(12).toStdString());
      const ShownIn shown = c.open(talent, name);
      ASSERT_NE(shown.label, nullptr);
      EXPECT_TRUE(halvery_test::showsCutShort(shown.label, name));
    }
  }
}

}  // namespace
