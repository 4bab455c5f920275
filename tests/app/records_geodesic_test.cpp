#include <gtest/gtest.h>

#include <cmath>

#include "platform/Geodesic.h"

using halvery::geodesicDistance;

// Reference distances from GeographicLib (Karney's algorithm) on WGS-84.
TEST(RecordsGeodesic, MatchesReferenceDistances) {
  struct Case {
    double lat1, lon1, lat2, lon2, metres;
  } cases[] = {
      {40.6413, -73.7781, 33.9416, -118.4085, 3983079.7485},                 // JFK to LAX
      {40.6, -73.8, 51.6, -0.5, 5551759.4003},                               // JFK to LHR
      {-37.95103342, 144.42486789, -37.65282114, 143.92649554, 54972.2705},  // Flinders Peak to Buninyong
      {0, 0, 0, 1, 111319.4908},                                             // along the equator
      {51.5, -0.1, 51.50001, -0.1, 1.1126},                                  // about a metre
      {0, 0, 90, 0, 10001965.7293},                                          // quarter meridian
      {-90, 0, 90, 45, 20003931.4586},                                       // pole to pole
      // Nearly antipodal: where Vincenty's iteration does not converge.
      {0, 0, 0, 180, 20003931.4586},
      {0, 0, 0, 179.7, 19995624.8900},
      {0, 0, 0, 179.5, 19980861.9089},
      {0, 0, 0.5, 179.5, 19936288.5790},
      {10, 20, -10, -160, 20003931.4586},
      {10, 20, -10.2, -159.7, 19975668.0891},
      {89.9, 0, -89.9, 180, 20003931.4586},
      {1, 2, -1, -178, 20003931.4586},
      {30, 0, -30, 179.8, 20000239.4377},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(geodesicDistance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, 1e-3)
        << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
    EXPECT_NEAR(geodesicDistance(c.lat2, c.lon2, c.lat1, c.lon1), c.metres, 1e-3) << "reversed";
  }
}

TEST(RecordsGeodesic, LongitudesWrapAndInvalidPositionsGiveNaN) {
  EXPECT_EQ(geodesicDistance(40.7, -74, 40.7, -74), 0.0);
  EXPECT_NEAR(geodesicDistance(0, 179.5, 0, -179.5), geodesicDistance(0, 0, 0, 1), 1e-6);
  EXPECT_NEAR(geodesicDistance(0, 720, 0, 1), geodesicDistance(0, 0, 0, 1), 1e-6);
  EXPECT_TRUE(std::isnan(geodesicDistance(90.5, 0, 0, 0)));
  EXPECT_TRUE(std::isnan(geodesicDistance(0, 0, -91, 0)));
  EXPECT_TRUE(std::isnan(geodesicDistance(0, INFINITY, 0, 0)));
  EXPECT_TRUE(std::isnan(geodesicDistance(NAN, 0, 0, 0)));
  EXPECT_FALSE(std::isnan(geodesicDistance(0, 1e300, 0, -1e300)));
}
