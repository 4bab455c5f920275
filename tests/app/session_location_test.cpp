// The signed-in user's place, against a real backend and the built-in ZIP code
// directory (or places of the test's own where the directory cannot answer
// with several places).

#include <QRegularExpression>

#include "app/HVUser.h"
#include "platform/Geocoder.h"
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
