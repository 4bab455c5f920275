#include "platform/maps/BaseMap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>

#include "platform/maps/GeoData.h"
#include "platform/widgets/Fonts.h"

namespace halvery {

namespace {

const QColor kWater(0xc4, 0xdb, 0xe7);
const QColor kLand(0xf3, 0xf0, 0xe9);
const QColor kCountryBorder(0x9b, 0x95, 0x89);
const QColor kStateBorder(0xb5, 0xae, 0xa1);
const QColor kCityText(0x33, 0x33, 0x33);
const QColor kStateText(0x8f, 0x89, 0x7d);
const QColor kHaloColour(255, 255, 255, 225);
const QColor kDot(0x5a, 0x5a, 0x5a);

constexpr double kTileSize = 256.0;
constexpr double kHalo = 1.6;       // around label text, in points
constexpr double kLabelGap = 10.0;  // kept clear between labels
constexpr double kDotRadius = 2.5;  // a city's dot, drawn below kCentredZoom
constexpr double kCentredZoom = 8.0;
constexpr double kStateCodeZoom = 3.5;
constexpr double kStateNameZoom = 5.0;
// From here on a view shows a country or a few, and no name covers a capital's dot.
constexpr double kCapitalDotsZoom = 3.0;
constexpr std::size_t kMaxCells = 400;
constexpr std::size_t kMaxLabelImages = 1000;
constexpr std::size_t kMaxLabelSizes = 50000;

// Label styles.
enum { BigCity, City, Town, StateName, StateCode };

QFont fontOf(int style) {
  switch (style) {
    case BigCity:
      return appFont(5, 12.5);  // semibold
    case City:
      return appFont(5, 11);
    case Town:
      return appFont(0, 10.5);  // regular
    default: {
      QFont font = appFont(3, 9.5);  // bold capitals, spaced
      font.setLetterSpacing(QFont::AbsoluteSpacing, style == StateName ? 1.5 : 1.0);
      return font;
    }
  }
}

// A place's weight in the order of names: its people, a country's capital
// counting twice and the seat of a state or province a quarter more, as a
// reader looks for them first among places of about their size.
double standingOf(const PlaceNames::Place& place) {
  return double(place.population) * (place.capital ? 2 : place.seat ? 1.25 : 1);
}

int styleOfPopulation(std::uint32_t population) {
  if (population >= 1000000) return BigCity;
  if (population >= 100000) return City;
  return Town;
}

// Sutherland-Hodgman: the part of a polygon inside a rectangle (its cuts run
// along the rectangle's sides, which is fine for areas and middles).
QPolygonF clipToRect(const QPolygonF& polygon, const QRectF& r) {
  QPolygonF out = polygon;
  for (int side = 0; side < 4 && !out.isEmpty(); ++side) {
    auto inside = [&](QPointF p) {
      switch (side) {
        case 0:
          return p.x() >= r.left();
        case 1:
          return p.x() <= r.right();
        case 2:
          return p.y() >= r.top();
        default:
          return p.y() <= r.bottom();
      }
    };
    auto cut = [&](QPointF a, QPointF b) {
      const double t = side < 2 ? ((side == 0 ? r.left() : r.right()) - a.x()) / (b.x() - a.x())
                                : ((side == 2 ? r.top() : r.bottom()) - a.y()) / (b.y() - a.y());
      return a + (b - a) * t;
    };
    const QPolygonF in = out;
    out.clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
      const QPointF cur = in[i];
      const QPointF prev = in[(i + in.size() - 1) % in.size()];
      if (inside(cur)) {
        if (!inside(prev)) out << cut(prev, cur);
        out << cur;
      } else if (inside(prev)) {
        out << cut(prev, cur);
      }
    }
  }
  return out;
}

double signedArea(const QPolygonF& p) {
  double a = 0;
  for (qsizetype i = 0, j = p.size() - 1; i < p.size(); j = i++)
    a += p[j].x() * p[i].y() - p[i].x() * p[j].y();
  return a / 2;
}

// The widest span across a polygon at height y: its middle and width.
struct Span {
  QPointF middle;
  double width = 0;
};
std::optional<Span> widestSpan(const QPolygonF& polygon, double y) {
  std::vector<double> xs;
  for (qsizetype i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const QPointF p = polygon[j], q = polygon[i];
    if ((p.y() > y) != (q.y() > y)) xs.push_back(p.x() + (y - p.y()) * (q.x() - p.x()) / (q.y() - p.y()));
  }
  std::sort(xs.begin(), xs.end());
  std::optional<Span> widest;
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    if (!widest || xs[i + 1] - xs[i] > widest->width)
      widest = Span{QPointF((xs[i] + xs[i + 1]) / 2, y), xs[i + 1] - xs[i]};
  }
  return widest;
}

