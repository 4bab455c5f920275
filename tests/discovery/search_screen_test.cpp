#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <set>

#include "app/AppDelegate.h"
#include "app/HVBooking.h"
#include "app/HVMenu.h"
#include "app/HVUser.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "common/TestSupport.h"
#include "discovery/SearchSettings.h"
#include "platform/maps/MapView.h"
#include "platform/networking/ReachabilityMonitor.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"
#include "search_screen_fixture.h"

namespace {

constexpr int kTimeoutMs = 30000;

// The sign-in screen as the search screen opens it.
class LoginStandIn : public halvery::ViewController, public HVLoginScreen {
 public:
  void setDelegate(LoginViewControllerDelegate* d) override { delegate = d; }
  LoginViewControllerDelegate* delegate = nullptr;
};

class SearchScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    fixture = std::make_unique<SearchScreenFixture>(*backend);
    fixture->context.storyboard().registerScreen(QStringLiteral("LoginViewController"),
                                                 [](HVContext&) { return new LoginStandIn; });
  }
  void TearDown() override {
    halvery_test::dismissAlerts();
    fixture.reset();
  }

  // Shows the screen and waits for the start-up sequence and its search.
  MainViewController* startUp() {
    MainViewController* screen = fixture->show();
    QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
    EXPECT_TRUE(screen->splashView() && screen->splashView()->isVisible());
    EXPECT_TRUE(applied.wait(kTimeoutMs));
    EXPECT_TRUE(screen->isStartupFinished());
    return screen;
  }

  void saveScreenshot(const QString& name) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    EXPECT_TRUE(fixture->navigationController->grab().save(path)) << path.toStdString();
  }

  std::unique_ptr<SearchScreenFixture> fixture;
};

int markersOnMap(const MainViewController& screen, bool providers) {
  int count = 0;
  for (const auto& marker : screen.mapViewMarkers()) {
    const auto* user = marker->userDataAs<std::shared_ptr<HVUser>>();
    if ((*user)->isProvider == providers && marker->map() == screen.searchMapView()) ++count;
  }
  return count;
}

}  // namespace

TEST_F(SearchScreenTest, StartUpSignedOutShowsAllTalentBehindTheGate) {
  MainViewController* screen = startUp();

  // The menu offers sign-in and stays closed; the default search sent no parameter.
  EXPECT_TRUE(screen->homeMenu()->loginButton()->isVisibleTo(screen->homeMenu()));
  EXPECT_FALSE(screen->homeMenu()->menuVisible());
  ASSERT_FALSE(fixture->transport->queriesTo(QStringLiteral("users/search_users")).isEmpty());
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).first(), QString());
  EXPECT_EQ(screen->searchMapView()->camera(),
            (halvery::CameraPosition{37.090240478515625, -95.712890625, 2.8f}));

  const auto& results = screen->searchResults();
  ASSERT_FALSE(results.isEmpty());
  EXPECT_EQ(screen->titleText(), QStringLiteral("All Locations\r%1 Results").arg(results.size()));
  std::size_t expectedMarkers = 0;
  for (const auto& user : results) {
    ++expectedMarkers;
    if (user->openBookings) {
      for (const auto& project : *user->openBookings)
        expectedMarkers += project->latitude + project->longitude != 0.0;
    }
  }
  EXPECT_EQ(screen->mapViewMarkers().size(), expectedMarkers);
  // Providers first when nothing else orders them.
  bool seenDemander = false;
  for (const auto& user : results) {
    if (!user->isProvider) seenDemander = true;
    EXPECT_FALSE(seenDemander && user->isProvider) << user->fullName.toStdString();
  }

  // First run: the welcome picture stays after the splash until touched.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->splashView(); }, kTimeoutMs));
  ASSERT_TRUE(screen->welcomeView());
  EXPECT_TRUE(fixture->defaults.boolForKey(MainViewController::kDidOpenedAppKey));
  saveScreenshot(QStringLiteral("search_screen_welcome.png"));
  auto* welcomeButton = screen->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
  for (auto* button : screen->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (button->accessibleName() == QLatin1String("Welcome")) welcomeButton = button;
  }
  QTest::mouseClick(welcomeButton, Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->welcomeView(); }, kTimeoutMs));
  saveScreenshot(QStringLiteral("search_screen_map.png"));

  // Visitors meet the gate on tiles 2 to 6; "Sign Up" opens the sign-in screen.
  screen->menuTilePressedAtIndex(screen->homeMenu(), 3);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery::AlertView* gate = halvery_test::openAlerts().first();
  EXPECT_EQ(gate->title(), QString());
  EXPECT_EQ(gate->message(), QStringLiteral("To proceed, you must log in. Thx."));
  EXPECT_EQ(gate->buttonTitles(), QStringList({"Cancel", "Sign Up"}));
  gate->clickButtonAtIndex(0);
  EXPECT_EQ(fixture->navigationController->topViewController(), screen);

  // The list: rows for every result; a visitor's favourite button also meets the gate.
  screen->mapToggleButtonPressed();
  EXPECT_TRUE(screen->isListShown());
  EXPECT_EQ(screen->mapToggleButton()->text(), QStringLiteral("Map"));
  halvery_test::waitUntil([&] { return halvery::viewAlpha(screen->resultsTableView()) == 1.0; }, kTimeoutMs);
  ASSERT_EQ(halvery::viewAlpha(screen->resultsTableView()), 1.0);
  const QList<QWidget*> rows = screen->resultsTableView()->visibleCells();
  ASSERT_GE(rows.size(), 3);
  auto* firstRow = static_cast<HVUserCell*>(rows.first());
  EXPECT_EQ(firstRow->shownUser(), results.first());
  EXPECT_EQ(firstRow->titleText(),
            results.first()->fullName + QLatin1Char('\r'));  // no distance for visitors
  saveScreenshot(QStringLiteral("search_screen_list.png"));
  QTest::mouseClick(firstRow->favouritesButton(), Qt::LeftButton);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery_test::openAlerts().first()->clickButtonAtIndex(1);  // "Sign Up"
  auto* login = dynamic_cast<LoginStandIn*>(fixture->navigationController->topViewController());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->delegate, static_cast<LoginViewControllerDelegate*>(screen));
}

