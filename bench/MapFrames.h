#pragma once
// Whether a benchmark's frame of a map shows what it claims to paint.

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "platform/maps/MapView.h"

namespace halvery::bench {

// Whether `frame`, a 32-bit image first filled with transparent, was drawn on: it is
// not one colour throughout.
inline bool drawnOn(const QImage& frame) {
  if (frame.isNull()) return false;
  const QRgb first = *reinterpret_cast<const QRgb*>(frame.constScanLine(0));
  for (int y = 0; y < frame.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      if (line[x] != first) return true;
    }
  }
  return false;
}

// Why `frame`, the last render of `map` into an image first filled with
// transparent, does not show the map with `markers` on it; empty when it does.
// The markers must all be on the map and change the frame: it is rendered again
// without them to compare.
inline std::string missingFromFrame(MapView& map, const QImage& frame,
                                    const std::vector<std::shared_ptr<MapMarker>>& markers) {
  if (!drawnOn(frame)) return "the render drew nothing: the frame is one colour";
  if (markers.empty()) return {};
  if (map.markerCount() != markers.size())
    return "the map holds " + std::to_string(map.markerCount()) + " of its " +
           std::to_string(markers.size()) + " markers";
  for (const auto& marker : markers) marker->setMap(nullptr);
  QImage bare(frame.size(), frame.format());
  bare.fill(Qt::transparent);
  map.render(&bare);
  for (const auto& marker : markers) marker->setMap(&map);
  if (bare == frame) return "the markers changed nothing on the frame";
  return {};
}

}  // namespace halvery::bench
