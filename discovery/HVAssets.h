#pragma once
// Bundle images by asset name (":/images/<name>.svg"), drawn at the size asked.

#include <QPixmap>
#include <QSize>
#include <QString>

namespace HVAssets {

// The asset drawn into `size` device-independent points, sharp on high-density
// screens; a null pixmap when there is no such asset.
QPixmap pixmap(const QString& name, QSize size);
// The asset at its own size.
QPixmap pixmap(const QString& name);
QSize naturalSize(const QString& name);

}  // namespace HVAssets
