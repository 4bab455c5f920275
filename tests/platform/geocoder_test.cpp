/*
 * Tests the Geocoder's forward lookup of US ZIP codes and reverse lookup of positions, both
 * answered from the built-in PostalDirectory. It also checks how answers are delivered. A lookup's
 * callback gets the placemarks and a string, runs after the call has returned, and does not run if
 * its context object is destroyed first. The two helpers below wait with waitUntil until their
 * callback has filled an optional, then hand the answer back to the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "common/TestSupport.h"
#include "platform/maps/GeoData.h"
#include "platform/maps/Geocoder.h"

using halvery::Geocoder;
using halvery::GeoCoordinate;
using halvery::Placemark;
using halvery::PostalDirectory;

namespace {

// No context object is given, and the callback's string argument is ignored. If no answer comes in
// time, the EXPECT records the failure and the empty optional is returned, so the caller's ASSERT
// stops that case.
std::optional<QList<Placemark>> forward(Geocoder& geocoder, const QString& address) {
  std::optional<QList<Placemark>> answer;
  geocoder.geocodeAddressString(address, nullptr,
                                [&](const QList<Placemark>& p, const QString&) { answer = p; });
  EXPECT_TRUE(halvery_test::waitUntil([&] { return answer.has_value(); }));
  return answer;
}

std::optional<QList<Placemark>> reverse(Geocoder& geocoder, GeoCoordinate position) {
  std::optional<QList<Placemark>> answer;
  geocoder.reverseGeocodeLocation(position, nullptr,
                                  [&](const QList<Placemark>& p, const QString&) { answer = p; });
  EXPECT_TRUE(halvery_test::waitUntil([&] { return answer.has_value(); }));
  return answer;
}

}  // namespace

// All 100000 five-digit codes are tried. Each code found must carry a city, a two-letter state and
// a position other than the default one. The count of codes found must then equal size(), tying
// the directory's count to the codes that resolve.
TEST(Geocoder, EveryZIPCodeOfTheDirectoryIsFound) {
  const PostalDirectory& directory = PostalDirectory::builtIn();
  EXPECT_GT(directory.size(), 40000u);
  int found = 0;
  for (int zip = 0; zip <= 99999; ++zip) {
    // The code is zero-padded to five digits, so 601 becomes "00601".
    if (const auto entry = directory.entryForZIP(QStringLiteral("%1").arg(zip, 5, 10, QLatin1Char('0')))) {
      ++found;
      EXPECT_FALSE(entry->city.isEmpty()) << zip;
      EXPECT_EQ(entry->state.size(), 2) << zip;
      EXPECT_NE(entry->position, GeoCoordinate{}) << zip;
    }
  }
  EXPECT_EQ(std::size_t(found), directory.size());
}

TEST(Geocoder, ZIPCodesGiveTheirPlaceStateAndCountry) {
  struct Case {
    const char* address;
    const char* city;  // null: nothing is found
    const char* state;
    const char* countryCode;
    GeoCoordinate near;
  };
  // Surrounding spaces are trimmed and a ZIP+4 is read by its first five digits. Four or six
  // digits, a letter O in place of a zero, a place name, or empty text all find nothing.
  const Case cases[] = {
      {"10001", "New York", "NY", "US", {40.75, -74.0}},
      {"90210", "Beverly Hills", "CA", "US", {34.09, -118.41}},
      {"60614", "Chicago", "IL", "US", {41.92, -87.65}},
      {"02134", "Allston", "MA", "US", {42.35, -71.13}},  // the leading zero is part of the code
      {"78701", "Austin", "TX", "US", {30.27, -97.74}},
      {"20001", "Washington", "DC", "US", {38.91, -77.02}},
      {"99501", "Anchorage", "AK", "US", {61.21, -149.88}},
      {"96813", "Honolulu", "HI", "US", {21.32, -157.85}},
      {" 98101 ", "Seattle", "WA", "US", {47.61, -122.33}},           // spaces around are no part of it
      {"94103-1234", "San Francisco", "CA", "US", {37.77, -122.41}},  // ZIP+4
      {"00601", "Adjuntas", "PR", "PR", {18.16, -66.72}},             // a territory: its own country
      {"00000", nullptr, nullptr, nullptr, {}},
      {"09001", nullptr, nullptr, nullptr, {}},  // military mail: no place
      {"1000", nullptr, nullptr, nullptr, {}},
      {"100011", nullptr, nullptr, nullptr, {}},
      {"1OOO1", nullptr, nullptr, nullptr, {}},
      {"New York", nullptr, nullptr, nullptr, {}},
      {"", nullptr, nullptr, nullptr, {}},
  };
  Geocoder geocoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto placemarks = forward(geocoder, QString::fromLatin1(c.address));
    ASSERT_TRUE(placemarks.has_value());
    // Even when nothing matches, an answer still arrives, as an empty list.
    if (!c.city) {
      EXPECT_TRUE(placemarks->isEmpty());
      continue;
    }
    ASSERT_EQ(placemarks->size(), 1);
    const Placemark& p = placemarks->first();
    EXPECT_EQ(p.locality, QString::fromLatin1(c.city));
    EXPECT_EQ(p.administrativeArea, QString::fromLatin1(c.state));
    // The expected code is derived from the input: " 98101 " gives "98101", and "94103-1234" gives
    // "94103".
    EXPECT_EQ(p.postalCode, QString::fromLatin1(c.address).trimmed().left(5));
    EXPECT_EQ(p.isoCountryCode, QString::fromLatin1(c.countryCode));
    // Positions need only lie within 0.1 degree of the expected point.
    EXPECT_NEAR(p.location.latitude, c.near.latitude, 0.1);
    EXPECT_NEAR(p.location.longitude, c.near.longitude, 0.1);
  }
  // addressDictionary exposes the placemark under these five keys, including the country's full
  // name.
  const QMap<QString, QString> address =
      forward(geocoder, QStringLiteral("10001"))->first().addressDictionary();
  EXPECT_EQ(address, (QMap<QString, QString>{{"City", "New York"},
                                             {"State", "NY"},
                                             {"ZIP", "10001"},
                                             {"Country", "United States"},
                                             {"CountryCode", "US"}}));
}

// A position inside the United States gives the place of the nearest ZIP code. Hoboken's own code
// is therefore nearer than Manhattan's, and points just offshore still resolve. Foreign cities and
// open sea find nothing, and so does San Juan, even though a Puerto Rico code is found by forward
// lookup.
TEST(Geocoder, PositionsInTheUnitedStatesGiveTheNearestZIPCodesPlace) {
  struct Case {
    const char* what;
    GeoCoordinate position;
    const char* city;  // null: nothing is found
    const char* state;
  };
  const Case cases[] = {
      {"Times Square", {40.7580, -73.9855}, "New York", "NY"},
      {"the Loop", {41.8781, -87.6298}, "Chicago", "IL"},
      {"Hoboken, across the Hudson", {40.7440, -74.0324}, "Hoboken", "NJ"},
      {"downtown Denver", {39.7392, -104.9903}, "Denver", "CO"},
      {"Waikiki", {21.2793, -157.8292}, "Honolulu", "HI"},
      {"off Santa Monica's beach", {34.0050, -118.5050}, "Santa Monica", "CA"},
      {"Lake Michigan off Chicago", {41.9000, -87.5800}, "Chicago", "IL"},
      {"Toronto", {43.6532, -79.3832}, nullptr, nullptr},
      {"Windsor, across the river from Detroit", {42.3149, -83.0364}, nullptr, nullptr},
      {"Tijuana", {32.5149, -117.0382}, nullptr, nullptr},
      {"Vancouver", {49.2827, -123.1207}, nullptr, nullptr},
      {"the middle of the Atlantic", {35.0, -50.0}, nullptr, nullptr},
      {"San Juan, a territory", {18.4655, -66.1057}, nullptr, nullptr},
      {"London", {51.5074, -0.1278}, nullptr, nullptr},
  };
  Geocoder geocoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto placemarks = reverse(geocoder, c.position);
    ASSERT_TRUE(placemarks.has_value());
    if (!c.city) {
      EXPECT_TRUE(placemarks->isEmpty());
      continue;
    }
    ASSERT_EQ(placemarks->size(), 1);
    EXPECT_EQ(placemarks->first().locality, QString::fromLatin1(c.city));
    EXPECT_EQ(placemarks->first().administrativeArea, QString::fromLatin1(c.state));
    EXPECT_EQ(placemarks->first().isoCountryCode, QStringLiteral("US"));
    EXPECT_EQ(placemarks->first().country, QStringLiteral("United States"));
  }
}

// The first request's callback has not run when the call returns. The second request's context is
// destroyed before any answer. By the time the third request's answer has arrived, the first has
// answered and the second has been dropped.
TEST(Geocoder, AnswersLaterAndOnlyWhileTheContextLives) {
  Geocoder geocoder;
  bool answered = false;
  geocoder.geocodeAddressString(QStringLiteral("10001"), nullptr,
                                [&](const QList<Placemark>&, const QString&) { answered = true; });
  EXPECT_FALSE(answered);  // never inside the call

  bool called = false;
  auto context = std::make_unique<QObject>();
  geocoder.reverseGeocodeLocation({40.758, -73.9855}, context.get(),
                                  [&](const QList<Placemark>&, const QString&) { called = true; });
  context.reset();
  ASSERT_TRUE(forward(geocoder, QStringLiteral("10001")).has_value());
  EXPECT_TRUE(answered);
  EXPECT_FALSE(called);
}

// Bytes that do not form a usable directory give size 0, no entry for any code and no nearest
// entry. Text that is no directory at all places nothing in the United States.
TEST(Geocoder, DamagedDirectoryDataFindsNothing) {
  const PostalDirectory empty(QByteArray("HVZIPS01\xff\xff\xff\x7f"));
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_FALSE(empty.entryForZIP(u"10001").has_value());
  EXPECT_FALSE(empty.nearestEntry({40.758, -73.9855}).has_value());
  EXPECT_FALSE(PostalDirectory(QByteArray("not a directory")).isInUnitedStates({40.758, -73.9855}));
}
