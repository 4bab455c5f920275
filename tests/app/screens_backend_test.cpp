// The screen base against a real backend: the route of the map overlay from
// the directions stand-in, and sending a direct hire.

#include <gtest/gtest.h>

#include <QDir>
#include <QUrlQuery>

#include "app/HVMenu.h"
#include "app/requests/HVFavouriteRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "common/BackendProcess.h"
#include "common/OpenDialogs.h"
#include "platform/maps/MapView.h"
#include "platform/maps/Polyline.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ViewAlpha.h"
#include "screens_fixture.h"

namespace {

const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
const QString kClientPassword = QStringLiteral("demo-client-1");
const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
const QString kTalentPassword = QStringLiteral("demo-talent-1");

class ScreensBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
    f = std::make_unique<ScreensFixture>(QUrl(backend.baseUrl()));
  }
  void TearDown() override { halvery_test::dismissAlerts(); }

  bool signIn(const QString& email, const QString& password) {
    return halvery_test::signInAtStartUp(*f->session, email, password);
  }

  // The user record of a demo account, as the backend gives it at sign-in.
  std::shared_ptr<HVUser> demoUser(const QString& email, const QString& password) {
    std::shared_ptr<HVUser> user;
    bool done = false;
    f->handler.sendHVPostRequestWithTrailingURL(
        "user/signin", {{"email", email}, {"password", password}},
        [&](const std::optional<QJsonObject>& reply, const QStringList&) {
          if (reply)
            user = HVUser::initWithDictionary(reply->value("response").toObject().value("user").toObject());
          done = true;
        });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return user;
  }

  BackendProcess backend{BackendProcess::Options{true, true}};
  std::unique_ptr<ScreensFixture> f;
};

}  // namespace

TEST_F(ScreensBackendTest, RouteFromTheSignedInUserIsDrawnWhileShown) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  auto* screen = new PlainScreen(f->context);
  f->push(screen);
  auto provider = demoUser(kTalentEmail, kTalentPassword);
  ASSERT_TRUE(provider);
  const auto me = f->session->loggedInUser();

  screen->showMapWithUser(provider);
  EXPECT_EQ(halvery::viewAlpha(screen->mapContainer()), 1.0);
  EXPECT_EQ(screen->mapView()->camera(),
            (halvery::CameraPosition{provider->userLatitude, provider->userLongitude, 9.0f}));
  ASSERT_EQ(screen->mapViewMarkers().size(), 1);
  EXPECT_EQ(*screen->mapViewMarkers().first()->userDataAs<std::shared_ptr<HVUser>>(), provider);

  const QString directions = QStringLiteral("dev/directions/json");
  screen->getDirectionsWithLocation({provider->userLatitude, provider->userLongitude});
  ASSERT_TRUE(waitUntil([&] { return f->transport->answeredTo(directions) == 1; }));
  const RecordingTransport::Sent sent = f->transport->sentTo(directions).back();
  EXPECT_EQ(sent.url.path(), QStringLiteral("/dev/directions/json"));
  auto six = [](double v) { return QString::number(v, 'f', 6); };
  EXPECT_EQ(sent.url.query(QUrl::FullyDecoded),
            "origin=" + six(me->userLatitude) + "," + six(me->userLongitude) + "&destination=" +
                six(provider->userLatitude) + "," + six(provider->userLongitude) + "&sensor=true");

  // The stand-in's line runs from the user to the place.
  ASSERT_TRUE(screen->previousPolyline());
  EXPECT_EQ(screen->previousPolyline()->map(), screen->mapView());
  EXPECT_EQ(screen->previousPolyline()->strokeWidth(), 3.0);
  const auto& path = screen->previousPolyline()->path();
  ASSERT_GE(path.size(), 2u);
  EXPECT_NEAR(path.front().latitude, me->userLatitude, 1e-5);
  EXPECT_NEAR(path.back().longitude, provider->userLongitude, 1e-5);

  const QImage shot = f->window.grab().toImage();
  const QString shotPath = QDir(QCoreApplication::applicationDirPath()).filePath("screens_map_overlay.png");
  EXPECT_TRUE(shot.save(shotPath)) << shotPath.toStdString();

  // Hiding takes the markers and the route off the map.
  screen->hideMap();
  EXPECT_EQ(halvery::viewAlpha(screen->mapContainer()), 0.0);
  EXPECT_EQ(screen->mapView()->markerCount(), 0u);
  EXPECT_TRUE(screen->mapView()->polylines().empty());
}

