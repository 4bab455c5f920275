/*
 * Geographic helpers: the fixed list of demo cities, ZIP code lookup in the postal directory built
 * into the program, great-circle distance, and the encoding of a list of coordinates as a polyline
 * string. Each is a free function. The city list and the postal table are both built once, on
 * first use, and are then shared by every thread.
 */
#include "Geo.h"

#include <cmath>

#include "geodata/PostalCodes.h"

namespace hvb {

const std::vector<City>& demoCities() {
  // Built on the first call and kept for the program's life.
  static const std::vector<City> cities = {
      {"New York", "NY", "10001", 40.750742, -73.996530},
      {"Los Angeles", "CA", "90012", 34.061225, -118.238469},
      {"Chicago", "IL", "60601", 41.886262, -87.618206},
      {"Houston", "TX", "77002", 29.756845, -95.365652},
      {"Phoenix", "AZ", "85004", 33.451442, -112.070496},
      {"Philadelphia", "PA", "19103", 39.952440, -75.174560},
      {"San Antonio", "TX", "78205", 29.424349, -98.489180},
      {"San Diego", "CA", "92101", 32.719600, -117.162700},
      {"Dallas", "TX", "75201", 32.787880, -96.799060},
      {"Austin", "TX", "78701", 30.271129, -97.743700},
      {"San Francisco", "CA", "94103", 37.772537, -122.410347},
      {"Seattle", "WA", "98101", 47.610902, -122.336422},
      {"Denver", "CO", "80202", 39.751962, -104.999893},
      {"Boston", "MA", "02108", 42.357603, -71.068432},
      {"Atlanta", "GA", "30303", 33.752504, -84.388846},
      {"Miami", "FL", "33130", 25.767368, -80.204440},
      {"Washington", "DC", "20001", 38.910353, -77.017739},
      {"Nashville", "TN", "37203", 36.150288, -86.791730},
      {"Portland", "OR", "97205", 45.520634, -122.690022},
      {"Minneapolis", "MN", "55401", 44.983473, -93.268251},
      {"Detroit", "MI", "48226", 42.331551, -83.048070},
      {"Salt Lake City", "UT", "84101", 40.756120, -111.898610},
      {"New Orleans", "LA", "70112", 29.956876, -90.077083},
      {"Raleigh", "NC", "27601", 35.773670, -78.634330},
  };
  return cities;
}

std::optional<PostalPlace> placeOfPostalCode(std::string_view zip) {
  // Read once, on first use, by whichever worker thread asks first.
  static const std::optional<halvery::PostalCodeTable> table =
      halvery::readPostalCodeTable(halvery::builtInPostalDirectoryData());
  const std::optional<std::uint32_t> number = halvery::postalCodeNumber(zip);
  // A table that failed to read makes every lookup return nothing, as does text that
  // postalCodeNumber turns down.
  if (!table || !number) return std::nullopt;
  const halvery::PostalCodeTable::Code* code = halvery::findPostalCode(*table, *number);
  if (!code) return std::nullopt;
  // code->place indexes the table's list of places.
  const halvery::PostalCodeTable::Place& place = table->places[code->place];
  // Coordinates are stored in ten-thousandths of a degree: 407507 becomes 40.7507.
  return PostalPlace{place.city, place.state, code->latitudeE4 * 1e-4, code->longitudeE4 * 1e-4};
}

double distanceMiles(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRad = M_PI / 180.0;
  double dLat = (lat2 - lat1) * kRad;
  double dLon = (lon2 - lon1) * kRad;
  // Haversine form: a is the square of half the chord between the two points on a unit sphere.
  double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
             std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push sqrt(a) just above 1 for nearly opposite points, where asin would give NaN;
  // the clamp gives half the circumference instead.
  return 2 * kEarthRadiusMiles * std::asin(std::min(1.0, std::sqrt(a)));
}

namespace {
void encodeValue(long value, std::string& out) {
  // Zig-zag: the value is doubled, and a negative one is also inverted, so -1 becomes 1 and 1
  // becomes 2, and small values of either sign stay small.
  unsigned long v =
      value < 0 ? ~(static_cast<unsigned long>(value) << 1) : static_cast<unsigned long>(value) << 1;
  // Five bits at a time, lowest first; 0x20 marks that another chunk follows, and adding 63 makes
  // a printable character. A delta of 17 zig-zags to 34 and is written as 'a' (2 with the flag)
  // and then '@' (1).
  while (v >= 0x20) {
    out.push_back(static_cast<char>((0x20 | (v & 0x1f)) + 63));
    v >>= 5;
  }
  out.push_back(static_cast<char>(v + 63));
}
}  // namespace

std::string encodePolyline(const std::vector<std::pair<double, double>>& points) {
  std::string out;
  long lastLat = 0, lastLon = 0;
  for (auto [lat, lon] : points) {
    // Each point is rounded to five decimals and written as its difference from the previous
    // point, the first one from 0,0.
    long la = std::lround(lat * 1e5), lo = std::lround(lon * 1e5);
    encodeValue(la - lastLat, out);
    encodeValue(lo - lastLon, out);
    lastLat = la;
    lastLon = lo;
  }
  return out;
}

}  // namespace hvb
