// The talent search pipeline on replies of 1,000 and 10,000 users, beside the
// parse alone of the same reply by QJsonDocument and by simdjson, as ratios; and
// painting a map of 10,000 markers.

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
#include <map>
#include <string>
#include <vector>

#include "app/HVRecordStream.h"
#include "app/HVUser.h"
#include "discovery/HVSearchModel.h"
#include "discovery/SearchMarkers.h"
#include "discovery/SearchSettings.h"
#include "platform/maps/MapView.h"
#include "platform/networking/HttpTransport.h"
#include "platform/system/VectorState.h"
#include "platform/widgets/BundleImage.h"

namespace {

// A reply like the backend's: providers and demanders spread over the country,
// a few on the very same spot, demanders with open projects, some nulls.
QByteArray makeReply(int users) {
  QRandomGenerator random(42);
  static const char* words[] = {"logo", "design", "web", "brand", "copy", "photo", "video", "print"};
  QJsonArray list;
  for (int i = 0; i < users; ++i) {
    if (i % 97 == 0) {
      list.append(QJsonValue::Null);
      continue;
    }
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
      user.insert("open_bookings", projects);
    }
    list.append(user);
  }
  return QJsonDocument(QJsonObject{{"response", list}}).toJson(QJsonDocument::Compact);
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
  painter.drawText(QRectF(20, 20, 280, 40), Qt::AlignCenter, QStringLiteral("All Locations\r1000 Results"));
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
  explicit SearchInput(int users)
      : settings(SearchSettings::initWithCategory(nullptr, nullptr, {"logo", "design"},
                                                  SearchSettings::kAllLocations,
                                                  SearchSettings::kProvidersAndDemanders)),
        viewer(HVUser::initWithDictionary(QJsonObject{{"id", 1}, {"latitude", 40.7}, {"longitude", -74.0}})) {
    result.statusCode = 200;
    result.body = makeReply(users);
    // As the network transport hands a body over: with room after its bytes.
    result.body.reserve(result.body.size() + halvery::kBodySpareBytes);
  }
  halvery::HttpResult result;
  std::shared_ptr<const SearchSettings> settings;
  std::shared_ptr<HVUser> viewer;
};

// One search of the app from the reply's bytes to the map's markers: decoding,
// filter, distances, ordering and marker placement, after a repaint as in the
// app. Returns this thread's CPU time in milliseconds.
double searchMilliseconds(const SearchInput& input, std::size_t& markers) {
  drawLikeTheApp();
  const double start = threadMilliseconds();
  {
    HVSearchModel model;
    model.sortResults(HVSearch::kSortDistance);
    QStringList errors;
    model.applyResult(model.beginSearch(input.settings), input.result, *input.settings, input.viewer.get(),
                      errors);
    const auto placed = SearchMarkers::placeMarkers(model.searchResults());
    markers = placed.size();
    benchmark::DoNotOptimize(placed.data());
  }  // the results freed, as the next search's results free them in the app
  return threadMilliseconds() - start;
}

