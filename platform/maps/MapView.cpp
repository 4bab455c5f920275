/*
 * Draws a slippy map in a widget: coordinates are projected with Web Mercator onto a unit square,
 * scaled by the camera's zoom, and centred on the camera in the middle of the view. Markers and
 * polylines are held by the view as shared_ptrs, and each keeps a back-pointer to its view so its
 * setters can repaint it. A marker's m_index is its slot in m_markers; drawing and hit-testing
 * rely on it. Every camera change, including animation frames, drags, wheel zooms and resizes,
 * goes through constrainedCamera, so the view never shows past the world's edges. Taps select
 * markers or report coordinates through handlers, and markers with different icons that overlap on
 * screen are spread into a row when drawn.
 */
#include "platform/maps/MapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/maps/BaseMap.h"
#include "platform/maps/LocationManager.h"
#include "platform/widgets/Animations.h"

namespace halvery {

namespace {

// The latitude at which worldPoint's y reaches 0 (its negative gives 1), so the projected world is
// a square.
constexpr double kMaxLatitude = 85.0511287798066;
// The world's width in pixels at zoom 0; each zoom level doubles it, e.g. zoom 2 gives 1024.
constexpr double kTileSize = 256.0;
// How far, as a Manhattan length in pixels, a press may move and still count as a tap rather than
// a drag.
constexpr double kTapSlop = 6.0;
constexpr double kMarkerMargin = 64.0;  // markers this far off screen may still show a part
// Icons side by side in a gathering overlap by a fifth, so the row reads as one place.
constexpr double kRowSpacing = 0.8;

// The halo around the device's dot uses the same RGB at alpha 50.
const QColor kMyLocation(0x1f, 0x6f, 0xe5);

float clampZoom(float zoom) {
  return std::clamp(zoom, MapView::kMinZoom, MapView::kMaxZoom);
}

// Longitude is left alone here; constrainedCamera keeps the sides within the world.
CameraPosition clampCamera(CameraPosition camera) {
  camera.latitude = std::clamp(camera.latitude, -kMaxLatitude, kMaxLatitude);
  camera.zoom = clampZoom(camera.zoom);
  return camera;
}

// A null image gives a null pixmap, which iconSize and paintEvent replace with the default pin. If
// the cache has dropped the entry, the image is converted again.
QPixmap pixmapOf(const QImage& image) {
  if (image.isNull()) return {};
  // Many markers share one icon: convert it once.
  const QString key = QStringLiteral("halvery-marker-%1").arg(image.cacheKey());
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
  }
  return pixmap;
}

// A 22 by 32 pin in logical pixels, drawn at the device pixel ratio, with its tip at the bottom
// centre (11, 31).
QPixmap makeDefaultIcon(qreal ratio) {
  QPixmap pixmap(QSize(22, 32) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pin;
  pin.moveTo(11, 31);
  pin.cubicTo(7, 22, 1, 17, 1, 11);
  pin.arcTo(QRectF(1, 1, 20, 20), 180, -180);
  pin.cubicTo(21, 17, 15, 22, 11, 31);
  p.setPen(QPen(QColor(0x9b, 0x1c, 0x1c), 1));
  p.setBrush(QColor(0xe5, 0x3e, 0x3e));
  p.drawPath(pin);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(11, 11), 3.5, 3.5);
  return pixmap;
}

}  // namespace

// ----- MapMarker

MapMarker::MapMarker(GeoCoordinate position) : m_position(position), m_world(MapView::worldPoint(position)) {}

MapMarker::~MapMarker() = default;

// addMarker calls shared_from_this, so a marker must be owned by a shared_ptr before it is put on
// a map.
std::shared_ptr<MapMarker> MapMarker::markerWithPosition(GeoCoordinate position) {
  return std::shared_ptr<MapMarker>(new MapMarker(position));
}

// The world point is cached so that markerPoints does not project every marker again on each
// paint.
void MapMarker::setPosition(GeoCoordinate position) {
  m_position = position;
  m_world = MapView::worldPoint(position);
  changed();
}

void MapMarker::setIcon(const QPixmap& icon) {
  m_icon = icon;
  changed();
}

void MapMarker::setIcon(const QImage& icon) {
  setIcon(pixmapOf(icon));
}

void MapMarker::setGroundAnchor(QPointF anchor) {
  m_groundAnchor = anchor;
  changed();
}

