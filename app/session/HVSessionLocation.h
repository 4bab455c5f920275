#pragma once
// The session's location: where the signed-in user is (the device's position
// or the place of their ZIP code), looked up and sent to the backend.

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>

#include "app/session/HVSessionArea.h"

class HVUser;
class HVLocationUpdateDelegate;
class HVSessionListener;

namespace halvery {
class LocationManager;
struct GeoCoordinate;
}  // namespace halvery

class HVSessionLocation : public HVSessionArea {
 public:
  using HVSessionArea::HVSessionArea;

  void updateUserLocation(const std::shared_ptr<HVUser>& user, const QString& locationMode);
  void writeLocationData(const halvery::GeoCoordinate& location, const QMap<QString, QString>& address,
                         const std::shared_ptr<HVUser>& user);
  void locationManagerDidUpdateLocations(halvery::LocationManager* manager,
                                         const QList<halvery::GeoCoordinate>& locations);
  void locationManagerDidFailWithError(halvery::LocationManager* manager, const QString& error);

  HVLocationUpdateDelegate* delegate() const { return m_delegate; }
  void setDelegate(HVLocationUpdateDelegate* delegate) { m_delegate = delegate; }
  void forget(const HVSessionListener* listener);

 private:
  // The context's location manager, set up for the session on first use.
  halvery::LocationManager* locationManager();
  // Writes the ZIP code's place; with `onlyWithoutPlace`, only while the user still has none.
  void geocodeZIPOfUser(const std::shared_ptr<HVUser>& user, bool onlyWithoutPlace);

  HVLocationUpdateDelegate* m_delegate = nullptr;
  bool m_locationManagerReady = false;
  // Only the newest lookup writes: each choice of mode makes earlier ZIP lookups
  // stale, each position earlier reverse lookups (a mode chosen again while the
  // position's lookup runs must not lose it: no new position comes until the
  // device moves).
  std::uint64_t m_modeChoices = 0;
  std::uint64_t m_positions = 0;
};
