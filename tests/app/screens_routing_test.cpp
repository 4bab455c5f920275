/*
 * Drives the app's screens through ScreensFixture, which supplies a root, a navigation stack, the
 * menu navigation and a storyboard, and checks which stack each action leaves behind. Tests press
 * menu tiles, the menu header's location and profile buttons, the search icon and a video pitch's
 * buttons, then read f.stack() and f.top(). Tests that need real durations switch
 * halvery::Animations off instant mode and switch it back through a local struct's destructor, so
 * later tests still run instantly. The map and progress overlays are probed with clicks aimed at a
 * button placed beneath them, counting which clicks get through.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "app/HVMenu.h"
#include "common/OpenDialogs.h"
#include "platform/maps/MapView.h"
#include "platform/widgets/ActivityIndicatorView.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ViewAlpha.h"
#include "screens_fixture.h"

using halvery::ViewController;

namespace {

// A client account (is_provider 0) with an address but no coordinates. Signing in with it leaves
// the user without a place, and its id 20 makes a pitch by user 20 the signed-in user's own.
constexpr char kClient[] =
    R"({"id":20,"name":"Casey Client","is_provider":0,"location_mode":"address","zip":"10001","token":"t20"})";

// Builds a provider by default. Only the id matters to the pitch tests, which compare it with the
// signed-in user's id.
std::shared_ptr<HVUser> userWithID(int id, bool provider = true) {
  auto user = std::make_shared<HVUser>();
  user->userID = id;
  user->isProvider = provider;
  user->fullName = QStringLiteral("User %1").arg(id);
  return user;
}

// A button on `screen` where its overlays lie, counting its clicks in `clicks`.
QPushButton* buttonUnderTheOverlays(QWidget* screen, int& clicks) {
  // Spans x 100 to 220 and y 200 to 240 in screen coordinates, so its centre (160, 220) and the
  // probe point (150, 220) both fall on it.
  auto* button = new QPushButton(QStringLiteral("Under"), screen);
  button->setGeometry(100, 200, 120, 40);
  // The lambda holds a reference, so the caller's counter must outlive the button, which lives as
  // long as the screen.
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  return button;
}

}  // namespace

// Two starting points times tiles 0 to 6 gives fourteen cases. Each case resets the stack first,
// so a case's result does not depend on the one before it.
TEST(ScreenRouting, TilesFromTheRootAndFromOtherScreens) {
  ScreensFixture f;
  auto menuScreen = [&](int index) { return f.navigation->getControllerWithIndex(index); };
  // Where each tile leads, pressed on the root and on a menu screen: the stack afterwards.
  for (bool fromRoot : {true, false}) {
    for (int tile = 0; tile <= 6; ++tile) {
      SCOPED_TRACE(testing::Message()
                   << "tile " << tile << (fromRoot ? " on the root" : " on a menu screen"));
      f.nav->popToRootViewControllerAnimated(false);
      // Tile 1 sets this flag, so it is cleared each round to keep a previous case from satisfying
      // the check.
      f.root->switchToMap = false;
      // Tile 3 leads to menu screen 1 (tile minus 2). Starting there would press the screen's own
      // tile, which only closes the menu, so that case starts on screen 4 instead.
      if (!fromRoot) f.navigation->quickJumpToViewControllerWithIndex(tile == 3 ? 4 : 1);
      auto* screen = dynamic_cast<HVViewController*>(f.top());
      ASSERT_NE(screen, nullptr);
      // Pressed as a person would, with the menu open.
      screen->showMenuAnimated(false);
      QTest::mouseClick(screen->homeMenu()->tileWithTag(tile), Qt::LeftButton);

      const QList<ViewController*> stack = f.stack();
      ASSERT_FALSE(stack.isEmpty());
      EXPECT_EQ(stack.first(), f.root);
      // Settings are pushed over the pressing screen, which becomes their delegate. From the root
      // that gives [root, settings]; from a menu screen it gives [root, menu screen, settings].
      if (tile == 0) {
        EXPECT_EQ(f.top(), f.settingsScreen());
        EXPECT_EQ(f.settingsScreen()->delegate, static_cast<SearchSettingsViewControllerDelegate*>(screen));
        EXPECT_EQ(stack.size(), fromRoot ? 2 : 3);
      } else if (tile == 1) {
        EXPECT_EQ(stack, QList<ViewController*>({f.root}));
        EXPECT_TRUE(f.root->switchToMap);
      } else {
        EXPECT_EQ(stack, QList<ViewController*>({f.root, menuScreen(tile - 2)}));
      }
      // The screen left behind closed its menu.
      if (f.top() != screen) {
        EXPECT_FALSE(screen->homeMenu()->menuVisible());
      }
    }
  }
}

TEST(ScreenRouting, MapTileSlidesTheRootInFromTheRight) {
  ScreensFixture f;
  f.navigation->quickJumpToViewControllerWithIndex(1);
  auto* screen = dynamic_cast<HVViewController*>(f.top());
  ASSERT_NE(screen, nullptr);
  // Real durations keep the transition running long enough to observe isTransitioning().
  halvery::Animations::setInstant(false);
  struct Restore {
    ~Restore() { halvery::Animations::setInstant(true); }
  } restore;
  // The pop itself is not animated: only the added transition moves the screens.
  screen->menuTilePressedAtIndex(screen->homeMenu(), 1);
  // Right after the press the root is already on top while the added transition still runs, which
  // shows the pop itself was not animated.
  EXPECT_TRUE(f.nav->isTransitioning());
  EXPECT_EQ(f.top(), f.root);
  EXPECT_TRUE(waitUntil([&] { return !f.nav->isTransitioning(); }, 5000));
}

TEST(ScreenRouting, MenuScreensAreMadeOnceAndKept) {
  ScreensFixture f;
  int made = 0;
  // Counts how often the "Work" factory runs. Jumping to index 0 builds that screen.
  f.storyboard.registerScreen("Work", [&made](HVContext& context) {
    ++made;
    return new HVViewController(context);
  });
  f.navigation->quickJumpToViewControllerWithIndex(0);
  QPointer<ViewController> projects = f.top();
  f.navigation->quickJumpToViewControllerWithIndex(1);
  // Flushes deferred deletions, so a screen scheduled with deleteLater would be gone and the
  // QPointer would read null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(projects.isNull());
  // Once off the stack the screen is detached from any parent but still alive, kept by the
  // navigation for reuse.
  EXPECT_EQ(projects->parentWidget(), nullptr);
  f.navigation->quickJumpToViewControllerWithIndex(0);
  // The second jump to index 0 reuses the kept object instead of calling the factory again.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(f.stack(), QList<ViewController*>({f.root, projects.data()}));

  // Only indices 0 to 4 name menu screens. Indices outside that range give null, and jumping to
  // one (7 below) leaves just the root.
  EXPECT_EQ(f.navigation->getControllerWithIndex(5), nullptr);
  EXPECT_EQ(f.navigation->getControllerWithIndex(-1), nullptr);
  f.navigation->quickJumpToViewControllerWithIndex(7);
  EXPECT_EQ(f.stack(), QList<ViewController*>({f.root}));

  // A placeholder stands in for a menu screen not built yet, titled and with a menu.
  auto* stats = dynamic_cast<HVViewController*>(f.navigation->getControllerWithIndex(3));
  ASSERT_NE(stats, nullptr);
  f.push(stats);
  EXPECT_NE(stats->homeMenu(), nullptr);
  const QLabel* title = stats->findChild<QLabel*>("titleLabel");
  EXPECT_EQ(title->text(), QStringLiteral("Stats"));
  EXPECT_EQ(title->font(), halvery::appFont(0, 20)) << "the app's own face";
  // Its own tile only closes the menu.
  stats->showMenuAnimated(false);
  // Tile 5 maps to menu index 3, which is this screen, so pressing it closes the menu without
  // pushing or popping anything.
  stats->menuTilePressedAtIndex(stats->homeMenu(), 5);
  EXPECT_FALSE(stats->homeMenu()->menuVisible());
  EXPECT_EQ(f.top(), stats);
}

TEST(ScreenRouting, ShowLoginOpensAFreshSignInOverTheRoot) {
  ScreensFixture f;
  f.navigation->quickJumpToViewControllerWithIndex(2);
  // Started from menu screen 2, the stack becomes exactly [root, login]: the menu screen is
  // dropped, and the root is the login's delegate.
  f.navigation->showLogin();
  ASSERT_EQ(f.stack().size(), 2);
  auto* login = dynamic_cast<LoginScreen*>(f.top());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->delegate, static_cast<LoginViewControllerDelegate*>(f.root));
}

TEST(ScreenRouting, SearchSettingsComeBackToTheRoot) {
  ScreensFixture f;
  auto* screen = new HVViewController(f.context);
  f.push(screen);
  screen->searchIconButtonPressed();
  ASSERT_EQ(f.top(), f.settingsScreen());
  // Finishing with no settings returns to the screen that asked and passes nothing to the root.
  screen->searchSettingsViewControllerFinishedWithSettings(nullptr);
  EXPECT_EQ(f.top(), screen);
  EXPECT_TRUE(f.root->searched.empty());

  screen->searchIconButtonPressed();
  // The record's contents are the search screen's business; only its identity travels here.
  auto owner = std::make_shared<int>(1);
  std::shared_ptr<const SearchSettings> settings(owner, reinterpret_cast<const SearchSettings*>(owner.get()));
  // Finishing with settings pops all the way to the root, which records them.
  screen->searchSettingsViewControllerFinishedWithSettings(settings);
  EXPECT_EQ(f.stack(), QList<ViewController*>({f.root}));
  ASSERT_EQ(f.root->searched.size(), 1u);
  // The root receives the very same shared pointer, compared by identity.
  EXPECT_EQ(f.root->searched.front(), settings);
}

TEST(ScreenRouting, ProfileAndMapFromTheMenuHeader) {
  ScreensFixture f;
  auto* screen = new HVViewController(f.context);
  f.push(screen);
  // Signed out, the location button does nothing.
  screen->menuLocationPressed(screen->homeMenu());
  EXPECT_EQ(halvery::viewAlpha(screen->mapContainer()), 0.0);

  // Signed in without a place yet: nothing to show either (not a pin at 0, 0).
  f.signIn(kClient);
  // Without coordinates, the button again leaves the map hidden rather than placing a pin at 0, 0.
  screen->menuLocationPressed(screen->homeMenu());
  EXPECT_EQ(halvery::viewAlpha(screen->mapContainer()), 0.0);
  // The session's user object is shared, so setting its coordinates here is what the next press
  // reads.
  f.session->loggedInUser()->userLatitude = 40.75;
  f.session->loggedInUser()->userLongitude = -73.99;
  screen->menuLocationPressed(screen->homeMenu());
  EXPECT_EQ(halvery::viewAlpha(screen->mapContainer()), 1.0);
  // With the map shown, the menu icon is hidden (alpha 0).
  EXPECT_EQ(halvery::viewAlpha(screen->menuIcon()), 0.0);
  screen->menuViewProfilePressed(screen->homeMenu());
  auto* profile = dynamic_cast<ProfileScreen*>(f.top());
  ASSERT_NE(profile, nullptr);
  // The profile receives the session's own user pointer, not a copy.
  EXPECT_EQ(profile->user, f.session->loggedInUser());
}

TEST(ScreenRouting, MapOverlayShowsTheDevicePosition) {
  // The second argument is the position the fixture's location manager reports once it starts
  // updating.
  ScreensFixture f(QUrl(QStringLiteral("http://127.0.0.1:9")), halvery::GeoCoordinate{40.75, -73.99});
  auto* screen = new PlainScreen(f.context);
  f.push(screen);
  f.locationManager.startUpdatingLocation();
  // The position arrives asynchronously, so the test polls for up to 5000 ms.
  ASSERT_TRUE(waitUntil([&] { return screen->mapView()->myLocation().has_value(); }, 5000));
  EXPECT_EQ(*screen->mapView()->myLocation(), (halvery::GeoCoordinate{40.75, -73.99}));
}

// The map overlay takes the touches on its map while shown, and none from the moment it closes,
// though it fades out for half a second: the next touch reaches the screen under it.
TEST(ScreenRouting, MapOverlayLetsTouchesThroughAsSoonAsItCloses) {
  ScreensFixture f;
  auto* screen = new PlainScreen(f.context);
  int clicks = 0;
  QPushButton* button = buttonUnderTheOverlays(screen, clicks);
  f.push(screen);
  QWindow* window = f.window.windowHandle();
  // The button's centre in window coordinates, i.e. (160, 220) on the screen, lying under the map
  // overlay.
  const QPoint under = button->mapTo(&f.window, button->rect().center());
  // A point near the top of the screen that closes the map overlay when clicked.
  const QPoint closeBand = screen->mapTo(&f.window, QPoint(160, 30));
  const halvery::GeoCoordinate place{40.6782, -73.9442};

  screen->showMapWithUserData(std::any(), place, QImage());
  // While the map is shown, a click on the button is swallowed by the overlay.
  QTest::mouseClick(window, Qt::LeftButton, {}, under);
  EXPECT_EQ(clicks, 0);

  // Real durations: the close band's touch starts the fade, which runs on while the next touch comes.
  halvery::Animations::setInstant(false);
  struct Restore {
    ~Restore() { halvery::Animations::setInstant(true); }
  } restore;
  QTest::mouseClick(window, Qt::LeftButton, {}, closeBand);
  // The second click comes while the half-second fade still runs, yet it reaches the button.
  QTest::mouseClick(window, Qt::LeftButton, {}, under);
  EXPECT_EQ(clicks, 1);

  // Another place shown during the fade (the next row's location button) keeps its marker; the
  // one before goes. Shown again, the overlay takes the touches on its map once more.
  screen->showMapWithUserData(std::any(), {40.7282, -73.7949}, QImage());
  // The earlier marker is taken off the map (map() null) but kept in the list, and only the newest
  // sits on the map view.
  ASSERT_EQ(screen->mapViewMarkers().size(), 2);
  EXPECT_EQ(screen->mapViewMarkers().first()->map(), nullptr);
  EXPECT_EQ(screen->mapViewMarkers().last()->map(), screen->mapView());
  // Showing a new place during the fade brings the overlay back to full alpha, after which only
  // one marker remains on the map.
  ASSERT_TRUE(waitUntil([&] { return halvery::viewAlpha(screen->mapContainer()) == 1.0; }, 5000));
  EXPECT_EQ(screen->mapView()->markerCount(), 1u);
  QTest::mouseClick(window, Qt::LeftButton, {}, under);
  EXPECT_EQ(clicks, 1);
}

TEST(ScreenProgress, OverlayCoversTheScreenWhileShown) {
  ScreensFixture f;
  auto* screen = new PlainScreen(f.context);
  int clicks = 0;
  QPushButton* button = buttonUnderTheOverlays(screen, clicks);
  f.push(screen);
  QWidget* overlay = screen->progressAnimationView();
  EXPECT_EQ(halvery::viewAlpha(overlay), 0.0);

  screen->beginAnimatingProgress();
  // Shown at 0.7 alpha over the whole screen rect, the overlay is the topmost child at (150, 220),
  // above the button.
  EXPECT_DOUBLE_EQ(halvery::viewAlpha(overlay), 0.7);
  EXPECT_EQ(overlay->geometry(), screen->rect());
  EXPECT_TRUE(screen->progressAnimationIndicator()->isAnimating());
  EXPECT_EQ(screen->childAt(QPoint(150, 220)), overlay);
  QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(150, 220));
  EXPECT_EQ(clicks, 0);

  // No count of nested requests: the first stop hides it.
  screen->beginAnimatingProgress();
  // Two begins followed by one stop hide the overlay and stop the indicator, so nesting is not
  // tracked.
  screen->stopAnimatingProgress();
  EXPECT_EQ(halvery::viewAlpha(overlay), 0.0);
  EXPECT_FALSE(screen->progressAnimationIndicator()->isAnimating());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(ScreenVideoPitch, ButtonsOnlyForSomeoneElsesPitch) {
  ScreensFixture f;
  auto* screen = new PlainScreen(f.context);
  f.push(screen);
  struct Case {
    bool signedIn;
    int pitchUser;
    bool buttons;
  } cases[] = {{false, 7, true}, {false, 0, false}, {true, 20, false}, {true, 7, true}};
  for (const Case& c : cases) {
    if (c.signedIn && !f.session->loggedIn()) f.signIn(kClient);
    screen->playVideo(QUrl(QStringLiteral("http://127.0.0.1:9/video.mov")), userWithID(c.pitchUser));
    auto* pitch = newestPitchView(screen);
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->showButtons, c.buttons) << c.pitchUser;
    EXPECT_TRUE(pitch->shown);
    EXPECT_EQ(pitch->geometry(), screen->rect());
    EXPECT_EQ(pitch->delegate, static_cast<HVVideoPitchViewDelegate*>(screen));
    // Cancel dismisses the pitch, which stays a valid object whose flag can be read.
    screen->videoPitchViewCancelPressed(pitch);
    EXPECT_TRUE(pitch->dismissed);
  }
}

TEST(ScreenVideoPitch, ActionsNeedASignedInUser) {
  // Clears alerts left by earlier tests, so openAlerts() holds only this test's alerts.
  halvery_test::dismissAlerts();
  ScreensFixture f;
  auto* screen = new PlainScreen(f.context);
  f.push(screen);
  screen->playVideo(QUrl(QStringLiteral("http://127.0.0.1:9/video.mov")), userWithID(7));
  auto* pitch = newestPitchView(screen);
  ASSERT_NE(pitch, nullptr);
  using Press = void (HVViewController::*)(HVVideoPitchPlayer*);
  for (Press press :
       {&HVViewController::videoPitchViewMessagePressed, &HVViewController::videoPitchViewHirePressed,
        &HVViewController::videoPitchViewFavouritePressed}) {
    (screen->*press)(pitch);
    ASSERT_EQ(halvery_test::openAlerts().size(), 1);
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    EXPECT_EQ(alert->title(), QString());
    EXPECT_EQ(alert->message(), QStringLiteral("To proceed, you must log in. Thx."));
    EXPECT_EQ(alert->buttonTitles(), QStringList({QStringLiteral("Cancel"), QStringLiteral("Sign Up")}));
    EXPECT_EQ(f.top(), screen);
    EXPECT_TRUE(f.session->favourites().isEmpty());
    EXPECT_FALSE(pitch->favouriteSelected);
    // Button 0 is "Cancel", which leaves the stack unchanged and closes the alert, so the next
    // round again finds exactly one.
    alert->clickButtonAtIndex(0);
    EXPECT_EQ(f.top(), screen);
  }
  // "Sign Up" opens the sign-in screen over the root.
  screen->videoPitchViewHirePressed(pitch);
  // Button 1 is "Sign Up".
  halvery_test::openAlerts().first()->clickButtonAtIndex(1);
  auto* login = dynamic_cast<LoginScreen*>(f.top());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->delegate, static_cast<LoginViewControllerDelegate*>(f.root));
}

TEST(ScreenVideoPitch, SignedInActionsOpenTheirScreens) {
  ScreensFixture f;
  f.signIn(kClient);
  auto* screen = new PlainScreen(f.context);
  f.push(screen);
  auto provider = userWithID(7);
  screen->playVideo(QUrl(QStringLiteral("http://127.0.0.1:9/video.mov")), provider);
  auto* pitch = newestPitchView(screen);
  ASSERT_NE(pitch, nullptr);

  screen->videoPitchViewMessagePressed(pitch);
  auto* messages = dynamic_cast<MessageScreen*>(f.top());
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(messages->user, provider);
  // Pops the message screen so the pitch's screen is on top again for the next action.
  f.nav->popViewControllerAnimated(false);

  screen->videoPitchViewHirePressed(pitch);
  auto* form = dynamic_cast<HireFormScreen*>(f.top());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->provider, provider);
  EXPECT_EQ(form->delegate, static_cast<HVCreateBookingViewControllerDelegate*>(screen));
  // Cancelling the booking returns to the screen that opened the form.
  screen->createBookingViewControllerDidCancel();
  EXPECT_EQ(f.top(), screen);

  screen->videoPitchViewFavouritePressed(pitch);
  EXPECT_TRUE(f.session->isUserInFavourites(*provider));
  EXPECT_TRUE(pitch->favouriteSelected);
  // A second press on favourite removes the provider and clears the pitch's selection, so the
  // button toggles.
  screen->videoPitchViewFavouritePressed(pitch);
  EXPECT_FALSE(f.session->isUserInFavourites(*provider));
  EXPECT_FALSE(pitch->favouriteSelected);
}