// addMarker and removeMarker set m_map; moving to another view takes the marker off the old one
// first, and nullptr only takes it off.
void MapMarker::setMap(MapView* map) {
  if (map == m_map) return;
  if (m_map) m_map->removeMarker(this);
  if (map) map->addMarker(this);
}

// Only repaints, and only while the marker is on a view.
void MapMarker::changed() {
  if (m_map) m_map->update();
}

// ----- MapPolyline

MapPolyline::MapPolyline(std::vector<GeoCoordinate> path) : m_path(std::move(path)) {}

MapPolyline::~MapPolyline() = default;

std::shared_ptr<MapPolyline> MapPolyline::polylineWithPath(std::vector<GeoCoordinate> path) {
  return std::shared_ptr<MapPolyline>(new MapPolyline(std::move(path)));
}

void MapPolyline::setPath(std::vector<GeoCoordinate> path) {
  m_path = std::move(path);
  changed();
}

void MapPolyline::setStrokeWidth(double width) {
  m_strokeWidth = width;
  changed();
}

void MapPolyline::setStrokeColor(const QColor& colour) {
  m_strokeColor = colour;
  changed();
}

// Works like MapMarker::setMap, through addPolyline and removePolyline.
void MapPolyline::setMap(MapView* map) {
  if (map == m_map) return;
  if (m_map) m_map->removePolyline(this);
  if (map) map->addPolyline(this);
}

void MapPolyline::changed() {
  if (m_map) m_map->update();
}

// ----- MapView

MapView::MapView(QWidget* parent) : QWidget(parent), m_baseMap(std::make_unique<BaseMap>()) {
  // Qt does not erase the widget before each paint, so the base map, which is drawn first, has to
  // cover the whole view.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  // Not yet constrained: the first resize passes this camera through constrainedCamera.
  m_camera = {0.0, 0.0, kMinZoom};
}

// Clearing the back-pointers stops markers and polylines held elsewhere from calling update() on a
// destroyed view.
MapView::~MapView() {
  stopCameraAnimation();
  for (const auto& marker : m_markers) marker->m_map = nullptr;
  for (const auto& polyline : m_polylines) polyline->m_map = nullptr;
}

// x runs from 0 in the west to 1 in the east, and y from 0 at the northern limit to 1 at the
// southern. For example, (0, 0) maps to (0.5, 0.5), and longitude 90 gives x = 0.75.
QPointF MapView::worldPoint(GeoCoordinate coordinate) {
  const double lat = std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
  const double x = (coordinate.longitude + 180.0) / 360.0;
  const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0;
  return {x, y};
}

// The inverse of worldPoint; an x outside 0..1 gives a longitude outside -180..180, because
// nothing is wrapped.
GeoCoordinate MapView::coordinateForWorldPoint(QPointF world) {
  const double longitude = world.x() * 360.0 - 180.0;
  const double n = std::numbers::pi * (1.0 - 2.0 * world.y());
  const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
  return {latitude, longitude};
}

// For example, zoom 3 gives 256 * 8 = 2048 pixels across the world.
double MapView::worldSize() const {
  return kTileSize * std::pow(2.0, double(m_camera.zoom));
}

// The camera's coordinate is drawn at the widget's middle, and offsets in world units are scaled
// to pixels.
QPointF MapView::screenPoint(QPointF world) const {
  const QPointF centre = worldPoint({m_camera.latitude, m_camera.longitude});
  const double size = worldSize();
  return QPointF(width() / 2.0, height() / 2.0) + (world - centre) * size;
}

QPointF MapView::pointForCoordinate(GeoCoordinate coordinate) const {
  return screenPoint(worldPoint(coordinate));
}

// The inverse of pointForCoordinate for the current camera and size.
GeoCoordinate MapView::coordinateForPoint(QPointF point) const {
  const QPointF centre = worldPoint({m_camera.latitude, m_camera.longitude});
  const QPointF world = centre + (point - QPointF(width() / 2.0, height() / 2.0)) / worldSize();
  return coordinateForWorldPoint(world);
}

