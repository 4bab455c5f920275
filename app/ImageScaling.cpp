/*
 * Fits images to sizes: scaledAndCroppedRect computes the fill-and-crop rectangle,
 * imageByScalingAndCroppingForSize paints the image into it on a new transparent pixel buffer, and
 * imageOfSize builds a screen-scaled solid canvas with an unscaled image centred on it.
 */
#include "app/ImageScaling.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/system/Log.h"

// Takes the larger of the two axis ratios so both sides cover the target; e.g. a 200x100 image for
// 100x100 gives scale 1, drawn 200x100, origin x -50.
QRectF scaledAndCroppedRect(const QSizeF& imageSize, const QSizeF& targetSize) {
  if (imageSize == targetSize) return QRectF(QPointF(0, 0), targetSize);
  const double fw = targetSize.width() / imageSize.width();
  const double fh = targetSize.height() / imageSize.height();
  const double scale = qMax(fw, fh);
  const QSizeF drawn(imageSize.width() * scale, imageSize.height() * scale);
  QPointF origin(0, 0);
  // The axis with the smaller ratio overflows and gets a negative offset, splitting the crop
  // evenly; equal ratios need none.
  if (fw > fh) {
    origin.setY((targetSize.height() - drawn.height()) * 0.5);
  } else if (fw < fh) {
    origin.setX((targetSize.width() - drawn.width()) * 0.5);
  }
  return QRectF(origin, drawn);
}

QImage imageByScalingAndCroppingForSize(const QImage& image, const QSize& targetSize) {
  const QSizeF imageSize = image.deviceIndependentSize();
  if (image.isNull() || targetSize.isEmpty() || imageSize.isEmpty()) {
    qCWarning(halvery::lcApp).noquote() << QStringLiteral("could not scale image");
    return {};
  }
  QImage result(targetSize, QImage::Format_ARGB32_Premultiplied);
  if (result.isNull()) {
    qCWarning(halvery::lcApp).noquote() << QStringLiteral("could not scale image");
    return {};
  }
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(scaledAndCroppedRect(imageSize, QSizeF(targetSize)), image);
  painter.end();
  return result;
}

QImage imageOfSize(const QSize& size, const QColor& backgroundColor, const QImage& centerImage) {
  // Falls back to scale 1 without an application or primary screen.
  const qreal scale = qGuiApp && QGuiApplication::primaryScreen()
                          ? QGuiApplication::primaryScreen()->devicePixelRatio()
                          : 1.0;
  QImage canvas((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
  if (canvas.isNull()) return {};
  canvas.setDevicePixelRatio(scale);
  canvas.fill(backgroundColor);
  if (!centerImage.isNull()) {
    const QSizeF own = centerImage.deviceIndependentSize();
    QPainter painter(&canvas);
    // Offsets are in points because the canvas's device pixel ratio is set; an image larger than
    // size gets negative offsets and is cut.
    painter.drawImage(QPointF((size.width() - own.width()) * 0.5, (size.height() - own.height()) * 0.5),
                      centerImage);
  }
  return canvas;
}
