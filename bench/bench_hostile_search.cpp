// The search screen with a hostile server between it and a real backend (the
// tests' own, tests/common/HostileServer.h): the main thread's time from a
// reply's arrival until the screen is painted, for a reply whose names and
// taglines are 10 MB each and for one of 100,000 users (refused); and the time
// from sending a search to its failure when the reply trickles in, against the
// request's deadline. A run whose work failed says so and fails.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/HVUser.h"
#include "app/requests/HVSearchRequests.h"
#include "bench/BenchReporter.h"
#include "common/HostileServer.h"
#include "common/OpenDialogs.h"
#include "common/TestSupport.h"
#include "platform/networking/HttpTransport.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/TableView.h"
#include "tests/discovery/search_screen_fixture.h"

using halvery_test::HostileServer;
using namespace std::chrono_literals;

namespace {

// What the server and the network may take, under any load of the machine.
constexpr int kNetworkMs = 60000;
const QString kSearchPath = QStringLiteral("users/search_users");

// The backend, the server in front of it and the search screen, made once for all the runs.
struct Stage {
  BackendProcess backend{BackendProcess::Options{.dev = true, .seedDemo = true}};
  std::unique_ptr<HostileServer> proxy;
  std::unique_ptr<SearchScreenFixture> fixture;
  MainViewController* screen = nullptr;
  // Search replies the screen has shown.
  int applied = 0;
  QString error;

  Stage() {
    if (!backend.start()) {
      error = QStringLiteral("the backend did not start: ") + backend.errorString();
      return;
    }
    proxy = std::make_unique<HostileServer>(backend.baseUrl());
    fixture = std::make_unique<SearchScreenFixture>(QUrl(proxy->baseURL()));
    fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);
    screen = fixture->show();
    QObject::connect(screen, &MainViewController::searchResultsApplied, [this] { ++applied; });
    if (!halvery_test::waitUntil([this] { return applied > 0; }, kNetworkMs) ||
        screen->searchResults().isEmpty())
      error = QStringLiteral("the start-up search showed nothing");
  }
  ~Stage() {
    halvery_test::dismissAlerts();
    fixture.reset();
    proxy.reset();
  }

  // Made on first use; gone with tearDown(), before the application is.
  static Stage& get() {
    if (!instance()) instance() = std::make_unique<Stage>();
    return *instance();
  }
  static void tearDown() { instance().reset(); }
  static std::unique_ptr<Stage>& instance() {
    static std::unique_ptr<Stage> stage;
    return stage;
  }

  void searchAgain() { screen->getSearchResultsWithSettings(screen->lastSearch()); }

  // Runs the last search again and holds its answer back until it has all arrived.
  bool searchAgainHeld() {
    return fixture->transport
        ->sendHeld(
            kSearchPath, [this] { searchAgain(); }, kNetworkMs)
        .has_value();
  }

  // The window drawn as it stands, after whatever the reply left to do.
  void paint() {
    QCoreApplication::sendPostedEvents();
    fixture->navigationController->grab();
  }

  // The main thread's time from handing the held answer to the screen until the window is painted.
  double arrivalToPaintSeconds() {
    QElapsedTimer timer;
    timer.start();
    fixture->transport->release(fixture->transport->held().size() - 1);
    paint();
    return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
  }

  static QString alertMessage() {
    const auto alerts = halvery_test::openAlerts();
    return alerts.isEmpty() ? QString() : alerts.first()->message();
  }
};

bool ready(benchmark::State& state, Stage& stage) {
  if (stage.error.isEmpty()) return true;
  state.SkipWithError(stage.error.toStdString().c_str());
  return false;
}