// The whole pipeline (searchMilliseconds) beside, in the same iterations (so under
// the same machine load), the bare parse of the same bytes by QJsonDocument and by
// simdjson; the ratios are of the medians of this thread's CPU time.
void BM_SearchPipeline(benchmark::State& state) {
  const SearchInput input(static_cast<int>(state.range(0)));
  const QByteArray& body = input.result.body;
  simdjson::dom::parser simdjsonParser;
  const simdjson::padded_string padded(body.constData(), static_cast<std::size_t>(body.size()));
  std::vector<double> pipeline, qtParse, simdjsonParse;
  std::size_t markers = 0;
  for (auto _ : state) {
    pipeline.push_back(searchMilliseconds(input, markers));
    state.SetIterationTime(pipeline.back() / 1000.0);

    // Each parse too starts where the app's work would: after a repaint, not
    // with the reply still in the caches from the pipeline.
    drawLikeTheApp();
    double start = threadMilliseconds();
    {
      QJsonDocument document = QJsonDocument::fromJson(body);
      benchmark::DoNotOptimize(document);
    }
    qtParse.push_back(threadMilliseconds() - start);

    drawLikeTheApp();
    start = threadMilliseconds();
    simdjson::dom::element root;
    if (simdjsonParser.parse(padded).get(root)) state.SkipWithError("simdjson refused the reply");
    benchmark::DoNotOptimize(root);
    simdjsonParse.push_back(threadMilliseconds() - start);
  }
  const double pipelineMs = medianOf(pipeline);
  state.counters["pipeline_ms"] = pipelineMs;
  state.counters["qt_parse_ms"] = medianOf(qtParse);
  state.counters["simdjson_parse_ms"] = medianOf(simdjsonParse);
  state.counters["x_qt_parse"] = pipelineMs / medianOf(qtParse);
  state.counters["x_simdjson_parse"] = pipelineMs / medianOf(simdjsonParse);
  state.counters["markers"] = static_cast<double>(markers);
  state.counters["reply_kB"] = static_cast<double>(body.size()) / 1000.0;
}
BENCHMARK(BM_SearchPipeline)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// How the pipeline grows from 1,000 to 10,000 users, both searched in the same
// iterations: the two runs of BM_SearchPipeline are a while apart, and this
// machine's memory speed can change between them (by 40%, as seen), which
// their ratio would take for growth. Each measured search follows one of its own
// size, as in a run of its own: right after the large one, the small one would
// find the caches and the heap in the large one's state and take some 5% longer.
// Beside it, in the same iterations, how the bare parses of the same bytes grow:
// what the larger reply alone costs once it no longer fits a core's caches. The
// pipeline's records take some two and a half times the reply's bytes, so it grows more.
void BM_SearchScaling(benchmark::State& state) {
  const SearchInput small(1000);
  const SearchInput large(10000);
  simdjson::dom::parser simdjsonParser;
  const auto padded = [](const QByteArray& body) {
    return simdjson::padded_string(body.constData(), static_cast<std::size_t>(body.size()));
  };
  const simdjson::padded_string smallPadded = padded(small.result.body),
                                largePadded = padded(large.result.body);
  const auto qtParse = [](const QByteArray& body) {
    drawLikeTheApp();
    const double start = threadMilliseconds();
    benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    return threadMilliseconds() - start;
  };
  const auto simdjsonParse = [&](const simdjson::padded_string& bytes) {
    drawLikeTheApp();
    const double start = threadMilliseconds();
    simdjson::dom::element root;
    if (simdjsonParser.parse(bytes).get(root)) state.SkipWithError("simdjson refused the reply");
    benchmark::DoNotOptimize(root);
    return threadMilliseconds() - start;
  };
  std::vector<double> smallMs, largeMs, qtRatio, simdjsonRatio;
  std::size_t markers = 0;
  for (auto _ : state) {
    searchMilliseconds(small, markers);
    smallMs.push_back(searchMilliseconds(small, markers));
    searchMilliseconds(large, markers);
    largeMs.push_back(searchMilliseconds(large, markers));
    state.SetIterationTime((smallMs.back() + largeMs.back()) / 1000.0);
    const double qtSmall = qtParse(small.result.body);
    qtRatio.push_back(qtParse(large.result.body) / qtSmall);
    const double simdjsonSmall = simdjsonParse(smallPadded);
    simdjsonRatio.push_back(simdjsonParse(largePadded) / simdjsonSmall);
  }
  state.counters["pipeline_1000_ms"] = medianOf(smallMs);
  state.counters["pipeline_10000_ms"] = medianOf(largeMs);
  state.counters["x_1000_users"] = medianOf(largeMs) / medianOf(smallMs);
  state.counters["qt_parse_x_1000_users"] = medianOf(qtRatio);
  state.counters["simdjson_parse_x_1000_users"] = medianOf(simdjsonRatio);
}
BENCHMARK(BM_SearchScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pipeline taken apart, to show where its time goes: decoding, the
// filter with keyword hits and distances, ordering, marker placement and
// freeing the results, each the median of this thread's CPU time over the
// iterations (each after a repaint, as in the app).
void BM_SearchStages(benchmark::State& state) {
  const SearchInput input(static_cast<int>(state.range(0)));
  const halvery::HttpResult& result = input.result;
  const auto& settings = input.settings;
  const auto& viewer = input.viewer;
  enum Stage { kDecode, kFilter, kOrder, kMarkers, kFree, kStages };
  static constexpr const char* kNames[kStages] = {"decode_ms", "filter_ms", "order_ms", "markers_ms",
                                                  "free_ms"};
  std::vector<double> samples[kStages], total;
  for (auto _ : state) {
    drawLikeTheApp();
    halvery::clearUpperVectorState();
    double times[kStages + 1];
    times[0] = threadMilliseconds();
    {
      auto users = HVRecordStream::usersOfReply(result.body);
      if (!users) {
        state.SkipWithError("the streaming decoder refused the reply");
        break;
      }
      times[kFilter] = threadMilliseconds();
      HVSearch::keepShown(*users, *settings, viewer.get());
      times[kOrder] = threadMilliseconds();
      HVSearch::orderUsers(*users, *settings, HVSearch::kSortDistance);
      times[kMarkers] = threadMilliseconds();
      const auto placed = SearchMarkers::placeMarkers(*users);
      benchmark::DoNotOptimize(placed.data());
      times[kFree] = threadMilliseconds();
      HVSearch::releaseUsers(std::move(*users));  // as the search model lets go of its results
    }
    times[kStages] = threadMilliseconds();
    for (int s = 0; s < kStages; ++s) samples[s].push_back(times[s + 1] - times[s]);
    total.push_back(times[kStages] - times[0]);
    state.SetIterationTime(total.back() / 1000.0);
  }
  for (int s = 0; s < kStages; ++s) state.counters[kNames[s]] = medianOf(samples[s]);
  state.counters["pipeline_ms"] = medianOf(total);
}
BENCHMARK(BM_SearchStages)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Prints, after the table, how the pipeline grows from 1,000 to 10,000 users: as
// measured in the same iterations (BM_SearchScaling), and as the ratio of the two
// runs of BM_SearchPipeline (the medians of the runs in this process).
class ScalingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median of their medians.
      if (run.repetitions > 1 && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      for (const auto& [counter, value] : run.counters) counters_[name + ":" + counter] = value.value;
    }
  }
  void Finalize() override {
    const double together = counter("BM_SearchScaling/:x_1000_users");
    const double small = counter("BM_SearchPipeline/1000:pipeline_ms");
    const double large = counter("BM_SearchPipeline/10000:pipeline_ms");
    if (together > 0) {
      std::printf("Search pipeline, 10,000 users / 1,000 users: %.2f x\n", together);
      std::printf(
          "  (in the same iterations, the bare parse by QJsonDocument: %.2f x, by simdjson: %.2f x)\n",
          counter("BM_SearchScaling/:qt_parse_x_1000_users"),
          counter("BM_SearchScaling/:simdjson_parse_x_1000_users"));
    }
    if (small > 0 && large > 0)
      std::printf("  (between the two runs of BM_SearchPipeline: %.2f x)\n", large / small);
    ConsoleReporter::Finalize();
  }

 private:
  double counter(const std::string& name) const {
    const auto found = counters_.find(name);
    return found == counters_.end() ? 0 : found->second;
  }
  std::map<std::string, double> counters_;
};

