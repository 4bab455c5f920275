#pragma once
// Distance along the surface of the WGS-84 ellipsoid between two positions.

namespace halvery {

// Geodesic distance in metres between (lat1, lon1) and (lat2, lon2), in degrees.
// NaN when a latitude lies outside [-90, 90] or a coordinate is not finite.
double geodesicDistance(double lat1, double lon1, double lat2, double lon2);

}  // namespace halvery
