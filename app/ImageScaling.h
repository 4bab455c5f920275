#pragma once
// Images scaled and cropped to fill a size, and images centred on a canvas.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// Where an image of `imageSize` is drawn so that it fills `targetSize`, centred,
// cropped on the long side.
QRectF scaledAndCroppedRect(const QSizeF& imageSize, const QSizeF& targetSize);
// A new image of exactly `targetSize` pixels; a null image (logged) when impossible.
QImage imageByScalingAndCroppingForSize(const QImage& image, const QSize& targetSize);
// An opaque canvas of `size` points at the screen's scale, filled with the colour,
// with the image centred at its own size (cut at the edges, never scaled).
QImage imageOfSize(const QSize& size, const QColor& backgroundColor, const QImage& centerImage);