TEST_F(SearchScreenTest, StartUpSignedInOpensTheMenuAndMeasuresDistances) {
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);  // not the first run

  MainViewController* screen = startUp();

  ASSERT_TRUE(fixture->session->loggedIn());
  const auto& me = fixture->session->loggedInUser();
  EXPECT_TRUE(screen->homeMenu()->menuVisible());
  EXPECT_TRUE(screen->homeMenu()->profileView()->isVisibleTo(screen->homeMenu()));
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).first(),
            QStringLiteral("user_id=%1").arg(me->userID));
  EXPECT_FALSE(screen->welcomeView());
  // The default search leaves the map on the whole country.
  EXPECT_EQ(screen->searchMapView()->camera().zoom, 2.8f);

  // Picking Distance reorders the shown results without a request.
  screen->menuTilePressedAtIndex(screen->homeMenu(), 1);  // "Map" only closes the menu
  const qsizetype sent = fixture->transport->queriesTo(QStringLiteral("users/search_users")).size();
  screen->sortByDistance();
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).size(), sent);
  EXPECT_EQ(screen->sortByButton()->text(), QStringLiteral("Distance"));
  const auto& results = screen->searchResults();
  ASSERT_GE(results.size(), 2);
  // Ordered by keyword hits (all 0 here), providers before demanders, then distance.
  for (qsizetype i = 1; i < results.size(); ++i) {
    if (results[i]->isProvider == results[i - 1]->isProvider) {
      EXPECT_LE(*results[i - 1]->distanceFrom, *results[i]->distanceFrom);
    }
  }

  screen->mapToggleButtonPressed();
  saveScreenshot(QStringLiteral("search_screen_list_signed_in.png"));
  auto* firstRow = static_cast<HVUserCell*>(screen->resultsTableView()->visibleCells().first());
  EXPECT_EQ(firstRow->titleText(), results.first()->fullName +
                                       QStringLiteral("\r%1 MILES AWAY").arg(*results.first()->distanceFrom));

  // A marker's info window: distance line, and the camera puts the marker below the middle.
  screen->mapToggleButtonPressed();
  const auto& marker = screen->mapViewMarkers().front();
  ASSERT_TRUE(screen->didTapMarker(marker.get()));
  HVUserInfoWindow* window = screen->visibleMapInfoWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->cardGeometry(), QRect(58, 139, 205, 160));
  const auto user = *marker->userDataAs<std::shared_ptr<HVUser>>();
  EXPECT_EQ(screen->selectedUser(), user);
  EXPECT_TRUE(window->titleText().endsWith(QStringLiteral("%1 MILES AWAY").arg(*user->distanceFrom)));
  saveScreenshot(QStringLiteral("search_screen_info_window.png"));
  QTest::mouseClick(screen->mapTouchView(), Qt::LeftButton, {}, QPoint(10, 500));  // misses the window
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->mapTouchView(); }, kTimeoutMs));
}

