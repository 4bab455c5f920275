#include <gtest/gtest.h>

#include <QPainter>

#include "app/ImageScaling.h"

namespace {
// Left half red, right half blue (or top/bottom).
QImage halves(int w, int h, bool sideBySide) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QPainter p(&image);
  if (sideBySide) {
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
  } else {
    p.fillRect(0, h / 2, w, h - h / 2, Qt::blue);
  }
  return image;
}
}  // namespace

TEST(ImageScaling, ScaleAndCropGeometry) {
  struct Case {
    QSizeF image, target;
    QRectF expected;
  };
  const Case cases[] = {
      {{200, 100}, {100, 100}, {-50, 0, 200, 100}},   // wide: cut left and right
      {{100, 400}, {100, 100}, {0, -150, 100, 400}},  // tall: cut top and bottom
      {{100, 100}, {100, 100}, {0, 0, 100, 100}},     // already the size
      {{50, 50}, {100, 200}, {-50, 0, 200, 200}},     // enlarged to cover
      {{400, 300}, {200, 150}, {0, 0, 200, 150}},     // same shape: not moved
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaledAndCroppedRect(c.image, c.target), c.expected)
        << c.image.width() << "x" << c.image.height() << " -> " << c.target.width() << "x"
        << c.target.height();
  }
}

TEST(ImageScaling, ScaledImageKeepsTheMiddle) {
  // 200x100 with a 50-pixel red band, 100 blue, 50 red: the middle square is all blue.
  QImage wide(200, 100, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  QPainter(&wide).fillRect(50, 0, 100, 100, Qt::blue);
  const QImage square = imageByScalingAndCroppingForSize(wide, QSize(100, 100));
  ASSERT_EQ(square.size(), QSize(100, 100));
  EXPECT_EQ(square.devicePixelRatio(), 1.0);
  EXPECT_EQ(square.pixelColor(1, 50), QColor(Qt::blue));
  EXPECT_EQ(square.pixelColor(98, 50), QColor(Qt::blue));

  const QImage same = imageByScalingAndCroppingForSize(halves(100, 100, false), QSize(100, 100));
  EXPECT_EQ(same.pixelColor(50, 10), QColor(Qt::red));
  EXPECT_EQ(same.pixelColor(50, 90), QColor(Qt::blue));

  // A high-density image counts in points, like the phone's images.
  QImage dense = halves(400, 200, true);
  dense.setDevicePixelRatio(2);
  const QImage fromDense = imageByScalingAndCroppingForSize(dense, QSize(100, 100));
  EXPECT_EQ(fromDense.pixelColor(10, 50), QColor(Qt::red));
  EXPECT_EQ(fromDense.pixelColor(90, 50), QColor(Qt::blue));
}

TEST(ImageScaling, NothingToScaleGivesNoImage) {
  EXPECT_TRUE(imageByScalingAndCroppingForSize(QImage(), QSize(10, 10)).isNull());
  EXPECT_TRUE(imageByScalingAndCroppingForSize(halves(10, 10, true), QSize(0, 10)).isNull());
}

TEST(ImageScaling, IconCentredOnCanvas) {
  QImage icon(30, 30, QImage::Format_ARGB32);
  icon.fill(Qt::black);
  const QImage canvas = imageOfSize(QSize(50, 50), Qt::white, icon);
  ASSERT_EQ(canvas.deviceIndependentSize(), QSizeF(50, 50));
  const qreal s = canvas.devicePixelRatio();
  auto at = [&](int x, int y) { return canvas.pixelColor(int(x * s), int(y * s)); };
  EXPECT_EQ(at(9, 9), QColor(Qt::white));
  EXPECT_EQ(at(10, 10), QColor(Qt::black));
  EXPECT_EQ(at(39, 39), QColor(Qt::black));
  EXPECT_EQ(at(40, 40), QColor(Qt::white));

  // Larger than the canvas: cut, not scaled.
  QImage big = halves(100, 100, true);
  const QImage cut = imageOfSize(QSize(50, 50), Qt::white, big);
  EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(cut.pixelColor(int(49 * cut.devicePixelRatio()), 0), QColor(Qt::blue));
}
