#pragma once

#include <string>
#include <vector>

namespace hvb {

struct City {
  const char* locality;
  const char* state;       // two-letter code
  const char* postalCode;  // a central ZIP code
  double latitude;
  double longitude;
};

// The US cities of the demo data, whose central ZIP codes the backend places.
const std::vector<City>& demoCities();
const City* cityByPostalCode(const std::string& zip);

constexpr double kEarthRadiusMiles = 3958.7613;
// Great-circle distance on a sphere of kEarthRadiusMiles.
double distanceMiles(double lat1, double lon1, double lat2, double lon2);

// The published encoded-polyline form (five decimals, zig-zag, 5-bit chunks).
std::string encodePolyline(const std::vector<std::pair<double, double>>& points);

}  // namespace hvb