TEST_F(SearchScreenTest, TheSortMenusPanelHidesTheRowsUnderIt) {
  fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);  // not the first run
  MainViewController* screen = startUp();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->splashView(); }, kTimeoutMs));
  screen->mapToggleButtonPressed();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return halvery::viewAlpha(screen->resultsTableView()) == 1.0; },
                                      kTimeoutMs));
  screen->sortByPressed();
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return halvery::viewAlpha(screen->sortByView()) == 1.0; }, kTimeoutMs));
  saveScreenshot(QStringLiteral("search_screen_sort_menu.png"));
  // Down the panel's left margin, clear of its entries' words, there is one colour
  // whatever row, photo or name lies beneath.
  const QImage shown = screen->grab().toImage();
  const QRect panel = screen->sortByView()->geometry();
  const QColor first = shown.pixelColor(panel.left() + 3, panel.top() + 1);
  for (int y = panel.top() + 1; y < panel.bottom(); ++y)
    ASSERT_EQ(shown.pixelColor(panel.left() + 3, y), first) << "at " << y - panel.top();
  EXPECT_EQ(first.alpha(), 255);
}

// The home menu opened over the open sort menu lies above it and keeps its touches: the tiles
// over the sort panel are the menu's, and "Settings" there asks a visitor to sign in instead of
// sorting the list by "Cost" under it.
TEST_F(SearchScreenTest, TheHomeMenuOpensOverTheSortMenuAndKeepsItsTiles) {
  fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);  // not the first run
  MainViewController* screen = startUp();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->splashView(); }, kTimeoutMs));
  screen->mapToggleButtonPressed();
  QTest::mouseClick(screen->sortByButton(), Qt::LeftButton);
  ASSERT_TRUE(screen->isSortMenuOpen());
  QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
  HVMenu* menu = screen->homeMenu();
  ASSERT_TRUE(menu->menuVisible());

  const QRect panel = screen->sortByView()->geometry();
  QPoint settingsOverPanel;
  int tilesOverPanel = 0;
  for (int tag = 0; tag <= 6; ++tag) {
    QPushButton* tile = menu->tileWithTag(tag);
    const QRect over = QRect(tile->mapTo(screen, QPoint(0, 0)), tile->size()) & panel;
    if (over.isEmpty()) continue;
    ++tilesOverPanel;
    EXPECT_EQ(screen->childAt(over.center()), tile) << tile->text().toStdString();
    if (tag == 6) settingsOverPanel = over.center();
  }
  EXPECT_GE(tilesOverPanel, 2);
  ASSERT_FALSE(settingsOverPanel.isNull());
  saveScreenshot(QStringLiteral("search_screen_menu_over_sort_menu.png"));

  QWidget* window = fixture->navigationController;
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, screen->mapTo(window, settingsOverPanel));
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  EXPECT_EQ(halvery_test::openAlerts().first()->message(), MainViewController::kSignInRequiredMessage);
  EXPECT_EQ(screen->sortByButton()->text(), QStringLiteral("Sort By"));
}

TEST_F(SearchScreenTest, KindTogglesHideOneKindAtATime) {
  MainViewController* screen = startUp();
  const int providers = markersOnMap(*screen, true);
  const int demanders = markersOnMap(*screen, false);
  ASSERT_GT(providers, 0);
  ASSERT_GT(demanders, 0);

  // A visitor's marker window: no distance, and its favourite button meets the gate.
  const auto& marker = screen->mapViewMarkers().front();
  ASSERT_TRUE(screen->didTapMarker(marker.get()));
  HVUserInfoWindow* window = screen->visibleMapInfoWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->titleText(), screen->selectedUser()->fullName + QLatin1Char('\r'));
  QTest::mouseClick(
      screen->selectedUser()->isProvider ? window->favouritesButton() : window->fullFavouritesButton(),
      Qt::LeftButton);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery_test::openAlerts().first()->clickButtonAtIndex(0);
  screen->closeInfoWindow();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->mapTouchView(); }, kTimeoutMs));
  // Nobody to move to: the location button leaves the camera.
  const halvery::CameraPosition camera = screen->searchMapView()->camera();
  QTest::mouseClick(screen->currentLocationButton(), Qt::LeftButton);
  EXPECT_EQ(screen->searchMapView()->camera(), camera);

  QTest::mouseClick(screen->demanderButton(), Qt::LeftButton);
  EXPECT_EQ(markersOnMap(*screen, false), 0);
  EXPECT_EQ(screen->demanderButton()->imageName(), QStringLiteral("Demander-Marker-Off"));
  // A new search makes its demander markers hidden too.
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  screen->getSearchResultsWithSettings(
      SearchSettings::initWithCategory(nullptr, nullptr, {}, SearchSettings::kAllLocations, 3));
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  EXPECT_EQ(markersOnMap(*screen, false), 0);
  EXPECT_EQ(markersOnMap(*screen, true), providers);

  // Hiding providers brings demanders back.
  QTest::mouseClick(screen->providerButton(), Qt::LeftButton);
  EXPECT_EQ(markersOnMap(*screen, true), 0);
  EXPECT_EQ(markersOnMap(*screen, false), demanders);
  EXPECT_EQ(screen->providerButton()->imageName(), QStringLiteral("Provider-Marker-Off"));
  EXPECT_EQ(screen->demanderButton()->imageName(), QStringLiteral("Demander-Marker"));
}

