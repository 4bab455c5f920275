/*
 * Renders SVG assets from the resource folder ":/images/" into transparent images at the screen's
 * device pixel ratio. bundlePixmap wraps bundleImage and converts the result.
 */
#include "app/HVBundleImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

QImage bundleImage(const QString& name, QSize size) {
  QSvgRenderer renderer(QStringLiteral(":/images/%1.svg").arg(name));
  if (!renderer.isValid()) return {};
  // An empty size means either dimension is zero or less.
  if (size.isEmpty()) size = renderer.defaultSize();
  // Without an application instance the image is drawn at ratio 1.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // With a size of 20x20 and a ratio of 2, the buffer is 40x40 pixels, but setDevicePixelRatio
  // lets the painter draw in 20x20 logical units.
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // The new buffer's contents are undefined, so it is cleared first.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

QPixmap bundlePixmap(const QString& name, QSize size) {
  const QImage image = bundleImage(name, size);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
