#pragma once
// The geometry of a statistics graph: its highest value, where its titles go,
// the outline of the filled area and when it shows "No Results".

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>

namespace HVGraphLayout {

// Starting from 0, each value above the highest so far makes the highest that
// value truncated toward zero.
std::int64_t highestValue(const QList<QPointF>& points);

struct TitleFrame {
  QRectF frame;
  Qt::Alignment alignment;
};
// The date titles in equal columns under the plotting area, first left-aligned,
// last right-aligned, the others centred.
QList<TitleFrame> dateTitleFrames(const QRectF& area, double graphHeight, int count);
// The value titles beside the plotting area, each `fittedHeights[i]` high: the
// first at the top, the last at the bottom, the others in equal bands between.
QList<QRectF> valueTitleFrames(const QRectF& area, const QList<double>& fittedHeights);

// The filled shape in an area of `size`: from the bottom-left corner through
// every mapped point to the bottom under the last one. Empty without points.
QPolygonF areaOutline(const QSizeF& size, std::int64_t heightUnits, int widthUnits,
                      const QList<QPointF>& points);
// No points, or values that add up to exactly 0.
bool showsNoResults(const QList<QPointF>& points);

}  // namespace HVGraphLayout
