#pragma once
// Where the search results go on the map: one marker per user and one per open
// project with a position; markers that share a position exactly are spread on
// a small circle around it so each stays visible and can be touched.

#include <QList>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class HVUser;

struct HVCoordinate {
  double latitude = 0.0;
  double longitude = 0.0;
  bool operator==(const HVCoordinate&) const = default;
};

// One marker as the search screen places it: the position after spreading,
// the user it belongs to (a project's marker belongs to its demander) as its
// place in the list the markers were placed for, and the kind, which picks the
// icon and the toggle that hides it. An index, not a reference: placing and
// dropping markers for thousands of users then touches no user's record count.
struct HVMarkerPlacement {
  HVCoordinate position;
  qsizetype user = -1;
  bool isProvider = false;
};

// The provider and demander toggles: at most one kind is hidden at a time,
// hiding the second kind brings the first one back. Each button's state is its
// kind's flag.
struct HVMarkerKindToggles {
  bool providersVisible = true;
  bool demandersVisible = true;

  // A press does nothing while the search has no results; returns whether it acted.
  bool providerButtonPressed(bool hasResults);
  bool demanderButtonPressed(bool hasResults);
};

namespace SearchMarkers {

inline constexpr double kEarthRadius = 6378100.0;  // metres
inline constexpr double kSpreadPerMarker = 1.5;    // metres from the shared spot, per marker of the group

// The point reached from `from` on the great circle of `bearing` radians
// (0 north, clockwise) after `distance` metres. The longitude is not wrapped.
HVCoordinate calculateCoordinateFrom(HVCoordinate from, double bearing, double distance);

// Markers for `users` in result order: the user's own, then one per open
// project whose latitude plus longitude is not 0; then spread.
std::vector<HVMarkerPlacement> placeMarkers(const QList<std::shared_ptr<HVUser>>& users);

// Indices of the markers on each exact position (bit for bit), groups in order
// of first appearance, markers in list order. One pass over a hash map.
std::vector<std::vector<std::size_t>> groupAnnotationsByLocationValue(
    const std::vector<HVMarkerPlacement>& markers);

// Places a group of n markers on the circle of 1.5 n metres around `at`,
// marker i at bearing 2 pi i / n.
void repositionAnnotations(std::vector<HVMarkerPlacement>& markers, std::span<const std::size_t> group,
                           HVCoordinate at);

// Spreads every group of two or more markers; single markers stay.
void mutateCoordinatesOfClashingAnnotations(std::vector<HVMarkerPlacement>& markers);

}  // namespace SearchMarkers
