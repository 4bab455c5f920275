#pragma once
// The app's colours and how image-cache keys write them.

#include <QColor>
#include <QString>

// From 0xRRGGBB (higher bits ignored) and alpha 0 to 1.
QColor colorWithHex(quint32 hex, double alpha);
// The brand green 0x239060.
QColor halveryGreenColourWithAlpha(double alpha);
// From red, green and blue 0 to 255 and alpha 0 to 1.
QColor colourWithRed(double red, double green, double blue, double alpha);
// The colour as a style sheet writes it, alpha included ("#AARRGGBB").
QString styleSheetColour(const QColor& colour);
// "r,g,b,a" with six decimals each, as image-cache keys use it.
QString colourDescriptionString(const QColor& colour);
