#pragma once
// The encoded polyline format of the directions service: latitude and
// longitude at five decimals, delta-encoded in 5-bit chunks of printable
// characters.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "platform/maps/GeoCoordinate.h"

namespace halvery {

// The path of `encoded`, or nothing when the text is not a whole, well-formed
// encoding (a character outside '?'..'~', a value cut off at the end, or a
// latitude without its longitude). An empty text is an empty path.
std::optional<std::vector<GeoCoordinate>> decodePolyline(QStringView encoded);

// The encoding of `path` (each coordinate rounded to five decimals).
QString encodePolyline(const std::vector<GeoCoordinate>& path);

}  // namespace halvery
