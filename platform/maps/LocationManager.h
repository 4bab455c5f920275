#pragma once
// The device's position: a fixed position from the settings, else the system's
// position source (QtPositioning) where there is one. Updates are reported
// through signals, so a listener that goes away is disconnected by Qt.
//
// A system source is not trusted until it gives a position: the location is
// not determined until then, and one that gives none within a bounded time, or
// reports an error first, counts as not permitted (many desktops have a source
// that never answers). A position that comes later permits it after all.

#include <QList>
#include <QObject>

#include <optional>

#include "platform/maps/GeoCoordinate.h"

class QGeoPositionInfoSource;
class QGeoPositionInfo;
class QTimer;

namespace halvery {

struct Settings;

// Great-circle distance in metres (mean Earth radius).
double distanceInMeters(const GeoCoordinate& a, const GeoCoordinate& b);

class LocationManager : public QObject {
  Q_OBJECT
 public:
  // The values of the platform's authorization states.
  enum AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
  Q_ENUM(AuthorizationStatus)

  static constexpr double kAccuracyNearestTenMeters = 10.0;

  // Uses the settings' fixed position when there is one, else the system source.
  explicit LocationManager(const Settings& settings, QObject* parent = nullptr);
  // A fixed position (tests, or a machine without a position source); none
  // means no source at all, so the app is not authorized.
  explicit LocationManager(std::optional<GeoCoordinate> fixed, QObject* parent = nullptr);
  // A position source of the system's kind (taken over as a child), given
  // `timeoutMs` for its first position; it is asked at once.
  LocationManager(QGeoPositionInfoSource* source, int timeoutMs, QObject* parent = nullptr);
  ~LocationManager() override;

  AuthorizationStatus authorizationStatus() const { return m_status; }

  double desiredAccuracy() const { return m_desiredAccuracy; }
  void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
  double distanceFilter() const { return m_distanceFilter; }
  void setDistanceFilter(double metres) { m_distanceFilter = metres; }

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return m_updating; }

  // The last position reported to listeners, if any.
  std::optional<GeoCoordinate> location() const { return m_last; }

  // Moves the fixed position (a device that moved); reported while updating
  // when it is at least the distance filter away from the last report.
  void setFixedPosition(const GeoCoordinate& position);

 signals:
  // Newest last, as the platform delivers them.
  void didUpdateLocations(const QList<halvery::GeoCoordinate>& locations);
  void didFailWithError(const QString& error);
  // Each change of authorizationStatus().
  void didChangeAuthorizationStatus(halvery::LocationManager::AuthorizationStatus status);

 private:
  void report(const GeoCoordinate& position);
  void setStatus(AuthorizationStatus status);
  void useSource(QGeoPositionInfoSource* source, int timeoutMs);
  void onSourcePosition(const QGeoPositionInfo& info);
  void onSourceFailure(const QString& error, bool refused);

  AuthorizationStatus m_status = NotDetermined;
  std::optional<GeoCoordinate> m_fixed;
  QGeoPositionInfoSource* m_source = nullptr;
  // Bounds the wait for a system source's first position.
  QTimer* m_firstPositionTimer = nullptr;
  // The source's latest position, also while nobody asks for updates.
  std::optional<GeoCoordinate> m_sourcePosition;
  double m_desiredAccuracy = 0.0;
  double m_distanceFilter = 0.0;
  bool m_updating = false;
  std::optional<GeoCoordinate> m_last;
};

}  // namespace halvery
