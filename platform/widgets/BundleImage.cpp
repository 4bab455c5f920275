/*
 * Assets are SVG resources under :/images. bundleImage renders one into a transparent image at the
 * application's device pixel ratio, and bundlePixmap keeps the converted pixmaps in a
 * function-static hash. Each call that renders builds its own QSvgRenderer.
 */
#include "platform/widgets/BundleImage.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace halvery {

namespace {

QString pathOf(const QString& name) {
  return QStringLiteral(":/images/%1.svg").arg(name);
}

}  // namespace

QSize bundleImageSize(const QString& name) {
  const QSvgRenderer renderer(pathOf(name));
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage bundleImage(const QString& name, QSize size) {
  QSvgRenderer renderer(pathOf(name));
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = renderer.defaultSize();
  // Without an application instance the scale is 1.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // The buffer holds device pixels while painting stays in points: 20x20 at ratio 2 is a 40x40
  // image.
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

QPixmap bundlePixmap(const QString& name, QSize size) {
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // A name at 24x24 on a ratio-2 screen keys as "name@24x24x2", so each scale gets its own entry.
  const QString key = QStringLiteral("%1@%2x%3x%4").arg(name).arg(size.width()).arg(size.height()).arg(ratio);
  static QHash<QString, QPixmap> cache;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  const QImage image = bundleImage(name, size);
  // A missing asset is not cached; each later call tries to load it again.
  if (image.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(image);
  cache.insert(key, pixmap);
  return pixmap;
}

}  // namespace halvery