// The search map of 10,000 markers (spread as the search places them) painted
// into an image of the map's size, on the whole-country view and zoomed in.
void BM_PaintMapWith10000Markers(benchmark::State& state) {
  const QByteArray body = makeReply(10000);
  const auto settings = SearchSettings::initWithCategory(nullptr, nullptr, {}, SearchSettings::kAllLocations,
                                                         SearchSettings::kProvidersAndDemanders);
  HVSearchModel model;
  model.applyReply(model.beginSearch(settings), QJsonDocument::fromJson(body).object(), *settings, nullptr);
  const auto placed = SearchMarkers::placeMarkers(model.searchResults());
  const QPixmap provider = halvery::bundlePixmap(QStringLiteral("Provider-Marker"), QSize(30, 40));
  const QPixmap demander = halvery::bundlePixmap(QStringLiteral("Demander-Marker"), QSize(30, 40));

  halvery::MapView map;
  map.resize(320, 453);
  std::vector<std::shared_ptr<halvery::MapMarker>> markers;
  markers.reserve(10000);
  for (const auto& p : placed) {
    if (markers.size() == 10000) break;
    auto marker = halvery::MapMarker::markerWithPosition({p.position.latitude, p.position.longitude});
    marker->setIcon(p.isProvider ? provider : demander);
    marker->setMap(&map);
    markers.push_back(std::move(marker));
  }
  const bool zoomedIn = state.range(0) != 0;
  map.setCamera(zoomedIn ? halvery::CameraPosition{40.714353, -74.005973, 9.0f}
                         : halvery::CameraPosition{37.090240478515625, -95.712890625, 2.8f});
  QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    map.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["markers"] = static_cast<double>(map.markerCount());
}
BENCHMARK(BM_PaintMapWith10000Markers)->Arg(0)->Arg(1)->ArgName("zoomedIn")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ScalingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
