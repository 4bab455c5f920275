#include <gtest/gtest.h>
#include <QSignalSpy>

#include "platform/LocationManager.h"
#include "platform/Settings.h"

using halvery::GeoCoordinate;
using halvery::LocationManager;

TEST(LocationManager, FixedPositionFromSettingsIsAuthorizedAndReportedAfterStart) {
  halvery::Settings settings = halvery::Settings::defaults();
  settings.fixedLatitude = 40.714353;
  settings.fixedLongitude = -74.005973;
  LocationManager manager(settings);
  EXPECT_EQ(manager.authorizationStatus(), LocationManager::Authorized);

  QSignalSpy updates(&manager, &LocationManager::didUpdateLocations);
  manager.startUpdatingLocation();
  EXPECT_EQ(updates.count(), 0);  // delivered from the event loop, not inside the call
  ASSERT_TRUE(updates.wait(2000));
  const auto locations = updates.at(0).at(0).value<QList<GeoCoordinate>>();
  ASSERT_EQ(locations.size(), 1);
  EXPECT_DOUBLE_EQ(locations.last().latitude, 40.714353);
  EXPECT_DOUBLE_EQ(locations.last().longitude, -74.005973);
}

TEST(LocationManager, WithoutAnySourceIsNotAuthorizedAndReportsAnError) {
  LocationManager manager(std::optional<GeoCoordinate>{});
  EXPECT_NE(manager.authorizationStatus(), LocationManager::Authorized);
  QSignalSpy failures(&manager, &LocationManager::didFailWithError);
  manager.startUpdatingLocation();
  ASSERT_TRUE(failures.wait(2000));
}

TEST(LocationManager, DistanceFilterHoldsBackSmallMovesAndStopEndsUpdates) {
  LocationManager manager(GeoCoordinate{40.0, -74.0});
  manager.setDistanceFilter(50.0);
  manager.setDesiredAccuracy(LocationManager::kAccuracyNearestTenMeters);
  EXPECT_DOUBLE_EQ(manager.distanceFilter(), 50.0);
  EXPECT_DOUBLE_EQ(manager.desiredAccuracy(), 10.0);
  QSignalSpy updates(&manager, &LocationManager::didUpdateLocations);
  manager.startUpdatingLocation();
  ASSERT_TRUE(updates.wait(2000));

  manager.setFixedPosition({40.0002, -74.0});  // about 22 m
  EXPECT_EQ(updates.count(), 1);
  manager.setFixedPosition({40.001, -74.0});  // about 111 m
  EXPECT_EQ(updates.count(), 2);

  manager.stopUpdatingLocation();
  EXPECT_FALSE(manager.isUpdatingLocation());
  manager.setFixedPosition({41.0, -74.0});
  EXPECT_EQ(updates.count(), 2);

  // A new start reports the current position again.
  manager.startUpdatingLocation();
  ASSERT_TRUE(updates.wait(2000));
  EXPECT_EQ(updates.count(), 3);
}

TEST(LocationManager, DistanceBetweenPositions) {
  // One degree of latitude is about 111 km.
  EXPECT_NEAR(halvery::distanceInMeters({0, 0}, {1, 0}), 111195, 100);
  EXPECT_DOUBLE_EQ(halvery::distanceInMeters({12, 34}, {12, 34}), 0.0);
}