TEST_F(ScreensBackendTest, RouteArrivingAfterTheOverlayHidIsDropped) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  auto* screen = new PlainScreen(f->context);
  f->push(screen);
  const halvery::GeoCoordinate brooklyn{40.6782, -73.9442};
  const halvery::GeoCoordinate queens{40.7282, -73.7949};

  struct Case {
    const char* what;
    std::function<void()> afterAsking;
  } cases[] = {
      {"hidden", [&] { screen->hideMap(); }},
      {"hidden and shown again for another place",
       [&] {
         screen->hideMap();
         screen->showMapWithUserData(std::any(), queens, QImage());
       }},
      {"shown for another place", [&] { screen->showMapWithUserData(std::any(), queens, QImage()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->showMapWithUserData(std::any(), brooklyn, QImage());
    const int before = f->transport->answeredTo(QStringLiteral("dev/directions/json"));
    screen->getDirectionsWithLocation(brooklyn);
    c.afterAsking();
    ASSERT_TRUE(
        waitUntil([&] { return f->transport->answeredTo(QStringLiteral("dev/directions/json")) > before; }));
    EXPECT_TRUE(screen->mapView()->polylines().empty());
    EXPECT_FALSE(screen->previousPolyline());
    screen->hideMap();
  }
}

// A route needs both places: nobody signed in, a user without a place (kept at
// 0, 0) or a destination without one asks for none; the marker still shows.
TEST_F(ScreensBackendTest, NoRouteFromOrToAPlaceThatIsNotKnown) {
  auto* screen = new PlainScreen(f->context);
  f->push(screen);
  screen->showMapWithUserData(std::any(), {40.6782, -73.9442}, QImage());
  screen->getDirectionsWithLocation({40.6782, -73.9442});
  EXPECT_EQ(screen->mapViewMarkers().size(), 1);

  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  const auto me = f->session->loggedInUser();
  const double latitude = me->userLatitude, longitude = me->userLongitude;
  me->userLatitude = me->userLongitude = 0;
  screen->getDirectionsWithLocation({40.6782, -73.9442});
  me->userLatitude = latitude;
  me->userLongitude = longitude;
  screen->getDirectionsWithLocation({0, 0});
  EXPECT_TRUE(f->transport->sentTo(QStringLiteral("dev/directions/json")).empty());

  // With both, the route is asked for.
  screen->getDirectionsWithLocation({40.6782, -73.9442});
  ASSERT_TRUE(
      waitUntil([&] { return f->transport->answeredTo(QStringLiteral("dev/directions/json")) == 1; }));
  EXPECT_EQ(f->transport->sentTo(QStringLiteral("dev/directions/json")).size(), 1u);
}

TEST_F(ScreensBackendTest, DirectHireIsSentInOrderAndComesBackToTheOpener) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  const auto me = f->session->loggedInUser();
  auto provider = demoUser(kTalentEmail, kTalentPassword);
  ASSERT_TRUE(provider);

  auto* opener = new PlainScreen(f->context);
  f->push(opener);
  auto* form = new HireFormScreen(f->context);
  form->setDelegate(opener);
  f->push(form);
  f->push(new PlainScreen(f->context));  // a screen between is removed too
  auto* top = new HireFormScreen(f->context);
  f->push(top);

  const QDateTime due = QDateTime::fromSecsSinceEpoch(1900000000);
  opener->createBookingViewControllerDidFinishWithUser(provider, "Shop logo", 250.9, due, "A logo & a card",
                                                       "", true);
  // Success pops back to the opener; other requests of the session may answer first.
  ASSERT_TRUE(waitUntil([&] { return f->top() == opener; }));
  const auto hires = f->transport->sentTo(QStringLiteral("booking/create"));
  ASSERT_EQ(hires.size(), 1u);
  const RecordingTransport::Sent& sent = hires.front();
  EXPECT_EQ(sent.method, QByteArray("POST"));
  EXPECT_EQ(sent.url.path(), QStringLiteral("/booking/create"));
  // The card on file pays: no "stripe_token".
  EXPECT_EQ(QString::fromUtf8(sent.body),
            QStringLiteral("demander_id=%1&provider_id=%2&title=Shop%20logo&token=%3&budget=250"
                           "&due_date=1900000000.000000&description=A%20logo%20%26%20a%20card&ica_sent=1")
                .arg(me->userID)
                .arg(provider->userID)
                .arg(me->userToken));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  EXPECT_EQ(f->top(), opener);
}

TEST_F(ScreensBackendTest, RefusedHireGoesBackToTheFormToTryAgain) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  auto* opener = new PlainScreen(f->context);
  f->push(opener);
  auto* form = new HireFormScreen(f->context);
  form->setDelegate(opener);
  f->push(form);
  form->beginAnimatingProgress();

  // Hiring a client is refused.
  auto notTalent = f->session->loggedInUser();
  opener->createBookingViewControllerDidFinishWithUser(notTalent, "Shop logo", 100,
                                                       QDateTime::currentDateTime(), "A logo", "", false);
  ASSERT_TRUE(waitUntil([&] { return !halvery_test::openAlerts().isEmpty(); }));
  EXPECT_EQ(f->top(), form);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), QStringLiteral("The Following Errors Occurred"));
  // The form's overlay is gone, so the person can correct and send again.
  EXPECT_EQ(halvery::viewAlpha(form->progressAnimationView()), 0.0);
}

