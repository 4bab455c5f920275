/*
 * Checks the favourite requests: their wire text, and how HVNetworkHandler sends them. The sender
 * takes the signed-in user from the credentials source and decodes a success. It reports a
 * "failed" status and an unreachable server as different errors. When no one is signed in, it
 * refuses without sending, and the callback runs only after send has returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HVNetworkHandler.h"
#include "app/requests/HVFavouriteRequests.h"
#include "tests/app/network_test_server.h"
#include "tests/app/request_wire.h"

using halvery_test::LoopbackServer;
using halvery_test::waitUntil;

using halvery_test::wire;

namespace {

const HVCredentials kMe = halvery_test::kWireUser;

// Every request type as it goes on the wire, parameters in the backend's order.
TEST(RequestWire, EveryRequestGoesOutAsTheBackendReadsIt) {
  struct Case {
    std::string sent;
    std::string expected;
  };
  // token comes before demander_id, which is taken from the wire user. provider_id comes last.
  const std::vector<Case> cases = {
      {wire(HVFavouritesList{}), "GET favourites/list?token=t0k%26n&demander_id=42"},
      {wire(HVFavouriteCreate{7}), "GET favourite/create?token=t0k%26n&demander_id=42&provider_id=7"},
      {wire(HVFavouriteDestroy{7}), "GET favourite/destroy?token=t0k%26n&demander_id=42&provider_id=7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.sent, c.expected);
}

// Declaration order constructs server before handler, whose address comes from server.baseURL().
class RequestSendTest : public ::testing::Test {
 protected:
  RequestSendTest() : handler(QUrl(server.baseURL())) {}
  LoopbackServer server;
  HVNetworkHandler handler;
};

TEST_F(RequestSendTest, TheSenderAddsTheSignedInUserAndDecodesTheResult) {
  // Two favourites in the reply decode to a list of two.
  server.answer("/favourites/list",
                {200, R"({"response":[{"provider":{"id":7,"name":"Ann Lee"}},{"provider":{"id":8}}]})"});
  handler.setCredentialsSource([] { return kMe; });
  std::optional<HVOutcome<HVFavouritesList::Result>> got;
  handler.send(HVFavouritesList{}, [&](const auto& outcome) { got = outcome; });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok()) << got->errors().join(u';').toStdString();
  ASSERT_EQ((*got)->size(), 2);
  ASSERT_EQ(server.received().size(), 1u);
  // The "&" inside the token is escaped as %26, so it cannot split the query.
  EXPECT_EQ(server.received().back().target, "/favourites/list?token=t0k%26n&demander_id=42");
}

TEST_F(RequestSendTest, RefusalsAndUnansweredRequestsComeBackAsErrors) {
  server.answer("/favourite/create", {200, R"({"status":"failed","errors":["No such user."]})"});
  handler.setCredentialsSource([] { return kMe; });
  std::optional<HVOutcome<HVNoResult>> refused;
  handler.send(HVFavouriteCreate{7}, [&](const auto& outcome) { refused = outcome; });
  ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
  ASSERT_FALSE(refused->ok());
  EXPECT_EQ(refused->error().texts, QStringList{"No such user."});
  EXPECT_FALSE(refused->error().gotNoAnswer());

  const QString base = server.baseURL();
  server.stop();
  // gone points at the stopped server, so the request gets no answer and gotNoAnswer() is true.
  HVNetworkHandler gone{QUrl(base)};
  gone.setCredentialsSource([] { return kMe; });
  std::optional<HVOutcome<HVNoResult>> unanswered;
  gone.send(HVFavouriteCreate{7}, [&](const auto& outcome) { unanswered = outcome; });
  ASSERT_TRUE(waitUntil([&] { return unanswered.has_value(); }));
  ASSERT_FALSE(unanswered->ok());
  EXPECT_TRUE(unanswered->error().gotNoAnswer());
}

TEST_F(RequestSendTest, ARequestForTheSignedInUserIsNotSentWhenNobodyIs) {
  bool called = false;
  bool returned = false;
  std::optional<HVOutcome<HVNoResult>> got;
  // No credentials source is set. The callback asserts that returned is already true, which proves
  // it runs after send() has returned rather than inside it.
  handler.send(HVFavouriteCreate{7}, [&](const auto& outcome) {
    called = true;
    EXPECT_TRUE(returned);
    got = outcome;
  });
  returned = true;
  ASSERT_TRUE(waitUntil([&] { return called; }));
  ASSERT_FALSE(got->ok());
  EXPECT_EQ(got->error().texts, QStringList{"To proceed, you must log in. Thx"});
  // The refusal is produced locally, so the server records nothing.
  EXPECT_TRUE(server.received().empty());
}

}  // namespace