// Where to name the part of a state that is in `view` (unit square), best
// first: spans across its largest visible piece, through its middle (the
// centroid itself where the piece holds it), then higher and lower in it.
// Also answers the piece's bounds.
std::pair<std::vector<Span>, QRectF> visiblePartOf(const std::vector<QPolygonF>& outline,
                                                   const QRectF& view) {
  QPolygonF best;
  double bestArea = 0;
  for (const QPolygonF& part : outline) {
    if (!part.boundingRect().intersects(view)) continue;
    QPolygonF piece = clipToRect(part, view);
    const double area = std::abs(signedArea(piece));
    if (area > bestArea) {
      bestArea = area;
      best = std::move(piece);
    }
  }
  if (bestArea <= 0) return {};
  double cx = 0, cy = 0, a = 0;
  for (qsizetype i = 0, j = best.size() - 1; i < best.size(); j = i++) {
    const double f = best[j].x() * best[i].y() - best[i].x() * best[j].y();
    cx += (best[j].x() + best[i].x()) * f;
    cy += (best[j].y() + best[i].y()) * f;
    a += f;
  }
  const QPointF centroid(cx / (3 * a), cy / (3 * a));
  const QRectF bounds = best.boundingRect();
  std::vector<Span> spans;
  if (auto middle = widestSpan(best, centroid.y())) {
    if (best.containsPoint(centroid, Qt::OddEvenFill)) middle->middle = centroid;
    spans.push_back(*middle);
  }
  for (double f : {0.3, 0.7}) {
    if (auto span = widestSpan(best, bounds.top() + bounds.height() * f)) spans.push_back(*span);
  }
  return {spans, bounds};
}

}  // namespace

struct BaseMap::Style {
  QFont font;
  QFontMetricsF metrics;
};

struct BaseMap::CellPaths {
  std::array<QPainterPath, BaseMapData::kLayerCount> layers;
};

BaseMap::BaseMap(const BaseMapData* data, const PlaceNames* names)
    : m_data(data ? data : &BaseMapData::builtIn()), m_names(names ? names : &PlaceNames::builtIn()) {}

BaseMap::~BaseMap() = default;

std::uint32_t BaseMap::smallestPopulationAt(double zoom) {
  if (zoom < 3) return 500000;
  if (zoom < 4) return 200000;
  if (zoom < 5) return 80000;
  if (zoom < 6) return 30000;
  if (zoom < 7) return 15000;
  if (zoom < 8) return 10000;
  if (zoom < 9) return 5000;
  if (zoom < 10) return 3000;
  return 0;
}

