// The signed-in user's place, against a real backend and the built-in ZIP code
// directory (or places of the test's own where the directory cannot answer
// with several places).

#include <QRegularExpression>

#include "app/HVUser.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationManager.h"
#include "session_backend.h"

namespace {

struct PlaceListener : HVLocationUpdateDelegate {
  QList<std::shared_ptr<HVUser>> changes;
  void locationChanged(const std::shared_ptr<HVUser>& user) override { changes << user; }
};

const halvery::GeoCoordinate kDevice{40.714353, -74.005973};

}  // namespace

// The demo talent's mode is "address": signing in looks the ZIP code up. Each
// test lets that first place arrive before choosing another, so no answer of
// the sign-in's lookup is mistaken for the test's own.
class SessionLocationTest : public SessionBackendTest {
 protected:
  void signInAndSettle() {
    session().setLocationUpdateDelegate(&listener);
    ASSERT_TRUE(signIn(kTalentEmail, kTalentPassword));
    ASSERT_TRUE(waitUntil([&] { return listener.changes.size() == 1; }));
    listener.changes.clear();
  }

  PlaceListener listener;
};

TEST_F(SessionLocationTest, WithoutPermissionAnEmptyModeBecomesAddressAndTheZIPIsLookedUp) {
  signInAndSettle();
  const std::shared_ptr<HVUser> user = session().loggedInUser();
  user->userZIP = QStringLiteral("10001");
  user->userCity.clear();
  session().updateUserLocation(user, QString());
  EXPECT_EQ(user->locationMode, QStringLiteral("address"));
  ASSERT_TRUE(waitUntil([&] { return !listener.changes.isEmpty(); }));
  EXPECT_EQ(user->userCity, QStringLiteral("New York"));
  EXPECT_EQ(user->userState, QStringLiteral("NY"));
  EXPECT_NEAR(user->userLatitude, 40.75, 0.2);

  // What went to the backend: the parameters in order, decimals with six places.
  const auto sent = f->transport->sentTo(QStringLiteral("user/set_details"));
  ASSERT_FALSE(sent.empty());
  const QList<QPair<QString, QString>> parameters = sent.back().parameters();
  QStringList names;
  for (const auto& p : parameters) names << p.first;
  EXPECT_EQ(names, (QStringList{"user_id", "token", "attr[latitude]", "attr[longitude]",
                                "attr[location_mode]", "attr[user_city]", "attr[state]"}));
  ASSERT_EQ(parameters.size(), 7);
  EXPECT_EQ(parameters[0].second, QString::number(user->userID));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{6}$")).match(parameters[2].second).hasMatch());
  EXPECT_EQ(parameters[2].second, QString::asprintf("%f", user->userLatitude));
  EXPECT_EQ(parameters[3].second, QString::asprintf("%f", user->userLongitude));
  EXPECT_EQ(parameters[4].second, QStringLiteral("address"));
  EXPECT_EQ(parameters[5].second, QStringLiteral("New York"));
  EXPECT_EQ(parameters[6].second, QStringLiteral("NY"));

  // An unknown ZIP writes nothing; the record keeps its place.
  listener.changes.clear();
  user->userZIP = QStringLiteral("00000");
  session().updateUserLocation(user, QStringLiteral("address"));
  user->userZIP = QStringLiteral("10001");
  session().updateUserLocation(user, QStringLiteral("address"));  // the newer lookup writes
  ASSERT_TRUE(waitUntil([&] { return !listener.changes.isEmpty(); }));
  EXPECT_EQ(user->userCity, QStringLiteral("New York"));
}

class SessionWithPositionTest : public SessionLocationTest {
 protected:
  SessionWithPositionTest() { position = kDevice; }
};

