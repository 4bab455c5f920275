/*
 * Reads three kinds of built-in geographic data from raw bytes: the base map's zoom levels of grid
 * cells, the place names with state outlines, and the postal code directory. Each constructor
 * reads into local vectors through a ByteReader and moves them into its members only if the reader
 * is still ok at the end, so malformed bytes leave the object empty (with a warning where one is
 * logged). The base map keeps its bytes and records only each cell's offset and length, decoding
 * that cell's shapes into painter paths when cell() is called. The postal directory buckets the
 * codes of the fifty states and DC into half-degree cells. nearestEntry first checks
 * isInUnitedStates against the outline and coasts, then searches those cells ring by ring outward.
 */
#include "platform/maps/GeoData.h"

#include <QResource>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geodata/ByteReader.h"
#include "geodata/PostalCodes.h"
#include "platform/system/Log.h"

// Outside any namespace, as the resource system asks.
static void registerGeoResources() {
  Q_INIT_RESOURCE(geodata);
}

namespace halvery {

namespace {

// The resource's bytes, in place when they are stored uncompressed.
QByteArray resource(const char* name) {
  // The function-local static makes the resource registration run once, on the first call.
  static const bool registered = (registerGeoResources(), true);
  (void)registered;
  const QResource r(QStringLiteral(":/geodata/") + QLatin1StringView(name));
  // A missing resource yields an empty array, whose magic check then fails in the constructors,
  // leaving them empty.
  if (!r.isValid()) {
    qCWarning(lcLocation).noquote()
        << QStringLiteral("the built-in map data %1 is missing").arg(QLatin1StringView(name));
    return {};
  }
  // fromRawData wraps the resource's memory without copying it; compressed resources need a
  // decompressed copy instead.
  if (r.compressionAlgorithm() == QResource::NoCompression)
    return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
  return r.uncompressedData();
}

// The bytes of `data` from `offset`, `length` of them (the rest when negative).
ByteReader readerOf(const QByteArray& data, qsizetype offset = 0, qsizetype length = -1) {
  // Offset and length are clamped to the array, e.g. size 100, offset 90, length 20 gives start 90
  // and n 10.
  const qsizetype start = std::clamp<qsizetype>(offset, 0, data.size());
  const qsizetype n = length < 0 ? data.size() - start : std::min(length, data.size() - start);
  return ByteReader({reinterpret_cast<const unsigned char*>(data.constData()) + start, std::size_t(n)});
}

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Shapes of integer points delta-coded from the origin, into a path.
void readShapes(ByteReader& in, int bits, bool closed, QPainterPath& path) {
  // Coordinates are fixed point with `bits` fractional bits, so with bits 16 one unit is 1/65536.
  const double scale = 1.0 / double(std::uint64_t(1) << bits);
  const std::uint64_t shapes = in.count(in.varint(), 1);
  for (std::uint64_t s = 0; s < shapes && in.ok(); ++s) {
    const std::uint64_t n = in.count(in.varint(), 2);
    // Each shape restarts from the origin, and every point is a delta from the one before: deltas
    // (3,4) then (1,-2) give points (3,4) and (4,2) before scaling.
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      x += in.zigzag();
      y += in.zigzag();
      const QPointF point(double(x) * scale, double(y) * scale);
      if (i == 0) {
        path.moveTo(point);
      } else {
        path.lineTo(point);
      }
    }
    // Only closed shapes get closeSubpath; the others stay open polylines.
    if (closed && n > 0) path.closeSubpath();
  }
}

// Shapes in degrees: latitude and longitude as deltas of 1e-5 degree.
std::vector<GeoCoordinate> readDegrees(ByteReader& in) {
  std::vector<GeoCoordinate> points(in.count(in.varint(), 2));
  std::int64_t lat = 0;
  std::int64_t lon = 0;
  for (GeoCoordinate& point : points) {
    lat += in.zigzag();
    lon += in.zigzag();
    // Accumulated values are in 1e-5 degree, e.g. 4071234 becomes 40.71234.
    point = {double(lat) * 1e-5, double(lon) * 1e-5};
  }
  return points;
}

constexpr double kEarthRadiusKm = 6371.0088;

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

double distanceKm(GeoCoordinate a, GeoCoordinate b) {
  const double dLat = radians(b.latitude - a.latitude);
  const double dLon = radians(b.longitude - a.longitude);
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(radians(a.latitude)) *
                                                                 std::cos(radians(b.latitude)) *
                                                                 std::sin(dLon / 2) * std::sin(dLon / 2);
  // The haversine formula; min(1.0, ...) keeps asin's argument in range when rounding pushes
  // sqrt(h) past 1 near antipodal points.
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

// ----- BaseMapData

const BaseMapData& BaseMapData::builtIn() {
  // Built on the first call; the object owns the bytes that every cell offset points into.
  static const BaseMapData data(resource("basemap.bin"));
  return data;
}

BaseMapData::BaseMapData(QByteArray data) : m_data(std::move(data)) {
  ByteReader in = readerOf(m_data);
  // A wrong tag returns silently with no levels.
  if (!in.magic("HVBMAP01")) return;
  const std::uint32_t levels = std::min<std::uint32_t>(in.u32(), 32);
  std::vector<Level> read;
  for (std::uint32_t l = 0; l < levels && in.ok(); ++l) {
    Level level;
    level.minZoom = in.f32();
    // The clamps keep the grid at 1 to 32768 cells a side and the shifts in readShapes within 64
    // bits.
    level.grid = int(std::clamp<std::uint32_t>(in.u32(), 1, 1u << 15));
    level.bits = int(std::clamp<std::uint32_t>(in.u32(), 1, 30));
    const std::uint32_t cells = std::uint32_t(in.count(in.u32(), 8));
    for (std::uint32_t c = 0; c < cells && in.ok(); ++c) {
      const std::uint32_t key = in.u32();
      const std::uint32_t length = in.u32();
      // The cell's offset is the count of bytes consumed so far, taken before skipping past them.
      const qsizetype offset = m_data.size() - qsizetype(in.remaining());
      // A cell is recorded only when its whole length could be skipped.
      if (in.skip(length)) level.cells.emplace(key, std::pair<int, int>(int(offset), int(length)));
    }
    read.push_back(std::move(level));
  }
  // Any read failure discards every level, so the map has either all levels or none.
  if (!in.ok()) {
    qCWarning(lcLocation).noquote() << QStringLiteral("the built-in base map could not be read");
    return;
  }
  m_levels = std::move(read);
}

// Picks the last level whose minZoom is reached, e.g. minZooms 0, 4, 8 and zoom 5 give level 1;
// below every minZoom it answers 0.
int BaseMapData::levelForZoom(double zoom) const {
  int chosen = 0;
  for (int l = 0; l < levelCount(); ++l) {
    if (zoom >= m_levels[l].minZoom) chosen = l;
  }
  return chosen;
}

bool BaseMapData::hasCell(int level, int x, int y) const {
  if (level < 0 || level >= levelCount()) return false;
  const Level& l = m_levels[level];
  if (x < 0 || y < 0 || x >= l.grid || y >= l.grid) return false;
  // Cells are keyed row-major: with grid 64, x 3 and y 2 give key 131.
  return l.cells.contains(std::uint32_t(y) * std::uint32_t(l.grid) + std::uint32_t(x));
}

BaseMapData::Cell BaseMapData::cell(int level, int x, int y) const {
  Cell cell;
  // An unknown level or absent cell gives a Cell with empty layers.
  if (!hasCell(level, x, y)) return cell;
  const Level& l = m_levels[level];
  const auto [offset, length] = l.cells.at(std::uint32_t(y) * std::uint32_t(l.grid) + std::uint32_t(x));
  ByteReader in = readerOf(m_data, offset, length);
  // Layers are stored in index order, and only Land and Lakes are closed for filling.
  for (int layer = 0; layer < kLayerCount; ++layer)
    readShapes(in, l.bits, layer == Land || layer == Lakes, cell.layers[layer]);
  return cell;
}

// ----- PlaceNames

const PlaceNames& PlaceNames::builtIn() {
  static const PlaceNames names(resource("places.bin"));
  return names;
}

PlaceNames::PlaceNames(const QByteArray& data) {
  ByteReader in = readerOf(data);
  if (!in.magic("HVPLAC03")) return;
  // Place positions and state bounds share this fixed-point scale; outlines use their own bit
  // count.
  const std::uint32_t bits = std::clamp<std::uint32_t>(in.u32(), 1, 31);
  const int outlineBits = int(std::clamp<std::uint32_t>(in.u32(), 1, 30));
  const double scale = 1.0 / double(std::uint64_t(1) << bits);
  std::vector<Place> places(in.count(in.u32(), 15));
  for (Place& place : places) {
    const double x = in.u32() * scale;
    const double y = in.u32() * scale;
    place.world = {x, y};
    place.population = in.u32();
    const std::uint8_t flags = in.u8();  // as generate.js writes them
    // The low three flag bits mark capital, seat and part.
    place.capital = flags & 1;
    place.seat = flags & 2;
    place.part = flags & 4;
    place.name = utf8(in.text());
  }
  std::vector<State> states(in.count(in.u32(), 28));
  for (State& state : states) {
    std::uint32_t v[6];
    for (std::uint32_t& value : v) value = in.u32();
    // Six values: the state's point, then the two corners of its bounds.
    state.world = {v[0] * scale, v[1] * scale};
    state.bounds = QRectF(QPointF(v[2] * scale, v[3] * scale), QPointF(v[4] * scale, v[5] * scale));
    state.name = utf8(in.text());
    state.code = utf8(in.text());
    QPainterPath outline;
    readShapes(in, outlineBits, true, outline);
    // Each subpath of the decoded outline becomes one polygon.
    for (const QPolygonF& part : outline.toSubpathPolygons()) state.outline.push_back(part);
  }
  if (!in.ok()) {
    qCWarning(lcLocation).noquote() << QStringLiteral("the built-in place names could not be read");
    return;
  }
  m_places = std::move(places);
  m_states = std::move(states);
}

// ----- PostalDirectory

namespace {
constexpr double kCellDegrees = 0.5;
// How far off a coast a position still counts as in the country: the coasts
// are drawn to about a kilometre.
constexpr double kCoastToleranceKm = 3.0;

// Postal codes of places that are not among the fifty states and DC.
bool isStateOrDC(const QString& code) {
  // Lists the territories' codes; a code counts as a state or DC when it matches none of them.
  static const char* const others[] = {"PR", "VI", "GU", "AS", "MP", "FM", "MH", "PW"};
  return std::none_of(std::begin(others), std::end(others),
                      [&](const char* o) { return code == QLatin1StringView(o); });
}
}  // namespace

const PostalDirectory& PostalDirectory::builtIn() {
  static const PostalDirectory directory([] {
    const std::span<const unsigned char> data = builtInPostalDirectoryData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  }());
  return directory;
}

std::int64_t PostalDirectory::cellKey(int row, int column) {
  // A unique key while the column stays under 50000, far above the 720 cells longitude gives; row
  // 81, column -245 gives 8099755.
  return std::int64_t(row) * 100000 + column;
}

PostalDirectory::PostalDirectory(const QByteArray& data) {
  // The places and codes as the backend reads them too; the outline after them is the app's alone.
  std::size_t tableEnd = 0;
  // tableEnd receives where the shared table ends, since the outline and coasts follow it.
  std::optional<PostalCodeTable> table = readPostalCodeTable(
      {reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())}, &tableEnd);
  if (!table) {
    qCWarning(lcLocation).noquote() << QStringLiteral("the built-in ZIP code directory could not be read");
    return;
  }
  std::vector<Place> places;
  places.reserve(table->places.size());
  for (const PostalCodeTable::Place& place : table->places) {
    const QString state = QString::fromStdString(place.state);
    places.push_back({QString::fromStdString(place.city), state, isStateOrDC(state)});
  }
  std::vector<Code> codes;
  codes.reserve(table->codes.size());
  for (const PostalCodeTable::Code& code : table->codes)
    codes.push_back({code.zip, float(code.latitudeE4 * 1e-4), float(code.longitudeE4 * 1e-4), code.place});
  ByteReader in = readerOf(data, qsizetype(tableEnd));
  auto shapes = [&in] {
    std::vector<Shape> list(in.count(in.varint(), 1));
    for (Shape& shape : list) {
      shape.points = readDegrees(in);
      // The inverted starting box means a shape with no points never passes a bounds test.
      shape.south = shape.west = 1e9;
      shape.north = shape.east = -1e9;
      for (const GeoCoordinate& p : shape.points) {
        shape.south = std::min(shape.south, p.latitude);
        shape.north = std::max(shape.north, p.latitude);
        shape.west = std::min(shape.west, p.longitude);
        shape.east = std::max(shape.east, p.longitude);
      }
    }
    return list;
  };
  // The outline comes before the coasts in the bytes, so the order of these calls matters.
  std::vector<Shape> outline = shapes();
  std::vector<Shape> coasts = shapes();
  if (!in.ok()) {
    qCWarning(lcLocation).noquote() << QStringLiteral("the built-in ZIP code directory could not be read");
    return;
  }
  m_places = std::move(places);
  m_codes = std::move(codes);
  m_outline = std::move(outline);
  m_coasts = std::move(coasts);
  for (std::uint32_t i = 0; i < m_codes.size(); ++i) {
    const Code& code = m_codes[i];
    // Territory codes stay out of the cells, so nearestEntry never answers them, though
    // entryForZIP still finds them.
    if (!m_places[code.place].inStates) continue;
    // floor, not truncation, keeps negative longitudes in the right cell: -122.3 / 0.5 gives
    // column -245.
    const int row = int(std::floor(code.latitude / kCellDegrees));
    const int column = int(std::floor(code.longitude / kCellDegrees));
    m_cells[cellKey(row, column)].push_back(i);
  }
}

PostalDirectory::Entry PostalDirectory::entryOf(const Code& code) const {
  const Place& place = m_places[code.place];
  // ZIPs are zero-padded to five digits, e.g. 501 becomes "00501".
  return {QStringLiteral("%1").arg(code.zip, 5, 10, QLatin1Char('0')),
          place.city,
          place.state,
          {double(code.latitude), double(code.longitude)}};
}

std::optional<PostalDirectory::Entry> PostalDirectory::entryForZIP(QStringView zip) const {
  if (zip.size() != 5 || !std::all_of(zip.begin(), zip.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return std::nullopt;
  const std::uint32_t number = zip.toUInt();
  // The binary search relies on m_codes being sorted by zip.
  const auto it = std::lower_bound(m_codes.begin(), m_codes.end(), number,
                                   [](const Code& code, std::uint32_t n) { return code.zip < n; });
  if (it == m_codes.end() || it->zip != number) return std::nullopt;
  return entryOf(*it);
}

bool PostalDirectory::isInUnitedStates(GeoCoordinate position) const {
  const double lat = position.latitude;
  const double lon = position.longitude;
  if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
  // Inside: an odd number of outline crossings to the east, over all rings
  // (holes included).
  bool inside = false;
  for (const Shape& ring : m_outline) {
    if (lat < ring.south || lat > ring.north || lon < ring.west || lon > ring.east) continue;
    const auto& p = ring.points;
    // j trails i and starts at the last point, so the closing edge is tested too.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      // The division runs only when the two latitudes lie on opposite sides of lat, so its
      // denominator is never zero.
      if ((p[i].latitude > lat) != (p[j].latitude > lat) &&
          lon < (p[j].longitude - p[i].longitude) * (lat - p[i].latitude) / (p[j].latitude - p[i].latitude) +
                    p[i].longitude)
        inside = !inside;
    }
  }
  if (inside) return true;
  // Just off a coast (never across a land border: those are no coasts).
  const double margin = kCoastToleranceKm / 111.0;
  // Longitude degrees shrink by cos(latitude); the 0.05 floor keeps the margin finite near the
  // poles.
  const double lonMargin = margin / std::max(0.05, std::cos(radians(lat)));
  const double kmPerLon = 111.32 * std::cos(radians(lat));
  for (const Shape& coast : m_coasts) {
    if (lat < coast.south - margin || lat > coast.north + margin || lon < coast.west - lonMargin ||
        lon > coast.east + lonMargin)
      continue;
    const auto& p = coast.points;
    // Coasts are open polylines, so only consecutive points form segments.
    for (std::size_t i = 1; i < p.size(); ++i) {
      // Flat distance to the segment, in kilometres about the position.
      const double ax = (p[i - 1].longitude - lon) * kmPerLon, ay = (p[i - 1].latitude - lat) * 111.32;
      const double bx = (p[i].longitude - lon) * kmPerLon, by = (p[i].latitude - lat) * 111.32;
      const double dx = bx - ax, dy = by - ay;
      const double len2 = dx * dx + dy * dy;
      // t projects the origin onto the segment, clamped to its ends; a zero-length segment uses
      // its first point.
      const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
      if (std::hypot(ax + t * dx, ay + t * dy) <= kCoastToleranceKm) return true;
    }
  }
  return false;
}

std::optional<PostalDirectory::Entry> PostalDirectory::nearestEntry(GeoCoordinate position) const {
  if (!isInUnitedStates(position)) return std::nullopt;
  const int row = int(std::floor(position.latitude / kCellDegrees));
  const int column = int(std::floor(position.longitude / kCellDegrees));
  // A ring of cells r steps out is at least (r - 1) cells away; the narrowest
  // cells are those furthest north (about 72 degrees in Alaska).
  const double minCellKm = kCellDegrees * 111.32 * std::cos(radians(72.0));
  const Code* best = nullptr;
  double bestKm = 0;
  // At most 60 rings, about 30 degrees out.
  for (int r = 0; r <= 60; ++r) {
    // With bestKm 30, ring 2 (17.2 km) is still searched and ring 3 (34.4 km) stops the search.
    if (best && (r - 1) * minCellKm > bestKm) break;
    for (int dr = -r; dr <= r; ++dr) {
      for (int dc = -r; dc <= r; ++dc) {
        // Only the square's border cells belong to ring r; the inner cells were searched already.
        if (std::max(std::abs(dr), std::abs(dc)) != r) continue;  // the ring only
        const auto it = m_cells.find(cellKey(row + dr, column + dc));
        if (it == m_cells.end()) continue;
        for (std::uint32_t index : it->second) {
          const Code& code = m_codes[index];
          const double km = distanceKm(position, {code.latitude, code.longitude});
          // On a tie the first code found is kept.
          if (!best || km < bestKm) {
            best = &code;
            bestKm = km;
          }
        }
      }
    }
  }
  // No code within 60 rings gives no entry.
  if (!best) return std::nullopt;
  return entryOf(*best);
}

}  // namespace halvery
