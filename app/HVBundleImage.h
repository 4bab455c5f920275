#pragma once
// Images of the app bundle by asset name (":/images/<name>.svg").

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The asset drawn into `size` points at the screen's scale; null when there is
// no such asset. An empty size draws it at its own size.
QPixmap bundlePixmap(const QString& name, QSize size = {});
QImage bundleImage(const QString& name, QSize size = {});
