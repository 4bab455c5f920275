// Painting the search map must stay well under a 60 Hz frame (16.7 ms): the
// base map alone and with ten thousand markers, on the whole-country view the
// app starts on and on a city, for a frame that moved (a pan) as for one that
// did not, and the first frame of a new map (its cells and names not yet read).
// A benchmark whose map lacks its pins, or whose frame shows nothing (or not
// the pins), fails with the reason.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <string>

#include "bench/BenchReporter.h"
#include "bench/MapFrames.h"
#include "platform/maps/MapView.h"

namespace {

const halvery::CameraPosition kCountry{37.090240478515625, -95.712890625, 2.8f};
const halvery::CameraPosition kCity{40.714353, -74.005973, 9.0f};

struct SearchMap {
  halvery::MapView map;
  std::vector<std::shared_ptr<halvery::MapMarker>> markers;
  QImage target;

  // Pins of one kind, or of two (talent, and every third one a client's) that
  // the map keeps from hiding under one another.
  SearchMap(const halvery::CameraPosition& camera, int pins, int kinds = 1) {
    map.resize(320, 453);
    map.setCamera(camera);
    QImage icon(26, 36, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(0x23, 0x90, 0x60));
    QImage other(26, 36, QImage::Format_ARGB32_Premultiplied);
    other.fill(QColor(0xe0, 0x7b, 0x22));
    QRandomGenerator random(7);
    // Spread over the country, and a tenth of them around the city.
    for (int i = 0; i < pins; ++i) {
      const halvery::GeoCoordinate at =
          i % 10 == 0 ? halvery::GeoCoordinate{40.5 + random.bounded(0.5), -74.3 + random.bounded(0.6)}
                      : halvery::GeoCoordinate{25.0 + random.bounded(24.0), -124.0 + random.bounded(57.0)};
      auto marker = halvery::MapMarker::markerWithPosition(at);
      marker->setIcon(kinds > 1 && i % 3 == 2 ? other : icon);
      marker->setMap(&map);
      markers.push_back(marker);
    }
    target = QImage(map.size(), QImage::Format_ARGB32_Premultiplied);
    map.render(&target);  // cells and names read once
  }
};

void paint(benchmark::State& state, const halvery::CameraPosition& camera, int pins, bool pan,
           int kinds = 1) {
  SearchMap search(camera, pins, kinds);
  // A pan moves the camera by a few points every frame, back and forth.
  const QPointF middle(160, 226.5);
  int frame = 0;
  search.target.fill(Qt::transparent);
  for (auto _ : state) {
    if (pan) {
      const double sign = frame++ % 20 < 10 ? 1 : -1;
      const QPointF step(7 * sign, 3 * sign);
      const halvery::GeoCoordinate target = search.map.coordinateForPoint(middle + step);
      search.map.setCamera({target.latitude, target.longitude, camera.zoom});
    }
    search.map.render(&search.target);
    benchmark::DoNotOptimize(search.target.constBits());
  }
  const std::string missing = halvery::bench::missingFromFrame(search.map, search.target, search.markers);
  if (!missing.empty()) state.SkipWithError(missing.c_str());
}

void BM_CountryBaseMap(benchmark::State& state) {
  paint(state, kCountry, 0, false);
}
void BM_CountryBaseMapPanned(benchmark::State& state) {
  paint(state, kCountry, 0, true);
}
void BM_CountryWithTenThousandPins(benchmark::State& state) {
  paint(state, kCountry, 10000, false);
}
void BM_CountryWithTenThousandPinsPanned(benchmark::State& state) {
  paint(state, kCountry, 10000, true);
}
void BM_CountryWithTenThousandPinsOfTwoKindsPanned(benchmark::State& state) {
  paint(state, kCountry, 10000, true, 2);
}
void BM_CityWithTenThousandPinsOfTwoKindsPanned(benchmark::State& state) {
  paint(state, kCity, 10000, true, 2);
}
void BM_CityBaseMap(benchmark::State& state) {
  paint(state, kCity, 0, false);
}
void BM_CityWithTenThousandPinsPanned(benchmark::State& state) {
  paint(state, kCity, 10000, true);
}
BENCHMARK(BM_CountryBaseMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountryBaseMapPanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountryWithTenThousandPins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountryWithTenThousandPinsPanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountryWithTenThousandPinsOfTwoKindsPanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityBaseMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityWithTenThousandPinsPanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityWithTenThousandPinsOfTwoKindsPanned)->Unit(benchmark::kMillisecond);

// A new map's first frame: its cells decoded and its names drawn for the first time.
void BM_FirstFrameOfANewCityMap(benchmark::State& state) {
  QImage target(320, 453, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  for (auto _ : state) {
    halvery::MapView map;
    map.resize(target.size());
    map.setCamera(kCity);
    map.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  if (!halvery::bench::drawnOn(target))
    state.SkipWithError("the render drew nothing: the frame is one colour");
}
BENCHMARK(BM_FirstFrameOfANewCityMap)->Unit(benchmark::kMillisecond);

void BM_ReplaceTenThousandMarkers(benchmark::State& state) {
  halvery::MapView map;
  std::vector<std::shared_ptr<halvery::MapMarker>> markers;
  for (int i = 0; i < 10000; ++i)
    markers.push_back(halvery::MapMarker::markerWithPosition({40.0, -74.0 + i * 1e-4}));
  for (auto _ : state) {
    for (const auto& m : markers) m->setMap(&map);
    const std::size_t added = map.markerCount();
    for (const auto& m : markers) m->setMap(nullptr);
    if (added != markers.size() || map.markerCount() != 0) {
      state.SkipWithError(("the map held " + std::to_string(added) + " of the " +
                           std::to_string(markers.size()) + " markers added, and " +
                           std::to_string(map.markerCount()) + " after they were taken off")
                              .c_str());
      break;
    }
  }
}
BENCHMARK(BM_ReplaceTenThousandMarkers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  halvery::bench::Reporter reporter;
  return halvery::bench::runBenchmarks(argc, argv, reporter);
}