CameraPosition MapView::constrainedCamera(CameraPosition camera) const {
  camera = clampCamera(camera);
  // The map does not repeat: the world is never smaller than the view, and the view shows nothing
  // past its edges (the Mercator limits above and below, the antimeridian at the sides).
  const double longest = std::max(width(), height());
  if (longest > 0) camera.zoom = clampZoom(std::max(camera.zoom, float(std::log2(longest / kTileSize))));
  const double size = kTileSize * std::pow(2.0, double(camera.zoom));
  const QPointF half(width() / 2.0 / size, height() / 2.0 / size);
  const QPointF at = worldPoint({camera.latitude, camera.longitude});
  // When the view spans the whole world along an axis, the world is centred on that axis instead.
  const auto within = [](double v, double reach) {
    return reach >= 0.5 ? 0.5 : std::clamp(v, reach, 1.0 - reach);
  };
  const QPointF kept(within(at.x(), half.x()), within(at.y(), half.y()));
  // Only a side that was past an edge changes: a camera within keeps its values exactly.
  if (kept.y() != at.y()) camera.latitude = coordinateForWorldPoint(kept).latitude;
  if (kept.x() != at.x()) camera.longitude = coordinateForWorldPoint(kept).longitude;
  return camera;
}

// Every camera change ends here, so the view repaints and cameraChanged is emitted only when the
// constrained camera actually differs.
void MapView::setCameraAtOnce(CameraPosition camera) {
  camera = constrainedCamera(camera);
  if (camera == m_camera) return;
  m_camera = camera;
  update();
  emit cameraChanged();
}

void MapView::setCamera(const CameraPosition& camera) {
  stopCameraAnimation();
  setCameraAtOnce(camera);
}

// Disconnecting first means no later valueChanged or finished from the old animation can move the
// camera.
void MapView::stopCameraAnimation() {
  if (m_cameraAnimation) {
    m_cameraAnimation->disconnect(this);
    m_cameraAnimation->stop();
    m_cameraAnimation->deleteLater();
  }
}

// The end is constrained once, up front. The centre moves in a straight line in world space and
// zoom changes linearly, both eased by InOutCubic. A zero duration from Animations::duration jumps
// straight to the end.
void MapView::animateToCameraPosition(const CameraPosition& target) {
  stopCameraAnimation();
  const CameraPosition end = constrainedCamera(target);
  const int duration = Animations::duration(kCameraAnimationMs);
  if (duration <= 0) {
    setCameraAtOnce(end);
    return;
  }
  const CameraPosition start = m_camera;
  const QPointF startWorld = worldPoint({start.latitude, start.longitude});
  const QPointF endWorld = worldPoint({end.latitude, end.longitude});
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(duration);
  animation->setEasingCurve(QEasingCurve::InOutCubic);
  // Each frame also passes through setCameraAtOnce and is constrained again, so the camera never
  // shows past the edges.
  connect(animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
    const double t = value.toDouble();
    // The last frame lands exactly on the end, so rounding in the projection leaves no small
    // offset.
    if (t >= 1.0) {
      setCameraAtOnce(end);
      return;
    }
    const GeoCoordinate c = coordinateForWorldPoint(startWorld + (endWorld - startWorld) * t);
    // Longitude from the start so that values outside -180..180 stay as given.
    const double longitude = start.longitude + (end.longitude - start.longitude) * t;
    setCameraAtOnce({c.latitude, longitude, float(start.zoom + (end.zoom - start.zoom) * t)});
  });
  // If the last frame has already placed the end, setCameraAtOnce sees an equal camera and does
  // nothing.
  connect(animation, &QAbstractAnimation::finished, this, [this, animation, end] {
    setCameraAtOnce(end);
    animation->deleteLater();
  });
  m_cameraAnimation = animation;
  animation->start();
}

void MapView::animateToLocation(GeoCoordinate location) {
  animateToCameraPosition({location.latitude, location.longitude, m_camera.zoom});
}

void MapView::animateToZoom(float zoom) {
  animateToCameraPosition({m_camera.latitude, m_camera.longitude, zoom});
}

// The caller gets its own copy of the list, and it shares ownership of the markers.
std::vector<std::shared_ptr<MapMarker>> MapView::markers() const {
  return m_markers;
}

// m_index has to match the marker's slot in m_markers: removeMarker, markerPoints and paintEvent
// index by it. setMap calls this only for a marker not already on this view.
void MapView::addMarker(MapMarker* marker) {
  marker->m_map = this;
  marker->m_index = m_markers.size();
  m_markers.push_back(marker->shared_from_this());
  update();
}

