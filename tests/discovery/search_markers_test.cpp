/*
 * Tests the search map's marker logic. placeMarkers turns users and their open projects into
 * placements, and groupAnnotationsByLocationValue gathers placements whose positions are exactly
 * equal. mutateCoordinatesOfClashingAnnotations then spreads each such group around a circle using
 * calculateCoordinateFrom. HVMarkerKindToggles decides which marker kind is visible. The local
 * polar helper measures the spread positions back from the shared origin, so the checks do not
 * depend on how the spreading code computes them.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <numbers>

#include "app/HVUser.h"
#include "discovery/SearchMarkers.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Parses the JSON text into an object and hands it to HVUser::initWithDictionary.
std::shared_ptr<HVUser> userFrom(const char* json) {
  return HVUser::initWithDictionary(QJsonDocument::fromJson(json).object());
}

// Distance (metres, on the spreading sphere) and initial bearing (radians in 0..2 pi) from a to b.
struct Polar {
  double distance;
  double bearing;
};

Polar polar(HVCoordinate a, HVCoordinate b) {
  const double phi1 = a.latitude * kPi / 180, phi2 = b.latitude * kPi / 180;
  const double dLambda = (b.longitude - a.longitude) * kPi / 180;
  // This is the haversine term, computed on a sphere of SearchMarkers::kEarthRadius so that it
  // matches the spreading code's sphere; the distance is then 2R·asin(√h).
  const double h = std::pow(std::sin((phi2 - phi1) / 2), 2) +
                   std::cos(phi1) * std::cos(phi2) * std::pow(std::sin(dLambda / 2), 2);
  const double distance = 2 * SearchMarkers::kEarthRadius * std::asin(std::sqrt(h));
  double bearing =
      std::atan2(std::sin(dLambda) * std::cos(phi2),
                 std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
  // atan2 returns a bearing in -π..π, and adding 2π moves negative values into 0..2π. The small
  // tolerance keeps a due-north bearing that rounds to a tiny negative number at about 0 instead
  // of about 2π.
  if (bearing < -1e-9) bearing += 2 * kPi;
  return {distance, bearing};
}

std::vector<HVMarkerPlacement> at(std::initializer_list<HVCoordinate> positions) {
  std::vector<HVMarkerPlacement> markers;
  // The user index -1 and the provider flag are placeholders, because the spreading tests only
  // look at positions.
  for (const auto& p : positions) markers.push_back({p, -1, true});
  return markers;
}

}  // namespace

TEST(MarkerPlacement, OneMarkerPerUserAndPerOpenProjectWithAPosition) {
  auto demander = userFrom(R"({"id": 1, "name": "Dee", "is_provider": 0, "latitude": 40.7, "longitude": -74.0,
      "open_bookings": [{"id": 10, "latitude": 41.0, "longitude": -73.0},
                        {"id": 11, "latitude": 42.0, "longitude": -72.0},
                        {"id": 12, "latitude": 10, "longitude": -10}]})");
  auto provider =
      userFrom(R"({"id": 2, "name": "Pat", "is_provider": 1, "latitude": 34.0, "longitude": -118.0})");
  const auto markers = SearchMarkers::placeMarkers({demander, provider});
  // Expected order: the demander's own marker, then her projects 10 and 11 in list order, then the
  // provider.
  ASSERT_EQ(markers.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(markers[i].user, 0);
    EXPECT_FALSE(markers[i].isProvider);
  }
  EXPECT_EQ(markers[1].position, (HVCoordinate{41.0, -73.0}));
  EXPECT_EQ(markers[2].position, (HVCoordinate{42.0, -72.0}));
  EXPECT_EQ(markers[3].user, 1);
  EXPECT_TRUE(markers[3].isProvider);
}

TEST(MarkerPlacement, ADemanderAndHerOwnProjectAtOnePlaceAreSpread) {
  auto demander = userFrom(R"({"id": 1, "is_provider": 0, "latitude": 40.7, "longitude": -74.0,
      "open_bookings": [{"id": 10, "latitude": 40.7, "longitude": -74.0}]})");
  const auto markers = SearchMarkers::placeMarkers({demander});
  ASSERT_EQ(markers.size(), 2u);
  // The user and her project share a position, so they form a group of two and each ends 3 m from
  // the shared spot.
  EXPECT_NEAR(polar({40.7, -74.0}, markers[0].position).distance, 3.0, 1e-6);
  EXPECT_NEAR(polar({40.7, -74.0}, markers[1].position).distance, 3.0, 1e-6);
}

TEST(MarkerSpreading, GroupsOnTheirCircle) {
  const HVCoordinate p{40.714353, -74.005973};
  struct Case {
    std::size_t n;
    double distance;
  } cases[] = {{2, 3.0}, {3, 4.5}, {5, 7.5}};
  for (const auto& c : cases) {
    std::vector<HVMarkerPlacement> markers(c.n, HVMarkerPlacement{p, -1, true});
    SearchMarkers::mutateCoordinatesOfClashingAnnotations(markers);
    for (std::size_t i = 0; i < c.n; ++i) {
      const Polar got = polar(p, markers[i].position);
      EXPECT_NEAR(got.distance, c.distance, 1e-6) << c.n << " markers, #" << i;
      EXPECT_NEAR(got.bearing, 2 * kPi * static_cast<double>(i) / static_cast<double>(c.n), 1e-6)
          << c.n << " markers, #" << i;
    }
  }
}

TEST(MarkerSpreading, TwoMarkersEndNorthAndSouth) {
  const HVCoordinate p{40.714353, -74.005973};
  auto markers = at({p, p});
  SearchMarkers::mutateCoordinatesOfClashingAnnotations(markers);
  // At bearings 0 and π only the latitude changes, by distance / R radians; this line converts
  // those 3 m into degrees.
  const double degrees = 3.0 / SearchMarkers::kEarthRadius * 180 / kPi;
  EXPECT_NEAR(markers[0].position.latitude, p.latitude + degrees, 1e-12);
  EXPECT_NEAR(markers[0].position.longitude, p.longitude, 1e-12);
  EXPECT_NEAR(markers[1].position.latitude, p.latitude - degrees, 1e-12);
  EXPECT_NEAR(markers[1].position.longitude, p.longitude, 1e-12);
}

TEST(MarkerSpreading, OnlyExactlyEqualPositionsAreGrouped) {
  const HVCoordinate p{40.714353, -74.005973};
  // q differs from p by a single representable step in longitude, so it must not join p's group.
  const HVCoordinate q{40.714353, std::nextafter(-74.005973, 0.0)};
  auto markers = at({p, q, {1, 2}, p});
  const auto groups = SearchMarkers::groupAnnotationsByLocationValue(markers);
  ASSERT_EQ(groups.size(), 3u);
  // Groups come in order of their first index. The repeated p at index 3 joins group 0, and q
  // forms its own group.
  EXPECT_EQ(groups[0], (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(groups[1], (std::vector<std::size_t>{1}));
  SearchMarkers::mutateCoordinatesOfClashingAnnotations(markers);
  EXPECT_EQ(markers[1].position, q);  // alone: stays
  EXPECT_EQ(markers[2].position, (HVCoordinate{1, 2}));
  EXPECT_NEAR(polar(p, markers[0].position).bearing, 0.0, 1e-9);
  EXPECT_NEAR(polar(p, markers[3].position).bearing, kPi, 1e-9);
}

TEST(MarkerSpreading, DestinationFormulaDoesNotWrapLongitude) {
  // Starting 4.5 m west of the antimeridian and heading east. A result wrapped to about -180 would
  // fail the check below.
  const HVCoordinate east = SearchMarkers::calculateCoordinateFrom({0, 179.99999}, kPi / 2, 4.5);
  EXPECT_GT(east.longitude, 180.0 - 1e-5);
  EXPECT_NEAR(east.latitude, 0.0, 1e-12);
}

TEST(MarkerToggles, AtMostOneKindHidden) {
  struct Step {
    const char* press;  // "P" or "D"
    bool hasResults;
    bool acted, providers, demanders;
  };
  // Each step holds the button pressed, whether there are results, the expected return value, and
  // the expected provider and demander visibility afterwards.
  const std::vector<Step> steps = {
      {"D", false, false, true, true},                                  // no results: nothing
      {"P", false, false, true, true}, {"D", true, true, true, false},  // hide demanders
      {"P", true, true, false, true},  // hiding providers brings demanders back
      {"P", true, true, true, true},   // show providers
      {"P", true, true, false, true},  {"D", true, true, true, false}, {"D", true, true, true, true},
  };
  HVMarkerKindToggles toggles;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const bool acted = std::string(s.press) == "P" ? toggles.providerButtonPressed(s.hasResults)
                                                   : toggles.demanderButtonPressed(s.hasResults);
    EXPECT_EQ(acted, s.acted) << "step " << i;
    EXPECT_EQ(toggles.providersVisible, s.providers) << "step " << i;
    EXPECT_EQ(toggles.demandersVisible, s.demanders) << "step " << i;
  }
}