// The first user's name and tagline 10 MB long each: the records keep 5,000 characters of each
// and the list and the map show 200 of a name. The list, with that user's row, is shown.
void BM_OversizedTextsArrivalToPaint(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (!ready(state, stage)) return;
  const auto huge = std::make_shared<std::string>(10 * 1000 * 1000, 'N');
  stage.proxy->set("/users/search_users", HostileServer::rewrite([huge](const std::string& body) {
                     return HostileServer::withText(HostileServer::withText(body, "name", *huge),
                                                    "description", *huge);
                   }));
  // Once untimed, to bring the list up: from then on its rows are painted too.
  if (!stage.searchAgainHeld()) {
    state.SkipWithError("the search's reply did not arrive");
    return;
  }
  stage.arrivalToPaintSeconds();
  if (!stage.screen->isListShown()) stage.screen->mapToggleButtonPressed();
  stage.paint();
  for (auto _ : state) {
    if (!stage.searchAgainHeld()) {
      state.SkipWithError("the search's reply did not arrive");
      break;
    }
    const int appliedBefore = stage.applied;
    const double seconds = stage.arrivalToPaintSeconds();
    const auto& results = stage.screen->searchResults();
    if (stage.applied != appliedBefore + 1 || results.isEmpty() || results.first()->fullName.size() != 5000) {
      state.SkipWithError(("the reply was not shown: " + Stage::alertMessage()).toStdString().c_str());
      break;
    }
    if (!stage.screen->isListShown() || stage.screen->resultsTableView()->cellForRowIfVisible(0) == nullptr) {
      state.SkipWithError("the list shows no row");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["users"] = static_cast<double>(results.size());
  }
  halvery_test::dismissAlerts();
  stage.proxy->passOn("/users/search_users");
}
BENCHMARK(BM_OversizedTextsArrivalToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A list of 100,000 users where the backend sends at most 500: refused as too large after the
// first user too many; the alert saying so is painted over what was shown.
void BM_TooManyUsersArrivalToPaint(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (!ready(state, stage)) return;
  auto list = std::make_shared<std::string>("[");
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) *list += ',';
    *list += R"({"id":)" + std::to_string(i + 1) +
             R"(,"name":"Some One","is_provider":true,"latitude":40.7,"longitude":-74.0})";
  }
  *list += ']';
  stage.proxy->set("/users/search_users", HostileServer::rewrite([list](const std::string& body) {
                     return HostileServer::withResponse(body, *list);
                   }));
  for (auto _ : state) {
    if (!stage.searchAgainHeld()) {
      state.SkipWithError("the search's reply did not arrive");
      break;
    }
    const double seconds = stage.arrivalToPaintSeconds();
    const QString shown = Stage::alertMessage();
    halvery_test::dismissAlerts();
    if (shown != halvery::tooLargeText()) {
      state.SkipWithError(("the reply was not refused as too large: " + shown).toStdString().c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["reply_MB"] = static_cast<double>(list->size()) / 1e6;
  stage.proxy->passOn("/users/search_users");
}
BENCHMARK(BM_TooManyUsersArrivalToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A reply that comes a byte every 200 ms, never silent for long: the search fails as timed out
// at its deadline (1 s here), measured from sending it to the failure shown. Ending before the
// deadline is a failure too.
void BM_TrickledSearchEndsAtItsDeadline(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (!ready(state, stage)) return;
  constexpr auto kDeadline = 1000ms;
  stage.fixture->handler.setTimeout(kDeadline);
  stage.proxy->set("/users/search_users", HostileServer::trickle(200ms));
  double overDeadline = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    stage.searchAgain();
    const bool failed =
        halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kNetworkMs);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    const QString shown = Stage::alertMessage();
    halvery_test::dismissAlerts();
    if (!failed || shown != halvery::timedOutText()) {
      state.SkipWithError(("the trickled search did not time out: " + shown).toStdString().c_str());
      break;
    }
    if (seconds < std::chrono::duration<double>(kDeadline).count()) {
      state.SkipWithError("the trickled search ended before its deadline");
      break;
    }
    state.SetIterationTime(seconds);
    overDeadline += seconds - std::chrono::duration<double>(kDeadline).count();
  }
  state.counters["deadline_ms"] = static_cast<double>(kDeadline.count());
  state.counters["over_deadline_ms"] =
      benchmark::Counter(overDeadline * 1000, benchmark::Counter::kAvgIterations);
  stage.fixture->handler.setTimeout(HVNetworkHandler::kDefaultTimeout);
  stage.proxy->passOn("/users/search_users");
}
BENCHMARK(BM_TrickledSearchEndsAtItsDeadline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The screen's fades end at once: the time is the work, not an animation's length.
  halvery::Animations::setInstant(true);
  halvery::bench::Reporter reporter;
  const int status = halvery::bench::runBenchmarks(argc, argv, reporter);
  Stage::tearDown();
  return status;
}
