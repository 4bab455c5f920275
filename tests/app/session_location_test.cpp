// The signed-in user's place, against a real backend and its geocoding stand-in.

#include "app/HVUser.h"
#include "session_backend.h"

namespace {
struct PlaceListener : HVLocationUpdateDelegate {
  QList<std::shared_ptr<HVUser>> changes;
  void locationChanged(const std::shared_ptr<HVUser>& user) override { changes << user; }
};
}  // namespace

TEST_F(SessionBackendTest, WithoutPermissionAnEmptyModeBecomesAddressAndTheZIPIsLookedUp) {
  ASSERT_TRUE(signIn(kTalentEmail, kTalentPassword));
  PlaceListener listener;
  session().setLocationUpdateDelegate(&listener);
  const std::shared_ptr<HVUser> user = session().loggedInUser();
  user->userZIP = QStringLiteral("10001");
  session().updateUserLocation(user, QString());
  EXPECT_EQ(user->locationMode, QStringLiteral("address"));
  ASSERT_TRUE(waitFor([&] { return !listener.changes.isEmpty(); }));
  EXPECT_EQ(listener.changes.size(), 1);  // the first qualifying place only
  EXPECT_EQ(user->userCity, QStringLiteral("New York"));
  EXPECT_EQ(user->userState, QStringLiteral("NY"));
  EXPECT_NEAR(user->userLatitude, 40.75, 0.2);

  // An unknown ZIP writes nothing; the record keeps its place.
  listener.changes.clear();
  user->userZIP = QStringLiteral("00000");
  session().updateUserLocation(user, QStringLiteral("address"));
  user->userZIP = QStringLiteral("10001");
  session().updateUserLocation(user, QStringLiteral("address"));  // the newer lookup writes
  ASSERT_TRUE(waitFor([&] { return !listener.changes.isEmpty(); }));
  EXPECT_EQ(user->userCity, QStringLiteral("New York"));
}

class SessionWithPositionTest : public SessionBackendTest {
 protected:
  SessionWithPositionTest() { position = halvery::GeoCoordinate{40.714353, -74.005973}; }
};

TEST_F(SessionWithPositionTest, WithPermissionThePositionIsFollowedUntilSignOut) {
  PlaceListener listener;
  ASSERT_TRUE(signIn(kTalentEmail, kTalentPassword));
  session().setLocationUpdateDelegate(&listener);
  const std::shared_ptr<HVUser> user = session().loggedInUser();
  session().updateUserLocation(user, QString());
  EXPECT_EQ(user->locationMode, QStringLiteral("current_location"));
  EXPECT_TRUE(f->locationManager.isUpdatingLocation());
  EXPECT_DOUBLE_EQ(f->locationManager.distanceFilter(), 50.0);
  ASSERT_TRUE(waitFor([&] { return !listener.changes.isEmpty(); }));
  // The device's own position, with the place's city and state.
  EXPECT_DOUBLE_EQ(user->userLatitude, 40.714353);
  EXPECT_DOUBLE_EQ(user->userLongitude, -74.005973);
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
  EXPECT_DOUBLE_EQ(user->userLatitude, 40.714353);
}