// The whole-country view that the app starts on: the welcome picture tells
// green pins (talent) from orange ones (clients and projects), and in every
// city with both, both can be seen and touched over a quarter of a pin's width
// at least, though neighbouring cities' pins cover parts of them.
TEST_F(SearchScreenTest, TheWholeCountryShowsBothKindsOfPinsInEachCity) {
  MainViewController* screen = startUp();
  const halvery::MapView* map = screen->searchMapView();
  ASSERT_EQ(map->camera().zoom, 2.8f);
  struct City {
    QPointF point;  // of its first user's pin
    std::set<bool> kinds;
  };
  std::map<QString, City> cities;
  for (const auto& marker : screen->mapViewMarkers()) {
    const HVUser& user = **marker->userDataAs<std::shared_ptr<HVUser>>();
    // The users' own pins (projects may be elsewhere), spread by a few metres at most.
    if (std::abs(marker->position().latitude - user.userLatitude) > 1e-3 ||
        std::abs(marker->position().longitude - user.userLongitude) > 1e-3)
      continue;
    auto [city, added] = cities.try_emplace(user.userCity);
    if (added) city->second.point = map->pointForCoordinate(marker->position());
    city->second.kinds.insert(user.isProvider);
  }
  int mixed = 0;
  for (const auto& [name, city] : cities) {
    if (city.kinds.size() < 2) continue;
    ++mixed;
    std::map<bool, int> widths;
    for (double dx = -45; dx <= 45; ++dx) {
      const halvery::MapMarker* hit = map->markerAtPoint(city.point + QPointF(dx, -20));
      if (hit) ++widths[(*hit->userDataAs<std::shared_ptr<HVUser>>())->isProvider];
    }
    EXPECT_GE(widths[true], 8) << name.toStdString();
    EXPECT_GE(widths[false], 8) << name.toStdString();
  }
  EXPECT_GT(mixed, 0);
  saveScreenshot(QStringLiteral("search_screen_country_pins.png"));
}

TEST_F(SearchScreenTest, OnlyTheLatestSearchesReplyIsShown) {
  fixture->transport->holdPaths = {QStringLiteral("users/search_users")};
  MainViewController* screen = fixture->show();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->isStartupFinished(); }, kTimeoutMs));
  // The start-up search (both kinds) is held; a demanders-only search follows.
  screen->getSearchResultsWithSettings(
      SearchSettings::initWithCategory(nullptr, nullptr, {}, SearchSettings::kAllLocations, 2));
  const auto& held = fixture->transport->held();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[1]->query, QStringLiteral("type=demander"));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return held[0]->arrived && held[1]->arrived; }, kTimeoutMs));

  ASSERT_TRUE(fixture->transport->release(1));
  const auto demanders = screen->searchResults();
  ASSERT_FALSE(demanders.isEmpty());
  for (const auto& user : demanders) EXPECT_FALSE(user->isProvider);
  const QString title = screen->titleText();

  ASSERT_TRUE(fixture->transport->release(0));  // the older reply arrives late
  EXPECT_EQ(screen->searchResults(), demanders);
  EXPECT_EQ(screen->titleText(), title);
  EXPECT_EQ(screen->lastSearch()->resultsType, 2);
}

TEST_F(SearchScreenTest, EmptyReplyWhileTheListShowsBringsTheMapBack) {
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  MainViewController* screen = startUp();
  ASSERT_TRUE(fixture->session->loggedIn());
  screen->mapToggleButtonPressed();
  ASSERT_TRUE(screen->isListShown());
  // Around Fairbanks, where nobody of the demo works (once the sign-in's own place is written).
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return !fixture->transport->queriesTo(QStringLiteral("user/set_details")).isEmpty(); },
      kTimeoutMs));
  const std::shared_ptr<HVUser> me = fixture->session->loggedInUser();
  me->userLatitude = 64.8378;
  me->userLongitude = -147.7164;
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  screen->getSearchResultsWithSettings(
      SearchSettings::initWithCategory(nullptr, nullptr, {}, SearchSettings::kCurrentLocation, 3));
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).last(),
            QStringLiteral("lat=64.837800&lon=-147.716400&radius=80.5&user_id=%1").arg(me->userID));
  EXPECT_TRUE(screen->searchResults().isEmpty());
  EXPECT_TRUE(screen->mapViewMarkers().empty());
  EXPECT_FALSE(screen->isListShown());
  EXPECT_EQ(screen->titleText(), QStringLiteral("Current Location\r0 Results"));
  // With no results the switch does nothing at all.
  screen->mapToggleButtonPressed();
  EXPECT_FALSE(screen->isListShown());
  QTest::mouseClick(screen->demanderButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->demandersVisible());
}

