#pragma once
// Images of the app bundle by asset name (":/images/<name>.svg").

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace halvery {

// The asset drawn into `size` points at the screen's scale; null when there is
// no such asset. An empty size draws it at its own size.
QImage bundleImage(const QString& name, QSize size = {});
// The same as a pixmap, kept per name, size and scale: markers and rows ask
// for the same few images over and over.
QPixmap bundlePixmap(const QString& name, QSize size = {});
// The asset's own size in points; empty when there is no such asset.
QSize bundleImageSize(const QString& name);

}  // namespace halvery