// The order changes: with [A, B, C], removing A gives [C, B] and C.m_index 0. Later markers are
// drawn on top and hit first, so removal can change which marker covers another.
void MapView::removeMarker(MapMarker* marker) {
  // Swap with the last one: taking thousands of markers off stays linear.
  const std::size_t index = marker->m_index;
  // Holding the last reference here keeps the marker alive until its back-pointer and the
  // selection are cleared.
  std::shared_ptr<MapMarker> keep = std::move(m_markers[index]);
  if (index + 1 != m_markers.size()) {
    m_markers[index] = std::move(m_markers.back());
    m_markers[index]->m_index = index;
  }
  m_markers.pop_back();
  marker->m_map = nullptr;
  if (m_selectedMarker.get() == marker) m_selectedMarker.reset();
  update();
}

// Polylines keep no index: removal scans the list and draw order follows insertion.
void MapView::addPolyline(MapPolyline* polyline) {
  polyline->m_map = this;
  m_polylines.push_back(polyline->shared_from_this());
  update();
}

void MapView::removePolyline(MapPolyline* polyline) {
  // Keeps the polyline alive while the list, which may hold its last reference, is erased.
  std::shared_ptr<MapPolyline> keep = polyline->shared_from_this();
  std::erase_if(m_polylines, [polyline](const auto& p) { return p.get() == polyline; });
  polyline->m_map = nullptr;
  update();
}

// The lists are moved into locals, so the view is already empty while back-pointers are cleared,
// and the locals keep the objects alive until the function returns.
void MapView::clear() {
  const auto markers = std::move(m_markers);
  m_markers.clear();
  for (const auto& marker : markers) marker->m_map = nullptr;
  const auto polylines = std::move(m_polylines);
  m_polylines.clear();
  for (const auto& polyline : polylines) polyline->m_map = nullptr;
  m_selectedMarker.reset();
  update();
}

// A marker on another view, or not on any view, counts as nullptr; repaints only when the
// selection changes.
void MapView::setSelectedMarker(MapMarker* marker) {
  if (marker && marker->m_map != this) marker = nullptr;
  std::shared_ptr<MapMarker> selected = marker ? marker->shared_from_this() : nullptr;
  if (selected == m_selectedMarker) return;
  m_selectedMarker = std::move(selected);
  update();
}

// tapAtPoint calls the handler only while both the handler and the context are set.
void MapView::setMarkerTapHandler(QObject* context, MarkerTapHandler handler) {
  m_markerTapContext = context;
  m_markerTapHandler = std::move(handler);
}

void MapView::setCoordinateTapHandler(QObject* context, CoordinateTapHandler handler) {
  m_coordinateTapContext = context;
  m_coordinateTapHandler = std::move(handler);
}

void MapView::setMyLocationEnabled(bool enabled) {
  m_myLocationEnabled = enabled;
  update();
}

// Stored even while the dot is hidden, so that enabling it shows the latest position.
void MapView::setMyLocation(std::optional<GeoCoordinate> location) {
  m_myLocation = location;
  if (m_myLocationEnabled) update();
}

// Drops the previous manager's connection and shows the new one's last reported position at once;
// each update then shows the newest location in the list.
void MapView::setLocationSource(LocationManager* manager) {
  disconnect(m_locationSource);
  setMyLocation(manager ? manager->location() : std::nullopt);
  if (!manager) return;
  m_locationSource = connect(manager, &LocationManager::didUpdateLocations, this,
                             [this](const QList<GeoCoordinate>& locations) {
                               if (!locations.isEmpty()) setMyLocation(locations.last());
                             });
}

// Before the first paint creates the default pin, markers without an icon measure as its 22 by 32
// size.
QSizeF MapView::iconSize(const MapMarker& marker) const {
  const QPixmap& icon = marker.m_icon.isNull() ? m_defaultIcon : marker.m_icon;
  return icon.isNull() ? QSizeF(22, 32) : icon.deviceIndependentSize();
}

// The ground anchor is a fraction of the icon's size. For example, anchor (0.5, 1) on a 22 by 32
// icon at point (100, 200) gives the rect (89, 168, 22, 32), with the bottom centre on the point.
QRectF MapView::markerRect(const MapMarker& marker, QPointF point) const {
  const QSizeF size = iconSize(marker);
  return QRectF(point.x() - marker.m_groundAnchor.x() * size.width(),
                point.y() - marker.m_groundAnchor.y() * size.height(), size.width(), size.height());
}

