// The request sender against a hostile server between it and a real backend:
// redirects elsewhere are refused and a loop is given up, a trickled answer ends
// at the request's deadline, and a reply larger than the backend ever sends is refused.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/HVNetworkHandler.h"
#include "common/BackendProcess.h"
#include "common/BackendSuite.h"
#include "common/HostileServer.h"
#include "common/TestSupport.h"
#include "platform/networking/HttpTransport.h"

using halvery_test::HostileServer;
using halvery_test::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString kRedirectRefused =
    QStringLiteral("The server sent the request on to another address; it was not followed.");
const QString kTimedOut = QStringLiteral("The request timed out.");
const QString kTooLarge = QStringLiteral("The reply from the server is too large.");
const QString kTooManyRedirects = QStringLiteral("The server redirected the request too many times.");

struct Outcome {
  int calls = 0;
  std::optional<QJsonObject> reply;
  QStringList errors;
  qint64 elapsedMs = -1;
  // Its place among the completions that share `finished` (1 for the first to end).
  int finishedAs = 0;

  HVCompletion completion(int* finished = nullptr) {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [this, started, finished](const std::optional<QJsonObject>& r, const QStringList& e) {
      ++calls;
      reply = r;
      errors = e;
      elapsedMs = started->elapsed();
      if (finished) finishedAs = ++*finished;
    };
  }
  bool wait(int timeoutMs = 30000) {
    return waitUntil([this] { return calls > 0; }, timeoutMs);
  }
};

class NetworkHostileTest : public halvery_test::BackendSuite<> {
 protected:
  // The server between the app and the backend, and another one that would pass
  // on (and keep) whatever reached it.
  HostileServer proxy{backend->baseUrl()};
  HostileServer elsewhere{backend->baseUrl()};
  std::shared_ptr<halvery::NetworkTransport> transport = std::make_shared<halvery::NetworkTransport>();
  HVNetworkHandler handler{QUrl(proxy.baseURL()), transport};
};

}  // namespace

