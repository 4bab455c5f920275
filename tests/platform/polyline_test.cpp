/*
 * Checks decodePolyline and encodePolyline, which turn a text of encoded chunks into latitude and
 * longitude pairs and back. Decoding returns an empty optional for malformed text rather than a
 * partial path. Known encodings, an empty text, a round trip and bad inputs are compared within
 * 1e-9.
 */
#include <gtest/gtest.h>

#include "platform/maps/Polyline.h"

using halvery::GeoCoordinate;

TEST(Polyline, DecodesKnownEncodings) {
  struct Case {
    const char* encoded;
    std::vector<GeoCoordinate> path;
  };
  const Case cases[] = {
      {"_p~iF~ps|U_ulLnnqC_mqNvxq`@", {{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}}},
      {"", {}},
      {"??", {{0.0, 0.0}}},
      // Single-chunk values on either side of zero.
      {"A@", {{0.00001, -0.00001}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    // The inputs are Latin-1, so each byte becomes one character unchanged.
    const auto path = halvery::decodePolyline(QString::fromLatin1(c.encoded));
    ASSERT_TRUE(path.has_value());
    ASSERT_EQ(path->size(), c.path.size());
    for (std::size_t i = 0; i < c.path.size(); ++i) {
      EXPECT_NEAR((*path)[i].latitude, c.path[i].latitude, 1e-9);
      EXPECT_NEAR((*path)[i].longitude, c.path[i].longitude, 1e-9);
    }
  }
}

// Every input here must give no value at all, not a shortened path.
TEST(Polyline, RejectsMalformedText) {
  // A value cut off mid-chunk, a latitude without longitude, characters out of range.
  for (const char* bad : {"_p~iF~ps|U_", "_p~iF", "_p~iF~ps|U_ulL nnqC", "\x01\x02"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(halvery::decodePolyline(QString::fromLatin1(bad)).has_value());
  }
  // Far more chunks than any value has.
  EXPECT_FALSE(halvery::decodePolyline(QString(40, QChar('~')) + "??").has_value());
}

TEST(Polyline, EncodingRoundTrips) {
  const std::vector<GeoCoordinate> path{{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
  // Encoding the known path reproduces its known text exactly.
  EXPECT_EQ(halvery::encodePolyline(path), QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@"));
  const std::vector<GeoCoordinate> route{
      {40.71435, -74.00597}, {40.71, -74.1}, {-33.86, 151.2}, {0, -179.99999}};
  // Values with five decimal places, both hemispheres and a longitude near -180 survive encoding
  // then decoding within 1e-9.
  const auto decoded = halvery::decodePolyline(halvery::encodePolyline(route));
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), route.size());
  for (std::size_t i = 0; i < route.size(); ++i) {
    EXPECT_NEAR((*decoded)[i].latitude, route[i].latitude, 1e-9);
    EXPECT_NEAR((*decoded)[i].longitude, route[i].longitude, 1e-9);
  }
}
