/*
 * Supplies positions either from a fixed coordinate, taken from settings or set later, or, when
 * built with positioning, from the platform's default source. Every position goes through report,
 * which drops one closer than distanceFilter_ to the last reported. A start clears the last
 * position so its first reading always passes. Fixed positions and the no-source failure come from
 * a zero-delay timer, so listeners hear them from the event loop rather than inside the start
 * call.
 */
#include "platform/LocationManager.h"

#include <QTimer>

#include <cmath>

#include "platform/Settings.h"

#ifdef HALVERY_HAVE_POSITIONING
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#endif

namespace halvery {

// Haversine distance on a sphere of the mean Earth radius: points one degree of latitude apart
// give about 111,195 m.
double distanceInMeters(const GeoCoordinate& a, const GeoCoordinate& b) {
  constexpr double kEarthRadius = 6371008.8;
  constexpr double kRad = M_PI / 180.0;
  const double dLat = (b.latitude - a.latitude) * kRad;
  const double dLon = (b.longitude - a.longitude) * kRad;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRad) *
                                                                 std::cos(b.latitude * kRad) *
                                                                 std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push sqrt(h) just above 1 near antipodal points, outside asin's domain.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

namespace {
std::optional<GeoCoordinate> fixedFrom(const Settings& settings) {
  // Latitude alone or longitude alone gives no fixed position.
  if (settings.fixedLatitude && settings.fixedLongitude) {
    return GeoCoordinate{*settings.fixedLatitude, *settings.fixedLongitude};
  }
  return std::nullopt;
}
}  // namespace

LocationManager::LocationManager(std::optional<GeoCoordinate> fixed, QObject* parent)
    : QObject(parent), fixed_(fixed) {
  qRegisterMetaType<halvery::GeoCoordinate>();
  status_ = fixed_ ? Authorized : Denied;
}

LocationManager::LocationManager(const Settings& settings, QObject* parent)
    : LocationManager(fixedFrom(settings), parent) {
#ifdef HALVERY_HAVE_POSITIONING
  if (!fixed_) {
    source_ = QGeoPositionInfoSource::createDefaultSource(this);
    if (source_) {
      status_ = Authorized;
      connect(source_, &QGeoPositionInfoSource::positionUpdated, this, &LocationManager::onSourcePosition);
      connect(source_, &QGeoPositionInfoSource::errorOccurred, this,
              [this](QGeoPositionInfoSource::Error error) {
                // Only an access error lowers the status; other errors leave it as it was.
                if (error == QGeoPositionInfoSource::AccessError) status_ = Denied;
                emit didFailWithError(QStringLiteral("position source error %1").arg(int(error)));
              });
    }
  }
#endif
}

LocationManager::~LocationManager() = default;

void LocationManager::startUpdatingLocation() {
  // A repeated start is ignored, so last_ is not cleared mid-run.
  if (updating_) return;
  updating_ = true;
  last_.reset();  // the first position after a start is always reported
  if (fixed_) {
    // Delivered from the event loop, as a platform source would.
    QTimer::singleShot(0, this, [this] {
      // Skipped after a stop, or when setFixedPosition already reported a position since the
      // start.
      if (updating_ && fixed_ && !last_) report(*fixed_);
    });
    return;
  }
#ifdef HALVERY_HAVE_POSITIONING
  if (source_) {
    source_->startUpdates();
    return;
  }
#endif
  QTimer::singleShot(0, this, [this] {
    // A stop before the timer fires suppresses the error.
    if (updating_) emit didFailWithError(QStringLiteral("no position source is available"));
  });
}

void LocationManager::stopUpdatingLocation() {
  if (!updating_) return;
  updating_ = false;
#ifdef HALVERY_HAVE_POSITIONING
  if (source_) source_->stopUpdates();
#endif
}

void LocationManager::setFixedPosition(const GeoCoordinate& position) {
  fixed_ = position;
  // With a platform source the status is left as the source made it.
  if (status_ != Authorized && !source_) status_ = Authorized;
  if (updating_) report(position);
}

void LocationManager::report(const GeoCoordinate& position) {
  // With a 100 m filter, a position 50 m away is dropped and last_ stays, so slow drift is
  // measured against the same point.
  if (last_ && distanceInMeters(*last_, position) < distanceFilter_) return;
  last_ = position;
  emit didUpdateLocations({position});
}

void LocationManager::onSourcePosition(const QGeoPositionInfo& info) {
#ifdef HALVERY_HAVE_POSITIONING
  if (!updating_ || !info.isValid()) return;
  const auto c = info.coordinate();
  report(GeoCoordinate{c.latitude(), c.longitude()});
#else
  Q_UNUSED(info);
#endif
}

}  // namespace halvery
