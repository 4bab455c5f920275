#include <gtest/gtest.h>

#include "platform/Geocoder.h"

using halvery::Geocoder;

TEST(Geocoder, ReadsPlacemarksInReplyOrder) {
  const QByteArray body = R"({"results":[
    {"latitude":40.75,"longitude":-73.99,"locality":"New York","administrative_area":"NY",
     "postal_code":"10001","iso_country_code":"US","country":"United States"},
    {"latitude":45.5,"longitude":-73.6,"locality":"Montreal","iso_country_code":"CA","country":"Canada"}]})";
  QString error;
  const auto placemarks = Geocoder::parseReply(body, &error);
  EXPECT_TRUE(error.isEmpty());
  ASSERT_EQ(placemarks.size(), 2);
  EXPECT_DOUBLE_EQ(placemarks[0].location.latitude, 40.75);
  EXPECT_EQ(placemarks[0].isoCountryCode, QStringLiteral("US"));
  const auto address = placemarks[0].addressDictionary();
  EXPECT_EQ(address.value(QStringLiteral("City")), QStringLiteral("New York"));
  EXPECT_EQ(address.value(QStringLiteral("State")), QStringLiteral("NY"));
  // A missing state is no key at all, so "has City and State" reads plainly.
  EXPECT_FALSE(placemarks[1].addressDictionary().contains(QStringLiteral("State")));
}

TEST(Geocoder, UnreadableRepliesGiveAnErrorAndNoPlacemarks) {
  for (const QByteArray& body : {QByteArray("<html>"), QByteArray("[1,2]"), QByteArray()}) {
    QString error;
    EXPECT_TRUE(Geocoder::parseReply(body, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty()) << body.constData();
  }
  QString error;
  EXPECT_TRUE(Geocoder::parseReply(R"({"results":[]})", &error).isEmpty());
  EXPECT_TRUE(error.isEmpty());
}
