// Replies that carry a user with 100,000 open projects (some 66 MB), from a real
// backend through a server that rewrites them: the sign-in, installed by the
// session as the sign-in screen installs it, and the location update
// (user/set_details). The figure is the main thread's longest stretch of work
// without getting back to its event loop, from the request's sending until its
// completion has run, the answer's arrival included. The goal: no stretch over 100 ms, judged
// after the table (exit status 2 when missed). A request that fails, or a reply
// whose projects did not all arrive, fails the benchmark (exit status 1).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/HVLoginModel.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "bench/BenchReporter.h"
#include "common/BackendProcess.h"
#include "common/HoldingTransport.h"
#include "common/HostileServer.h"
#include "common/SessionSupport.h"
#include "platform/networking/HttpTransport.h"

using halvery_test::HostileServer;

namespace {

constexpr int kProjects = 100000;
constexpr int kTimeoutMs = 120000;
const QString kEmail = QStringLiteral("client@demo.halvery.example");
const QString kPassword = QStringLiteral("demo-client-1");

// One open project as the backend writes it, of a usual size.
std::string project(int id) {
  return R"({"accepted":false,"budget":2500,"completed":false,"confirmed":false,"created_at":1700000000.25,)"
         R"("date_paid":null,"date_reviewed_demander":null,"date_reviewed_provider":null,"description":"Logo, )"
         R"(colours and a one-page style guide; two rounds of changes. Some more words to fill a realistic )"
         R"(description of a project here.","due_date":1710000000,"ica_sent":false,"id":)" +
         std::to_string(id) +
         R"(,"latitude":40.712776,"longitude":-74.005974,"paid":false,"rate_demander":0,"rate_provider":0,)"
         R"("rejected":false,"review_demander":null,"review_provider":null,"status":"open","title":"Brand )"
         R"(refresh for a small bakery in the city"})";
}

const std::string& openProjects() {
  static const std::string list = [] {
    std::string text = "[";
    for (int i = 1; i <= kProjects; ++i) text += project(i) + ",";
    text.back() = ']';
    return text;
  }();
  return list;
}

// `body` with the user at `path` (in "response") carrying the open projects in place of its own.
std::string withOpenProjects(const std::string& body, const QStringList& path) {
  QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
  QList<QJsonObject> objects{top.value(QStringLiteral("response")).toObject()};
  for (const QString& key : path) objects << objects.last().value(key).toObject();
  objects.last().remove(QStringLiteral("open_bookings"));
  objects.last().insert(QStringLiteral("open_bookings"), QStringLiteral("@projects@"));
  for (qsizetype i = path.size() - 1; i >= 0; --i) objects[i].insert(path[i], objects[i + 1]);
  top.insert(QStringLiteral("response"), objects.first());
  std::string text = QJsonDocument(top).toJson(QJsonDocument::Compact).toStdString();
  const std::string marker = "\"@projects@\"";
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return body;
  return text.replace(at, marker.size(), openProjects());
}

// The main thread's longest stretch of work between two visits to its event loop,
// measured by a timer that fires at every visit: it never waits, so the time between
// two of its beats is work.
class LongestStretch {
 public:
  LongestStretch() {
    m_beat.setInterval(0);
    QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
  }
  // Runs the event loop from `start` (called from it) until `done`, the stretch that
  // ended it counted too; false when `done` did not come in time.
  bool run(const std::function<void()>& start, const std::function<bool()>& done) {
    m_longest = {};
    m_last = Clock::now();
    m_beat.start();
    QTimer::singleShot(0, start);
    const bool came = halvery_test::waitUntil(done, kTimeoutMs);
    beat();
    m_beat.stop();
    return came;
  }
  double milliseconds() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  void beat() {
    const auto now = Clock::now();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }
  QTimer m_beat;
  Clock::time_point m_last;
  Clock::duration m_longest{};
};

// One backend, the rewriting server in front of it and a session, for the whole program.
struct World {
  World() : backend(BackendProcess::Options{.dev = true, .seedDemo = true}) {}

  bool start() {
    if (!backend.start()) {
      error = "the backend did not start: " + backend.errorString().toStdString();
      return false;
    }
    proxy = std::make_unique<HostileServer>(backend.baseUrl());
    parts = std::make_unique<halvery_test::BackendSession<HoldingTransport>>(QUrl(proxy->baseURL()),
                                                                             std::nullopt);
    parts->defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    if (!halvery_test::signInAtStartUp(*parts->session, kEmail, kPassword, kTimeoutMs)) {
      error = "the client could not sign in";
      return false;
    }
    if (!settle()) {
      error = "the session's requests of the sign-in were not answered";
      return false;
    }
    return true;
  }