// The token in a query and the password in a sign-in body stay with the backend:
// a redirect to another address, of any kind, is a failure that says so.
TEST_F(NetworkHostileTest, RedirectsOffTheBackendAreRefusedWithAReadableMessage) {
  struct Case {
    const char* name;
    int status;
    std::function<void(HVNetworkHandler&, HVCompletion)> send;
    std::string path;
  };
  const auto get = [](HVNetworkHandler& h, HVCompletion done) {
    h.sendHVRequestWithTrailingURL("messages/list", {{"user_id", "1"}, {"token", "secret-token"}},
                                   std::move(done));
  };
  const auto signIn = [](HVNetworkHandler& h, HVCompletion done) {
    h.sendHVPostRequestWithTrailingURL(
        "user/signin", {{"email", "client@demo.halvery.example"}, {"password", "demo-client-1"}},
        std::move(done));
  };
  const auto search = [](HVNetworkHandler& h, HVCompletion done) {
    h.sendHVRequestToTrailingURL("users/search_users", {{"user_id", "1"}},
                                 [done = std::move(done)](const halvery::HttpResult& result) {
                                   const HVReply reply = HVNetworkHandler::replyOf(result);
                                   done(reply.object, reply.error.texts);
                                 });
  };
  const std::string directionsURL = proxy.baseURL().toStdString() + "/dev/directions/json";
  const auto directions = [directionsURL](HVNetworkHandler& h, HVCompletion done) {
    h.sendRequestWithURL(
        QString::fromStdString(directionsURL),
        {{"origin", "40.714353,-74.005973"}, {"destination", "40.8,-73.9"}, {"sensor", "true"}},
        std::move(done));
  };
  const std::vector<Case> cases = {
      {"GET, moved permanently", 301, get, "/messages/list"},
      {"GET, found", 302, get, "/messages/list"},
      {"GET, temporary", 307, get, "/messages/list"},
      {"sign-in, see other", 303, signIn, "/user/signin"},
      {"sign-in, temporary (posted again)", 307, signIn, "/user/signin"},
      {"sign-in, permanent (posted again)", 308, signIn, "/user/signin"},
      {"search, undecoded", 302, search, "/users/search_users"},
      {"directions", 302, directions, "/dev/directions/json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy.set(c.path, HostileServer::redirectTo(elsewhere.baseURL(), c.status));
    Outcome outcome;
    c.send(handler, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.reply.has_value());
    EXPECT_EQ(outcome.errors, QStringList{kRedirectRefused});
  }
  EXPECT_TRUE(elsewhere.received().empty());
  EXPECT_EQ(proxy.count("/user/signin"), 3u);  // each sent once, never again
}

// Within the backend's own scheme, host and port a redirect is followed as before.
TEST_F(NetworkHostileTest, RedirectsWithinTheBackendAreFollowed) {
  proxy.set("/old/get_info", HostileServer::redirectTo(proxy.baseURL(), 301, "/get_info"));
  Outcome outcome;
  handler.sendHVRequestWithTrailingURL("old/get_info", {}, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(';').toStdString();
  ASSERT_TRUE(outcome.reply.has_value());
  EXPECT_FALSE(outcome.reply->value("response").toObject().value("categories").toArray().isEmpty());
  EXPECT_EQ(proxy.count("/get_info"), 1u);
}

// A redirect loop on the backend's own address, which the sender follows, ends where it comes back
// to a request already sent, before sending it again (a sign-in with its password); a chain of
// ever new addresses ends at the hop limit. Each with the failure for too many redirects, also
// when the server closes its kept-alive connections on the way (every fifth request here).
TEST_F(NetworkHostileTest, RedirectLoopsAndChainsEndWithTheRedirectMessage) {
  static_assert(halvery::kMaxRedirects >= 1 && halvery::kMaxRedirects <= 10);
  struct Case {
    const char* name;
    int status;
    bool post;
    int addresses;  // in the round: 1 sends a request back to itself; 0: a new one at every hop
    std::size_t sent;
  };
  const std::vector<Case> cases = {
      {"GET to itself, found", 302, false, 1, 1},
      {"GET to itself, permanent", 308, false, 1, 1},
      {"sign-in to itself, temporary (posted again)", 307, true, 1, 1},
      {"sign-in to itself, permanent (posted again)", 308, true, 1, 1},
      {"sign-in round two addresses", 307, true, 2, 2},
      {"GET, a new address at every hop", 302, false, 0, 1 + halvery::kMaxRedirects},
      {"sign-in, a new address at every hop", 308, true, 0, 1 + halvery::kMaxRedirects},
  };
  int round = 0;
  // Tried a few times each: the server closes connections at different hops from one try to the next.
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ++round;
      const auto address = [round](int hop) {
        return "/loop/" + std::to_string(round) + "/" + std::to_string(hop);
      };
      const int hops = c.addresses > 0 ? c.addresses : halvery::kMaxRedirects + 1;
      for (int hop = 0; hop < hops; ++hop) {
        const int next = c.addresses > 0 ? (hop + 1) % c.addresses : hop + 1;
        proxy.set(address(hop), HostileServer::redirectTo(proxy.baseURL(), c.status, address(next)));
      }
      const QString path = QString::fromStdString(address(0)).mid(1);
      Outcome outcome;
      if (c.post) {
        handler.sendHVPostRequestWithTrailingURL(path, {{"email", "client@demo.halvery.example"}},
                                                 outcome.completion());
      } else {
        handler.sendHVRequestWithTrailingURL(path, {}, outcome.completion());
      }
      ASSERT_TRUE(outcome.wait());
      EXPECT_FALSE(outcome.reply.has_value());
      EXPECT_EQ(outcome.errors, QStringList{kTooManyRedirects});
      // Qt's connection layer may send a GET twice when a kept-alive connection closes before
      // it answers.
      std::size_t sent = 0;
      for (int hop = 0; hop < hops; ++hop) sent += proxy.count(address(hop));
      EXPECT_GE(sent, c.sent);
      EXPECT_LE(sent, c.sent + (c.post ? 0 : 1));
    }
  }
}