// Returns one screen point per marker, indexed like m_markers: the projected point, or a slot in a
// row where markers with different icons overlap.
std::vector<QPointF> MapView::markerPoints() const {
  const double size = worldSize();
  const QPointF centre = worldPoint({m_camera.latitude, m_camera.longitude});
  const QPointF middle(width() / 2.0, height() / 2.0);
  std::vector<QPointF> points(m_markers.size());
  for (std::size_t i = 0; i < m_markers.size(); ++i)
    points[i] = middle + (m_markers[i]->m_world - centre) * size;
  // A single marker can overlap nothing.
  if (m_markers.size() < 2) return points;

  // Icons are told apart by their pixmap: markers of a kind share one.
  struct Look {
    qint64 key;
    QSizeF reach;  // half the icon
  };
  // Only markers within the view plus the margin get a look. Markers off screen are never gathered
  // and keep their projected points.
  std::vector<Look> looks;
  const QRectF area = QRectF(rect()).adjusted(-kMarkerMargin, -kMarkerMargin, kMarkerMargin, kMarkerMargin);
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> lookOf(m_markers.size(), kNone);  // none: off screen
  // The grid's cell size: the largest half-icon width or height among the looks, and at least one
  // pixel.
  double cell = 1.0;
  for (std::size_t i = 0, last = kNone; i < m_markers.size(); ++i) {
    if (!area.contains(points[i])) continue;
    const qint64 key = m_markers[i]->m_icon.cacheKey();
    // Runs of markers sharing an icon skip the search through looks.
    if (last == kNone || looks[last].key != key) {
      last = std::size_t(
          std::find_if(looks.begin(), looks.end(), [key](const Look& l) { return l.key == key; }) -
          looks.begin());
      if (last == looks.size()) {
        looks.push_back({key, iconSize(*m_markers[i]) / 2});
        cell = std::max({cell, looks.back().reach.width(), looks.back().reach.height()});
      }
    }
    lookOf[i] = last;
  }
  // When every visible marker has the same icon there are no rows to lay out, so points are used
  // unchanged.
  if (looks.size() < 2) return points;

  // A marker joins the nearest gathering whose first marker's icon would
  // cover its point by more than half, else starts one; a grid of cells as
  // large as that reach finds the candidates among the 3 x 3 around it.
  const int columns = int(std::ceil(area.width() / cell));
  const int rows = int(std::ceil(area.height() / cell));
  struct Gathering {
    std::size_t first;
    std::size_t nextInCell;               // the previous one started in its cell
    std::vector<std::size_t> rowOfLooks;  // once a second icon joins: the looks in order of appearance
  };
  std::vector<Gathering> gatherings;
  std::vector<std::size_t> cells(std::size_t(columns) * std::size_t(rows), kNone);  // the last one started
  std::vector<std::size_t> gatheringOf(m_markers.size(), kNone);
  for (std::size_t i = 0; i < m_markers.size(); ++i) {
    if (lookOf[i] == kNone) continue;
    const QPointF p = points[i];
    // The min keeps a point on the right or bottom edge of the area inside the last cell.
    const int cx = std::min(int((p.x() - area.left()) / cell), columns - 1);
    const int cy = std::min(int((p.y() - area.top()) / cell), rows - 1);
    std::size_t best = kNone;
    double bestDistance = 0;
    for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, rows - 1); ++y) {
      for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, columns - 1); ++x) {
        // Walks the chain of gatherings started in this cell, newest first.
        for (std::size_t g = cells[std::size_t(y) * std::size_t(columns) + std::size_t(x)]; g != kNone;
             g = gatherings[g].nextInCell) {
          const std::size_t first = gatherings[g].first;
          const QPointF d = p - points[first];
          const QSizeF reach = looks[lookOf[first]].reach;
          // A candidate must lie within the first marker's half-icon on both axes. With a reach of
          // (11, 16), a point 10 px right and 5 px down qualifies, but one 12 px right does not.
          if (std::abs(d.x()) >= reach.width() || std::abs(d.y()) >= reach.height()) continue;
          // Squared distances are enough to choose the nearest candidate.
          const double distance = QPointF::dotProduct(d, d);
          if (best == kNone || distance < bestDistance) {
            best = g;
            bestDistance = distance;
          }
        }
      }
    }
    // The new gathering becomes the head of its cell's chain and links to the one started there
    // before it.
    if (best == kNone) {
      std::size_t& last = cells[std::size_t(cy) * std::size_t(columns) + std::size_t(cx)];
      gatherings.push_back({i, last, {}});
      best = last = gatherings.size() - 1;
    }
    Gathering& gathering = gatherings[best];
    auto& row = gathering.rowOfLooks;
    // The row starts only when a second look joins, with the first marker's look first. For
    // example, with looks A, A, B the row stays empty at the second A and becomes [A, B] at B.
    if (row.empty() && lookOf[i] != lookOf[gathering.first]) row.push_back(lookOf[gathering.first]);
    if (!row.empty() && std::find(row.begin(), row.end(), lookOf[i]) == row.end()) row.push_back(lookOf[i]);
    gatheringOf[i] = best;
  }

  // Where a gathering holds more than one icon, each icon takes its place in a
  // row centred on the first marker's point, and its markers stack there.
  std::vector<QPointF> drawn = points;
  // Gatherings with an empty row keep each marker at its own projected point.
  for (std::size_t i = 0; i < m_markers.size(); ++i) {
    if (gatheringOf[i] == kNone) continue;
    const Gathering& gathering = gatherings[gatheringOf[i]];
    const auto& row = gathering.rowOfLooks;
    if (row.empty()) continue;
    double widest = 0;
    for (std::size_t look : row) widest = std::max(widest, 2 * looks[look].reach.width());
    const auto slot = std::find(row.begin(), row.end(), lookOf[i]) - row.begin();
    // Slots are spread around the first marker's point. For example, three looks with widest 22
    // give offsets of -17.6, 0 and 17.6 pixels, and every marker of one look stacks at its slot.
    const double offset = (double(slot) - double(row.size() - 1) / 2) * widest * kRowSpacing;
    drawn[i] = points[gathering.first] + QPointF(offset, 0);
  }
  return drawn;
}

