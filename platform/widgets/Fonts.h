#pragma once
// The app's faces: the phone's Proxima Nova and Nexa Light, drawn with Lato
// (fonts-lato), by name or by font type number.

#include <QFont>
#include <QString>

#include <optional>

namespace halvery {

// "ProximaNova-Regular" for 0 ... "ProximaNova-BoldIt" for 9; empty for other types.
QString proximaNovaFontName(int type);
// The app's faces by name (the ProximaNova family and "nexalight"), drawn with Lato;
// sizes are in points of the phone-sized window. No font for an unknown name.
std::optional<QFont> fontWithName(const QString& name, double size);
std::optional<QFont> proximaNovaWithFontType(int type, double size);
// The face of font type `type` at `size`; the default font for an unknown type.
QFont appFont(int type, double size);

}  // namespace halvery
