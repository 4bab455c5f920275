#pragma once
// The offline base map under the map view's markers: land and water, country
// and US state borders, and place names chosen for the view so that they
// never overlap and the capitals and largest cities win.

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace halvery {

class BaseMapData;
class PlaceNames;

class BaseMap {
 public:
  // What is in view: `size` points with the unit-square point `centre` in the
  // middle, the world being 256 * 2^zoom points wide.
  struct View {
    QSizeF size;
    QPointF centre;
    double zoom = 0;
  };

  struct Label {
    QString text;
    QRectF rect;  // the text's box in view points
    enum Kind { City, State } kind = City;
  };

  // The built-in data unless others are given (they must outlive the map).
  explicit BaseMap(const BaseMapData* data = nullptr, const PlaceNames* names = nullptr);
  ~BaseMap();
  BaseMap(const BaseMap&) = delete;
  BaseMap& operator=(const BaseMap&) = delete;

  void paint(QPainter& painter, const View& view);

  // The labels of the last paint, most important first.
  const std::vector<Label>& labels() const { return m_labels; }

  // The smallest population named at `zoom`.
  static std::uint32_t smallestPopulationAt(double zoom);

  // Places labels in order of importance: each takes a box of its own that
  // lies inside `bounds` and keeps `gap` points clear of every box taken
  // before it, or stays out. Of its free boxes it takes the first that leaves
  // each `leading` label after it some room, else the one that takes the last
  // room of the least important. A place whose dot lies within `gap` of the
  // dot of one before it stays out (`dots` holds each label's dot, empty for a
  // label without one, a state's), and no box covers the dot of a `clearDots`
  // label not yet placed. Answers each label's chosen box index, or -1.
  static std::vector<int> placeLabels(const std::vector<std::vector<QRectF>>& boxes,
                                      const std::vector<QRectF>& dots, const QRectF& bounds, double gap,
                                      const std::vector<bool>& leading = {},
                                      const std::vector<bool>& clearDots = {});

 private:
  struct CellPaths;
  const CellPaths& cell(int level, int x, int y);
  void paintLabels(QPainter& painter, const View& view);
  // Chooses the names that `view` shows (m_labels, m_drawn).
  void chooseLabels(const View& view);
  struct Style;
  static constexpr int kStyleCount = 5;
  const Style& style(int index);
  QSizeF labelSize(std::int64_t key, const QString& text, int style);
  const QPixmap& labelImage(std::int64_t key, const QString& text, int style, qreal ratio);

  const BaseMapData* m_data;
  const PlaceNames* m_names;
  std::unordered_map<std::uint64_t, std::unique_ptr<CellPaths>> m_cells;
  std::array<std::unique_ptr<Style>, kStyleCount> m_styles;
  std::unordered_map<std::int64_t, double> m_labelWidths;
  std::unordered_map<std::int64_t, QPixmap> m_labelImages;
  qreal m_labelRatio = 0;
  std::vector<Label> m_labels;
  // How each of m_labels is drawn: its image, where, and its place's dot if it has one drawn.
  struct Drawn {
    std::int64_t key;
    int style;
    QPoint at;
    std::optional<QPointF> dot;
  };
  std::vector<Drawn> m_drawn;
  // The view m_labels were chosen for.
  std::optional<View> m_labelsView;
};

}  // namespace halvery
