/*
 * Checks the requests for finding and showing people: how each is written on the wire, how the
 * directions reply is read, and how the search and directions behave when sent through
 * HVNetworkHandler to a LoopbackServer. The wire table compares text produced by
 * halvery_test::wire with the exact line the backend reads. The send tests point a handler at the
 * loopback server and wait for its callback. They then check both the decoded outcome and the
 * target the server recorded. Each send test also checks that a "failed" status comes back as the
 * server's error texts.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <optional>
#include <string>
#include <vector>

#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVDirectionsRequests.h"
#include "app/requests/HVProfileRequests.h"
#include "app/requests/HVSearchRequests.h"
#include "tests/app/network_test_server.h"
#include "tests/app/request_wire.h"

using halvery_test::LoopbackServer;
using halvery_test::waitUntil;

using halvery_test::wire;

namespace {

const HVCredentials kMe = halvery_test::kWireUser;
// Passed as the explicit credentials where the search should speak for nobody. The expected
// queries for these cases carry no user_id.
const HVCredentials kNobody{};

// Only the place and the kind are set. With no place, the query has no lat, lon or radius. With
// Kind::Both, it has no type.
HVSearchUsers search(std::optional<halvery::GeoCoordinate> around, HVSearchUsers::Kind kind) {
  HVSearchUsers request;
  request.around = around;
  request.kind = kind;
  return request;
}

// Every request type of finding people and showing them as it goes on the
// wire, parameters in the backend's order. The search speaks for whoever is
// signed in, and for nobody otherwise; the others never carry a token.
TEST(DiscoveryRequestWire, EveryRequestGoesOutAsTheBackendReadsIt) {
  using Kind = HVSearchUsers::Kind;
  const halvery::GeoCoordinate newYork{40.714353, -74.005973};
  // The expected line writes both ends with six decimals and an encoded comma. For example,
  // -33.8688 goes out as -33.868800%2C151.209300.
  const HVDirections directions{QUrl("https://maps.example/directions/json"), newYork, {-33.8688, 151.2093}};
  struct Case {
    std::string what;
    std::string sent;
    std::string expected;
  };
  // Cases that pass credentials as a second argument override the wire user. The one-argument
  // cases go out for user 42. Whenever a place is given, radius=80.5 follows lon.
  const std::vector<Case> cases = {
      {"a visitor's start-up search", wire(search({}, Kind::Both), kNobody), "GET users/search_users"},
      {"the same signed in", wire(search({}, Kind::Both)), "GET users/search_users?user_id=42"},
      {"around a place, providers, signed in", wire(search(newYork, Kind::Providers), {7, "t"}),
       "GET users/search_users?lat=40.714353&lon=-74.005973&radius=80.5&type=provider&user_id=7"},
      {"demanders everywhere, nobody signed in", wire(search({}, Kind::Demanders), kNobody),
       "GET users/search_users?type=demander"},
      {"around a place with nobody signed in",
       wire(search(halvery::GeoCoordinate{0, 0}, Kind::Both), kNobody),
       "GET users/search_users?lat=0.000000&lon=0.000000&radius=80.5"},
      {"schools, the text as typed", wire(HVSchoolsSearch{QStringLiteral("Rice & Ré")}),
       "GET schools/search?search=Rice%20%26%20R%C3%A9"},
      {"reviews", wire(HVUserReviews{7}), "GET user/get_reviews?user_id=7"},
      {"a profile view", wire(HVIncrementProfileViews{7}), "GET user/increment_profile_views?user_id=7"},
      {"a video view", wire(HVIncrementVideoViews{7}), "GET user/increment_video_views?user_id=7"},
      {"directions, to the service's own address", wire(directions),
       "GET https://maps.example/directions/json?origin=40.714353%2C-74.005973"
       "&destination=-33.868800%2C151.209300&sensor=true"},
  };
  // The case label is streamed so that a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(c.sent, c.expected) << c.what;
}

TEST(DiscoveryRequestWire, TheDirectionsReplyGivesTheFirstRoutesLine) {
  struct Case {
    const char* what;
    const char* reply;
    std::optional<QString> points;
  };
  // A route with no overview_polyline still counts as found and yields an empty line. An empty or
  // missing "routes" yields no value.
  const std::vector<Case> cases = {
      {"first of two routes", R"({"routes":[{"overview_polyline":{"points":"_p~iF~ps|U"}},{}]})",
       QStringLiteral("_p~iF~ps|U")},
      {"a route without a line", R"({"routes":[{}]})", QString()},
      {"no route", R"({"routes":[]})", std::nullopt},
      {"no routes at all", R"({"status":"ZERO_RESULTS"})", std::nullopt},
  };
  for (const Case& c : cases) {
    const HVDirections::Result route = HVDirections::decode(QJsonDocument::fromJson(c.reply).object());
    // Presence is asserted first, so *c.points is only read when both sides hold a value.
    ASSERT_EQ(route.has_value(), c.points.has_value()) << c.what;
    if (route) {
      EXPECT_EQ(route->points, *c.points) << c.what;
    }
  }
}

// server is declared before handler, so it is constructed first, and server.baseURL() is ready
// when the handler is built.
class DiscoverySendTest : public ::testing::Test {
 protected:
  DiscoverySendTest() : handler(QUrl(server.baseURL())) {}
  LoopbackServer server;
  HVNetworkHandler handler;
};

// The search's reply is read from the raw body: users in reply order, the
// signed-in user's id added to the query, refusals and silence as errors.
TEST_F(DiscoverySendTest, TheSearchReadsItsRawReplyAndFailsAsAnyRequest) {
  // The null entry is dropped; ids 7 and 8 keep the reply's order.
  server.answer("/users/search_users",
                {200, R"({"status":"success","response":[{"id":7,"first_name":"Ann"},null,{"id":8}]})"});
  handler.setCredentialsSource([] { return kMe; });
  std::optional<HVOutcome<HVSearchUsers::Result>> got;
  handler.send(search({}, HVSearchUsers::Kind::Providers),
               [&](HVOutcome<HVSearchUsers::Result>&& outcome) { got = std::move(outcome); });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok()) << got->errors().join(u';').toStdString();
  ASSERT_EQ((*got)->size(), 2);
  EXPECT_EQ((**got)[0]->userID, 7);
  EXPECT_EQ((**got)[1]->userID, 8);
  ASSERT_EQ(server.received().size(), 1u);
  // The kind comes before user_id in the query.
  EXPECT_EQ(server.received().back().target, "/users/search_users?type=provider&user_id=42");

  // This answer replaces the earlier one for the same path. A 200 with "failed" is a refusal that
  // did get an answer.
  server.answer("/users/search_users", {200, R"({"status":"failed","errors":["Bad place."]})"});
  got.reset();
  handler.send(search({}, HVSearchUsers::Kind::Both),
               [&](HVOutcome<HVSearchUsers::Result>&& outcome) { got = std::move(outcome); });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_FALSE(got->ok());
  EXPECT_EQ(got->error().texts, QStringList{"Bad place."});
  EXPECT_FALSE(got->error().gotNoAnswer());

  // The base address is taken before stopping, so that a fresh handler targets a port nothing
  // listens on. That handler has no credentials source, and the search is still sent for nobody.
  const QString base = server.baseURL();
  server.stop();
  HVNetworkHandler gone{QUrl(base)};
  got.reset();
  gone.send(search({}, HVSearchUsers::Kind::Both),
            [&](HVOutcome<HVSearchUsers::Result>&& outcome) { got = std::move(outcome); });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_FALSE(got->ok());
  EXPECT_TRUE(got->error().gotNoAnswer());
}

// The directions go to the service's own address, never with the signed-in
// user's token, and their reply is judged as the backend's is.
TEST_F(DiscoverySendTest, TheDirectionsGoToTheirOwnAddressWithoutCredentials) {
  server.answer("/elsewhere/directions/json",
                {200, R"({"routes":[{"overview_polyline":{"points":"abc"}}]})"});
  handler.setCredentialsSource([] { return kMe; });
  // The loopback server stands in for the external directions service, under a path of its own.
  const QUrl address(server.url(QStringLiteral("/elsewhere/directions/json")));
  std::optional<HVOutcome<HVDirections::Result>> got;
  handler.send(HVDirections{address, {1.5, 2.5}, {3.5, 4.5}}, [&](const auto& outcome) { got = outcome; });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok()) << got->errors().join(u';').toStdString();
  ASSERT_TRUE(got->value().has_value());
  EXPECT_EQ(got->value()->points, QStringLiteral("abc"));
  ASSERT_EQ(server.received().size(), 1u);
  // The query has no user_id or token, even though a credentials source is set.
  EXPECT_EQ(
      server.received().back().target,
      "/elsewhere/directions/json?origin=1.500000%2C2.500000&destination=3.500000%2C4.500000&sensor=true");

  server.answer("/elsewhere/directions/json", {200, R"({"status":"failed","errors":["No route."]})"});
  got.reset();
  handler.send(HVDirections{address, {1.5, 2.5}, {3.5, 4.5}}, [&](const auto& outcome) { got = outcome; });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_FALSE(got->ok());
  EXPECT_EQ(got->error().texts, QStringList{"No route."});
}

}  // namespace