TEST_F(SessionWithPositionTest, WithPermissionThePositionIsFollowedUntilSignOut) {
  signInAndSettle();
  const std::shared_ptr<HVUser> user = session().loggedInUser();
  session().updateUserLocation(user, QString());
  EXPECT_EQ(user->locationMode, QStringLiteral("current_location"));
  EXPECT_TRUE(f->locationManager.isUpdatingLocation());
  EXPECT_DOUBLE_EQ(f->locationManager.distanceFilter(), 50.0);
  // The position has come and its place is being looked up when the menu's
  // "CURRENT" is picked again: the place is written all the same.
  ASSERT_TRUE(waitUntil([&] { return f->locationManager.location().has_value(); }));
  session().updateUserLocation(user, QStringLiteral("current_location"));
  ASSERT_TRUE(waitUntil([&] { return !listener.changes.isEmpty(); }));
  // The device's own position, with the place's city and state.
  EXPECT_DOUBLE_EQ(user->userLatitude, kDevice.latitude);
  EXPECT_DOUBLE_EQ(user->userLongitude, kDevice.longitude);
  EXPECT_FALSE(user->userCity.isEmpty());
  EXPECT_FALSE(user->userState.isEmpty());

  // Switching to the ZIP stops the updates (no ZIP here, so nothing is looked up).
  user->userZIP.clear();
  session().updateUserLocation(user, QStringLiteral("address"));
  EXPECT_FALSE(f->locationManager.isUpdatingLocation());

  // After sign-out a position update does nothing.
  session().resetState();
  const int before = listener.changes.size();
  session().locationManagerDidUpdateLocations(&f->locationManager, {{34.05, -118.24}});
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.changes.size(), before);
  EXPECT_DOUBLE_EQ(user->userLatitude, kDevice.latitude);
}

// Places that answer every lookup alike: one in Canada, one in the United
// States without a state, Albany (named in another language, known by its
// code "US"), then Boston.
struct FixedPlaces : halvery::PlaceSource {
  QList<halvery::Placemark> placemarksForAddress(const QString&) const override { return all(); }
  QList<halvery::Placemark> placemarksForLocation(const halvery::GeoCoordinate&) const override {
    return all();
  }
  static QList<halvery::Placemark> all() {
    return {{{45.50, -73.57}, "Montreal", "QC", {}, "CA", "Canada"},
            {{41.00, -75.00}, "Nowhere", {}, {}, "US", "United States"},
            {{42.65, -73.75}, "Albany", "NY", {}, "US", "Estados Unidos"},
            {{42.36, -71.06}, "Boston", "MA", {}, "US", "United States"}};
  }
};

class SessionWithPlacesTest : public SessionLocationTest {
 protected:
  SessionWithPlacesTest() {
    position = kDevice;
    places = &fixedPlaces;
  }

  FixedPlaces fixedPlaces;
};

TEST_F(SessionWithPlacesTest, OnlyTheFirstUnitedStatesPlaceWithCityAndStateIsWritten) {
  // The ZIP lookup at sign-in: Albany at its own position, and nothing more.
  signInAndSettle();
  const std::shared_ptr<HVUser> user = session().loggedInUser();
  EXPECT_EQ(user->userCity, QStringLiteral("Albany"));
  EXPECT_EQ(user->userState, QStringLiteral("NY"));
  EXPECT_DOUBLE_EQ(user->userLatitude, 42.65);
  EXPECT_EQ(f->transport->sentTo(QStringLiteral("user/set_details")).size(), 1u);

  // A position: Albany's city and state with the device's own coordinates.
  session().updateUserLocation(user, QStringLiteral("current_location"));
  ASSERT_TRUE(waitUntil([&] { return !listener.changes.isEmpty(); }));
  EXPECT_EQ(user->userCity, QStringLiteral("Albany"));
  EXPECT_DOUBLE_EQ(user->userLatitude, kDevice.latitude);
  EXPECT_DOUBLE_EQ(user->userLongitude, kDevice.longitude);
  EXPECT_EQ(f->transport->sentTo(QStringLiteral("user/set_details")).size(), 2u);
}