// Without a place of the signed-in user (or anyone signed in) there is no
// current location: the search is one of all locations and says so, and the
// map does not go to 0, 0.
TEST_F(SearchScreenTest, ACurrentLocationSearchWithoutAPlaceSearchesAllLocations) {
  fixture->storeAccount(QStringLiteral("client@demo.halvery.example"), QStringLiteral("demo-client-1"));
  MainViewController* screen = startUp();
  ASSERT_TRUE(fixture->session->loggedIn());
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return !fixture->transport->queriesTo(QStringLiteral("user/set_details")).isEmpty(); },
      kTimeoutMs));
  const std::shared_ptr<HVUser> me = fixture->session->loggedInUser();
  me->userLatitude = 0;
  me->userLongitude = 0;
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  screen->getSearchResultsWithSettings(
      SearchSettings::initWithCategory(nullptr, nullptr, {}, SearchSettings::kCurrentLocation, 1));
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).last(),
            QStringLiteral("type=provider&user_id=%1").arg(me->userID));
  EXPECT_FALSE(screen->searchResults().isEmpty());
  EXPECT_TRUE(screen->titleText().startsWith(QStringLiteral("All Locations\r")));
  EXPECT_EQ(screen->lastSearch()->locationType, SearchSettings::kAllLocations);
  EXPECT_GT(screen->searchMapView()->camera().latitude, 20.0);  // the country, not the Gulf of Guinea
  // No distances from a place that is not known.
  for (const auto& user : screen->searchResults()) EXPECT_FALSE(user->distanceFrom.has_value());
}

TEST_F(SearchScreenTest, ALatePhotoGoesOnlyIntoTheRowOfItsUser) {
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  MainViewController* screen = startUp();
  ASSERT_TRUE(fixture->session->loggedIn());
  const std::int32_t talentID = fixture->session->loggedInUser()->userID;

  // The demo talent gets a photo.
  QImage photo(40, 40, QImage::Format_RGB32);
  photo.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(photo.save(&buffer, "PNG"));
  QSignalSpy uploaded(fixture->session.get(), &HVLoginModel::photoUploadFinished);
  fixture->session->uploadPhotoWithDataToPost(png);
  ASSERT_TRUE(uploaded.wait(kTimeoutMs));
  ASSERT_TRUE(uploaded.first().first().toBool());

  // The session kept the uploaded photo; this start is one with an empty cache.
  fixture->imageCache.dumpCache();

  // Her keywords put her first; her photo is held back.
  fixture->transport->holdPaths = {QStringLiteral("/media/")};
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  screen->getSearchResultsWithSettings(SearchSettings::initWithCategory(
      nullptr, nullptr, {QStringLiteral("Brand designer for growing")}, SearchSettings::kAllLocations, 1));
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  ASSERT_GE(screen->searchResults().size(), 10);
  ASSERT_EQ(screen->searchResults().first()->userID, talentID);
  screen->mapToggleButtonPressed();
  halvery::TableView* table = screen->resultsTableView();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !table->visibleCells().isEmpty(); }, kTimeoutMs));
  auto* row = static_cast<HVUserCell*>(table->cellForRowIfVisible(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->pictureView()->imageName(), QStringLiteral("Profile-Blank"));
  ASSERT_EQ(fixture->transport->held().size(), 1u);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return fixture->transport->held()[0]->arrived; }, kTimeoutMs));

  // The row is reused for someone else further down before the photo arrives.
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return table->cellForRowIfVisible(0) == nullptr; }, kTimeoutMs));
  ASSERT_TRUE(fixture->transport->release(0));
  for (QWidget* widget : table->visibleCells()) {
    auto* cell = static_cast<HVUserCell*>(widget);
    EXPECT_NE(cell->shownUser()->userID, talentID);
    EXPECT_TRUE(cell->pictureView()->image().isNull()) << cell->shownUser()->fullName.toStdString();
  }

  // Back at the top her row shows the photo, now from the cache.
  table->verticalScrollBar()->setValue(0);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return table->cellForRowIfVisible(0) != nullptr; }, kTimeoutMs));
  auto* again = static_cast<HVUserCell*>(table->cellForRowIfVisible(0));
  EXPECT_EQ(again->shownUser()->userID, talentID);
  EXPECT_EQ(again->pictureView()->image().pixelColor(20, 20), QColor(Qt::red));
}

