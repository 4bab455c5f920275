/*
 * Renders SVG images from the :/images/ resources into pixmaps at a requested logical size, scaled
 * by the application's device pixel ratio and cached by name, size and ratio. The one-argument
 * form uses the SVG's own default size. An invalid SVG or an empty size gives a null pixmap.
 */
#include "discovery/HVAssets.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace HVAssets {

namespace {

QString pathOf(const QString& name) {
  return QStringLiteral(":/images/%1.svg").arg(name);
}

}  // namespace

QSize naturalSize(const QString& name) {
  QSvgRenderer renderer(pathOf(name));
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QPixmap pixmap(const QString& name, QSize size) {
  if (size.isEmpty()) return {};
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // A 30x40 request at ratio 2 gives a key like "Provider-Marker@30x40x2", so a change of ratio
  // renders anew.
  const QString key = QStringLiteral("%1@%2x%3x%4").arg(name).arg(size.width()).arg(size.height()).arg(ratio);
  // Markers and rows ask for the same few images over and over.
  static QHash<QString, QPixmap> cache;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QSvgRenderer renderer(pathOf(name));
  // Failures are not cached, so a bad name parses again on every call.
  if (!renderer.isValid()) return {};
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
  }
  QPixmap result = QPixmap::fromImage(image);
  result.setDevicePixelRatio(ratio);
  cache.insert(key, result);
  return result;
}

QPixmap pixmap(const QString& name) {
  return pixmap(name, naturalSize(name));
}

}  // namespace HVAssets