// An account that the backend could not place (kept at 0, 0) but that has a
// ZIP code is placed at it when it signs in: wherever the location layer has
// no position to give, and where its position is outside the United States.
// A position in the United States places it as always.
TEST_F(SessionLocationTest, AnAccountWithoutAPlaceIsPlacedAtItsZipWhenItSignsIn) {
  enum class Source { None, Silent, TimedOut, Abroad, InTheCountry };
  struct Case {
    const char* what;
    Source source;
    const char* zip;
    const char* city;
    const char* state;
    double latitude, longitude;
  } cases[] = {
      {"no position source", Source::None, "59601", "Helena", "MT", 46.6131, -112.0213},
      {"a source that has not answered yet", Source::Silent, "04609", "Bar Harbor", "ME", 44.3738, -68.2448},
      {"a source that did not answer in time", Source::TimedOut, "00501", "Holtsville", "NY", 40.8154,
       -73.0451},
      {"a position in Canada", Source::Abroad, "99501", "Anchorage", "AK", 61.2116, -149.8761},
      {"a position in New York", Source::InTheCountry, "96813", nullptr, nullptr, kDevice.latitude,
       kDevice.longitude},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Signed up elsewhere and left without a place.
    const QString email = QStringLiteral("placeless%1@example.com").arg(++n);
    const Reply signedUp = call(f->handler, QStringLiteral("user/signup"),
                                {{"email", email},
                                 {"password", "secret-1"},
                                 {"password_confirmation", "secret-1"},
                                 {"is_provider", "0"},
                                 {"location_mode", "current_location"},
                                 {"name", "New Person"},
                                 {"zip", c.zip}},
                                true);
    const QJsonObject user = signedUp.response().toObject().value("user").toObject();
    const QString id = QString::number(user.value("id").toInt());
    const QString token = user.value("token").toString();
    ASSERT_FALSE(token.isEmpty());
    ASSERT_TRUE(call(f->handler, QStringLiteral("user/set_details"),
                     {{"user_id", id},
                      {"token", token},
                      {"attr[latitude]", "0"},
                      {"attr[longitude]", "0"},
                      {"attr[user_city]", ""},
                      {"attr[state]", ""}},
                     true)
                    .errors.isEmpty());

    std::optional<halvery::GeoCoordinate> device;
    if (c.source == Source::Abroad) device = halvery::GeoCoordinate{43.6532, -79.3832};  // Toronto
    if (c.source == Source::InTheCountry) device = kDevice;
    // The app starting with this account stored, on a machine of the case's kind.
    f.reset();
    f = std::make_unique<SessionFixture>(QUrl(backend.baseUrl()), device);
    f->context.timers = &timers;
    f->defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    if (c.source == Source::Silent) f->useScriptedPositionSource(60 * 60 * 1000);
    if (c.source == Source::TimedOut) {
      f->useScriptedPositionSource(1);
      ASSERT_TRUE(waitUntil(
          [&] { return f->systemLocation->authorizationStatus() == halvery::LocationManager::Denied; }));
    }
    listener.changes.clear();
    session().setLocationUpdateDelegate(&listener);
    ASSERT_TRUE(signIn(email, QStringLiteral("secret-1")));
    ASSERT_TRUE(waitUntil([&] { return !listener.changes.isEmpty(); }));

    // The session's record, and the backend's once it has answered.
    const std::shared_ptr<HVUser> me = session().loggedInUser();
    EXPECT_EQ(me->locationMode, QStringLiteral("current_location"));
    EXPECT_NEAR(me->userLatitude, c.latitude, 1e-3);
    EXPECT_NEAR(me->userLongitude, c.longitude, 1e-3);
    if (c.city) {
      EXPECT_EQ(me->userCity, c.city);
      EXPECT_EQ(me->userState, c.state);
    }
    const QJsonObject stored =
        call(f->handler, QStringLiteral("user/show"), {{"user_id", id}, {"token", me->userToken}})
            .response()
            .toObject()
            .value("user")
            .toObject();
    EXPECT_NEAR(stored.value("latitude").toDouble(), c.latitude, 1e-3);
    EXPECT_EQ(stored.value("user_city").toString(), me->userCity);
    // Never a position of 0, 0.
    for (const auto& sent : f->transport->sentTo(QStringLiteral("user/set_details")))
      EXPECT_NE(sent.parameters().value(2).second.toDouble(), 0.0);
  }
}