std::vector<int> BaseMap::placeLabels(const std::vector<std::vector<QRectF>>& boxes,
                                      const std::vector<QRectF>& dots, const QRectF& bounds, double gap,
                                      const std::vector<bool>& leading, const std::vector<bool>& clearDots) {
  const std::size_t count = boxes.size();
  const auto dotOf = [&](std::size_t i) { return i < dots.size() ? dots[i] : QRectF(); };
  const auto flag = [](const std::vector<bool>& flags, std::size_t i) {
    return i < flags.size() && flags[i];
  };

  // A place whose dot lies within the gap of the dot of one before it stays out: on that spot the
  // larger one's name stands for both (a borough by its city), or none does, never the smaller's
  // in its stead. The dots are kept by cell of a grid as wide as a spot's reach, so that each place
  // looks at the few in the cells around its own, not at the hundreds of a city view.
  std::vector<bool> onASpot(count, false);
  {
    double widest = 0;
    for (const QRectF& dot : dots) widest = std::max({widest, dot.width(), dot.height()});
    const double reach = gap + widest;
    const auto cellOf = [reach](double v) { return std::int64_t(std::floor(v / reach)); };
    const auto key = [](std::int64_t x, std::int64_t y) {
      return std::uint64_t(std::uint32_t(x)) << 32 | std::uint32_t(y);
    };
    std::unordered_map<std::uint64_t, std::vector<QRectF>> spots;
    for (std::size_t i = 0; i < count; ++i) {
      const QRectF dot = dotOf(i);
      if (dot.isEmpty()) continue;
      const std::int64_t cx = cellOf(dot.center().x()), cy = cellOf(dot.center().y());
      for (std::int64_t y = cy - 1; y <= cy + 1 && !onASpot[i]; ++y) {
        for (std::int64_t x = cx - 1; x <= cx + 1 && !onASpot[i]; ++x) {
          const auto found = spots.find(key(x, y));
          if (found == spots.end()) continue;
          onASpot[i] = std::any_of(found->second.begin(), found->second.end(), [&](const QRectF& d) {
            return d.adjusted(-gap, -gap, gap, gap).intersects(dot);
          });
        }
      }
      spots[key(cx, cy)].push_back(dot);
    }
  }

  std::vector<int> chosen(count, -1);
  std::vector<QRectF> taken;
  std::size_t current = 0;  // the label being placed
  // The dots of the capitals not yet placed, which other names keep clear of.
  std::vector<std::pair<std::size_t, QRectF>> capitalDots;
  for (std::size_t i = 0; i < count; ++i) {
    if (flag(clearDots, i) && !onASpot[i] && !dotOf(i).isEmpty()) capitalDots.emplace_back(i, dotOf(i));
  }
  // Whether label `owner` may take `box`.
  const auto isFree = [&](const QRectF& box, std::size_t owner) {
    if (!bounds.contains(box)) return false;
    for (const auto& [j, dot] : capitalDots) {
      if (j > current && j != owner && dot.intersects(box)) return false;
    }
    const QRectF clear = box.adjusted(-gap, -gap, gap, gap);
    return std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(clear); });
  };
  // The leading labels, each with the reach of its boxes.
  std::vector<std::pair<std::size_t, QRectF>> waiting;
  for (std::size_t i = 0; i < count; ++i) {
    if (!flag(leading, i) || onASpot[i] || boxes[i].empty()) continue;
    QRectF reach;
    for (const QRectF& box : boxes[i]) reach |= box;
    waiting.emplace_back(i, reach.adjusted(-gap, -gap, gap, gap));
  }
  // The first of the leading labels after the current one that taking `box` would leave without
  // room, or `count` for none.
  std::size_t firstWaiting = 0;
  const auto firstLeftWithoutRoom = [&](const QRectF& box) {
    while (firstWaiting < waiting.size() && waiting[firstWaiting].first <= current) ++firstWaiting;
    const QRectF clear = box.adjusted(-gap, -gap, gap, gap);
    for (std::size_t w = firstWaiting; w < waiting.size(); ++w) {
      const auto& [j, reach] = waiting[w];
      if (!reach.intersects(box)) continue;
      bool room = false, roomAfter = false;
      for (const QRectF& b : boxes[j]) {
        if (!isFree(b, j)) continue;
        room = true;
        if (!b.intersects(clear)) {
          roomAfter = true;
          break;
        }
      }
      if (room && !roomAfter) return j;
    }
    return count;
  };

  for (current = 0; current < count; ++current) {
    if (onASpot[current]) continue;
    // Its first free box that leaves every leading label after it some room, else the one whose
    // loss is the least important.
    std::size_t leastLoss = 0;
    for (std::size_t b = 0; b < boxes[current].size() && leastLoss < count; ++b) {
      const QRectF& box = boxes[current][b];
      if (!isFree(box, current)) continue;
      const std::size_t lost = firstLeftWithoutRoom(box);
      if (chosen[current] < 0 || lost > leastLoss) {
        leastLoss = lost;
        chosen[current] = int(b);
      }
    }
    if (chosen[current] >= 0) taken.push_back(boxes[current][std::size_t(chosen[current])]);
  }
  return chosen;
}

const BaseMap::CellPaths& BaseMap::cell(int level, int x, int y) {
  const std::uint64_t key = std::uint64_t(level) << 40 | std::uint64_t(y) << 20 | std::uint64_t(x);
  auto it = m_cells.find(key);
  if (it != m_cells.end()) return *it->second;
  auto paths = std::make_unique<CellPaths>();
  paths->layers = m_data->cell(level, x, y).layers;
  return *m_cells.emplace(key, std::move(paths)).first->second;
}

