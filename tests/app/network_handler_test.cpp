/*
 * Drives HVNetworkHandler against a local LoopbackServer that records each request it receives and
 * answers each path as the test set it. Each test sends through the handler, waits with waitUntil
 * until the completion has run, then checks what arrived on the wire and what the completion got.
 * The tests cover how parameters are encoded, how a reply body is judged, transport failures and
 * deadlines, the backendGotNoAnswer, backendAnswered and sessionEnded signals and their order
 * against the completion, typed failures, uploads, and large replies read on a reader thread.
 * Outcome is the shared recorder for untyped completions.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

#include <functional>
#include <optional>
#include <string>

#include "app/HVBooking.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVMessageRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "platform/networking/HttpTransport.h"
#include "tests/app/network_test_server.h"

using halvery_test::LoopbackServer;
using halvery_test::waitUntil;

namespace {

// Records every completion call of one request.
struct Outcome {
  // Counts completion calls, so a test can prove there was exactly one; a request completed twice
  // would show 2 here.
  int calls = 0;
  // Starts true and is only ever ANDed, so one call off the main thread leaves it false for the
  // rest of the test.
  bool onMainThread = true;
  std::optional<QJsonObject> reply;
  QStringList errors;

  // The lambda captures this, so the Outcome must stay alive until the request has completed; each
  // test keeps it on its stack past wait().
  HVCompletion completion() {
    return [this](const std::optional<QJsonObject>& r, const QStringList& e) {
      ++calls;
      // The application object's thread is the main thread, which is where completions must run.
      onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      reply = r;
      errors = e;
    };
  }
  // True once at least one completion has run, and false if waitUntil gave up first.
  bool wait() {
    return waitUntil([this] { return calls > 0; });
  }
};

class NetworkHandlerTest : public ::testing::Test {
 protected:
  // server is declared before handler, so it is built first and its baseURL() is valid here.
  // Swapping the two member lines would hand the handler an address from an unbuilt server. "/ok"
  // is the plain success that later tests use as a barrier.
  NetworkHandlerTest() : handler(QUrl(server.baseURL())) {
    server.answer("/ok", {200, R"({"status":"ok","response":{"a":1}})"});
  }
  LoopbackServer server;
  HVNetworkHandler handler;
};

// What the backend receives: the query as sent, and the values after it decodes them.
TEST_F(NetworkHandlerTest, EncodesParametersOnTheWire) {
  // One encoding case: the parameters given, and the exact query expected after "?".
  struct Case {
    const char* name;
    HVParameters parameters;
    std::string query;  // empty: no "?" at all
  };
  // Blanks become %20, never '+', so a literal plus must be %2B; for example "1+1#x" gives
  // "1%2B1%23x". The unreserved "-._~" stay literal, while '/', '?', '%' and the quote are
  // escaped. Non-ASCII text is sent as UTF-8 bytes, so 'ë' becomes %C3%AB.
  const std::vector<Case> cases = {
      {"no parameters", {}, ""},
      {"blank", {{"q", "a b"}}, "q=a%20b"},
      {"brackets in the name", {{"attr[zip]", "10001"}}, "attr%5Bzip%5D=10001"},
      {"ampersand and equals", {{"t", "a&b=c"}}, "t=a%26b%3Dc"},
      {"plus and hash", {{"t", "1+1#x"}}, "t=1%2B1%23x"},
      {"non-ASCII", {{"name", QString::fromUtf8("Zoë 東")}}, "name=Zo%C3%AB%20%E6%9D%B1"},
      {"decimals", {{"lat", "40.714353"}, {"lon", "-74.005973"}}, "lat=40.714353&lon=-74.005973"},
      {"unreserved and others", {{"k", "-._~/?%'"}}, "k=-._~%2F%3F%25%27"},
      {"order kept, empty value", {{"b", "2"}, {"a", ""}, {"b", "1"}}, "b=2&a=&b=1"},
  };
  // One answer serves every case, because the server matches the path without the query.
  server.answer("/get_info", {200, R"({"response":[]})"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count taken before the send lets each case check that exactly one new request arrived.
    const size_t before = server.received().size();
    Outcome outcome;
    handler.sendHVRequestWithTrailingURL("get_info", c.parameters, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(";").toStdString();
    const auto received = server.received();
    ASSERT_EQ(received.size(), before + 1);
    const auto& request = received.back();
    EXPECT_EQ(request.method, "GET");
    // With no parameters the target has no "?" at all, not even an empty one.
    EXPECT_EQ(request.target, c.query.empty() ? "/get_info" : "/get_info?" + c.query);
    // The public encoder must produce exactly what went over the wire, so a caller can rely on it
    // for the same bytes.
    EXPECT_EQ(HVNetworkHandler::encodeParameters(c.parameters).toStdString(), c.query);
    // The backend decodes each value back to what the caller gave; nothing is split or added.
    std::multimap<std::string, std::string> expected;
    // A multimap keeps both values of a repeated name, such as the two "b"s. It sorts by name, so
    // order is checked only by the query string above.
    for (const auto& [name, value] : c.parameters) expected.emplace(name.toStdString(), value.toStdString());
    EXPECT_EQ(request.params, expected);
  }
}

// A reply is judged by its JSON body, not by its HTTP status: "status":"failed" makes even a 200 a
// failure, and a readable object makes even a 500 a success.
TEST_F(NetworkHandlerTest, JudgesTheReplyByItsBody) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool good;
    // When empty for a bad reply, the wording is free and only a single non-empty text is
    // required.
    QStringList errors;  // for bad replies; empty = only "exactly one text" is checked
  };
  // Only text entries of "errors" are kept, so [1,"Taken",null,{}] yields just "Taken". When none
  // is left, as with [] or [1,{}], the generic "The request failed." is used. A lone text in place
  // of a list counts as one error. A status that is not the text "failed", or no status at all,
  // counts as success. A body that is not an object, such as a top-level list, is rejected.
  const std::vector<Case> cases = {
      {"failed with errors",
       200,
       R"({"status":"failed","errors":["Bad e-mail","Too short"]})",
       false,
       {"Bad e-mail", "Too short"}},
      {"failed without errors", 200, R"({"status":"failed"})", false, {"The request failed."}},
      {"failed with an empty list",
       200,
       R"({"status":"failed","errors":[]})",
       false,
       {"The request failed."}},
      {"failed with non-text errors",
       200,
       R"({"status":"failed","errors":[1,"Taken",null,{}]})",
       false,
       {"Taken"}},
      {"failed with only non-text errors",
       200,
       R"({"status":"failed","errors":[1,{}]})",
       false,
       {"The request failed."}},
      {"failed with one text as errors", 200, R"({"status":"failed","errors":"Taken"})", false, {"Taken"}},
      {"other status", 200, R"({"status":"ok","response":{"id":3}})", true, {}},
      {"no status", 200, R"({"response":[1,2]})", true, {}},
      {"status not a text", 200, R"({"status":0,"response":1})", true, {}},
      {"HTTP 500 with valid JSON", 500, R"({"response":"x"})", true, {}},
      {"HTTP 500 with failed", 500, R"({"status":"failed","errors":["Oops"]})", false, {"Oops"}},
      {"HTML error page", 502, "<html><body>Bad gateway</body></html>", false, {}},
      {"empty body", 200, "", false, {}},
      {"top-level list", 200, "[1,2]", false, {"Unexpected reply from the server."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the 502 case is served as HTML. The empty body is still labelled JSON, so it is the
    // body itself that gets rejected.
    server.answer("/case", {c.status, c.body, c.status == 502 ? "text/html" : "application/json"});
    Outcome outcome;
    handler.sendHVRequestWithTrailingURL("case", {}, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.onMainThread);
    if (c.good) {
      ASSERT_TRUE(outcome.reply.has_value());
      // A good reply hands over the whole top-level object, not only its "response" member.
      EXPECT_EQ(*outcome.reply, QJsonDocument::fromJson(QByteArray::fromStdString(c.body)).object());
      EXPECT_TRUE(outcome.errors.isEmpty());
    } else {
      EXPECT_FALSE(outcome.reply.has_value());
      // Unparsable bodies have no fixed wording, so only the count and non-emptiness are checked.
      if (c.errors.isEmpty()) {
        EXPECT_EQ(outcome.errors.size(), 1);
        EXPECT_FALSE(outcome.errors.value(0).isEmpty());
      } else {
        EXPECT_EQ(outcome.errors, c.errors);
      }
    }
  }
}

TEST_F(NetworkHandlerTest, TransportFailuresGiveOneErrorOnTheMainThread) {
  LoopbackServer gone;
  const QUrl closed(gone.baseURL());
  // The address is taken while the server still listens, then the port is freed, so connecting is
  // refused.
  gone.stop();  // nothing listens on that port any more
  HVNetworkHandler refused(closed);
  Outcome outcome;
  refused.sendHVRequestWithTrailingURL("user/signin", {{"token", "secret"}}, outcome.completion());
  // Even a failure known at once is reported later, never inside the send call.
  EXPECT_EQ(outcome.calls, 0);  // never before the call returns
  ASSERT_TRUE(outcome.wait());
  EXPECT_TRUE(outcome.onMainThread);
  EXPECT_FALSE(outcome.reply.has_value());
  EXPECT_EQ(outcome.errors, QStringList{"Could not connect to the server."});

  // hang=true: the server accepts the request but never answers, so only the handler's deadline
  // can end it.
  server.answer("/slow", {200, "{}", "application/json", /*hang=*/true});
  // A 200 ms deadline keeps the test short; it is set on the fixture handler, which the "/ok"
  // request below also uses.
  handler.setTimeout(std::chrono::milliseconds(200));
  Outcome timedOut;
  handler.sendHVRequestWithTrailingURL("slow", {}, timedOut.completion());
  ASSERT_TRUE(timedOut.wait());
  EXPECT_FALSE(timedOut.reply.has_value());
  EXPECT_EQ(timedOut.errors, QStringList{"The request timed out."});

  // A later request's answer is the barrier: no second call arrived meanwhile.
  Outcome later;
  // "/ok" is the fixture's stock success answer.
  handler.sendHVRequestWithTrailingURL("ok", {}, later.completion());
  ASSERT_TRUE(later.wait());
  // One call each: a late transport error arriving after the timeout had already been reported
  // would make timedOut.calls 2.
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(timedOut.calls, 1);
  EXPECT_EQ(later.calls, 1);
}