// A screen's request ends in one place: the overlay goes, a refusal shows in the error alert and
// reaches nothing else, a success reaches the screen, and a screen that is gone hears nothing.
TEST_F(ScreensBackendTest, AScreensRequestEndsOnlyWhileTheScreenIsThere) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  auto* screen = new PlainScreen(f->context);
  f->push(screen);
  int successes = 0;
  const auto counted = [&](PlainScreen&, HVNoResult) { ++successes; };

  sendShowingProgress(*screen, HVFavouriteCreate{-1}, counted);
  EXPECT_GT(halvery::viewAlpha(screen->progressAnimationView()), 0.0);
  ASSERT_TRUE(waitUntil([&] { return !halvery_test::openAlerts().isEmpty(); }));
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), QStringLiteral("The Following Errors Occurred"));
  EXPECT_EQ(halvery::viewAlpha(screen->progressAnimationView()), 0.0);
  EXPECT_EQ(successes, 0);
  halvery_test::dismissAlerts();

  const auto talent = demoUser(kTalentEmail, kTalentPassword);
  ASSERT_TRUE(talent);
  sendShowingProgress(*screen, HVFavouriteCreate{talent->userID}, counted);
  ASSERT_TRUE(waitUntil([&] { return successes == 1; }));
  EXPECT_EQ(halvery::viewAlpha(screen->progressAnimationView()), 0.0);

  // Gone before the answer: nothing runs and nothing shows.
  sendShowingProgress(*screen, HVFavouriteDestroy{talent->userID}, counted);
  f->nav->popViewControllerAnimated(false);
  delete screen;
  ASSERT_TRUE(waitUntil([&] { return f->transport->answeredTo("favourite/destroy") == 1; }));
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

// A screen's failure shows while the screen is on top. Behind another screen it would speak
// of something the person is not looking at: it shows once the screen is back on top, unless
// a request that the screen began later has succeeded by then.
TEST_F(ScreensBackendTest, AFailureBehindAnotherScreenShowsWhenItsScreenIsBack) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  const auto talent = demoUser(kTalentEmail, kTalentPassword);
  ASSERT_TRUE(talent);
  auto* screen = new PlainScreen(f->context);
  f->push(screen);
  int successes = 0;
  const auto counted = [&](PlainScreen&, HVNoResult) { ++successes; };
  const auto answeredTo = [&](const char* path) {
    return f->transport->answeredTo(QString::fromLatin1(path));
  };

  struct Case {
    const char* name;
    bool laterRequestSucceeds;
    int alertsWhenBack;
  };
  for (const Case& c : {Case{"back on top", false, 1}, Case{"a later request succeeded", true, 0}}) {
    SCOPED_TRACE(c.name);
    auto* other = new PlainScreen(f->context);
    f->push(other);
    const int refusals = answeredTo("favourite/create");
    sendShowingProgress(*screen, HVFavouriteCreate{-1}, counted);
    ASSERT_TRUE(waitUntil([&] { return answeredTo("favourite/create") > refusals; }));
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
    if (c.laterRequestSucceeds) {
      const int before = successes;
      sendShowingProgress(*screen, HVFavouriteCreate{talent->userID}, counted);
      ASSERT_TRUE(waitUntil([&] { return successes > before; }));
      sendShowingProgress(*screen, HVFavouriteDestroy{talent->userID}, counted);
      ASSERT_TRUE(waitUntil([&] { return successes > before + 1; }));
    }

    f->nav->popViewControllerAnimated(false);
    ASSERT_EQ(f->top(), screen);
    EXPECT_EQ(halvery_test::openAlerts().size(), c.alertsWhenBack);
    halvery_test::dismissAlerts();
    // Shown once: coming back again shows nothing.
    f->push(new PlainScreen(f->context));
    f->nav->popViewControllerAnimated(false);
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  }
}

// The backend has ended the session (as when its password changed on another device): the
// first refusal signs the person out and brings them back to the first screen with one alert
// whose "Sign In" opens the sign-in screen; the screen whose request met it shows nothing.
TEST_F(ScreensBackendTest, AnEndedSessionReturnsToTheStartWithSignInOneTapAway) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  const auto talent = demoUser(kTalentEmail, kTalentPassword);
  ASSERT_TRUE(talent);
  f->push(new PlainScreen(f->context));
  f->push(new PlainScreen(f->context));
  f->session->loggedInUser()->userToken = QString(64, u'0');  // a session the backend does not hold

  int successes = 0;
  sendShowingProgress(*f->root, HVFavouriteCreate{talent->userID},
                      [&](RootScreen&, HVNoResult) { ++successes; });
  ASSERT_TRUE(waitUntil([&] { return f->transport->answeredTo(QStringLiteral("favourite/create")) == 1; }));
  EXPECT_FALSE(f->session->loggedIn());
  EXPECT_EQ(f->stack(), QList<halvery::ViewController*>{f->root});
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(halvery::viewAlpha(f->root->progressAnimationView()), 0.0);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery::AlertView* alert = halvery_test::openAlerts().first();
  EXPECT_EQ(alert->message(), QStringLiteral("Your session has ended. Please sign in again."));
  ASSERT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("Sign In"));
  alert->clickButtonAtIndex(1);
  EXPECT_NE(dynamic_cast<LoginScreen*>(f->top()), nullptr);
}