// Checks in reverse draw order: the selected marker, which is drawn last, then markers from last
// to first.
MapMarker* MapView::markerAtPoint(QPointF point) const {
  const std::vector<QPointF> points = markerPoints();
  if (m_selectedMarker && markerRect(*m_selectedMarker, points[m_selectedMarker->m_index]).contains(point))
    return m_selectedMarker.get();
  for (std::size_t i = m_markers.size(); i-- > 0;) {
    if (markerRect(*m_markers[i], points[i]).contains(point)) return m_markers[i].get();
  }
  return nullptr;
}

// A marker tap handler that returns true takes over the tap; otherwise the marker is selected and
// the camera moves to it.
void MapView::tapAtPoint(QPointF point) {
  if (MapMarker* marker = markerAtPoint(point)) {
    std::shared_ptr<MapMarker> keep = marker->shared_from_this();  // the handler may take it off
    if (m_markerTapHandler && m_markerTapContext && m_markerTapHandler(this, marker)) return;
    // The handler may have taken the marker off this view, so it is no longer selected or centred.
    if (marker->m_map != this) return;
    setSelectedMarker(marker);
    animateToLocation(marker->position());
    return;
  }
  // A tap on the bare map clears the selection and reports the tapped coordinate.
  setSelectedMarker(nullptr);
  if (m_coordinateTapHandler && m_coordinateTapContext)
    m_coordinateTapHandler(this, coordinateForPoint(point));
}

