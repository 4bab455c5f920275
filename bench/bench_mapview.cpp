// Painting the search map with ten thousand markers must stay quick enough to
// pan smoothly (well under a frame).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "platform/MapView.h"

namespace {

void BM_PaintTenThousandMarkers(benchmark::State& state) {
  halvery::MapView map;
  map.resize(320, 453);
  map.setCamera({37.090240478515625, -95.712890625, 2.8f});
  QImage icon(26, 36, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(0x23, 0x90, 0x60));
  QRandomGenerator random(7);
  std::vector<std::shared_ptr<halvery::MapMarker>> markers;
  for (int i = 0; i < state.range(0); ++i) {
    auto marker =
        halvery::MapMarker::markerWithPosition({25.0 + random.bounded(24.0), -124.0 + random.bounded(57.0)});
    marker->setIcon(icon);
    marker->setMap(&map);
    markers.push_back(marker);
  }
  QImage target(map.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    map.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PaintTenThousandMarkers)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReplaceTenThousandMarkers(benchmark::State& state) {
  halvery::MapView map;
  std::vector<std::shared_ptr<halvery::MapMarker>> markers;
  for (int i = 0; i < 10000; ++i)
    markers.push_back(halvery::MapMarker::markerWithPosition({40.0, -74.0 + i * 1e-4}));
  for (auto _ : state) {
    for (const auto& m : markers) m->setMap(&map);
    for (const auto& m : markers) m->setMap(nullptr);
  }
}
BENCHMARK(BM_ReplaceTenThousandMarkers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
