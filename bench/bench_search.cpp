// The talent search pipeline on replies of the sizes the backend sends (at
// most 500 users; the app refuses a longer list), beside the parse alone of the
// same reply by QJsonDocument and by simdjson, as ratios; how it grows from 50 to
// 500 users beside those parses; its stages; and painting the search map. After
// the table, the goals beside this run's figures (exit status 2 when one is
// missed).
//
// A benchmark whose search failed, or kept fewer users or placed fewer markers
// than its reply holds, fails with the reason: it timed no search.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/HVUser.h"
#include "app/requests/HVSearchRequests.h"
#include "bench/BenchReporter.h"
#include "bench/MapFrames.h"
#include "cpu/VectorState.h"
#include "discovery/HVSearchModel.h"
#include "discovery/SearchMarkers.h"
#include "discovery/SearchSettings.h"
#include "platform/maps/MapView.h"
#include "platform/networking/HttpTransport.h"
#include "platform/widgets/BundleImage.h"

namespace {

// The goals: at the most users a reply holds, the pipeline takes at most half
// the QJsonDocument parse of the same bytes; from a few users to the most, it
// grows at most 1.1 x as fast as that bare parse does.
constexpr int kMostUsers = static_cast<int>(HVSearchUsers::kMaxUsers);
constexpr int kFewUsers = 50;
constexpr double kGoalOfParse = 0.5;
constexpr double kGoalOfParseGrowth = 1.1;

// A reply like the backend's: `users` providers and demanders (identifiers from
// `first` + 1 on) spread over the country, a few on the very same spot,
// demanders with open projects, and a null entry now and then; with what a
// search makes of it.
struct Reply {
  QByteArray body;
  qsizetype users = 0;      // each with an identifier and a place: a search keeps them all
  std::size_t markers = 0;  // one per user and one per open project
};

Reply makeReply(int users, int first = 0) {
  QRandomGenerator random(42);
  static const char* words[] = {"logo", "design", "web", "brand", "copy", "photo", "video", "print"};
  Reply reply;
  QJsonArray list;
  for (int entry = 0; reply.users < users; ++entry) {
    if (entry % 97 == 0) {
      list.append(QJsonValue::Null);
      continue;
    }
    const int i = first + entry;
    const bool provider = i % 3 != 0;
    // Every tenth user shares a spot with the one before.
    const int spot = i % 10 == 0 ? i - 1 : i;
    QRandomGenerator place(static_cast<quint32>(spot));
    const double latitude = 25.0 + place.bounded(24.0);
    const double longitude = -124.0 + place.bounded(57.0);
    QJsonObject user{
        {"id", i},
        {"name", QStringLiteral("User %1 Name").arg(i)},
        {"is_provider", provider ? 1 : 0},
        {"latitude", latitude},
        {"longitude", longitude},
        {"description", QStringLiteral("%1 %2 specialist").arg(words[i % 8], words[(i / 8) % 8])},
        {"skills", QStringLiteral("%1, %2").arg(words[(i / 3) % 8], words[(i / 5) % 8])},
        {"experience", QStringLiteral("Years of %1 work").arg(words[(i / 7) % 8])},
        {"user_city", QStringLiteral("Springfield")},
        {"state", QStringLiteral("IL")},
        {"email", QStringLiteral("user%1@example.com").arg(i)},
        {"hourly_rate", static_cast<int>(random.bounded(300))},
        {"years_in_industry", static_cast<int>(random.bounded(30))},
        {"category_id", static_cast<int>(random.bounded(12))},
        {"school_id", static_cast<int>(random.bounded(40))},
        {"badge", QStringLiteral("silver")},
        {"avatar_url", QStringLiteral("http://127.0.0.1/avatars/%1.jpg").arg(i)}};
    if (!provider) {
      QJsonArray projects;
      for (int p = 0; p < i % 4; ++p) {
        projects.append(QJsonObject{{"id", i * 10 + p},
                                    {"title", QStringLiteral("Project %1").arg(p)},
                                    {"budget", 500},
                                    {"latitude", p == 0 ? latitude : latitude + 0.1 * p},
                                    {"longitude", p == 0 ? longitude : longitude - 0.1 * p}});
      }
      reply.markers += static_cast<std::size_t>(projects.size());
      user.insert("open_bookings", projects);
    }
    list.append(user);
    ++reply.users;
    ++reply.markers;
  }
  reply.body = QJsonDocument(QJsonObject{{"response", list}}).toJson(QJsonDocument::Compact);
  return reply;
}

// The app's state when a reply arrives: Qt has just drawn the screen (its raster
// engine takes its AVX2 paths at run time on CPUs that have them).
void drawLikeTheApp() {
  static QImage screen(320, 568, QImage::Format_ARGB32_Premultiplied);
  static const QPixmap marker = halvery::bundlePixmap(QStringLiteral("Provider-Marker"), QSize(30, 40));
  QPainter painter(&screen);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(screen.rect(), QColor(240, 240, 240));
  painter.setBrush(QColor(40, 120, 200, 180));
  painter.drawRoundedRect(QRectF(10.5, 10.5, 300, 60), 8, 8);
  painter.drawText(QRectF(20, 20, 280, 40), Qt::AlignCenter, QStringLiteral("All Locations\r500 Results"));
  for (int i = 0; i < 20; ++i) painter.drawPixmap(QPointF(15.3 * i, 100 + 11.7 * i), marker);
}

double medianOf(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

// This thread's CPU time: the work of other processes on a busy machine (which
// preempts this one at random) stays out of the samples.
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A search of `users` users: the reply, two keywords over every kind of user, and
// a signed-in viewer to measure distances from.
struct SearchInput {
  explicit SearchInput(int users, int first = 0)
      : settings(SearchSettings::initWithCategory(nullptr, nullptr, {"logo", "design"},
                                                  SearchSettings::kAllLocations,
                                                  SearchSettings::kProvidersAndDemanders)),
        viewer(HVUser::initWithDictionary(QJsonObject{{"id", 1}, {"latitude", 40.7}, {"longitude", -74.0}})) {
    Reply reply = makeReply(users, first);
    this->users = reply.users;
    markers = reply.markers;
    result.statusCode = 200;
    result.body = std::move(reply.body);
    // As the network transport hands a body over: with room after its bytes.
    result.body.reserve(result.body.size() + halvery::kBodySpareBytes);
  }
  halvery::HttpResult result;
  std::shared_ptr<const SearchSettings> settings;
  std::shared_ptr<HVUser> viewer;
  qsizetype users = 0;
  std::size_t markers = 0;
};

// What one search made of its input.
struct SearchOutcome {
  QStringList errors;
  bool applied = false;
  qsizetype users = 0;
  std::size_t markers = 0;
};

// Why `outcome` is not the search of `input` that a benchmark claims to time,
// or empty when it kept every user of the reply and placed every marker.
std::string failureOf(const SearchOutcome& outcome, const SearchInput& input) {
  if (!outcome.errors.isEmpty())
    return "the search failed: " + outcome.errors.join(QStringLiteral("; ")).toStdString();
  if (!outcome.applied) return "the search's reply was refused without an error";
  char text[120];
  if (outcome.users != input.users) {
    std::snprintf(text, sizeof text, "the search kept %lld of the reply's %lld users",
                  static_cast<long long>(outcome.users), static_cast<long long>(input.users));
    return text;
  }
  if (outcome.markers != input.markers) {
    std::snprintf(text, sizeof text, "the search placed %zu of its %zu markers", outcome.markers,
                  input.markers);
    return text;
  }
  return {};
}

// False, with the benchmark failed and the reason given, when `outcome` is no
// search of `input`.
bool searched(benchmark::State& state, const SearchOutcome& outcome, const SearchInput& input) {
  const std::string failure = failureOf(outcome, input);
  if (failure.empty()) return true;
  state.SkipWithError(failure.c_str());
  return false;
}

// One search of the app from the reply's bytes to the map's markers: decoding,
// filter, distances, ordering and marker placement; the results freed on return,
// as the next search's results free them in the app.
std::vector<HVMarkerPlacement> search(const SearchInput& input, SearchOutcome& outcome) {
  HVSearchModel model;
  model.sortResults(HVSearch::kSortDistance);
  const std::uint64_t ticket = model.beginSearch(input.settings);
  // As the request sender hands the reply to the search screen, which applies it.
  HVOutcome<HVSearchUsers::Result> decoded = HVSearchUsers::decodeBody(input.result);
  outcome.errors = decoded.errors();
  outcome.applied =
      decoded && model.applyUsers(ticket, std::move(decoded).take(), *input.settings, input.viewer.get());
  outcome.users = model.searchResults().size();
  std::vector<HVMarkerPlacement> placed = SearchMarkers::placeMarkers(model.searchResults());
  outcome.markers = placed.size();
  return placed;
}

// The search after a repaint as in the app; returns this thread's CPU time in
// milliseconds.
double searchMilliseconds(const SearchInput& input, SearchOutcome& outcome) {
  outcome = {};
  drawLikeTheApp();
  const double start = threadMilliseconds();
  {
    const std::vector<HVMarkerPlacement> placed = search(input, outcome);
    benchmark::DoNotOptimize(placed.data());
  }
  return threadMilliseconds() - start;
}

// The bare parses of the same bytes, each after a repaint too (not with the
// reply still in the caches from the pipeline): this thread's CPU time in
// milliseconds, or nothing when the parser refused the bytes.
std::optional<double> qtParseMilliseconds(const QByteArray& body) {
  drawLikeTheApp();
  const double start = threadMilliseconds();
  bool parsed = false;
  {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    parsed = document.isObject();
    benchmark::DoNotOptimize(document);
  }
  const double ms = threadMilliseconds() - start;
  return parsed ? std::optional(ms) : std::nullopt;
}

std::optional<double> simdjsonParseMilliseconds(simdjson::dom::parser& parser,
                                                const simdjson::padded_string& bytes) {
  drawLikeTheApp();
  const double start = threadMilliseconds();
  simdjson::dom::element root;
  const bool parsed = !parser.parse(bytes).get(root);
  benchmark::DoNotOptimize(root);
  const double ms = threadMilliseconds() - start;
  return parsed ? std::optional(ms) : std::nullopt;
}

simdjson::padded_string padded(const QByteArray& body) {
  return simdjson::padded_string(body.constData(), static_cast<std::size_t>(body.size()));
}

// Pushes a parse's time onto `samples`; false, with the benchmark failed, when
// the parser refused the reply (a reference that measured nothing).
bool parsed(benchmark::State& state, std::optional<double> ms, std::vector<double>& samples,
            const char* parser) {
  if (!ms) {
    state.SkipWithError((std::string(parser) + " refused the reply").c_str());
    return false;
  }
  samples.push_back(*ms);
  return true;
}

// The whole pipeline (searchMilliseconds) beside, in the same iterations (so under
// the same machine load), the bare parse of the same bytes by QJsonDocument and by
// simdjson; the ratios are of the medians of this thread's CPU time.
void BM_SearchPipeline(benchmark::State& state) {
  const SearchInput input(static_cast<int>(state.range(0)));
  const QByteArray& body = input.result.body;
  simdjson::dom::parser simdjsonParser;
  const simdjson::padded_string bytes = padded(body);
  std::vector<double> pipeline, qtParse, simdjsonParse;
  for (auto _ : state) {
    SearchOutcome outcome;
    pipeline.push_back(searchMilliseconds(input, outcome));
    if (!searched(state, outcome, input)) break;
    state.SetIterationTime(pipeline.back() / 1000.0);
    if (!parsed(state, qtParseMilliseconds(body), qtParse, "QJsonDocument") ||
        !parsed(state, simdjsonParseMilliseconds(simdjsonParser, bytes), simdjsonParse, "simdjson"))
      break;
  }
  if (state.error_occurred()) return;
  const double pipelineMs = medianOf(pipeline);
  state.counters["pipeline_ms"] = pipelineMs;
  state.counters["qt_parse_ms"] = medianOf(qtParse);
  state.counters["simdjson_parse_ms"] = medianOf(simdjsonParse);
  state.counters["x_qt_parse"] = pipelineMs / medianOf(qtParse);
  state.counters["x_simdjson_parse"] = pipelineMs / medianOf(simdjsonParse);
  state.counters["users"] = static_cast<double>(input.users);
  state.counters["markers"] = static_cast<double>(input.markers);
  state.counters["reply_kB"] = static_cast<double>(body.size()) / 1000.0;
}
BENCHMARK(BM_SearchPipeline)->Arg(100)->Arg(kMostUsers)->UseManualTime()->Unit(benchmark::kMillisecond);

// How the pipeline grows from 50 to 500 users, both searched in the same
// iterations: two runs of BM_SearchPipeline are a while apart, and this
// machine's memory speed can change between them (by 40%, as seen), which
// their ratio would take for growth. Each measured search follows one of its own
// size, as in a run of its own: right after the large one, the small one would
// find the caches and the heap in the large one's state.
// Beside it, in the same iterations, how the bare parses of the same bytes grow;
// each growth is the ratio of the medians of this thread's CPU time.
void BM_SearchScaling(benchmark::State& state) {
  const SearchInput few(kFewUsers);
  const SearchInput most(kMostUsers);
  simdjson::dom::parser simdjsonParser;
  const simdjson::padded_string fewBytes = padded(few.result.body), mostBytes = padded(most.result.body);
  std::vector<double> fewMs, mostMs, qtFew, qtMost, simdjsonFew, simdjsonMost;
  for (auto _ : state) {
    SearchOutcome outcome;
    searchMilliseconds(few, outcome);
    fewMs.push_back(searchMilliseconds(few, outcome));
    if (!searched(state, outcome, few)) break;
    searchMilliseconds(most, outcome);
    mostMs.push_back(searchMilliseconds(most, outcome));
    if (!searched(state, outcome, most)) break;
    state.SetIterationTime((fewMs.back() + mostMs.back()) / 1000.0);
    if (!parsed(state, qtParseMilliseconds(few.result.body), qtFew, "QJsonDocument") ||
        !parsed(state, qtParseMilliseconds(most.result.body), qtMost, "QJsonDocument") ||
        !parsed(state, simdjsonParseMilliseconds(simdjsonParser, fewBytes), simdjsonFew, "simdjson") ||
        !parsed(state, simdjsonParseMilliseconds(simdjsonParser, mostBytes), simdjsonMost, "simdjson"))
      break;
  }
  if (state.error_occurred()) return;
  const double growth = medianOf(mostMs) / medianOf(fewMs);
  const double qtGrowth = medianOf(qtMost) / medianOf(qtFew);
  state.counters["pipeline_few_ms"] = medianOf(fewMs);
  state.counters["pipeline_most_ms"] = medianOf(mostMs);
  state.counters["growth"] = growth;
  state.counters["qt_parse_growth"] = qtGrowth;
  state.counters["simdjson_parse_growth"] = medianOf(simdjsonMost) / medianOf(simdjsonFew);
  state.counters["growth_x_qt_parse"] = growth / qtGrowth;
}
BENCHMARK(BM_SearchScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pipeline taken apart, to show where its time goes: decoding, the
// filter with keyword hits and distances, ordering, marker placement and
// freeing the results, each the median of this thread's CPU time over the
// iterations (each after a repaint, as in the app).
void BM_SearchStages(benchmark::State& state) {
  const SearchInput input(static_cast<int>(state.range(0)));
  enum Stage { kDecode, kFilter, kOrder, kMarkers, kFree, kStages };
  static constexpr const char* kNames[kStages] = {"decode_ms", "filter_ms", "order_ms", "markers_ms",
                                                  "free_ms"};
  std::vector<double> samples[kStages], total;
  for (auto _ : state) {
    drawLikeTheApp();
    halvery::clearUpperVectorState();
    double times[kStages + 1];
    SearchOutcome outcome;
    times[0] = threadMilliseconds();
    {
      HVOutcome<HVSearchUsers::Result> decoded = HVSearchUsers::decodeBody(input.result);
      if (!decoded) {
        outcome.errors = decoded.errors();
        searched(state, outcome, input);  // fails the benchmark with the reason
        break;
      }
      HVSearchUsers::Result users = std::move(decoded).take();
      outcome.applied = true;
      times[kFilter] = threadMilliseconds();
      HVSearch::keepShown(users, *input.settings, input.viewer.get());
      times[kOrder] = threadMilliseconds();
      HVSearch::orderUsers(users, *input.settings, HVSearch::kSortDistance);
      times[kMarkers] = threadMilliseconds();
      const auto placed = SearchMarkers::placeMarkers(users);
      benchmark::DoNotOptimize(placed.data());
      outcome.users = users.size();
      outcome.markers = placed.size();
      times[kFree] = threadMilliseconds();
      HVSearch::releaseUsers(std::move(users));  // as the search model lets go of its results
    }
    times[kStages] = threadMilliseconds();
    if (!searched(state, outcome, input)) break;
    for (int s = 0; s < kStages; ++s) samples[s].push_back(times[s + 1] - times[s]);
    total.push_back(times[kStages] - times[0]);
    state.SetIterationTime(total.back() / 1000.0);
  }
  if (state.error_occurred()) return;
  for (int s = 0; s < kStages; ++s) state.counters[kNames[s]] = medianOf(samples[s]);
  state.counters["pipeline_ms"] = medianOf(total);
}
BENCHMARK(BM_SearchStages)->Arg(100)->Arg(kMostUsers)->UseManualTime()->Unit(benchmark::kMillisecond);

// The search map with the markers of `searches` searches of 500 users, each in
// other places, painted into an image of the map's size, on the whole-country
// view and zoomed in; `count` of them (every one with 0).
void paintSearchMap(benchmark::State& state, int searches, std::size_t count = 0) {
  std::vector<HVMarkerPlacement> placed;
  for (int s = 0; s < searches; ++s) {
    const SearchInput input(kMostUsers, s * 2 * kMostUsers);
    SearchOutcome outcome;
    const std::vector<HVMarkerPlacement> more = search(input, outcome);
    if (!searched(state, outcome, input)) return;
    placed.insert(placed.end(), more.begin(), more.end());
  }
  if (count == 0) count = placed.size();
  if (placed.size() < count) {
    state.SkipWithError(("the searches placed " + std::to_string(placed.size()) + " of the " +
                         std::to_string(count) + " markers")
                            .c_str());
    return;
  }
  placed.resize(count);
  const QPixmap provider = halvery::bundlePixmap(QStringLiteral("Provider-Marker"), QSize(30, 40));
  const QPixmap demander = halvery::bundlePixmap(QStringLiteral("Demander-Marker"), QSize(30, 40));

  halvery::MapView map;
  map.resize(320, 453);
  std::vector<std::shared_ptr<halvery::MapMarker>> markers;
  markers.reserve(placed.size());
  for (const auto& p : placed) {
    auto marker = halvery::MapMarker::markerWithPosition({p.position.latitude, p.position.longitude});
    marker->setIcon(p.isProvider ? provider : demander);
    marker->setMap(&map);
    markers.push_back(std::move(marker));
  }
  const bool zoomedIn = state.range(0) != 0;
  map.setCamera(zoomedIn ? halvery::CameraPosition{40.714353, -74.005973, 9.0f}
                         : halvery::CameraPosition{37.090240478515625, -95.712890625, 2.8f});
  QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (auto _ : state) {
    map.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const std::string missing = halvery::bench::missingFromFrame(map, image, markers);
  if (!missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  state.counters["markers"] = static_cast<double>(map.markerCount());
}

// What the app paints: one search's markers (the most users a reply holds, and
// their open projects).
void BM_PaintMapOfOneSearch(benchmark::State& state) {
  paintSearchMap(state, 1);
}
BENCHMARK(BM_PaintMapOfOneSearch)->Arg(0)->Arg(1)->ArgName("zoomedIn")->Unit(benchmark::kMillisecond);

// Far more than one search places: the markers of fourteen, 10,000 of them.
void BM_PaintMapWith10000Markers(benchmark::State& state) {
  paintSearchMap(state, 14, 10000);
}
BENCHMARK(BM_PaintMapWith10000Markers)->Arg(0)->Arg(1)->ArgName("zoomedIn")->Unit(benchmark::kMillisecond);

// After the table, the goals beside this run's figures (with repetitions, the
// medians of their medians), and how the pipeline and the parses grew.
class SearchReporter : public halvery::bench::Reporter {
 public:
  SearchReporter() : Reporter(goals()) {}

 private:
  static std::vector<halvery::bench::Goal> goals() {
    const std::string most = std::to_string(kMostUsers);
    return {{"at " + most + " users, the pipeline / the QJsonDocument parse of the same bytes",
             "BM_SearchPipeline/" + most + ":x_qt_parse", kGoalOfParse},
            {"from " + std::to_string(kFewUsers) + " to " + most +
                 " users, the pipeline's growth / the bare QJsonDocument parse's",
             "BM_SearchScaling/:growth_x_qt_parse", kGoalOfParseGrowth}};
  }

  void afterGoals(std::ostream& out) override {
    const std::string scaling = "BM_SearchScaling/:";
    const auto growth = counter(scaling + "growth");
    if (!growth) return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "    (pipeline %.2f x, QJsonDocument parse %.2f x, simdjson parse %.2f x)\n", *growth,
                  counter(scaling + "qt_parse_growth").value_or(0),
                  counter(scaling + "simdjson_parse_growth").value_or(0));
    out << line;
  }
};

}  // namespace

// Exits 1 when a benchmark's work failed, else 2 when a goal was missed (see
// BenchReporter.h).
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SearchReporter reporter;
  return halvery::bench::runBenchmarks(argc, argv, reporter);
}