// Paints in layers: the base map, then routes, then markers with the selected one last over a
// shadow, then the device's dot.
void MapView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Made on the first paint at the widget's device pixel ratio, then reused.
  if (m_defaultIcon.isNull()) m_defaultIcon = makeDefaultIcon(devicePixelRatioF());

  m_baseMap->paint(
      p, {QSizeF(this->size()), worldPoint({m_camera.latitude, m_camera.longitude}), double(m_camera.zoom)});

  // Routes.
  if (!m_polylines.empty()) {
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& polyline : m_polylines) {
      // A path needs at least two points to draw a line.
      if (polyline->m_path.size() < 2) continue;
      QPainterPath path;
      path.moveTo(pointForCoordinate(polyline->m_path.front()));
      for (std::size_t i = 1; i < polyline->m_path.size(); ++i)
        path.lineTo(pointForCoordinate(polyline->m_path[i]));
      QPen pen(polyline->m_strokeColor, polyline->m_strokeWidth);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
  }

  // Markers: whole-point positions and no smoothing keep thousands of them fast.
  const QRectF visible =
      QRectF(event->rect()).adjusted(-kMarkerMargin, -kMarkerMargin, kMarkerMargin, kMarkerMargin);
  const std::vector<QPointF> points = markerPoints();
  auto drawMarker = [&](const MapMarker& marker) {
    const QPointF point = points[marker.m_index];
    if (!visible.contains(point)) return;
    const QPixmap& icon = marker.m_icon.isNull() ? m_defaultIcon : marker.m_icon;
    // Rounding the top left to whole pixels lets the pixmap be drawn without smoothing.
    p.drawPixmap(markerRect(marker, point).topLeft().toPoint(), icon);
  };
  for (const auto& marker : m_markers) {
    // The selected marker is skipped here so that it can be drawn last, on top of its shadow.
    if (marker != m_selectedMarker) drawMarker(*marker);
  }
  if (m_selectedMarker) {
    const QPointF point = points[m_selectedMarker->m_index];
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(point, 9, 4);
    drawMarker(*m_selectedMarker);
  }

  // The device's own position.
  if (m_myLocationEnabled && m_myLocation) {
    const QPointF point = pointForCoordinate(*m_myLocation);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kMyLocation.red(), kMyLocation.green(), kMyLocation.blue(), 50));
    p.drawEllipse(point, 14, 14);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(kMyLocation);
    p.drawEllipse(point, 6.5, 6.5);
  }
}

// Passing the current camera through setCameraAtOnce applies the new size's limits.
void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A larger view may reach past the world's edges from where the camera is.
  setCameraAtOnce(m_camera);
}

void MapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_pressed = true;
  m_dragging = false;
  m_pressPoint = event->position();
  m_lastDragPoint = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed) return;
  // The press becomes a drag once the pointer has moved more than kTapSlop, and any camera
  // animation stops then.
  if (!m_dragging && (event->position() - m_pressPoint).manhattanLength() > kTapSlop) {
    m_dragging = true;
    stopCameraAnimation();
  }
  if (!m_dragging) return;
  const QPointF delta = event->position() - m_lastDragPoint;
  m_lastDragPoint = event->position();
  // The camera moves against the pointer's motion: after a 10 px drag to the right, the new centre
  // is the coordinate 10 px left of the middle, so the map follows the pointer.
  const GeoCoordinate target = coordinateForPoint(QPointF(width() / 2.0, height() / 2.0) - delta);
  setCameraAtOnce({target.latitude, target.longitude, m_camera.zoom});
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a left press of our own goes to QWidget.
  if (!m_pressed || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  m_pressed = false;
  // Only a press that never became a drag counts as a tap.
  if (!m_dragging) tapAtPoint(event->position());
  m_dragging = false;
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  const GeoCoordinate at = coordinateForPoint(event->position());
  // Zooms in one level, centred on the clicked coordinate rather than keeping it under the
  // pointer.
  animateToCameraPosition({at.latitude, at.longitude, m_camera.zoom + 1.0f});
}

void MapView::wheelEvent(QWheelEvent* event) {
  // A standard wheel notch reports 120, and each notch changes zoom by 0.5, so one notch up adds
  // 0.5.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0.0) return;
  stopCameraAnimation();
  // Zoom about the pointer: the coordinate under it stays under it.
  const QPointF pointer = event->position();
  const GeoCoordinate under = coordinateForPoint(pointer);
  const float zoom = clampZoom(m_camera.zoom + float(steps * 0.5));
  const QPointF world = worldPoint(under);
  const double size = kTileSize * std::pow(2.0, double(zoom));
  // Picks the centre that puts the coordinate back under the pointer at the new zoom.
  const QPointF centreWorld = world - (pointer - QPointF(width() / 2.0, height() / 2.0)) / size;
  const GeoCoordinate centre = coordinateForWorldPoint(centreWorld);
  // Near the world's edges the constraint can shift this centre, so the coordinate may not stay
  // exactly under the pointer.
  setCameraAtOnce({centre.latitude, centre.longitude, zoom});
  event->accept();
}

}  // namespace halvery
