#include "discovery/SearchMarkers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <unordered_map>

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "cpu/VectorState.h"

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

// A slot of a table of 2^bits slots: the top bits of a product, which depend on every bit of both
// coordinates (round coordinates have none in their low bits).
std::size_t slotOf(const PositionKey& k, int bits) {
  std::uint64_t h = (k.latitude ^ std::rotl(k.longitude, 32)) * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>((h * 0xBF58476D1CE4E5B9ULL) >> (64 - bits));
}

// calculateCoordinateFrom on the circle of one radius around one spot: what depends on those
// alone is worked out once for the whole group, with the same results to the last bit.
class Circle {
 public:
  Circle(HVCoordinate from, double distance)
      : m_phi1(toRadians(from.latitude)),
        m_lambda1(toRadians(from.longitude)),
        m_delta(distance / kEarthRadius),
        m_sinPhi1(std::sin(m_phi1)),
        m_cosPhi1(std::cos(m_phi1)),
        m_sinDelta(std::sin(m_delta)),
        m_cosDelta(std::cos(m_delta)) {}

  HVCoordinate at(double bearing) const {
    const double phi2 = std::asin(m_sinPhi1 * m_cosDelta + m_cosPhi1 * m_sinDelta * std::cos(bearing));
    const double lambda2 = m_lambda1 + std::atan2(std::sin(bearing) * m_sinDelta * m_cosPhi1,
                                                  m_cosDelta - m_sinPhi1 * std::sin(phi2));
    return {toDegrees(phi2), toDegrees(lambda2)};
  }

 private:
  double m_phi1, m_lambda1, m_delta;
  double m_sinPhi1, m_cosPhi1, m_sinDelta, m_cosDelta;
};

PositionKey keyOf(HVCoordinate c) {
  return {std::bit_cast<std::uint64_t>(c.latitude), std::bit_cast<std::uint64_t>(c.longitude)};
}

}  // namespace

HVCoordinate calculateCoordinateFrom(HVCoordinate from, double bearing, double distance) {
  return Circle(from, distance).at(bearing);
}

std::vector<HVMarkerPlacement> placeMarkers(const QList<std::shared_ptr<HVUser>>& users) {
  halvery::clearUpperVectorState();
  std::vector<HVMarkerPlacement> markers;
  // Room for a user and a project each; more is rare.
  markers.reserve(static_cast<std::size_t>(users.size()) * 2);
  // The users come in result order, all over the memory of a large reply's records: each one's
  // record is asked for a few users ahead, and its projects' list a little later.
  constexpr qsizetype kAhead = 8;
  for (qsizetype i = 0; i < users.size(); ++i) {
    if (i + kAhead < users.size() && users[i + kAhead]) {
      const HVUser& ahead = *users[i + kAhead];
      __builtin_prefetch(&ahead.userLatitude);
      __builtin_prefetch(&ahead.openBookings);
    }
    if (i + kAhead / 2 < users.size() && users[i + kAhead / 2] && users[i + kAhead / 2]->openBookings) {
      __builtin_prefetch(users[i + kAhead / 2]->openBookings->constData());
    }
    const HVUser* const user = users[i].get();
    if (!user) continue;
    markers.push_back({{user->userLatitude, user->userLongitude}, i, user->isProvider});
    if (!user->openBookings) continue;
    for (const auto& booking : *user->openBookings) {
      if (!booking || booking->latitude + booking->longitude == 0.0) continue;  // no position
      markers.push_back({{booking->latitude, booking->longitude}, i, user->isProvider});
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
  const Circle circle(at, kSpreadPerMarker * n);
  for (std::size_t i = 0; i < group.size(); ++i) {
    const double bearing = 2.0 * kPi * static_cast<double>(i) / n;
    markers[group[i]].position = circle.at(bearing);
  }
}

void mutateCoordinatesOfClashingAnnotations(std::vector<HVMarkerPlacement>& markers) {
  // The same groups as groupAnnotationsByLocationValue, found in one pass over an open-addressing
  // table of positions, each position's markers chained in list order: most positions are the
  // only one of their kind, and a table of indices stays small and flat.
  const std::size_t n = markers.size();
  if (n < 2) return;
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  const int bits = std::bit_width(n) + 1;  // at least twice as many slots as markers
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  std::vector<std::uint32_t> first(mask + 1, kNone);  // per slot: the first marker of its position
  std::vector<std::uint32_t> next(n, kNone);          // per marker: the next one on its position
  std::vector<std::uint32_t> last(n);                 // per first marker: the last one so far
  std::vector<std::uint32_t> clashing;                // first markers of positions with two or more
  for (std::uint32_t i = 0; i < n; ++i) {
    const PositionKey key = keyOf(markers[i].position);
    std::size_t slot = slotOf(key, bits);
    while (first[slot] != kNone && keyOf(markers[first[slot]].position) != key) slot = (slot + 1) & mask;
    const std::uint32_t head = first[slot];
    if (head == kNone) {
      first[slot] = last[i] = i;
      continue;
    }
    if (next[head] == kNone) clashing.push_back(head);
    next[last[head]] = i;
    last[head] = i;
  }
  std::vector<std::size_t> group;
  for (const std::uint32_t head : clashing) {
    group.clear();
    for (std::uint32_t i = head; i != kNone; i = next[i]) group.push_back(i);
    repositionAnnotations(markers, group, markers[head].position);
  }
}

}  // namespace SearchMarkers