// Only a backend request that got no answer at all says the backend is gone, and one
// that got any answer says it answered, each only after its own completion (which
// records what it missed).
TEST_F(NetworkHandlerTest, ABackendRequestWithNoAnswerSaysSoAfterItsCompletion) {
  // Same refused-port setup as above: the address outlives the server.
  LoopbackServer gone;
  const QString closed = gone.baseURL();
  gone.stop();
  server.answer("/refused", {200, R"({"status":"failed","errors":["No"]})"});
  server.answer("/broken", {500, "not json", "text/plain"});
  HVNetworkHandler toClosed{QUrl(closed)};

  // Each case expects a count of each of the two signals from its single request.
  struct Case {
    const char* name;
    HVNetworkHandler* handler;
    std::function<void(HVNetworkHandler&, std::function<void()>)> send;
    int noAnswerSignals;
    int answeredSignals;
  };
  // Goes through the decoding entry point, which hands the completion JSON and error texts.
  const auto decoded = [](const QString& path) {
    return [path](HVNetworkHandler& h, std::function<void()> done) {
      h.sendHVRequestWithTrailingURL(path, {}, [done](const auto&, const auto&) { done(); });
    };
  };
  // Goes through the raw entry point, which hands the completion the transport's HttpResult
  // undecoded.
  const auto raw = [](const QString& path) {
    return [path](HVNetworkHandler& h, std::function<void()> done) {
      h.sendHVRequestToTrailingURL(path, {}, [done](const halvery::HttpResult&) { done(); });
    };
  };
  // An upload's silence may be its file outlasting the deadline on a slow line: it tells neither.
  const auto upload = [](HVNetworkHandler& h, std::function<void()> done) {
    // A typed upload needs credentials; the source stays set on that handler for the cases that
    // follow it.
    h.setCredentialsSource([] { return HVCredentials{42, QStringLiteral("t")}; });
    h.send(HVUserSetAvatar{"JPEG"}, [done](const auto&) { done(); });
  };
  // A refusal and a 500 with a non-JSON body both count as answered. An upload raises neither
  // signal whatever happens. A full-address request raises neither, even to the same refused port,
  // because it is not a backend request.
  const std::vector<Case> cases = {
      {"backend unreachable", &toClosed, decoded("get_info"), 1, 0},
      {"backend unreachable, undecoded", &toClosed, raw("users/search_users"), 1, 0},
      {"backend refuses", &handler, decoded("refused"), 0, 1},
      {"backend answers an error page", &handler, raw("broken"), 0, 1},
      {"upload, backend unreachable", &toClosed, upload, 0, 0},
      {"upload answered", &handler, upload, 0, 0},
      {"another host unreachable", &handler,
       [closed](HVNetworkHandler& h, std::function<void()> done) {
         // closed is the very address toClosed uses, so only the entry point marks this request as
         // not going to the backend.
         h.sendRequestWithURL(closed + "/dev/directions/json", {},
                              [done](const auto&, const auto&) { done(); });
       },
       0, 0},
  };
  for (const Case& c : cases) {
    int said = 0;
    int answered = 0;
    // -1 until the completion runs; it then records how many signals came before it.
    int saidBeforeCompletion = -1;
    bool completed = false;
    // Connected per case and disconnected at its end, so counts from one case never leak into the
    // next case on the same handler.
    const QMetaObject::Connection watch =
        QObject::connect(c.handler, &HVNetworkHandler::backendGotNoAnswer, [&] { ++said; });
    const QMetaObject::Connection watchAnswers =
        QObject::connect(c.handler, &HVNetworkHandler::backendAnswered, [&] { ++answered; });
    c.send(*c.handler, [&] {
      // Both signals are summed, since neither may come before the completion.
      saidBeforeCompletion = said + answered;
      completed = true;
    });
    ASSERT_TRUE(waitUntil([&] { return completed; })) << c.name;
    // The signal is emitted right after the completion, in the same call.
    EXPECT_EQ(saidBeforeCompletion, 0) << c.name;
    EXPECT_EQ(said, c.noAnswerSignals) << c.name;
    EXPECT_EQ(answered, c.answeredSignals) << c.name;
    QObject::disconnect(watch);
    QObject::disconnect(watchAnswers);
  }
}

