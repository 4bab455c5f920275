#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "app/HVUser.h"
#include "platform/maps/Geodesic.h"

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

// The whole number of a distance, worked out with the iteration cut short, is
// the one of the full distance: over positions spread across the globe (nearly
// antipodal ones among them), for miles as the search shows them and for whole
// metres (the finest steps), and on both sides of mile steps.
TEST(RecordsGeodesic, WholeDistanceIsTheWholeNumberOfTheFullDistance) {
  using Whole = int (*)(double);
  const Whole wholes[] = {&HVUser::milesFromMetres, [](double metres) { return static_cast<int>(metres); }};
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const Whole whole : wholes) {
    for (int i = 0; i < 20000; ++i) {
      const double lat1 = -90 + 180 * unit(random), lon1 = -180 + 360 * unit(random);
      double lat2 = -90 + 180 * unit(random), lon2 = -180 + 360 * unit(random);
      if (i % 4 == 0) {  // near the antipode
        lat2 = std::clamp(-lat1 + unit(random) - 0.5, -90.0, 90.0);
        lon2 = lon1 + 180 + unit(random) - 0.5;
      } else if (i % 4 == 1) {  // nearby, as most search results are
        lat2 = std::clamp(lat1 + unit(random) - 0.5, -90.0, 90.0);
        lon2 = lon1 + unit(random) - 0.5;
      }
      const halvery::GeodesicOrigin origin(lat1, lon1);
      const std::optional<int> got = origin.wholeDistanceTo(lat2, lon2, whole);
      ASSERT_TRUE(got.has_value());
      ASSERT_EQ(*got, whole(origin.distanceTo(lat2, lon2)))
          << lat1 << "," << lon1 << " " << lat2 << "," << lon2;
    }
  }
  // Along a meridian, the last latitude before each of these mile steps and the first after it.
  const halvery::GeodesicOrigin origin(-60, -90);
  for (const int mile : {1, 2, 17, 250, 1000, 2400, 6000}) {
    double below = -60, above = -60 + mile / 60.0;
    while (std::nextafter(below, above) < above) {
      const double middle = below + (above - below) / 2;
      if (middle <= below || middle >= above) break;
      (HVUser::milesFromMetres(origin.distanceTo(middle, -90)) < mile ? below : above) = middle;
    }
    for (const double lat : {below, above}) {
      EXPECT_EQ(origin.wholeDistanceTo(lat, -90, &HVUser::milesFromMetres),
                HVUser::milesFromMetres(origin.distanceTo(lat, -90)))
          << mile << " miles, latitude " << lat;
    }
    EXPECT_EQ(HVUser::milesFromMetres(origin.distanceTo(above, -90)), mile);
  }
  EXPECT_EQ(origin.wholeDistanceTo(91, 0, &HVUser::milesFromMetres), std::nullopt);
  EXPECT_EQ(origin.wholeDistanceTo(-60, -90, &HVUser::milesFromMetres), 0);
}
