#pragma once
// Distance along the surface of the WGS-84 ellipsoid between two positions.

#include <optional>

namespace halvery {

// Geodesic distance in metres between (lat1, lon1) and (lat2, lon2), in degrees.
// NaN when a latitude lies outside [-90, 90] or a coordinate is not finite.
double geodesicDistance(double lat1, double lon1, double lat2, double lon2);

// Distances from one position to many (a search's users from its viewer): what
// depends on the origin alone is worked out once. The same results as
// geodesicDistance, to the last bit.
class GeodesicOrigin {
 public:
  GeodesicOrigin(double latitude, double longitude);
  double distanceTo(double latitude, double longitude) const;
  // whole(distanceTo(latitude, longitude)) for a non-decreasing `whole` (such as
  // whole miles), nothing where that distance is NaN. The iteration stops as soon
  // as what is left of it can no longer change the whole number.
  std::optional<int> wholeDistanceTo(double latitude, double longitude, int (*whole)(double metres)) const;

 private:
  bool reaches(double latitude, double longitude) const;  // both positions valid
  double longitudeDifference(double longitude) const;     // in radians, reduced

  double m_longitude;
  bool m_valid;
  double m_U1 = 0, m_sinU1 = 0, m_cosU1 = 0;  // reduced latitude
};

}  // namespace halvery