// Sends a typed request and hands its error on (none when it succeeded).
using SendTyped = std::function<void(HVNetworkHandler&, std::function<void(std::optional<HVRequestError>)>)>;
// Adapts any typed request to one shape: the outcome is truthy on success, otherwise its error is
// passed on.
template <class R>
SendTyped typed(R request) {
  return [request](HVNetworkHandler& h, std::function<void(std::optional<HVRequestError>)> done) {
    h.send(request, [done](auto&& outcome) {
      // nullopt means success; the cases below all expect an error.
      done(outcome ? std::nullopt : std::optional<HVRequestError>(outcome.error()));
    });
  };
}

// Each way a request can fail, from a real server answering so: the kind callers branch on, the
// HTTP status of the answer (0 when none arrived) and the texts; and the session's end told once,
// before the completion, only for a refusal of the token that the request carried as the session's.
TEST_F(NetworkHandlerTest, EachFailureHasItsKindStatusAndTexts) {
  // A refused port, for the no-answer case.
  LoopbackServer gone;
  const QString closed = gone.baseURL();
  gone.stop();
  HVNetworkHandler toClosed{QUrl(closed)};
  // A short deadline, for the timeout case.
  HVNetworkHandler impatient{QUrl(server.baseURL())};
  constexpr std::chrono::milliseconds kDeadline{200};
  impatient.setTimeout(kDeadline);
  // Accepts at most 1024 bytes, so the 4096-character reply below is too large to take.
  HVNetworkHandler taking1KB{QUrl(server.baseURL())};
  taking1KB.setMaxReplySize(1024);
  // Every handler reports the same token, so sessionEnded can be matched against the token a
  // request carried.
  const HVCredentials me{42, QStringLiteral("session-token")};
  for (HVNetworkHandler* h : {&handler, &toClosed, &impatient, &taking1KB})
    h->setCredentialsSource([me] { return me; });

  const std::string failed = R"({"status":"failed","errors":["Not now."]})";
  const std::string ended =
      R"({"status":"failed","errors":["Your session has ended. Please sign in again."]})";
  const std::string wrongPassword =
      R"({"status":"failed","errors":["The e-mail address or password is not correct."]})";
  std::string longList = R"({"response":[)";
  // Runs from 0 through kHVMaxConversations inclusive, giving one element past the limit; with a
  // limit of 3 the list would be "{},{},{},{}".
  for (qsizetype i = 0; i <= kHVMaxConversations; ++i) longList += i == 0 ? "{}" : ",{}";
  longList += "]}";
  const QString tooMany = QStringLiteral("The server redirected the request too many times.");
  const QString endedText = QStringLiteral("Your session has ended. Please sign in again.");

  struct Case {
    const char* name;
    // Empty means no answer is set up, as for the refused port.
    std::string path;  // answered as `answer` says
    LoopbackServer::Answer answer;
    SendTyped send;
    HVFailure failure;
    int status;
    QStringList texts;
    QStringList sessionsEnded;  // the tokens told of
    // Null sends through the fixture handler.
    HVNetworkHandler* via = nullptr;
  };
  // Status is 0 when nothing arrived (refused, timed out), and is otherwise the last status
  // received, such as 307 for a redirect loop. A 401 ends the session only when the request
  // carried the session's own token; another user's token or a sign-in without one is a plain
  // refusal with the server's text.
  const std::vector<Case> cases = {
      {"refused", "/get_info", {200, failed}, typed(HVGetInfo{}), HVFailure::Refused, 200, {"Not now."}, {}},
      {"no answer",
       "",
       {},
       typed(HVGetInfo{}),
       HVFailure::NoAnswer,
       0,
       {"Could not connect to the server."},
       {},
       &toClosed},
      {"timed out",
       "/get_info",
       {200, "{}", "application/json", true},
       typed(HVGetInfo{}),
       HVFailure::TimedOut,
       0,
       {halvery::timedOutText()},
       {},
       &impatient},
      {"too large to take",
       "/get_info",
       {200, R"({"response":")" + std::string(4096, 'x') + R"("})"},
       typed(HVGetInfo{}),
       HVFailure::TooLarge,
       200,
       {halvery::tooLargeText()},
       {},
       &taking1KB},
      {"a list past its limit",
       "/messages/list",
       {200, longList},
       typed(HVMessagesList{}),
       HVFailure::TooLarge,
       200,
       {halvery::tooLargeText()},
       {}},
      {"an HTML error page",
       "/get_info",
       {502, "<html><body>Bad gateway</body></html>", "text/html"},
       typed(HVGetInfo{}),
       HVFailure::Unreadable,
       502,
       {"The server failed to answer the request (HTTP status 502). Please try again later."},
       {}},
      {"not JSON",
       "/get_info",
       {200, "<html></html>", "text/html"},
       typed(HVGetInfo{}),
       HVFailure::Unreadable,
       200,
       {"The reply could not be read: illegal value."},
       {}},
      {"401 to the session's token",
       "/user/logout",
       {401, ended},
       typed(HVUserLogout{}),
       HVFailure::SessionEnded,
       401,
       {endedText},
       {"session-token"}},
      {"401 to the signed-in user named by the request",
       "/user/set_details",
       {401, ended},
       typed(HVUserSetDetails{me, {{"zip", "10001"}}}),
       HVFailure::SessionEnded,
       401,
       {endedText},
       {"session-token"}},
      {"401 to another user named by the request",
       "/user/set_details",
       {401, ended},
       typed(HVUserSetDetails{{7, "other-token"}, {{"zip", "10001"}}}),
       HVFailure::Refused,
       401,
       {endedText},
       {}},
      {"401 to a sign-in, sent with no token",
       "/user/signin",
       {401, wrongPassword},
       typed(HVUserSignIn{"ann@example.com", "wrong"}),
       HVFailure::Refused,
       401,
       {"The e-mail address or password is not correct."},
       {}},
      {"a redirect loop",
       "/get_info",
       {307, "", "text/plain", false, "/get_info"},
       typed(HVGetInfo{}),
       HVFailure::Unreadable,
       307,
       {tooMany},
       {}},
      {"a redirect loop of a sign-in, posted again",
       "/user/signin",
       {308, "", "text/plain", false, "/user/signin"},
       typed(HVUserSignIn{"ann@example.com", "secret"}),
       HVFailure::Unreadable,
       308,
       {tooMany},
       {}},
      {"the hop limit, every hop elsewhere",
       "/get_info",
       {302, "", "text/plain", false, "/hop/1"},
       typed(HVGetInfo{}),
       HVFailure::Unreadable,
       302,
       {tooMany},
       {}},
  };
  // /get_info's 302 leads to /hop/1, and each hop leads to the next new address, giving
  // kMaxRedirects + 1 redirects with no loop, so only the hop limit can stop the chain.
  for (int hop = 1; hop <= halvery::kMaxRedirects; ++hop)
    server.answer("/hop/" + std::to_string(hop),
                  {302, "", "text/plain", false, "/hop/" + std::to_string(hop + 1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Most cases use the fixture handler; a few need a deadline, a size cap or a dead address.
    HVNetworkHandler& via = c.via ? *c.via : handler;
    // Re-answering "/get_info" per case replaces the previous case's answer on that path.
    if (!c.path.empty()) server.answer(c.path, c.answer);
    QStringList told;
    bool completed = false;
    std::optional<HVRequestError> error;
    const QMetaObject::Connection watch =
        QObject::connect(&via, &HVNetworkHandler::sessionEnded, [&](const QString& token) {
          EXPECT_FALSE(completed) << "told after the completion";
          told << token;
        });
    // Measured from the send, for the timeout's lower bound below.
    QElapsedTimer elapsed;
    elapsed.start();
    c.send(via, [&](std::optional<HVRequestError> e) {
      error = std::move(e);
      completed = true;
    });
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    // Disconnected before the checks, so a stray later signal cannot reach this case's told list.
    QObject::disconnect(watch);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->failure, c.failure);
    EXPECT_EQ(error->status, c.status);
    EXPECT_EQ(error->texts, c.texts);
    EXPECT_EQ(told, c.sessionsEnded);
    // Only the two kinds where no answer arrived report gotNoAnswer().
    EXPECT_EQ(error->gotNoAnswer(), c.failure == HVFailure::NoAnswer || c.failure == HVFailure::TimedOut);
    if (c.failure == HVFailure::TimedOut) {
      // A deadline firing early would give an elapsed time under 200 ms.
      EXPECT_GE(elapsed.elapsed(), kDeadline.count());  // never before its deadline
    }
  }
  // A loop ends when it comes back to a request already sent, before sending it again.
  EXPECT_EQ(server.count("/user/signin"), 2u);  // the refused sign-in, and the looping one once
}

// A POST carries its parameters in the body with the same encoding that the query uses.
TEST_F(NetworkHandlerTest, PostCarriesTheParametersAsAFormBody) {
  server.answer("/user/set_bank_account", {200, R"({"status":"ok"})"});
  Outcome outcome;
  // The token holds a blank, a plus and an ampersand, each of which must be escaped in the body.
  handler.sendHVPostRequestWithTrailingURL(
      "user/set_bank_account", {{"token", "t k+&"}, {"account_number", "000123456789"}, {"name", "Zoë"}},
      outcome.completion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.reply.has_value());
  const auto request = server.received().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/user/set_bank_account");  // nothing in the address
  // "t k+&" becomes "t%20k%2B%26" and 'ë' becomes its UTF-8 bytes %C3%AB; the order given is kept.
  EXPECT_EQ(request.body, "token=t%20k%2B%26&account_number=000123456789&name=Zo%C3%AB");
  // rfind at position 0 tests for a prefix, so a charset parameter after the type still passes.
  EXPECT_EQ(request.contentType.rfind("application/x-www-form-urlencoded", 0), 0u) << request.contentType;
  const std::multimap<std::string, std::string> expected = {
      {"token", "t k+&"}, {"account_number", "000123456789"}, {"name", "Zoë"}};
  EXPECT_EQ(request.params, expected);
}

// An upload is a typed request like any other, with the form it builds and a deadline of its own.
TEST_F(NetworkHandlerTest, AnUploadPostsItsFormWithItsOwnDeadline) {
  // Hands requests to the network and keeps each as the sender built it.
  struct KeepingTransport : halvery::HttpTransport {
    // Records the request and body exactly as the handler built them, then forwards them to a real
    // transport so the server still answers.
    void send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
              Completion done) override {
      requests.push_back(request);
      bodies.push_back(body);
      inner.send(request, method, body, std::move(done));
    }
    // The real network transport that does the sending.
    halvery::NetworkTransport inner;
    std::vector<QNetworkRequest> requests;
    std::vector<QByteArray> bodies;
  };
  auto transport = std::make_shared<KeepingTransport>();
  // The handler takes the transport as a shared_ptr, so the test can read what was kept after the
  // send.
  HVNetworkHandler uploader(QUrl(server.baseURL()), transport);
  // The general deadline is made short to show that the upload does not use it.
  uploader.setTimeout(std::chrono::milliseconds(200));
  const HVCredentials me{42, QStringLiteral("t0k&n")};
  uploader.setCredentialsSource([me] { return me; });
  // The upload's result is the "url" text in the response.
  server.answer("/user/set_video", {200, R"({"response":{"url":"http://media/v.mov"}})"});

  std::optional<HVOutcome<QString>> got;
  uploader.send(HVUserSetVideo{"MOV"}, [&](const HVOutcome<QString>& outcome) { got = outcome; });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok()) << got->errors().join(";").toStdString();
  EXPECT_EQ(got->value(), "http://media/v.mov");

  const auto request = server.received().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/user/set_video");
  // The boundary in the header is the same constant that the form is built with.
  EXPECT_EQ(request.contentType, "multipart/form-data; boundary=" + kHVUploadBoundary.toStdString());
  ASSERT_EQ(transport->requests.size(), 1u);
  // Building the form again with the same credentials gives the expected bytes, which relies on
  // the form depending only on those inputs.
  const QByteArray form = HVUserSetVideo{"MOV"}.body(me);
  EXPECT_EQ(transport->bodies[0], form);
  // Content-Length is set from the form's byte count.
  EXPECT_EQ(transport->requests[0].rawHeader("Content-Length"), QByteArray::number(form.size()));
  // The upload's own 30-second deadline replaces the handler's 200 ms.
  EXPECT_EQ(halvery::deadlineOf(transport->requests[0]), std::chrono::milliseconds(30000));  // not 200 ms

  // Nobody signed in: nothing goes, and the upload fails as a refusal.
  uploader.setCredentialsSource(nullptr);
  // Cleared so the check below sees only the second upload's completion.
  got.reset();
  uploader.send(HVUserSetAvatar{"JPEG"}, [&](const HVOutcome<QString>& outcome) { got = outcome; });
  // The refusal without credentials is still delivered after send returns.
  EXPECT_FALSE(got.has_value());  // never before the call returns
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  EXPECT_FALSE(got->ok());
  // Still one: the second upload never reached the transport.
  EXPECT_EQ(transport->requests.size(), 1u);
}

TEST_F(NetworkHandlerTest, BuildsRequestsByMethod) {
  // For GET the parameter string is appended to the URL as its query and the body stays empty.
  const auto get = handler.getURLRequestWithMethod("GET", "http://h/p", "a=1");
  ASSERT_TRUE(get.has_value());
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(get->request.url().toString(), "http://h/p?a=1");
  // 40000 ms is the deadline a request gets when none is set.
  EXPECT_EQ(halvery::deadlineOf(get->request), std::chrono::milliseconds(40000));
  // Only the deadline ends a request: Qt's transfer timeout runs on a timer that may fire early.
  EXPECT_EQ(get->request.transferTimeout(), 0);
  EXPECT_TRUE(get->body.isEmpty());

  // For POST the URL is kept bare and the same string becomes the body.
  const auto post = handler.getURLRequestWithMethod("POST", "http://h/p", "a=1");
  ASSERT_TRUE(post.has_value());
  EXPECT_EQ(post->request.url().toString(), "http://h/p");
  EXPECT_EQ(post->body, "a=1");
  EXPECT_EQ(halvery::deadlineOf(post->request), std::chrono::milliseconds(40000));

  // Any other method gets no request at all.
  EXPECT_FALSE(handler.getURLRequestWithMethod("PUT", "http://h/p", "a=1").has_value());
}

// Requests to full addresses use the same building and sending path as backend paths.
TEST_F(NetworkHandlerTest, FullAddressesUseTheSameRoad) {
  server.answer("/dev/directions/json",
                {200, R"({"status":"OK","routes":[{"overview_polyline":{"points":"_p~iF~ps|U"}}]})"});
  Outcome outcome;
  // The comma in the coordinates is escaped to %2C, as seen in the target below.
  handler.sendRequestWithURL(server.url("/dev/directions/json"),
                             {{"origin", "40.714353,-74.005973"}, {"sensor", "true"}}, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.reply.has_value());
  EXPECT_EQ(outcome.reply->value("status").toString(), "OK");
  EXPECT_EQ(server.received().back().target,
            "/dev/directions/json?origin=40.714353%2C-74.005973&sensor=true");

  // The raw variant hands over the transport's result undecoded.
  server.answer("/raw", {500, "not json", "text/plain"});
  // Raw results are kept whole, so status and body can be checked without decoding.
  std::optional<halvery::HttpResult> raw;
  int rawCalls = 0;
  handler.sendRequestToURL(server.url("/raw"), {{"a", "b c"}}, [&](const halvery::HttpResult& result) {
    ++rawCalls;
    raw = result;
  });
  ASSERT_TRUE(waitUntil([&] { return rawCalls > 0; }));
  // An HTTP 500 is a delivered answer, not a transport error, so error stays empty.
  EXPECT_TRUE(raw->error.isEmpty());
  EXPECT_EQ(raw->statusCode, 500);
  EXPECT_EQ(raw->body, "not json");
  // The raw variant encodes parameters the same way, with the blank as %20.
  EXPECT_EQ(server.received().back().target, "/raw?a=b%20c");
}

// A reply larger than what is read where it arrives is read on the reader thread: its
// completion still comes on the main thread, after the call and in its turn, with the
// records a small reply gives; a list past its limit is refused there too. A handler
// destroyed while a reading is under way never calls its completion.
TEST_F(NetworkHandlerTest, ALargeReplyIsReadAsideAndEndsOnTheMainThread) {
  // Grows the list until it is longer than kReadAtOnceUpTo, so the reply is read on the reader
  // thread rather than where it arrives.
  std::string list = "[";
  int projects = 0;
  // The loop stops only once the size is past the threshold; projects counts the elements, and ids
  // run 1 through projects.
  while (list.size() <= std::size_t(HVNetworkHandler::kReadAtOnceUpTo))
    list += R"({"booking":{"id":)" + std::to_string(++projects) + R"(,"title":"A project of a long list"}},)";
  // Replaces the trailing comma with the closing bracket.
  list.back() = ']';
  server.answer("/bookings/list_all_bookings", {200, R"({"status":"ok","response":)" + list + "}"});
  // Listing bookings is a typed request that needs credentials.
  handler.setCredentialsSource([] { return HVCredentials{42, QStringLiteral("t")}; });

  struct Ended {
    int calls = 0;
    bool onMainThread = false;
    std::optional<HVOutcome<HVBookingsListAll::Result>> outcome;
  };
  const auto send = [](HVNetworkHandler& h, Ended& ended) {
    // The completion takes the outcome by rvalue and moves it into the record.
    h.send(HVBookingsListAll{}, [&ended](HVOutcome<HVBookingsListAll::Result>&& outcome) {
      ++ended.calls;
      ended.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
      ended.outcome = std::move(outcome);
    });
  };
  Ended large;
  send(handler, large);
  // Zero right after send: the completion comes in its turn, never inside the call.
  EXPECT_EQ(large.calls, 0);
  ASSERT_TRUE(waitUntil([&] { return large.calls > 0; }));
  EXPECT_TRUE(large.onMainThread);
  // Zero once the completion has run: the reader's bookkeeping is already cleared.
  EXPECT_EQ(handler.repliesBeingRead(), 0);
  // The outcome must be both present and a success.
  ASSERT_TRUE(large.outcome && *large.outcome);
  ASSERT_EQ((*large.outcome)->size(), projects);
  // The last record carries the highest id, so the order of the list is kept.
  EXPECT_EQ((*large.outcome)->last()->bookingID, projects);
  EXPECT_EQ((*large.outcome)->last()->title, "A project of a long list");

  // The same list read where it arrives, as a small reply is: the same records.
  halvery::HttpResult body;
  body.statusCode = 200;
  body.body = QByteArray::fromStdString(R"({"status":"ok","response":)" + list + "}");
  // decodeBody is the decoding a small reply gets, run directly on the same bytes.
  const HVOutcome<HVBookingsListAll::Result> here = HVBookingsListAll::decodeBody(body);
  ASSERT_TRUE(here);
  const auto titles = [](const HVBookingsListAll::Result& bookings) {
    QStringList shown;
    // Id and title per booking, as comparable text.
    for (const auto& booking : bookings) shown << QString::number(booking->bookingID) + u' ' + booking->title;
    return shown;
  };
  // Both paths yield the same records in the same order.
  EXPECT_EQ(titles(**large.outcome), titles(*here));

  // A large answer that is refused: its reader's refusal comes back the same way.
  std::string tooMany = "[";
  // Also past kReadAtOnceUpTo, so this refusal comes from the reader, not from where the reply
  // arrives.
  while (tooMany.size() <= std::size_t(HVNetworkHandler::kReadAtOnceUpTo))
    tooMany += R"({"sender":{"id":7,"name":"A partner of a long list"}},)";
  tooMany.back() = ']';
  server.answer("/messages/list", {200, R"({"status":"ok","response":)" + tooMany + "}"});
  std::optional<HVOutcome<HVMessagesList::Result>> refused;
  handler.send(HVMessagesList{},
               [&refused](HVOutcome<HVMessagesList::Result>&& outcome) { refused = std::move(outcome); });
  ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
  ASSERT_FALSE(*refused);
  EXPECT_EQ(refused->error().failure, HVFailure::TooLarge);
  // The refusal keeps the HTTP status of the answer that was read.
  EXPECT_EQ(refused->error().status, 200);

  // Gone while reading: nothing is called, and nothing is left behind to call.
  Ended orphaned;
  {
    // A second handler that is destroyed at the end of this block.
    HVNetworkHandler gone(QUrl(server.baseURL()));
    gone.setCredentialsSource([] { return HVCredentials{42, QStringLiteral("t")}; });
    send(gone, orphaned);
    // Waits until reading is under way, so the destruction comes in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return gone.repliesBeingRead() > 0; }));
  }
  Ended after;
  // Running a full request afterwards gives any stray completion of the destroyed handler time to
  // arrive.
  send(handler, after);
  ASSERT_TRUE(waitUntil([&] { return after.calls > 0; }));
  // Still zero: the destroyed handler's completion was never called.
  EXPECT_EQ(orphaned.calls, 0);
}

}  // namespace