void BaseMap::paint(QPainter& painter, const View& view) {
  const QRectF target(QPointF(0, 0), view.size);
  if (m_data->isEmpty()) {
    painter.fillRect(target, kLand);  // no data: a plain land-coloured map
  } else {
    painter.fillRect(target, kWater);
    const double worldSize = kTileSize * std::pow(2.0, view.zoom);
    const QPointF half(view.size.width() / 2.0 / worldSize, view.size.height() / 2.0 / worldSize);
    const QPointF topLeft = view.centre - half;
    const QPointF bottomRight = view.centre + half;
    const int level = m_data->levelForZoom(view.zoom);
    const int grid = m_data->gridSize(level);
    auto cellIndex = [grid](double v) { return std::clamp(int(std::floor(v * grid)), 0, grid - 1); };
    const int x0 = cellIndex(topLeft.x()), x1 = cellIndex(bottomRight.x());
    const int y0 = cellIndex(topLeft.y()), y1 = cellIndex(bottomRight.y());

    // Decoded cells are kept; when too many are, start afresh before this
    // frame's cells are taken, never while holding them.
    const std::size_t visible = std::size_t(x1 - x0 + 1) * std::size_t(y1 - y0 + 1);
    if (m_cells.size() + visible > kMaxCells) m_cells.clear();
    std::vector<const CellPaths*> cells;
    cells.reserve(visible);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (m_data->hasCell(level, x, y)) cells.push_back(&cell(level, x, y));
      }
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(
        QTransform(worldSize, 0, 0, worldSize, view.size.width() / 2.0 - view.centre.x() * worldSize,
                   view.size.height() / 2.0 - view.centre.y() * worldSize),
        true);
    painter.setPen(Qt::NoPen);
    for (const CellPaths* c : cells) painter.fillPath(c->layers[BaseMapData::Land], kLand);
    for (const CellPaths* c : cells) painter.fillPath(c->layers[BaseMapData::Lakes], kWater);
    QPen statePen(kStateBorder, 1.0);
    statePen.setCosmetic(true);
    QPen countryPen(kCountryBorder, 1.0);
    countryPen.setCosmetic(true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(statePen);
    for (const CellPaths* c : cells) painter.drawPath(c->layers[BaseMapData::StateBorders]);
    painter.setPen(countryPen);
    for (const CellPaths* c : cells) painter.drawPath(c->layers[BaseMapData::CountryBorders]);
    painter.restore();
  }
  paintLabels(painter, view);
}

const BaseMap::Style& BaseMap::style(int index) {
  if (!m_styles[index]) {
    const QFont font = fontOf(index);
    m_styles[index] = std::make_unique<Style>(Style{font, QFontMetricsF(font)});
  }
  return *m_styles[index];
}

QSizeF BaseMap::labelSize(std::int64_t key, const QString& text, int styleIndex) {
  auto it = m_labelWidths.find(key);
  if (it == m_labelWidths.end()) {
    if (m_labelWidths.size() > kMaxLabelSizes) m_labelWidths.clear();
    it = m_labelWidths.emplace(key, style(styleIndex).metrics.horizontalAdvance(text)).first;
  }
  return {it->second + 2 * kHalo, style(styleIndex).metrics.height() + 2 * kHalo};
}

const QPixmap& BaseMap::labelImage(std::int64_t key, const QString& text, int styleIndex, qreal ratio) {
  if (ratio != m_labelRatio || m_labelImages.size() > kMaxLabelImages) {
    m_labelImages.clear();
    m_labelRatio = ratio;
  }
  auto it = m_labelImages.find(key);
  if (it != m_labelImages.end()) return it->second;

  // The text over a white halo, so that it reads on land, water and borders:
  // the text drawn around itself in white (glyphs come from the font cache;
  // stroking their outlines costs a hundred times more).
  const Style& s = style(styleIndex);
  const QSizeF size = labelSize(key, text, styleIndex);
  QPixmap image((size * ratio).toSize() + QSize(1, 1));
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(s.font);
  const QPointF baseline(kHalo, kHalo + s.metrics.ascent());
  p.setPen(kHaloColour);
  for (int i = 0; i < 8; ++i) {
    const double angle = i * std::numbers::pi / 4;
    p.drawText(baseline + QPointF(std::cos(angle), std::sin(angle)) * (kHalo * 0.75), text);
  }
  p.setPen(styleIndex >= StateName ? kStateText : kCityText);
  p.drawText(baseline, text);
  p.end();
  return m_labelImages.emplace(key, std::move(image)).first->second;
}