  // Waits until every request the session sent by itself has been answered, its location
  // update after each sign-in among them: one rewritten while a benchmark runs would arrive
  // inside the timed window, a second large reply beside the one timed.
  bool settle() {
    const HoldingTransport& transport = *parts->transport;
    return halvery_test::waitUntil(
        [&] {
          return transport.answeredTo(QStringLiteral("user/set_details")) >=
                     transport.sentPaths.count(QStringLiteral("user/signin")) &&
                 transport.answeredPaths.size() + qsizetype(transport.held().size()) ==
                     transport.sentPaths.size();
        },
        kTimeoutMs);
  }

  // Times from sending with `send` until `done`; the longest stretch, or none when `done`
  // did not come.
  std::optional<double> longestStretch(const std::function<void()>& send, const std::function<bool()>& done) {
    LongestStretch stretch;
    if (!stretch.run(send, done)) return std::nullopt;
    return stretch.milliseconds();
  }

  BackendProcess backend;
  std::unique_ptr<HostileServer> proxy;
  std::unique_ptr<halvery_test::BackendSession<HoldingTransport>> parts;
  std::string error;
};

World* g_world = nullptr;

World* world(benchmark::State& state) {
  if (!g_world->error.empty()) {
    state.SkipWithError(g_world->error.c_str());
    return nullptr;
  }
  return g_world;
}

// Times each iteration's stretch; the longest of all as the counter.
void timeStretches(benchmark::State& state, const std::function<std::optional<double>()>& once) {
  double longest = 0;
  for (auto _ : state) {
    const std::optional<double> ms = once();
    if (!ms) return state.SkipWithError("an answer never arrived, or it was not taken whole");
    longest = std::max(longest, *ms);
    state.SetIterationTime(*ms / 1000);
  }
  state.counters["longest_ms"] = longest;
}

// The sign-in answered with the user's 100,000 open projects, installed by the session.
void BM_SignInWith100000OpenProjects(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  HVLoginModel& session = *w->parts->session;
  if (!w->settle()) return state.SkipWithError("the session's own requests were not answered");
  w->proxy->set("/user/signin", HostileServer::rewrite([](const std::string& body) {
                  return withOpenProjects(body, {QStringLiteral("user")});
                }));
  timeStretches(state, [&]() -> std::optional<double> {
    bool ended = false;
    bool installed = false;
    const std::optional<double> ms = w->longestStretch(
        [&] {
          w->parts->handler.send(HVUserSignIn{kEmail, kPassword},
                                 [&](HVOutcome<HVUserSignIn::Result>&& outcome) {
                                   ended = true;
                                   if (!outcome || !*outcome) return;
                                   session.loggedInSuccessfullyWithUserInfo(**outcome, {});
                                   const auto& open = session.loggedInUser()->openBookings;
                                   installed = open && open->size() == kProjects;
                                 });
        },
        [&] { return ended; });
    return installed ? ms : std::nullopt;
  });
  w->proxy->passOn("/user/signin");
}
BENCHMARK(BM_SignInWith100000OpenProjects)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The location update answered with the account's 100,000 open projects.
void BM_LocationUpdateWith100000OpenProjects(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  const std::shared_ptr<HVUser> me = w->parts->session->loggedInUser();
  if (!me) return state.SkipWithError("nobody is signed in");
  if (!w->settle()) return state.SkipWithError("the session's own requests were not answered");
  w->proxy->set("/user/set_details",
                HostileServer::rewrite([](const std::string& body) { return withOpenProjects(body, {}); }));
  timeStretches(state, [&]() -> std::optional<double> {
    bool ended = false;
    bool taken = false;
    const std::optional<double> ms = w->longestStretch(
        [&] {
          w->parts->handler.send(
              HVUserSetDetails{hvCredentialsOf(*me),
                               {{QStringLiteral("user_city"), QStringLiteral("Brooklyn")}}},
              [&](HVOutcome<HVSavedAccount>&& outcome) {
                ended = true;
                taken = outcome && outcome->user && outcome->user->openBookings &&
                        outcome->user->openBookings->size() == kProjects;
              });
        },
        [&] { return ended; });
    return taken ? ms : std::nullopt;
  });
  w->proxy->passOn("/user/set_details");
}
BENCHMARK(BM_LocationUpdateWith100000OpenProjects)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  World w;
  w.start();
  g_world = &w;
  halvery::bench::Reporter reporter({
      {"the sign-in's longest main-thread stretch", "BM_SignInWith100000OpenProjects/:longest_ms", 100, 1,
       " ms"},
      {"the location update's longest main-thread stretch",
       "BM_LocationUpdateWith100000OpenProjects/:longest_ms", 100, 1, " ms"},
  });
  const int status = halvery::bench::runBenchmarks(argc, argv, reporter);
  g_world = nullptr;
  return status;
}