TEST_F(SearchScreenTest, SigningInLaterMeasuresTheShownResultsWithoutSearching) {
  MainViewController* screen = startUp();
  screen->mapToggleButtonPressed();
  auto* first = static_cast<HVUserCell*>(screen->resultsTableView()->visibleCells().first());
  ASSERT_TRUE(first->titleText().endsWith(QLatin1Char('\r')));
  const qsizetype sent = fixture->transport->queriesTo(QStringLiteral("users/search_users")).size();

  // The sign-in screen's road: "user/signin", then the session installs the user.
  std::optional<QJsonObject> payload;
  bool done = false;
  fixture->handler.sendHVPostRequestWithTrailingURL(
      QStringLiteral("user/signin"),
      {{"email", "client@demo.halvery.example"}, {"password", "demo-client-1"}},
      [&](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
        payload = reply;
        done = true;
      });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return done; }, kTimeoutMs));
  ASSERT_TRUE(payload);
  const HVSignInReply::Result signedIn = HVSignInReply::decode(*payload);
  ASSERT_TRUE(signedIn);
  fixture->session->loggedInSuccessfullyWithUserInfo(
      *signedIn,
      {{"AccountType", "HV"}, {"Email", "client@demo.halvery.example"}, {"Password", "demo-client-1"}});

  first = static_cast<HVUserCell*>(screen->resultsTableView()->visibleCells().first());
  const auto& user = first->shownUser();
  ASSERT_TRUE(user->distanceFrom);
  EXPECT_EQ(first->titleText(), user->fullName + QStringLiteral("\r%1 MILES AWAY").arg(*user->distanceFrom));
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).size(), sent);

  // The first sign-in is followed by the tutorial; finishing it returns to the search screen.
  fixture->context.storyboard().registerScreen(QStringLiteral("HVTutorialViewController"), [](HVContext&) {
    struct Tutorial : halvery::ViewController, HVTutorialScreen {
      void setDelegate(HVTutorialViewControllerDelegate* d) override { delegate = d; }
      HVTutorialViewControllerDelegate* delegate = nullptr;
    };
    return new Tutorial;
  });
  screen->menuLoginPressed(screen->homeMenu());
  ASSERT_NE(dynamic_cast<LoginStandIn*>(fixture->navigationController->topViewController()), nullptr);
  screen->loginViewControllerFinishedLogin();
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return !fixture->navigationController->isTransitioning(); }, kTimeoutMs));
  auto* tutorial = dynamic_cast<HVTutorialScreen*>(fixture->navigationController->topViewController());
  ASSERT_NE(tutorial, nullptr);
  EXPECT_EQ(fixture->navigationController->viewControllers().size(), 3);
  const auto screenOnTop = [&] {
    return halvery_test::waitUntil(
        [&] {
          return fixture->navigationController->topViewController() ==
                 static_cast<halvery::ViewController*>(screen);
        },
        kTimeoutMs);
  };
  screen->tutorialViewControllerFinished(fixture->navigationController->topViewController());
  ASSERT_TRUE(screenOnTop());
  EXPECT_TRUE(fixture->defaults.boolForKey(MainViewController::kHasViewedTutorialKey));
  // A later sign-in just closes the sign-in screen.
  screen->menuLoginPressed(screen->homeMenu());
  screen->loginViewControllerFinishedLogin();
  ASSERT_TRUE(screenOnTop());

  // The "Map" tile of another screen brings the map back on appearing.
  ASSERT_TRUE(screen->isListShown());
  screen->setShouldSwitchToMapOnAppear(true);
  screen->viewWillAppear(false);
  EXPECT_FALSE(screen->isListShown());
  EXPECT_EQ(screen->mapToggleButton()->text(), QStringLiteral("List"));
  EXPECT_FALSE(screen->shouldSwitchToMapOnAppear());
}

TEST_F(SearchScreenTest, ARefusedFavouriteTakesTheCardsHeartBackAsTheListDoes) {
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);
  MainViewController* screen = startUp();
  ASSERT_TRUE(fixture->session->loggedIn());

  // Only talent can be someone's favourite: the backend refuses a client.
  halvery::MapMarker* client = nullptr;
  for (const auto& marker : screen->mapViewMarkers()) {
    if (!(*marker->userDataAs<std::shared_ptr<HVUser>>())->isProvider) client = marker.get();
  }
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(screen->didTapMarker(client));
  HVUserInfoWindow* window = screen->visibleMapInfoWindow();
  ASSERT_NE(window, nullptr);
  halvery::ImageButton* heart = window->fullFavouritesButton();
  ASSERT_TRUE(heart->isVisibleTo(window));
  EXPECT_EQ(heart->imageName(), QStringLiteral("Map-Full-Favourite-Off"));

  QTest::mouseClick(heart, Qt::LeftButton);
  EXPECT_EQ(heart->imageName(), QStringLiteral("Map-Full-Favourite"));
  halvery_test::waitUntil([&] { return halvery_test::openAlerts().size() == 1; }, kTimeoutMs);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  EXPECT_EQ(heart->imageName(), QStringLiteral("Map-Full-Favourite-Off"));
  EXPECT_FALSE(fixture->session->isUserInFavourites(*screen->selectedUser()));
}

