/*
 * Builds colours from hex or 0 to 255 components as floating-point RGB and writes them as text for
 * style sheets and cache keys.
 */
#include "app/Colours.h"

QColor colorWithHex(quint32 hex, double alpha) {
  // Each byte is divided by 255: for 0x239060, red is 0x23 / 255, about 0.137.
  return QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
                          static_cast<float>(((hex >> 8) & 0xFF) / 255.0),
                          static_cast<float>((hex & 0xFF) / 255.0), static_cast<float>(alpha));
}

QColor halveryGreenColourWithAlpha(double alpha) {
  return colorWithHex(0x239060, alpha);
}

QColor colourWithRed(double red, double green, double blue, double alpha) {
  return QColor::fromRgbF(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0),
                          static_cast<float>(blue / 255.0), static_cast<float>(alpha));
}

QString styleSheetColour(const QColor& colour) {
  // HexArgb puts alpha first and writes lowercase hex, so opaque white gives "#ffffffff".
  return colour.name(QColor::HexArgb);
}

QString colourDescriptionString(const QColor& colour) {
  // Colours held in other specs are converted first, so the four numbers are always red, green,
  // blue and alpha.
  const QColor rgb =
      colour.spec() == QColor::Rgb || colour.spec() == QColor::ExtendedRgb ? colour : colour.toRgb();
  return QStringLiteral("%1,%2,%3,%4")
      .arg(rgb.redF(), 0, 'f', 6)
      .arg(rgb.greenF(), 0, 'f', 6)
      .arg(rgb.blueF(), 0, 'f', 6)
      .arg(rgb.alphaF(), 0, 'f', 6);
}
