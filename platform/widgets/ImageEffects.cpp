/*
 * Makes the frosted light effect: the image is shrunk to a quarter, blurred by three box passes
 * along rows and three along columns (by transposing), saturated, scaled back up and covered with
 * a translucent white fill. The helpers work in place on premultiplied ARGB pixels.
 */
#include "platform/widgets/ImageEffects.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvery {

namespace {

constexpr double kBlurRadius = 30.0;  // points
constexpr double kTintAlpha = 0.3;
constexpr double kSaturation = 1.8;

// One box blur pass along rows (or, transposed, columns) of a premultiplied ARGB image.
void boxBlurRows(QImage& image, int radius) {
  const int w = image.width();
  const int h = image.height();
  // Each row is copied first, since the window reads pixels the loop has already overwritten in
  // the row.
  std::vector<QRgb> line(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::copy(row, row + w, line.begin());
    int sums[4] = {0, 0, 0, 0};
    auto add = [&](QRgb p, int sign) {
      sums[0] += sign * qAlpha(p);
      sums[1] += sign * qRed(p);
      sums[2] += sign * qGreen(p);
      sums[3] += sign * qBlue(p);
    };
    // Reads past either end repeat the edge pixel.
    auto at = [&](int x) { return line[static_cast<std::size_t>(std::clamp(x, 0, w - 1))]; };
    for (int x = -radius; x <= radius; ++x) add(at(x), 1);
    const int n = 2 * radius + 1;
    for (int x = 0; x < w; ++x) {
      row[x] = qRgba(sums[1] / n, sums[2] / n, sums[3] / n, sums[0] / n);
      // A sliding window: dropping pixel x - radius and adding x + radius + 1 keeps the sums over
      // the 2 * radius + 1 pixels around the next x.
      add(at(x - radius), -1);
      add(at(x + radius + 1), 1);
    }
  }
}

QImage transposed(const QImage& image) {
  QImage out(image.height(), image.width(), image.format());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) reinterpret_cast<QRgb*>(out.scanLine(x))[y] = row[x];
  }
  return out;
}

void saturate(QImage& image, double amount) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      const double grey = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
      auto channel = [&](int c) {
        // Premultiplied channels may not exceed alpha, so each is clamped to it; grey 100, a
        // channel of 150 and amount 1.8 give 100 + 50 * 1.8 = 190.
        return static_cast<int>(std::clamp(grey + (c - grey) * amount, 0.0, static_cast<double>(qAlpha(p))));
      };
      row[x] = qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), qAlpha(p));
    }
  }
}

}  // namespace

QImage applyLightEffect(const QImage& image, double scale) {
  if (image.isNull()) return image;
  // Blurring a quarter-size copy and scaling it back is far cheaper than a
  // full-size radius and looks the same at this strength.
  constexpr int kShrink = 4;
  const QSize small(std::max(1, image.width() / kShrink), std::max(1, image.height() / kShrink));
  QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Three box passes approach a Gaussian blur of the same radius.
  const int radius = std::max(1, static_cast<int>(std::lround(kBlurRadius * scale / kShrink / 3.0)));
  for (int pass = 0; pass < 3; ++pass) boxBlurRows(work, radius);
  work = transposed(work);
  for (int pass = 0; pass < 3; ++pass) boxBlurRows(work, radius);
  work = transposed(work);
  saturate(work, kSaturation);

  QImage result = work.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&result);
  painter.fillRect(result.rect(), QColor::fromRgbF(1, 1, 1, kTintAlpha));
  painter.end();
  // The result takes the source's device pixel ratio so it covers the same size in points.
  result.setDevicePixelRatio(image.devicePixelRatio());
  return result;
}

}  // namespace halvery
