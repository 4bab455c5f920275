#pragma once
// The public data built into the program by geodata/generate.js: the base map
// in levels of detail cut into grid cells, the names of places, and the US ZIP
// code directory. Each is read on first use and then shared read-only.
//
// Map positions are Web Mercator in the unit square: x east, y south, 0..1.

#include <QByteArray>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/maps/GeoCoordinate.h"

namespace halvery {

class BaseMapData {
 public:
  // In drawing order.
  enum Layer { Land, Lakes, CountryBorders, StateBorders, kLayerCount };

  // One grid cell's shapes, in unit-square coordinates: the fills as closed
  // rings (odd-even), the borders as open lines.
  struct Cell {
    std::array<QPainterPath, kLayerCount> layers;
  };

  // The built-in base map (empty when it cannot be read).
  static const BaseMapData& builtIn();
  explicit BaseMapData(QByteArray data);

  bool isEmpty() const { return m_levels.empty(); }
  int levelCount() const { return int(m_levels.size()); }
  // The level drawn at `zoom`: the finest one whose smallest zoom it reaches.
  int levelForZoom(double zoom) const;
  // Cells per side of the level's grid.
  int gridSize(int level) const { return m_levels[level].grid; }
  bool hasCell(int level, int x, int y) const;
  // The cell's shapes; empty paths where the cell has none.
  Cell cell(int level, int x, int y) const;

 private:
  struct Level {
    float minZoom = 0;
    int grid = 1;
    int bits = 0;
    std::unordered_map<std::uint32_t, std::pair<int, int>> cells;  // key -> (offset, length)
  };
  QByteArray m_data;
  std::vector<Level> m_levels;
};

class PlaceNames {
 public:
  struct Place {
    QPointF world;
    std::uint32_t population = 0;
    QString name;
    bool capital = false;  // of its country, or the city its capital is a part of
    bool seat = false;     // of a state or province
    bool part = false;     // of a much larger place beside it (a borough, a twin town)
  };
  struct State {
    QPointF world;  // where the name goes
    QRectF bounds;  // of the state's largest part
    QString name;
    QString code;                    // postal code ("NY")
    std::vector<QPolygonF> outline;  // its parts, without lakes or islands in them
  };

  static const PlaceNames& builtIn();
  explicit PlaceNames(const QByteArray& data);

  // Largest population first.
  const std::vector<Place>& places() const { return m_places; }
  const std::vector<State>& states() const { return m_states; }

 private:
  std::vector<Place> m_places;
  std::vector<State> m_states;
};

class PostalDirectory {
 public:
  struct Entry {
    QString zip;    // five digits
    QString city;   // the place's name
    QString state;  // postal code of the state or territory ("NY", "PR")
    GeoCoordinate position;
  };

  static const PostalDirectory& builtIn();
  explicit PostalDirectory(const QByteArray& data);

  std::size_t size() const { return m_codes.size(); }
  // The ZIP code given as five digits.
  std::optional<Entry> entryForZIP(QStringView zip) const;
  // The nearest ZIP code of the fifty states and DC to a position in the
  // United States; nothing for a position elsewhere.
  std::optional<Entry> nearestEntry(GeoCoordinate position) const;
  // In the fifty states or DC, their lakes, or just off their coasts.
  bool isInUnitedStates(GeoCoordinate position) const;

 private:
  struct Code {
    std::uint32_t zip;
    float latitude;
    float longitude;
    std::uint32_t place;
  };
  struct Place {
    QString city;
    QString state;
    bool inStates = false;  // the fifty states or DC
  };
  struct Shape {
    std::vector<GeoCoordinate> points;
    double south, west, north, east;
  };
  Entry entryOf(const Code& code) const;
  static std::int64_t cellKey(int row, int column);

  std::vector<Place> m_places;
  std::vector<Code> m_codes;  // ascending by ZIP code
  std::vector<Shape> m_outline;
  std::vector<Shape> m_coasts;
  // Codes of the fifty states and DC by half-degree cell.
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> m_cells;
};

}  // namespace halvery
