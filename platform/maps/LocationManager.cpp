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
    : QObject(parent), m_fixed(fixed) {
  qRegisterMetaType<halvery::GeoCoordinate>();
  m_status = m_fixed ? Authorized : Denied;
}

LocationManager::LocationManager(const Settings& settings, QObject* parent)
    : LocationManager(fixedFrom(settings), parent) {
#ifdef HALVERY_HAVE_POSITIONING
  if (!m_fixed) useSource(QGeoPositionInfoSource::createDefaultSource(this), settings.positionTimeoutMs);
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
  m_source = source;
  m_source->setParent(this);
  m_status = NotDetermined;
  connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationManager::onSourcePosition);
  connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
          [this](QGeoPositionInfoSource::Error error) {
            // Access refused or the source gone: no permission, even after positions came.
            const bool refused =
                error == QGeoPositionInfoSource::AccessError || error == QGeoPositionInfoSource::ClosedError;
            onSourceFailure(QStringLiteral("position source error %1").arg(int(error)), refused);
          });
  m_firstPositionTimer = new QTimer(this);
  m_firstPositionTimer->setSingleShot(true);
  connect(m_firstPositionTimer, &QTimer::timeout, this, [this, timeoutMs] {
    qCInfo(lcLocation).noquote() << QStringLiteral(
                                        "the position source %1 gave no position in %2 s: location "
                                        "counts as not permitted")
                                        .arg(m_source->sourceName())
                                        .arg(timeoutMs / 1000.0);
    onSourceFailure(QStringLiteral("no position within %1 ms").arg(timeoutMs), false);
  });
  // Asked at once, so that whether there is a position is known before anyone
  // needs it (a sign-up chooses the place's mode by it). The source stays on
  // while it has not answered: a position that comes late still counts.
  m_source->startUpdates();
  m_firstPositionTimer->start(std::max(0, timeoutMs));
#else
  Q_UNUSED(source);
  Q_UNUSED(timeoutMs);
#endif
}

void LocationManager::setStatus(AuthorizationStatus status) {
  if (status == m_status) return;
  m_status = status;
  emit didChangeAuthorizationStatus(status);
}

void LocationManager::startUpdatingLocation() {
  if (m_updating) return;
  m_updating = true;
  m_last.reset();  // the first position after a start is always reported
  if (m_fixed) {
    // Delivered from the event loop, as a platform source would.
    QTimer::singleShot(0, this, [this] {
      if (m_updating && m_fixed && !m_last) report(*m_fixed);
    });
    return;
  }
#ifdef HALVERY_HAVE_POSITIONING
  if (m_source) {
    m_source->startUpdates();
    QTimer::singleShot(0, this, [this] {
      if (!m_updating || m_last) return;
      // The position the source gave already, or the refusal it gave already.
      if (m_sourcePosition) {
        report(*m_sourcePosition);
      } else if (m_status == Denied) {
        emit didFailWithError(QStringLiteral("location is not permitted"));
      }
    });
    return;
  }
#endif
  QTimer::singleShot(0, this, [this] {
    if (m_updating) emit didFailWithError(QStringLiteral("no position source is available"));
  });
}

void LocationManager::stopUpdatingLocation() {
  if (!m_updating) return;
  m_updating = false;
#ifdef HALVERY_HAVE_POSITIONING
  // A source that has not answered yet stays on, so that a late position is seen.
  if (m_source && m_status == Authorized) m_source->stopUpdates();
#endif
}

void LocationManager::setFixedPosition(const GeoCoordinate& position) {
  m_fixed = position;
  if (!m_source) setStatus(Authorized);
  if (m_updating) report(position);
}

void LocationManager::report(const GeoCoordinate& position) {
  if (m_last && distanceInMeters(*m_last, position) < m_distanceFilter) return;
  m_last = position;
  emit didUpdateLocations({position});
}

void LocationManager::onSourcePosition(const QGeoPositionInfo& info) {
#ifdef HALVERY_HAVE_POSITIONING
  if (!info.isValid()) return;
  const auto c = info.coordinate();
  const GeoCoordinate position{c.latitude(), c.longitude()};
  m_sourcePosition = position;
  if (m_firstPositionTimer) m_firstPositionTimer->stop();
  setStatus(Authorized);
  if (m_updating) {
    report(position);
  } else if (m_source) {
    m_source->stopUpdates();  // answered: asked again when updates start
  }
#else
  Q_UNUSED(info);
#endif
}

void LocationManager::onSourceFailure(const QString& error, bool refused) {
  if (m_firstPositionTimer) m_firstPositionTimer->stop();
  // Before a first position any failure means no location; after one, only a refusal.
  if (refused || m_status != Authorized) setStatus(Denied);
  emit didFailWithError(error);
}

}  // namespace halvery
