#pragma once
// A place on the earth in degrees (WGS 84), as the map and the routes use it.

namespace halvery {

struct GeoCoordinate {
  double latitude = 0.0;
  double longitude = 0.0;

  friend bool operator==(const GeoCoordinate&, const GeoCoordinate&) = default;
};

}  // namespace halvery