// Started while the backend is down, the app signs in with the stored account
// and runs the search that got no answer once the backend can be reached.
TEST(SearchScreenReconnectTest, WhatTheStartUpMissedRunsOnceTheBackendIsBack) {
  halvery_test::dismissAlerts();
  const quint16 port = BackendProcess::freePort();
  ASSERT_NE(port, 0);
  BackendProcess backend(BackendProcess::Options{true, true, port});
  SearchScreenFixture f(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
  f.storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  f.defaults.setBool(MainViewController::kDidOpenedAppKey, true);

  // The app's connectivity watch, probing the backend's port often.
  halvery::ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(port));
  monitor.setInterval(100);
  AppDelegate appDelegate(f.context, {});
  f.context.appDelegate = &appDelegate;
  const auto forget = qScopeGuard([&] { f.context.appDelegate = nullptr; });
  QObject::connect(&monitor, &halvery::ReachabilityMonitor::reachabilityChanged, &appDelegate,
                   &AppDelegate::reachabilityDidChange);
  monitor.startNotifier();

  MainViewController* screen = f.show();
  const auto searches = [&] { return f.transport->queriesTo(QStringLiteral("users/search_users")); };
  const auto searchErrorShown = [] {
    for (const auto& alert : halvery_test::openAlerts()) {
      if (alert->message() != QStringLiteral("Lost internet connection")) return true;
    }
    return false;
  };
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return screen->isStartupFinished() && !appDelegate.connected() && searchErrorShown(); },
      kTimeoutMs));
  EXPECT_FALSE(f.session->loggedIn());
  EXPECT_TRUE(f.session->startupSignInUnanswered());
  EXPECT_EQ(searches().size(), 1);
  halvery_test::dismissAlerts();

  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  ASSERT_TRUE(applied.wait(kTimeoutMs));

  ASSERT_TRUE(f.session->loggedIn());
  EXPECT_TRUE(appDelegate.connected());
  EXPECT_FALSE(f.session->startupSignInUnanswered());
  EXPECT_EQ(f.transport->sentPaths.count(QStringLiteral("user/signin")), 2);
  // The stored account is kept, and the search is the signed-in user's.
  EXPECT_EQ(f.session->getCachedLoginInfo().value(QStringLiteral("Password")),
            QStringLiteral("demo-talent-1"));
  ASSERT_EQ(searches().size(), 2);
  EXPECT_EQ(searches().last(), QStringLiteral("user_id=%1").arg(f.session->loggedInUser()->userID));
  EXPECT_FALSE(screen->searchResults().isEmpty());
  EXPECT_EQ(screen->titleText(),
            QStringLiteral("All Locations\r%1 Results").arg(screen->searchResults().size()));
  EXPECT_TRUE(screen->homeMenu()->profileView()->isVisibleTo(screen->homeMenu()));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

  // The backend answering again later runs nothing more.
  appDelegate.reachabilityDidChange(false);
  halvery_test::dismissAlerts();
  appDelegate.reachabilityDidChange(true);
  EXPECT_EQ(searches().size(), 2);
  EXPECT_EQ(f.transport->sentPaths.count(QStringLiteral("user/signin")), 2);
  monitor.stopNotifier();
}

