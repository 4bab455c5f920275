/*
 * Drives the favourites screen of a signed-in client against a live backend, through a
 * ProfileScreensFixture that is built fresh for each test and dropped afterwards. Each test signs
 * in, then opens the screen with openFavourites, which jumps to menu index 2 and waits for the
 * table to become visible before any row is read. The session (HVLoginModel) owns the favourites
 * list, and the screen is registered as its favourites delegate while it is shown. The tests check
 * that rows, sort order, delete mode and row actions all follow that list, and that nothing is
 * shown once the client signs out.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/HVMenu.h"
#include "app/requests/HVFavouriteRequests.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "discovery/HVFavouritesLogic.h"
#include "discovery/HVRowViews.h"
#include "discovery/MainViewController.h"
#include "platform/maps/MapView.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"
#include "profile_screens_fixture.h"

namespace {

// The same wait limit the fixture uses, so every wait in this file times out alike.
constexpr int kTimeoutMs = ProfileScreensFixture::kTimeoutMs;

class FavouritesScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    // Closes any alerts still open before the fixture is built, so the test starts with no dialog
    // on screen.
    halvery_test::dismissAlerts();
    // Built on the suite's backend; TearDown resets it, so no test sees another test's session or
    // navigation stack.
    fixture = std::make_unique<ProfileScreensFixture>(*backend);
  }
  void TearDown() override { fixture.reset(); }

  // Opens the menu screen as the home menu's tile does.
  HVFavouritesViewController* openFavourites() {
    // Menu index 2 opens the favourites screen; if something else ends up on top, the cast gives
    // null and callers stop at their ASSERT_NE.
    fixture->navigation->quickJumpToViewControllerWithIndex(2);
    auto* screen = dynamic_cast<HVFavouritesViewController*>(fixture->top());
    // The table makes its rows once it has its size.
    if (screen)
      halvery_test::waitUntil([&] { return screen->favouritesTableView()->isVisible(); }, kTimeoutMs);
    // The waitUntil result is not checked here; if the table never appears, the later row lookups
    // return null and fail there.
    return screen;
  }

  // Null when the row is off screen or its cell is not a favourites cell.
  static HVFavouritesCell* rowAt(HVFavouritesViewController* screen, int row) {
    return dynamic_cast<HVFavouritesCell*>(screen->favouritesTableView()->cellForRowIfVisible(row));
  }

  std::unique_ptr<ProfileScreensFixture> fixture;
};

TEST_F(FavouritesScreenTest, TheClientsFavouritesInEachOrder) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  HVLoginModel& session = *fixture->session;
  // At least three favourites, so each sort below has more than one neighbouring pair to compare.
  ASSERT_GE(session.favourites().size(), 3);
  HVFavouritesViewController* screen = openFavourites();
  ASSERT_NE(screen, nullptr);
  // While the screen is open, the session reports changes of the list to it.
  EXPECT_EQ(session.favouritesDelegate(), screen);
  EXPECT_FALSE(screen->noResultsView()->isVisible());
  EXPECT_EQ(screen->sorting(), 0);
  EXPECT_EQ(screen->sortByButton()->text(), QStringLiteral("Sort By"));

  // Each row: name and distance, price tier, and the talent's buttons.
  HVFavouritesCell* first = rowAt(screen, 0);
  ASSERT_NE(first, nullptr);
  const std::shared_ptr<HVUser> firstUser = session.favourites().first();
  ASSERT_TRUE(firstUser->distanceFrom.has_value());
  // The title puts the name and the distance on separate lines with "\r", for example "Name\r12
  // MILES AWAY".
  EXPECT_EQ(first->titleText(),
            firstUser->fullName + QStringLiteral("\r%1 MILES AWAY").arg(*firstUser->distanceFrom));
  // The price tier is drawn as one "$" per step, so a value of 3 shows "$$$".
  EXPECT_EQ(first->hourlyRateLabel()->text(), QString(firstUser->numberOfDollarSigns, QLatin1Char('$')));
  EXPECT_EQ(first->descriptionLabel()->text(), firstUser->userDescription);
  EXPECT_FALSE(first->hireAndMessageHidden());
  EXPECT_TRUE(first->bookButton()->isVisible());

  // One sort option: the menu entry to tap, the title the Sort By button should then show, the key
  // it orders by, and whether larger keys come first.
  struct Case {
    QPushButton* entry;
    const char* title;
    std::function<double(const HVUser&)> key;
    bool descending;
  };
  // Experience and cost put the largest first; distance puts the nearest first.
  const Case cases[] = {
      {screen->sortByExperienceButton(), "Experience",
       [](const HVUser& u) { return u.numberOfYearsInIndustry; }, true},
      {screen->sortByDistanceButton(), "Distance", [](const HVUser& u) { return double(*u.distanceFrom); },
       false},
      {screen->sortByCostButton(), "Cost", [](const HVUser& u) { return double(u.hourlyRate); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    QTest::mouseClick(screen->sortByButton(), Qt::LeftButton);
    // Tapping Sort By fades the menu fully in, and picking an entry fades it fully out.
    EXPECT_EQ(halvery::viewAlpha(screen->sortByMenu()), 1.0);
    QTest::mouseClick(c.entry, Qt::LeftButton);
    EXPECT_EQ(halvery::viewAlpha(screen->sortByMenu()), 0.0);
    EXPECT_EQ(screen->sortByButton()->text(), QString::fromUtf8(c.title));
    // The order is kept in the session's own list, and the rows show it.
    const QList<std::shared_ptr<HVUser>> list = session.favourites();
    // Checks every neighbouring pair of the session's list. Equal keys pass in either direction,
    // so ties are not held to any order.
    for (int i = 1; i < list.size(); ++i) {
      const double before = c.key(*list[i - 1]), after = c.key(*list[i]);
      EXPECT_TRUE(c.descending ? before >= after : before <= after) << i;
    }
    // Only the part of the title before "\r" is the name; the first row must match the head of the
    // reordered list.
    EXPECT_EQ(rowAt(screen, 0)->titleText().section(QLatin1Char('\r'), 0, 0), list.first()->fullName);
  }
  // Taken after the last case, so the screenshot shows the cost order.
  EXPECT_TRUE(fixture->saveScreenshot(QStringLiteral("favourites.png")));

  // A change of the favourites keeps the chosen order.
  const auto newcomer = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(newcomer);
  // Removing first makes the add that follows a fresh insertion whether or not she was already a
  // favourite.
  session.removeUserFromFavourites(newcomer);
  session.createFavouriteWithUser(newcomer);
  const QList<std::shared_ptr<HVUser>> list = session.favourites();
  // Cost was the last order chosen, so the list must still run from the highest hourly rate down
  // after the insertion.
  for (int i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1]->hourlyRate, list[i]->hourlyRate);
  // The table is reloaded from the session, so it has one row per favourite.
  EXPECT_EQ(screen->favouritesTableView()->numberOfRows(), list.size());
}

TEST_F(FavouritesScreenTest, DeleteModeRemovesARowWithoutAsking) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  HVLoginModel& session = *fixture->session;
  HVFavouritesViewController* screen = openFavourites();
  ASSERT_NE(screen, nullptr);
  const qsizetype count = session.favourites().size();
  // At least two rows, so row 1 exists for the first removal.
  ASSERT_GE(count, 2);

  QTest::mouseClick(screen->editButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->isEditing());
  // In edit mode every visible row's content is slid 60 points to the right.
  for (QWidget* row : screen->favouritesTableView()->visibleCells())
    EXPECT_EQ(static_cast<HVFavouritesCell*>(row)->containerView()->x(), 60);

  // A touch on the row's picture removes it.
  const std::shared_ptr<HVUser> removed = session.favourites().at(1);
  // In edit mode a tap at (100, 60) inside the row's content removes that favourite; no
  // confirmation screen is pushed, which is why the screen stays on top.
  QTest::mouseClick(rowAt(screen, 1)->containerView(), Qt::LeftButton, {}, QPoint(100, 60));
  EXPECT_EQ(session.favourites().size(), count - 1);
  EXPECT_FALSE(session.isUserInFavourites(*removed));
  EXPECT_EQ(screen->favouritesTableView()->numberOfRows(), count - 1);
  EXPECT_EQ(fixture->top(), screen);
  // Rows filled again in delete mode stay slid.
  EXPECT_EQ(rowAt(screen, 1)->containerView()->x(), 60);

  // The delete button does the same.
  const std::shared_ptr<HVUser> next = session.favourites().at(0);
  // The list has shifted up by one after the removal, so row 0 now shows next.
  QTest::mouseClick(rowAt(screen, 0)->deleteButton(), Qt::LeftButton);
  EXPECT_FALSE(session.isUserInFavourites(*next));

  // Leaving the screen ends delete mode.
  fixture->navigationController->pushViewController(new halvery_test::RootStandIn(fixture->context), false);
  EXPECT_FALSE(screen->isEditing());
  for (QWidget* row : screen->favouritesTableView()->visibleCells())
    EXPECT_EQ(static_cast<HVFavouritesCell*>(row)->containerView()->x(), 0);
  EXPECT_EQ(session.favouritesDelegate(), nullptr);
}

TEST_F(FavouritesScreenTest, EachRowActionOpensItsScreen) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  HVFavouritesViewController* screen = openFavourites();
  ASSERT_NE(screen, nullptr);
  const std::shared_ptr<HVUser> user = fixture->session->favourites().first();

  // Message opens a screen that carries the row's user.
  QTest::mouseClick(rowAt(screen, 0)->messageButton(), Qt::LeftButton);
  auto* messages = dynamic_cast<MessageStandIn*>(fixture->top());
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(messages->user, user);
  fixture->navigationController->popViewControllerAnimated(false);

  // Book opens the hire form for the row's user, with the favourites screen as the form's
  // delegate.
  QTest::mouseClick(rowAt(screen, 0)->bookButton(), Qt::LeftButton);
  auto* hire = dynamic_cast<HireFormStandIn*>(fixture->top());
  ASSERT_NE(hire, nullptr);
  EXPECT_EQ(hire->provider, user);
  EXPECT_EQ(hire->delegate, screen);
  fixture->navigationController->popViewControllerAnimated(false);

  // Location shows the map with at least one marker; backPressed hides the map again without
  // leaving the screen.
  QTest::mouseClick(rowAt(screen, 0)->locationButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->mapContainer()->isVisible());
  ASSERT_FALSE(screen->mapViewMarkers().isEmpty());
  screen->backPressed();
  EXPECT_FALSE(screen->mapContainer()->isVisible());

  // A touch on the row opens the profile.
  QTest::mouseClick(rowAt(screen, 0)->containerView(), Qt::LeftButton, {}, QPoint(100, 60));
  auto* profile = dynamic_cast<HVProfileViewController*>(fixture->top());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->userProfile(), user);
}

TEST_F(FavouritesScreenTest, ClientsAmongTheFavouritesAndNobodySignedIn) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  HVLoginModel& session = *fixture->session;
  // A client among the favourites shows his company and no hire or message button.
  const QJsonArray entries = QJsonDocument::fromJson(R"([
    {"provider": {"id": 900001, "name": "Rita Client", "is_provider": false, "company_description": "Bakery"}},
    {"provider": {"id": 900002, "name": "Ron Client", "is_provider": false}}
  ])")
                                 .array();
  // After this load, rows 0 and 1 are expected to show these two clients in this order.
  session.parseFavourites(HVFavouritesList::decodeEntries(entries));
  HVFavouritesViewController* screen = openFavourites();
  ASSERT_NE(screen, nullptr);
  HVFavouritesCell* rita = rowAt(screen, 0);
  ASSERT_NE(rita, nullptr);
  EXPECT_EQ(rita->descriptionLabel()->text(), QStringLiteral("Bakery"));
  EXPECT_TRUE(rita->hireAndMessageHidden());
  EXPECT_FALSE(rita->messageButton()->isVisible());
  EXPECT_FALSE(rita->bookButton()->isVisible());
  // With hire and message hidden, the location button fills a 50 by 120 area starting at x = 270.
  EXPECT_EQ(rita->locationButton()->geometry(), QRect(270, 0, 50, 120));
  EXPECT_EQ(rowAt(screen, 1)->descriptionLabel()->text(), QString());

  // Signed out, the last user's favourites are not shown.
  bool loggedOut = false;
  // Logout completes asynchronously, so the test waits for its handler before opening the screen
  // again.
  session.logoutWithCompletionHandler([&](const auto&) { loggedOut = true; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return loggedOut; }, kTimeoutMs));
  fixture->navigationController->popToRootViewControllerAnimated(false);
  screen = openFavourites();
  // The session still holds the last user's favourites, yet the screen shows zero rows and its
  // empty view.
  ASSERT_FALSE(session.favourites().isEmpty());
  EXPECT_EQ(screen->favouritesTableView()->numberOfRows(), 0);
  EXPECT_TRUE(screen->noResultsView()->isVisible());
}

TEST_F(FavouritesScreenTest, TheSearchListAndTheMenuOpenTheseScreens) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  // The home menu's "Favorites" tile, from any menu screen.
  HVFavouritesViewController* favourites = openFavourites();
  ASSERT_NE(favourites, nullptr);
  // Tapping the Favorites tile while this screen is already shown leaves the same screen on top
  // rather than pushing a second one.
  favourites->menuTilePressedAtIndex(favourites->homeMenu(), HVFavouritesViewController::kMenuTile);
  EXPECT_EQ(fixture->top(), favourites);

  // The search list's rows and the map's info window open the real profile.
  fixture->navigationController->popToRootViewControllerAnimated(false);
  // Registers the search screen so the storyboard can build it by name.
  MainViewController::registerInStoryboard(fixture->storyboard);
  auto* search = fixture->storyboard.instantiate<MainViewController>(QStringLiteral("MainViewController"));
  ASSERT_NE(search, nullptr);
  // The spy is created before the push, so a searchResultsApplied emitted during the push is still
  // caught.
  QSignalSpy applied(search, &MainViewController::searchResultsApplied);
  fixture->navigationController->pushViewController(search, false);
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  // Switches from the map to the list, so the results table gets cells.
  search->mapToggleButtonPressed();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !search->resultsTableView()->visibleCells().isEmpty(); },
                                      kTimeoutMs));
  // Selecting the first row pushes the profile of the first search result.
  search->resultsTableView()->selectRow(0);
  auto* profile = dynamic_cast<HVProfileViewController*>(fixture->top());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->userProfile(), search->searchResults().first());
}

}  // namespace
