// The talent search pipeline on replies of 1,000 and 10,000 users, beside the
// JSON parse alone of the same reply; and painting a map of 10,000 markers.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "app/HVUser.h"
#include "discovery/HVSearchModel.h"
#include "discovery/SearchMarkers.h"
#include "discovery/SearchSettings.h"
#include "platform/BundleImage.h"
#include "platform/MapView.h"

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

void BM_JsonParseOnly(benchmark::State& state) {
  const QByteArray body = makeReply(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QJsonDocument document = QJsonDocument::fromJson(body);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_JsonParseOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SearchPipeline(benchmark::State& state) {
  const QByteArray body = makeReply(static_cast<int>(state.range(0)));
  const auto settings =
      SearchSettings::initWithCategory(nullptr, nullptr, {"logo", "design"}, SearchSettings::kAllLocations,
                                       SearchSettings::kProvidersAndDemanders);
  auto viewer = HVUser::initWithDictionary(QJsonObject{{"id", 1}, {"latitude", 40.7}, {"longitude", -74.0}});
  std::size_t markers = 0;
  for (auto _ : state) {
    HVSearchModel model;
    model.sortResults(HVSearch::kSortDistance);
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    model.applyReply(model.beginSearch(settings), reply, *settings, viewer.get());
    const auto placed = SearchMarkers::placeMarkers(model.searchResults());
    markers = placed.size();
    benchmark::DoNotOptimize(placed.data());
  }
  state.counters["markers"] = static_cast<double>(markers);
}
BENCHMARK(BM_SearchPipeline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