// The backend goes away and comes back between two of the monitor's probes: the
// search that failed in between says so and the connection counts as lost, the next
// probe runs it again, and its alert goes once it has run (the others stay).
TEST(SearchScreenReconnectTest, ASearchThatFailedBetweenTwoProbesRunsAtTheNextOne) {
  halvery_test::dismissAlerts();
  const quint16 port = BackendProcess::freePort();
  ASSERT_NE(port, 0);
  BackendProcess backend(BackendProcess::Options{true, true, port});
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  SearchScreenFixture f(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
  f.defaults.setBool(MainViewController::kDidOpenedAppKey, true);

  // Probes far apart: none after the first until the test asks for the next.
  halvery::ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(port));
  monitor.setInterval(3600 * 1000);
  AppDelegate appDelegate(f.context, {QString(), nullptr, &monitor, nullptr});
  f.context.appDelegate = &appDelegate;
  const auto forget = qScopeGuard([&] {
    monitor.stopNotifier();
    f.context.appDelegate = nullptr;
    halvery_test::dismissAlerts();
  });
  appDelegate.applicationDidFinishLaunchingWithOptions(QCoreApplication::instance());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return monitor.isReachable() == true; }, kTimeoutMs));

  MainViewController* screen = f.show();
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  const auto searches = [&] { return f.transport->queriesTo(QStringLiteral("users/search_users")); };

  backend.stop();
  screen->getSearchResultsWithSettings(SearchSettings::initWithCategory(
      nullptr, nullptr, {}, SearchSettings::kAllLocations, SearchSettings::kProvidersAndDemanders));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !appDelegate.connected(); }, kTimeoutMs));
  // The search's own alert says that it failed, the connectivity alert that the connection is lost.
  const auto messages = [] {
    QStringList shown;
    for (const halvery::AlertView* alert : halvery_test::openAlerts()) shown << alert->message();
    return shown;
  };
  EXPECT_EQ(messages(), (QStringList{"Could not connect to the server.", "Lost internet connection"}));
  EXPECT_EQ(monitor.isReachable(), std::optional<bool>(false));
  auto* other = new halvery::AlertView(QStringLiteral("Something else"), QStringLiteral("Still true"),
                                       nullptr, QStringLiteral("OK"), {});
  other->show();

  applied.clear();
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  monitor.setInterval(50);  // the next probe
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  EXPECT_TRUE(appDelegate.connected());
  EXPECT_EQ(searches().size(), 3);
  EXPECT_FALSE(screen->searchResults().isEmpty());
  EXPECT_EQ(messages(), (QStringList{"Lost internet connection", "Still true"}));
  EXPECT_EQ(halvery_test::openAlerts().last(), other);
}

// The account screen's sign-out returns to this screen as soon as the backend answers, before the
// session lets the user go; the menu must not keep offering the gone user's profile, nor the
// rows and the card the gone user's favourites.
TEST_F(SearchScreenTest, SigningOutFromAnotherScreenBringsTheMenusSignInButtonBack) {
  fixture->storeAccount(QStringLiteral("client@demo.halvery.example"), QStringLiteral("demo-client-1"));
  fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);
  MainViewController* screen = startUp();
  ASSERT_TRUE(fixture->session->loggedIn());
  HVMenu* menu = screen->homeMenu();
  ASSERT_TRUE(menu->profileView()->isVisibleTo(menu));

  screen->mapToggleButtonPressed();
  const QList<QWidget*> rows = screen->resultsTableView()->visibleCells();
  ASSERT_FALSE(rows.isEmpty());
  auto* row = static_cast<HVUserCell*>(rows.first());
  const std::shared_ptr<HVUser> talent = row->shownUser();
  ASSERT_TRUE(talent->isProvider);
  if (!fixture->session->isUserInFavourites(*talent)) {
    QTest::mouseClick(row->favouritesButton(), Qt::LeftButton);
  }
  EXPECT_EQ(row->favouritesButton()->imageName(), QStringLiteral("List-Favourite"));
  halvery::MapMarker* marker = nullptr;
  for (const auto& m : screen->mapViewMarkers()) {
    if (*m->userDataAs<std::shared_ptr<HVUser>>() == talent) marker = m.get();
  }
  ASSERT_NE(marker, nullptr);
  ASSERT_TRUE(screen->didTapMarker(marker));
  HVUserInfoWindow* card = screen->visibleMapInfoWindow();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->fullFavouritesButton()->imageName(), QStringLiteral("Map-Full-Favourite"));
  screen->closeInfoWindow();

  auto* account = new halvery::ViewController;
  fixture->navigationController->pushViewController(account, false);
  bool answered = false;
  fixture->session->logoutWithCompletionHandler([&](const HVOutcome<HVNoResult>& outcome) {
    EXPECT_TRUE(outcome.ok());
    answered = true;
    fixture->navigationController->popToRootViewControllerAnimated(true);
  });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return answered && !fixture->session->loggedIn(); }, kTimeoutMs));
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return !fixture->navigationController->isTransitioning(); }, kTimeoutMs));
  EXPECT_TRUE(menu->loginButton()->isVisibleTo(menu));
  EXPECT_FALSE(menu->profileView()->isVisibleTo(menu));

  // The rows are filled again: find the one that shows the talent now.
  row = nullptr;
  for (QWidget* cell : screen->resultsTableView()->visibleCells()) {
    if (static_cast<HVUserCell*>(cell)->shownUser() == talent) row = static_cast<HVUserCell*>(cell);
  }
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->favouritesButton()->imageName(), QStringLiteral("List-Favourite-Off"));
  ASSERT_TRUE(screen->didTapMarker(marker));
  ASSERT_NE(screen->visibleMapInfoWindow(), nullptr);
  EXPECT_EQ(screen->visibleMapInfoWindow()->fullFavouritesButton()->imageName(),
            QStringLiteral("Map-Full-Favourite-Off"));
}
