#include <gtest/gtest.h>
#include <QSignalSpy>

#include "common/ScriptedPositionSource.h"
#include "platform/maps/LocationManager.h"
#include "platform/storage/Settings.h"

using halvery::GeoCoordinate;
using halvery::LocationManager;
using halvery_test::ScriptedPositionSource;

namespace {
// The statuses that listeners were told, in order.
QList<LocationManager::AuthorizationStatus> told(const QSignalSpy& spy) {
  QList<LocationManager::AuthorizationStatus> statuses;
  for (const QList<QVariant>& signal : spy)
    statuses << signal.at(0).value<LocationManager::AuthorizationStatus>();
  return statuses;
}
}  // namespace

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

// A system source is asked at once and not trusted until it answers; one that
// gives no position in time, or fails first, means no permission, and the
// listeners are told. The time is the settings' (a short one here).
TEST(LocationManager, ASourceThatDoesNotAnswerInTimeMeansNoPermission) {
  auto* source = new ScriptedPositionSource;
  LocationManager manager(source, 50);
  EXPECT_TRUE(source->running);
  EXPECT_EQ(manager.authorizationStatus(), LocationManager::NotDetermined);
  QSignalSpy status(&manager, &LocationManager::didChangeAuthorizationStatus);
  QSignalSpy failures(&manager, &LocationManager::didFailWithError);
  ASSERT_TRUE(status.wait(5000));
  EXPECT_EQ(told(status), QList{LocationManager::Denied});
  EXPECT_EQ(manager.authorizationStatus(), LocationManager::Denied);
  EXPECT_EQ(failures.count(), 1);

  // Asked for updates now, it says so again, and reports nothing.
  QSignalSpy updates(&manager, &LocationManager::didUpdateLocations);
  manager.startUpdatingLocation();
  ASSERT_TRUE(failures.wait(5000));
  EXPECT_EQ(updates.count(), 0);

  // A position that comes late permits location after all, and is reported to whoever asked.
  EXPECT_TRUE(source->running);
  source->givePosition(61.2116, -149.8761);
  EXPECT_EQ(told(status), (QList{LocationManager::Denied, LocationManager::Authorized}));
  ASSERT_EQ(updates.count(), 1);
  EXPECT_DOUBLE_EQ(updates.at(0).at(0).value<QList<GeoCoordinate>>().last().latitude, 61.2116);
}

TEST(LocationManager, ASourceErrorBeforeAnyPositionMeansNoPermission) {
  struct Case {
    const char* what;
    QGeoPositionInfoSource::Error error;
  } cases[] = {
      {"refused", QGeoPositionInfoSource::AccessError},
      {"closed", QGeoPositionInfoSource::ClosedError},
      {"timed out", QGeoPositionInfoSource::UpdateTimeoutError},
      {"unknown", QGeoPositionInfoSource::UnknownSourceError},
  };
  for (const Case& c : cases) {
    auto* source = new ScriptedPositionSource;
    LocationManager manager(source, 60 * 60 * 1000);  // long enough never to matter
    QSignalSpy status(&manager, &LocationManager::didChangeAuthorizationStatus);
    QSignalSpy failures(&manager, &LocationManager::didFailWithError);
    source->fail(c.error);
    EXPECT_EQ(told(status), QList{LocationManager::Denied}) << c.what;
    EXPECT_EQ(failures.count(), 1) << c.what;
  }
}

TEST(LocationManager, ASourceThatAnswersPermitsUntilItRefuses) {
  auto* source = new ScriptedPositionSource;
  LocationManager manager(source, 60 * 60 * 1000);
  QSignalSpy status(&manager, &LocationManager::didChangeAuthorizationStatus);
  source->givePosition(47.6062, -122.3321);
  EXPECT_EQ(told(status), QList{LocationManager::Authorized});
  EXPECT_FALSE(source->running);  // answered: asked again when updates start

  // Updates start with the position the source gave, from the event loop.
  QSignalSpy updates(&manager, &LocationManager::didUpdateLocations);
  manager.startUpdatingLocation();
  EXPECT_TRUE(source->running);
  EXPECT_EQ(updates.count(), 0);
  ASSERT_TRUE(updates.wait(5000));
  EXPECT_DOUBLE_EQ(updates.at(0).at(0).value<QList<GeoCoordinate>>().last().longitude, -122.3321);

  // A passing failure keeps the permission; a refusal ends it.
  source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
  EXPECT_EQ(manager.authorizationStatus(), LocationManager::Authorized);
  source->fail(QGeoPositionInfoSource::AccessError);
  EXPECT_EQ(told(status), (QList{LocationManager::Authorized, LocationManager::Denied}));
}

TEST(LocationManager, TheTimeForAFirstPositionIsASetting) {
  EXPECT_EQ(halvery::Settings::defaults().positionTimeoutMs, 10000);
  qputenv("HALVERY_LOCATION_TIMEOUT", "0.25");
  EXPECT_EQ(halvery::Settings::load(QStringLiteral("/nonexistent/halvery.ini")).positionTimeoutMs, 250);
  qputenv("HALVERY_LOCATION_TIMEOUT", "soon");
  EXPECT_EQ(halvery::Settings::load(QStringLiteral("/nonexistent/halvery.ini")).positionTimeoutMs, 10000);
  qunsetenv("HALVERY_LOCATION_TIMEOUT");
}

TEST(LocationManager, DistanceBetweenPositions) {
  // One degree of latitude is about 111 km.
  EXPECT_NEAR(halvery::distanceInMeters({0, 0}, {1, 0}), 111195, 100);
  EXPECT_DOUBLE_EQ(halvery::distanceInMeters({12, 34}, {12, 34}), 0.0);
}