void BaseMap::paintLabels(QPainter& painter, const View& view) {
  // The names chosen depend on the view alone: a frame that did not move (a marker changed, the
  // map was uncovered) draws the last choice again.
  const bool sameView = m_labelsView && m_labelsView->size.width() == view.size.width() &&
                        m_labelsView->size.height() == view.size.height() &&
                        m_labelsView->centre.x() == view.centre.x() &&
                        m_labelsView->centre.y() == view.centre.y() && m_labelsView->zoom == view.zoom;
  if (!sameView) {
    chooseLabels(view);
    m_labelsView = view;
  }
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (std::size_t i = 0; i < m_labels.size(); ++i) {
    const Drawn& d = m_drawn[i];
    if (d.dot) {
      painter.setPen(QPen(Qt::white, 1.2));
      painter.setBrush(kDot);
      painter.drawEllipse(*d.dot, kDotRadius, kDotRadius);
    }
    painter.drawPixmap(d.at, labelImage(d.key, m_labels[i].text, d.style, ratio));
  }
  painter.restore();
}

void BaseMap::chooseLabels(const View& view) {
  m_labels.clear();
  m_drawn.clear();
  const double worldSize = kTileSize * std::pow(2.0, view.zoom);
  const QPointF middle(view.size.width() / 2.0, view.size.height() / 2.0);
  auto toView = [&](QPointF world) { return middle + (world - view.centre) * worldSize; };
  const QRectF bounds = QRectF(QPointF(0, 0), view.size).adjusted(2, 2, -2, -2);
  const bool dots = view.zoom < kCentredZoom;

  struct Candidate {
    std::int64_t key;
    QString text;
    int style;
    QPointF anchor;
    Label::Kind kind;
    std::vector<QRectF> boxes;   // where the text may go, best first
    std::vector<QRectF> claims;  // what each of those covers, its dot included
    double standing = 0;         // a place's weight in the order of names
    bool leading = false;        // a city or capital, named before the states
    bool capital = false;
    // A state named in full where it finds room, else by its code: its boxes from codeFrom on.
    std::size_t codeFrom = std::numeric_limits<std::size_t>::max();
    QString code{};
  };
  const auto dotAt = [](QPointF anchor) {
    return QRectF(anchor - QPointF(kDotRadius, kDotRadius), QSizeF(2 * kDotRadius, 2 * kDotRadius));
  };
  auto sizeOf = [&](std::int64_t key, const QString& text, int style) { return labelSize(key, text, style); };
  // Cities and capitals first, then the states, then the towns: a view names
  // its cities, then says which states it shows.
  std::vector<Candidate> cities, states, towns;

  const std::uint32_t smallest = smallestPopulationAt(view.zoom);
  // A city the map names two levels further out keeps its name where a state's would cover it.
  const std::uint32_t largest = std::max<std::uint32_t>(smallestPopulationAt(view.zoom - 2), 100000);
  const auto& all = m_names->places();
  for (std::size_t i = 0; i < all.size() && all[i].population >= smallest; ++i) {
    const PlaceNames::Place& place = all[i];
    // Around a city its parts stand for it only once the map names quarters.
    if (place.part && dots) continue;
    const QPointF anchor = toView(place.world);
    if (!bounds.contains(anchor)) continue;
    const int style = styleOfPopulation(place.population);
    Candidate c{std::int64_t(i) * kStyleCount + style,
                place.name,
                style,
                anchor,
                Label::City,
                {},
                {},
                standingOf(place),
                place.capital || place.population >= largest,
                place.capital};
    const QSizeF size = sizeOf(c.key, c.text, c.style);
    const QSizeF half = size / 2;
    // Beside the dot (right, above, below, left), or without dots centred on
    // the place, then just above or below it.
    if (dots) {
      const double off = kDotRadius + 2 - kHalo;
      c.boxes = {QRectF(QPointF(anchor.x() + off, anchor.y() - half.height()), size),
                 QRectF(QPointF(anchor.x() - half.width(), anchor.y() - off - size.height()), size),
                 QRectF(QPointF(anchor.x() - half.width(), anchor.y() + off), size),
                 QRectF(QPointF(anchor.x() - off - size.width(), anchor.y() - half.height()), size)};
      const QRectF dot = dotAt(anchor);
      for (const QRectF& box : c.boxes) c.claims.push_back(box.united(dot));
    } else {
      c.boxes = {QRectF(anchor - QPointF(half.width(), half.height()), size),
                 QRectF(QPointF(anchor.x() - half.width(), anchor.y() - size.height() + kHalo), size),
                 QRectF(QPointF(anchor.x() - half.width(), anchor.y() - kHalo), size)};
      c.claims = c.boxes;
    }
    (c.leading ? cities : towns).push_back(std::move(c));
  }

  // The states in view, named where their name or postal code fits in their
  // visible part.
  if (view.zoom >= kStateCodeZoom) {
    const QSizeF span = view.size / worldSize;
    const QRectF world(view.centre - QPointF(span.width(), span.height()) / 2, span);
    const auto& list = m_names->states();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto [spans, part] = visiblePartOf(list[i].outline, world);
      if (spans.empty()) continue;
      const double width = part.width() * worldSize * 0.8;
      const std::int64_t key = -std::int64_t(i + 1) * kStyleCount;
      Candidate c{0, {}, 0, toView(spans.front().middle), Label::State, {}, {}};
      // Its name where that fits in its part, then its postal code where the name finds no room.
      const std::pair<int, QString> forms[] = {{StateName, list[i].name.toUpper()},
                                               {StateCode, list[i].code}};
      for (const auto& [style, text] : forms) {
        if (style == StateName && view.zoom < kStateNameZoom) continue;
        const QSizeF size = sizeOf(key - style, text, style);
        if (size.width() > width) continue;
        if (c.boxes.empty()) {
          c.key = key - style;
          c.text = text;
          c.style = style;
        } else {
          c.codeFrom = c.boxes.size();
          c.code = text;
        }
        const auto boxAt = [&](QPointF world) {
          return QRectF(toView(world) - QPointF(size.width() / 2, size.height() / 2), size);
        };
        // The middles of the spans, then towards either end of those with room to spare: a name
        // can step aside from a city's.
        for (const Span& span : spans) c.boxes.push_back(boxAt(span.middle));
        for (const Span& span : spans) {
          const double shift = (span.width * worldSize - size.width()) / 2 - kLabelGap;
          if (shift < size.height()) continue;
          for (const double side : {-shift, shift})
            c.boxes.push_back(boxAt(span.middle + QPointF(side / worldSize, 0)));
        }
      }
      if (c.boxes.empty()) continue;
      c.claims = c.boxes;
      states.push_back(std::move(c));
    }
  }

  const auto byStanding = [](const Candidate& a, const Candidate& b) { return a.standing > b.standing; };
  std::stable_sort(cities.begin(), cities.end(), byStanding);
  std::stable_sort(towns.begin(), towns.end(), byStanding);
  std::vector<Candidate> candidates = std::move(cities);
  for (auto* group : {&states, &towns})
    std::move(group->begin(), group->end(), std::back_inserter(candidates));
  std::vector<std::vector<QRectF>> claims;
  std::vector<QRectF> placeDots;
  std::vector<bool> leading, capitals;
  claims.reserve(candidates.size());
  placeDots.reserve(candidates.size());
  leading.reserve(candidates.size());
  capitals.reserve(candidates.size());
  for (const Candidate& c : candidates) {
    claims.push_back(c.claims);
    placeDots.push_back(c.kind == Label::City ? dotAt(c.anchor) : QRectF());
    leading.push_back(c.leading);
    capitals.push_back(c.capital);
  }
  const std::vector<int> chosen = placeLabels(claims, placeDots, bounds, kLabelGap, leading,
                                              view.zoom >= kCapitalDotsZoom ? capitals : std::vector<bool>());

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (chosen[i] < 0) continue;
    const Candidate& c = candidates[i];
    const std::size_t b = std::size_t(chosen[i]);
    const QRectF box = c.boxes[b];
    const bool byCode = b >= c.codeFrom;
    // Whole points keep the text sharp.
    m_drawn.push_back({byCode ? c.key + c.style - StateCode : c.key, byCode ? int(StateCode) : c.style,
                       box.topLeft().toPoint(),
                       dots && c.kind == Label::City ? std::optional(c.anchor) : std::nullopt});
    m_labels.push_back({byCode ? c.code : c.text, box.adjusted(kHalo, kHalo, -kHalo, -kHalo), c.kind});
  }
}

}  // namespace halvery
