#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvb {

struct City {
  const char* locality;
  const char* state;       // two-letter code
  const char* postalCode;  // a central ZIP code
  double latitude;
  double longitude;
};

// The US cities of the demo data.
const std::vector<City>& demoCities();

// Where a ZIP code is, from the ZIP code directory built into the program (the
// app's own): every code of the zipcodes data, states and territories alike.
struct PostalPlace {
  std::string city;
  std::string state;  // two-letter code
  double latitude;
  double longitude;
};
// `zip` is five digits, maybe followed by "-" and four more; nothing for any
// other text or a code that the directory does not know.
std::optional<PostalPlace> placeOfPostalCode(std::string_view zip);

constexpr double kEarthRadiusMiles = 3958.7613;
// Great-circle distance on a sphere of kEarthRadiusMiles.
double distanceMiles(double lat1, double lon1, double lat2, double lon2);

// The published encoded-polyline form (five decimals, zig-zag, 5-bit chunks).
std::string encodePolyline(const std::vector<std::pair<double, double>>& points);

}  // namespace hvb