// A server that sends a byte now and then is never silent for long: the deadline alone ends the
// whole exchange, sign-in included, never before its time, and frees the connections for what
// waits behind.
TEST_F(NetworkHostileTest, ATrickledAnswerFailsAtTheDeadlineAndFreesTheConnections) {
  constexpr auto kDeadline = 1500ms;
  constexpr qint64 kDeadlineMs = kDeadline.count();
  HVNetworkHandler impatient{QUrl(proxy.baseURL()), transport};
  impatient.setTimeout(kDeadline);
  proxy.set("/user/signin", HostileServer::trickle(200ms));
  proxy.set("/get_info", HostileServer::trickle(200ms));

  int finished = 0;
  // The queued request's time runs from before the first slow one is sent: none of them may
  // free its connection before its deadline.
  Outcome queued;
  HVCompletion queuedDone = queued.completion(&finished);
  Outcome signIn;
  impatient.sendHVPostRequestWithTrailingURL(
      "user/signin", {{"email", "client@demo.halvery.example"}, {"password", "demo-client-1"}},
      signIn.completion(&finished));
  // More slow requests than there are connections to one server.
  std::vector<Outcome> slow(7);
  for (Outcome& o : slow) impatient.sendHVRequestWithTrailingURL("get_info", {}, o.completion(&finished));
  // A request of another sender on the same transport, queued behind them all.
  HVNetworkHandler patient{QUrl(proxy.baseURL()), transport};
  patient.sendHVRequestWithTrailingURL("messages/get_unread", {{"receiver_id", "1"}, {"token", "x"}},
                                       std::move(queuedDone));

  ASSERT_TRUE(signIn.wait());
  EXPECT_EQ(signIn.errors, QStringList{kTimedOut});
  EXPECT_FALSE(signIn.reply.has_value());
  EXPECT_GE(signIn.elapsedMs, kDeadlineMs);
  int firstFreed = signIn.finishedAs;
  for (Outcome& o : slow) {
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.errors, QStringList{kTimedOut});
    EXPECT_GE(o.elapsedMs, kDeadlineMs);
    firstFreed = std::min(firstFreed, o.finishedAs);
  }
  ASSERT_TRUE(queued.wait());
  EXPECT_EQ(queued.errors.size(), 1);  // the backend's own refusal of the token: an answer
  EXPECT_NE(queued.errors.value(0), kTimedOut);
  // It had no connection until the deadline freed one of the slow ones'.
  EXPECT_GT(queued.finishedAs, firstFreed);
  EXPECT_GE(queued.elapsedMs, kDeadlineMs);
}

// What a server sends beyond the largest reply taken is refused, announced or not,
// compressed or not; a reply of exactly that size is taken.
TEST_F(NetworkHostileTest, AReplyLargerThanTheBackendSendsIsRefused) {
  // Every key of the categories reply, padded with blanks to `size` bytes of JSON.
  const auto paddedTo = [](std::size_t size) {
    return [size](const std::string& body) {
      std::string padded = body;
      padded.insert(padded.size() - 1, std::string(size > body.size() ? size - body.size() : 0, ' '));
      return padded;
    };
  };
  constexpr qint64 kBound = 200 * 1024;
  handler.setMaxReplySize(kBound);
  struct Case {
    const char* name;
    std::size_t size;
    bool chunked;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"at the bound", kBound, false, true},
      {"a byte over, announced", kBound + 1, false, false},
      {"a byte over, unannounced", kBound + 1, true, false},
      {"far over, unannounced", 50 * kBound, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy.set("/get_info", HostileServer::rewrite(paddedTo(c.size), c.chunked));
    Outcome outcome;
    handler.sendHVRequestWithTrailingURL("get_info", {}, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    if (c.taken) {
      EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(';').toStdString();
      EXPECT_TRUE(outcome.reply.has_value());
    } else {
      EXPECT_EQ(outcome.errors, QStringList{kTooLarge});
      EXPECT_FALSE(outcome.reply.has_value());
    }
  }

  // The backend's own search, some 400 KB of JSON that travels gzip-compressed in a
  // sixth of that: its size counts as read, not as sent.
  HVNetworkHandler direct{QUrl(backend->baseUrl()), transport};
  direct.setMaxReplySize(kBound);
  std::optional<halvery::HttpResult> result;
  direct.sendHVRequestToTrailingURL("users/search_users", {},
                                    [&result](const halvery::HttpResult& r) { result = r; });
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->error, kTooLarge);
  EXPECT_FALSE(result->gotNoAnswer());  // the backend did answer
  direct.setMaxReplySize(HVNetworkHandler::kDefaultMaxReplySize);
  result.reset();
  direct.sendHVRequestToTrailingURL("users/search_users", {},
                                    [&result](const halvery::HttpResult& r) { result = r; });
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(result->error.isEmpty()) << result->error.toStdString();
}
