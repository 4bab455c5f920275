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

// A redirect loop on the backend's own address, which the sender follows, is given up after a few
// hops with the failure for too many redirects, not some fifty requests for each one sent.
TEST_F(NetworkHostileTest, ARedirectLoopOnTheBackendEndsAfterAFewHops) {
  static_assert(halvery::kMaxRedirects >= 1 && halvery::kMaxRedirects <= 10);
  struct Case {
    const char* name;
    int status;
    bool post;
  };
  const std::vector<Case> cases = {
      {"GET, found", 302, false},
      {"GET, permanent", 308, false},
      {"sign-in, temporary (posted again)", 307, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QStringLiteral("loop/%1").arg(++index);
    proxy.set("/" + path.toStdString(), HostileServer::redirectTo(proxy.baseURL(), c.status));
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
    // The request itself, then one for each hop followed; Qt's connection layer may send one of
    // them twice when a kept-alive connection closes before it answers (seen once under load).
    const std::size_t sent = proxy.count("/" + path.toStdString());
    EXPECT_GE(sent, std::size_t(1 + halvery::kMaxRedirects));
    EXPECT_LE(sent, std::size_t(2 + halvery::kMaxRedirects));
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
