/*
 * Decodes and encodes the delta format declared in the header, one signed value at a time. Each
 * value is shifted left one bit, with the bits inverted when it is negative, and then cut into
 * 5-bit chunks, low bits first. A set 0x20 bit on a chunk means more chunks follow, and each chunk
 * is written offset by 63, the code of '?'. For example, 1 becomes 2, which is written as 'A'
 * (65), and -1 becomes 1, which is written as '@' (64).
 */
#include "platform/maps/Polyline.h"

#include <cmath>
#include <cstdint>

namespace halvery {

namespace {

// Reads one signed value starting at `pos`; false when the text is malformed.
bool readValue(QStringView text, qsizetype& pos, std::int64_t& value) {
  std::uint64_t result = 0;
  int shift = 0;
  while (true) {
    if (pos >= text.size()) return false;
    const char16_t c = text[pos++].unicode();
    if (c < 63 || c > 126) return false;
    const std::uint64_t chunk = c - 63;
    // Chunks start at bits 0, 5, … 60, so thirteen chunks are accepted; a fourteenth is rejected
    // here rather than shifted out of the 64 bits.
    if (shift > 60) return false;  // more chunks than any 64-bit value has
    result |= (chunk & 0x1f) << shift;
    shift += 5;
    if (chunk < 0x20) break;
  }
  // An odd result is negative. For example, chunk 1 gives ~0 = -1, and chunk 2 gives 1.
  value = (result & 1) ? ~static_cast<std::int64_t>(result >> 1) : static_cast<std::int64_t>(result >> 1);
  return true;
}

void writeValue(std::int64_t value, QString& out) {
  std::uint64_t v =
      value < 0 ? ~(static_cast<std::uint64_t>(value) << 1) : static_cast<std::uint64_t>(value) << 1;
  while (v >= 0x20) {
    out.append(QChar(static_cast<char16_t>((0x20 | (v & 0x1f)) + 63)));
    v >>= 5;
  }
  out.append(QChar(static_cast<char16_t>(v + 63)));
}

}  // namespace

std::optional<std::vector<GeoCoordinate>> decodePolyline(QStringView encoded) {
  std::vector<GeoCoordinate> path;
  qsizetype pos = 0;
  // Unsigned sums wrap instead of overflowing on hostile input.
  std::uint64_t lat = 0;
  std::uint64_t lon = 0;
  // Values are read in pairs, so text that ends after a latitude fails on the longitude.
  while (pos < encoded.size()) {
    std::int64_t dLat = 0;
    std::int64_t dLon = 0;
    if (!readValue(encoded, pos, dLat) || !readValue(encoded, pos, dLon)) return std::nullopt;
    lat += static_cast<std::uint64_t>(dLat);
    lon += static_cast<std::uint64_t>(dLon);
    // The running sums are in 1e-5 degree units and are read as signed only here.
    path.push_back({static_cast<std::int64_t>(lat) / 1e5, static_cast<std::int64_t>(lon) / 1e5});
  }
  return path;
}

QString encodePolyline(const std::vector<GeoCoordinate>& path) {
  QString out;
  std::int64_t lastLat = 0;
  std::int64_t lastLon = 0;
  for (const GeoCoordinate& c : path) {
    // Absolute positions are rounded before the difference is taken, so rounding errors never add
    // up along the path.
    const auto lat = static_cast<std::int64_t>(std::llround(c.latitude * 1e5));
    const auto lon = static_cast<std::int64_t>(std::llround(c.longitude * 1e5));
    writeValue(lat - lastLat, out);
    writeValue(lon - lastLon, out);
    lastLat = lat;
    lastLon = lon;
  }
  return out;
}

}  // namespace halvery
