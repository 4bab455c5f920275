#include "discovery/SearchMarkers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <tuple>
#include <unordered_map>

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "platform/VectorState.h"

namespace {

// Flips `own`; hiding it while `other` is hidden shows `other` again.
bool press(bool hasResults, bool& own, bool& other) {
  if (!hasResults) return false;
  if (own) {
    own = false;
    if (!other) other = true;
  } else {
    own = true;
  }
  return true;
}

}  // namespace

bool HVMarkerKindToggles::providerButtonPressed(bool hasResults) {
  return press(hasResults, providersVisible, demandersVisible);
}

bool HVMarkerKindToggles::demanderButtonPressed(bool hasResults) {
  return press(hasResults, demandersVisible, providersVisible);
}

namespace SearchMarkers {

namespace {

constexpr double kPi = std::numbers::pi;

double toRadians(double degrees) {
  return degrees * kPi / 180.0;
}
double toDegrees(double radians) {
  return radians * 180.0 / kPi;
}

// Exact position as bits: 0.0 and -0.0 are different spots, as are values that
// differ in the last digit.
struct PositionKey {
  std::uint64_t latitude;
  std::uint64_t longitude;
  bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
  std::size_t operator()(const PositionKey& k) const noexcept {
    std::uint64_t h = k.latitude * 0x9E3779B97F4A7C15ULL;
    h ^= k.longitude + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

PositionKey keyOf(HVCoordinate c) {
  return {std::bit_cast<std::uint64_t>(c.latitude), std::bit_cast<std::uint64_t>(c.longitude)};
}

}  // namespace

HVCoordinate calculateCoordinateFrom(HVCoordinate from, double bearing, double distance) {
  const double phi1 = toRadians(from.latitude);
  const double lambda1 = toRadians(from.longitude);
  const double delta = distance / kEarthRadius;
  const double phi2 =
      std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(bearing));
  const double lambda2 = lambda1 + std::atan2(std::sin(bearing) * std::sin(delta) * std::cos(phi1),
                                              std::cos(delta) - std::sin(phi1) * std::sin(phi2));
  return {toDegrees(phi2), toDegrees(lambda2)};
}

std::vector<HVMarkerPlacement> placeMarkers(const QList<std::shared_ptr<HVUser>>& users) {
  halvery::clearUpperVectorState();
  std::vector<HVMarkerPlacement> markers;
  markers.reserve(users.size());
  for (const auto& user : users) {
    if (!user) continue;
    markers.push_back({{user->userLatitude, user->userLongitude}, user, user->isProvider});
    if (!user->openBookings) continue;
    for (const auto& booking : *user->openBookings) {
      if (!booking || booking->latitude + booking->longitude == 0.0) continue;  // no position
      markers.push_back({{booking->latitude, booking->longitude}, user, user->isProvider});
    }
  }
  mutateCoordinatesOfClashingAnnotations(markers);
  return markers;
}

std::vector<std::vector<std::size_t>> groupAnnotationsByLocationValue(
    const std::vector<HVMarkerPlacement>& markers) {
  std::vector<std::vector<std::size_t>> groups;
  std::unordered_map<PositionKey, std::size_t, PositionKeyHash> groupOf;
  groupOf.reserve(markers.size());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto [it, added] = groupOf.try_emplace(keyOf(markers[i].position), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  return groups;
}

void repositionAnnotations(std::vector<HVMarkerPlacement>& markers, std::span<const std::size_t> group,
                           HVCoordinate at) {
  const auto n = static_cast<double>(group.size());
  const double distance = kSpreadPerMarker * n;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const double bearing = 2.0 * kPi * static_cast<double>(i) / n;
    markers[group[i]].position = calculateCoordinateFrom(at, bearing, distance);
  }
}

void mutateCoordinatesOfClashingAnnotations(std::vector<HVMarkerPlacement>& markers) {
  // The same groups as groupAnnotationsByLocationValue, found by sorting positions instead of one
  // small list per position: most positions are the only one of their kind.
  std::vector<std::pair<PositionKey, std::size_t>> keyed;
  keyed.reserve(markers.size());
  for (std::size_t i = 0; i < markers.size(); ++i) keyed.emplace_back(keyOf(markers[i].position), i);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.latitude, a.first.longitude, a.second) <
           std::tie(b.first.latitude, b.first.longitude, b.second);
  });
  std::vector<std::size_t> group;
  for (std::size_t start = 0; start < keyed.size();) {
    std::size_t end = start + 1;
    while (end < keyed.size() && keyed[end].first == keyed[start].first) ++end;
    if (end - start > 1) {
      group.clear();
      for (std::size_t k = start; k < end; ++k) group.push_back(keyed[k].second);  // list order
      repositionAnnotations(markers, group, markers[group.front()].position);
    }
    start = end;
  }
}

}  // namespace SearchMarkers
