#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include "common/TestSupport.h"

#include <memory>

#include "common/BackendProcess.h"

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

// Against the backend's geocoding stand-in.

namespace {}  // namespace

TEST(Geocoder, LooksUpZIPCodesAndPositionsAtTheBackend) {
  BackendProcess backend(BackendProcess::Options{true, false});
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  Geocoder geocoder(QUrl(backend.baseUrl() + QStringLiteral("/dev/geocode")));

  std::optional<QList<halvery::Placemark>> forward;
  geocoder.geocodeAddressString(QStringLiteral("10001"), nullptr,
                                [&](const QList<halvery::Placemark>& p, const QString&) { forward = p; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return forward.has_value(); }));
  ASSERT_FALSE(forward->isEmpty());
  EXPECT_EQ(forward->first().locality, QStringLiteral("New York"));
  EXPECT_EQ(forward->first().isoCountryCode, QStringLiteral("US"));

  std::optional<QList<halvery::Placemark>> reverse;
  geocoder.reverseGeocodeLocation(forward->first().location, nullptr,
                                  [&](const QList<halvery::Placemark>& p, const QString&) { reverse = p; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return reverse.has_value(); }));
  ASSERT_FALSE(reverse->isEmpty());
  EXPECT_EQ(reverse->first().administrativeArea, QStringLiteral("NY"));

  std::optional<QList<halvery::Placemark>> unknown;
  geocoder.geocodeAddressString(QStringLiteral("00000"), nullptr,
                                [&](const QList<halvery::Placemark>& p, const QString&) { unknown = p; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return unknown.has_value(); }));
  EXPECT_TRUE(unknown->isEmpty());

  // An answer for a context that has gone is not delivered.
  bool called = false;
  auto context = std::make_unique<QObject>();
  geocoder.geocodeAddressString(QStringLiteral("10001"), context.get(),
                                [&](const QList<halvery::Placemark>&, const QString&) { called = true; });
  context.reset();
  std::optional<QList<halvery::Placemark>> after;
  geocoder.geocodeAddressString(QStringLiteral("10001"), nullptr,
                                [&](const QList<halvery::Placemark>& p, const QString&) { after = p; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return after.has_value(); }));
  EXPECT_FALSE(called);
}
