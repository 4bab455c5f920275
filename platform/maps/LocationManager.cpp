#include "platform/maps/LocationManager.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

#include "platform/storage/Settings.h"
#include "platform/system/Log.h"

#ifdef HALVERY_HAVE_POSITIONING
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#endif

namespace halvery {

double distanceInMeters(const GeoCoordinate& a, const GeoCoordinate& b) {
  constexpr double kEarthRadius = 6371008.8;
  constexpr double kRad = M_PI / 180.0;
  const double dLat = (b.latitude - a.latitude) * kRad;
  const double dLon = (b.longitude - a.longitude) * kRad;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRad) *
                                                                 std::cos(b.latitude * kRad) *
                                                                 std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

namespace {
std::optional<GeoCoordinate> fixedFrom(const Settings& settings) {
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
  if (!fixed_) useSource(QGeoPositionInfoSource::createDefaultSource(this), settings.positionTimeoutMs);
#endif
}

LocationManager::LocationManager(QGeoPositionInfoSource* source, int timeoutMs, QObject* parent)
    : LocationManager(std::optional<GeoCoordinate>{}, parent) {
  useSource(source, timeoutMs);
}

LocationManager::~LocationManager() = default;

void LocationManager::useSource(QGeoPositionInfoSource* source, int timeoutMs) {
#ifdef HALVERY_HAVE_POSITIONING
  if (!source) return;  // no source at all: not permitted
  source_ = source;
  source_->setParent(this);
  status_ = NotDetermined;
  connect(source_, &QGeoPositionInfoSource::positionUpdated, this, &LocationManager::onSourcePosition);
  connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
    // Access refused or the source gone: no permission, even after positions came.
    const bool refused =
        error == QGeoPositionInfoSource::AccessError || error == QGeoPositionInfoSource::ClosedError;
    onSourceFailure(QStringLiteral("position source error %1").arg(int(error)), refused);
  });
  firstPositionTimer_ = new QTimer(this);
  firstPositionTimer_->setSingleShot(true);
  connect(firstPositionTimer_, &QTimer::timeout, this, [this, timeoutMs] {
    qCInfo(lcLocation).noquote() << QStringLiteral(
                                        "the position source %1 gave no position in %2 s: location "
                                        "counts as not permitted")
                                        .arg(source_->sourceName())
                                        .arg(timeoutMs / 1000.0);
    onSourceFailure(QStringLiteral("no position within %1 ms").arg(timeoutMs), false);
  });
  // Asked at once, so that whether there is a position is known before anyone
  // needs it (a sign-up chooses the place's mode by it). The source stays on
  // while it has not answered: a position that comes late still counts.
  source_->startUpdates();
  firstPositionTimer_->start(std::max(0, timeoutMs));
#else
  Q_UNUSED(source);
  Q_UNUSED(timeoutMs);
#endif
}

void LocationManager::setStatus(AuthorizationStatus status) {
  if (status == status_) return;
  status_ = status;
  emit didChangeAuthorizationStatus(status);
}

void LocationManager::startUpdatingLocation() {
  if (updating_) return;
  updating_ = true;
  last_.reset();  // the first position after a start is always reported
  if (fixed_) {
    // Delivered from the event loop, as a platform source would.
    QTimer::singleShot(0, this, [this] {
      if (updating_ && fixed_ && !last_) report(*fixed_);
    });
    return;
  }
#ifdef HALVERY_HAVE_POSITIONING
  if (source_) {
    source_->startUpdates();
    QTimer::singleShot(0, this, [this] {
      if (!updating_ || last_) return;
      // The position the source gave already, or the refusal it gave already.
      if (sourcePosition_) {
        report(*sourcePosition_);
      } else if (status_ == Denied) {
        emit didFailWithError(QStringLiteral("location is not permitted"));
      }
    });
    return;
  }
#endif
  QTimer::singleShot(0, this, [this] {
    if (updating_) emit didFailWithError(QStringLiteral("no position source is available"));
  });
}

void LocationManager::stopUpdatingLocation() {
  if (!updating_) return;
  updating_ = false;
#ifdef HALVERY_HAVE_POSITIONING
  // A source that has not answered yet stays on, so that a late position is seen.
  if (source_ && status_ == Authorized) source_->stopUpdates();
#endif
}

void LocationManager::setFixedPosition(const GeoCoordinate& position) {
  fixed_ = position;
  if (!source_) setStatus(Authorized);
  if (updating_) report(position);
}

void LocationManager::report(const GeoCoordinate& position) {
  if (last_ && distanceInMeters(*last_, position) < distanceFilter_) return;
  last_ = position;
  emit didUpdateLocations({position});
}

void LocationManager::onSourcePosition(const QGeoPositionInfo& info) {
#ifdef HALVERY_HAVE_POSITIONING
  if (!info.isValid()) return;
  const auto c = info.coordinate();
  const GeoCoordinate position{c.latitude(), c.longitude()};
  sourcePosition_ = position;
  if (firstPositionTimer_) firstPositionTimer_->stop();
  setStatus(Authorized);
  if (updating_) {
    report(position);
  } else if (source_) {
    source_->stopUpdates();  // answered: asked again when updates start
  }
#else
  Q_UNUSED(info);
#endif
}

void LocationManager::onSourceFailure(const QString& error, bool refused) {
  if (firstPositionTimer_) firstPositionTimer_->stop();
  // Before a first position any failure means no location; after one, only a refusal.
  if (refused || status_ != Authorized) setStatus(Denied);
  emit didFailWithError(error);
}

}  // namespace halvery
