/*
 * Pure geometry helpers for a statistics graph. They turn plotted points and rectangles into the
 * highest value, title frames and filled polygon the graph draws, and keep no state.
 */
#include "accounts/HVGraphLayout.h"

#include "platform/json/Json.h"

namespace HVGraphLayout {

std::int64_t highestValue(const QList<QPointF>& points) {
  std::int64_t highest = 0;
  for (const QPointF& point : points) {
    // Values at or below 0 never raise the result, so all-negative input gives 0; for 3.9 then
    // 7.2, the highest goes to 3, then 7.
    if (point.y() > static_cast<double>(highest)) highest = halvery::json::truncToInt64(point.y());
  }
  return highest;
}

QList<TitleFrame> dateTitleFrames(const QRectF& area, double graphHeight, int count) {
  QList<TitleFrame> frames;
  if (count <= 0) return frames;
  // Columns share the width equally and reach from the area's bottom down to graphHeight; a
  // 300-wide area with 5 dates gives 60-wide columns.
  const double width = area.width() / count;
  for (int i = 0; i < count; ++i) {
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (i == count - 1) {
      alignment = Qt::AlignRight;
    } else if (i == 0) {
      alignment = Qt::AlignLeft;
    }
    frames.append({QRectF(area.x() + i * width, area.bottom(), width, graphHeight - area.bottom()),
                   alignment | Qt::AlignVCenter});
  }
  return frames;
}

QList<QRectF> valueTitleFrames(const QRectF& area, const QList<double>& fittedHeights) {
  QList<QRectF> frames;
  const qsizetype count = fittedHeights.size();
  for (qsizetype j = 0; j < count; ++j) {
    const double h = fittedHeights[j];
    if (j == 0) {
      frames.append(QRectF(0, area.top() + 2, area.x() - 5, h));
    } else if (j == count - 1) {
      frames.append(QRectF(0, area.bottom() - h + 2, area.x() - 5, h));
    } else {
      const double band = area.height() / count;
      frames.append(QRectF(0, area.top() + j * band, area.x(), band));
    }
  }
  return frames;
}

QPolygonF areaOutline(const QSizeF& size, std::int64_t heightUnits, int widthUnits,
                      const QList<QPointF>& points) {
  QPolygonF outline;
  if (points.isEmpty() || widthUnits <= 0) return outline;
  // The steps are kept in single precision, as the shape has always been drawn.
  const double xStep = static_cast<float>(size.width() / widthUnits);
  // A height of zero units would divide by zero, so yStep is 0 and every point sits on the bottom
  // edge.
  const double yStep =
      heightUnits == 0 ? 0.0 : static_cast<float>(size.height() / static_cast<double>(heightUnits));
  outline << QPointF(0, size.height());
  for (const QPointF& point : points)
    outline << QPointF(xStep * (point.x() + 1), size.height() - yStep * point.y());
  outline << QPointF(outline.last().x(), size.height());
  return outline;
}

bool showsNoResults(const QList<QPointF>& points) {
  double sum = 0;
  for (const QPointF& point : points) sum += point.y();
  // Values that cancel out, such as 2 and -2, also count as no results.
  return points.isEmpty() || sum == 0;
}

}  // namespace HVGraphLayout
