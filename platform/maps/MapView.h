#pragma once
// A map in Web Mercator over an offline base map (land and water, borders,
// place names), with a camera (latitude, longitude, zoom), markers with an
// icon and an attached object, polylines and the device's own position. Drag
// pans, the wheel zooms, a tap on a marker asks the tap handler first.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/maps/GeoCoordinate.h"

class QVariantAnimation;

namespace halvery {

class BaseMap;
class LocationManager;
class MapView;

struct CameraPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  float zoom = 0.0f;

  friend bool operator==(const CameraPosition&, const CameraPosition&) = default;
};

// A marker belongs to at most one map at a time; the map holds it while it is
// on it, and whoever made it may keep it to move, hide or show it again.
class MapMarker : public std::enable_shared_from_this<MapMarker> {
 public:
  static std::shared_ptr<MapMarker> markerWithPosition(GeoCoordinate position);
  ~MapMarker();
  MapMarker(const MapMarker&) = delete;
  MapMarker& operator=(const MapMarker&) = delete;

  GeoCoordinate position() const { return m_position; }
  void setPosition(GeoCoordinate position);

  // Null draws the map's default pin.
  const QPixmap& icon() const { return m_icon; }
  void setIcon(const QPixmap& icon);
  void setIcon(const QImage& icon);
  // Where the position sits in the icon: (0.5, 1) is the middle of its bottom.
  QPointF groundAnchor() const { return m_groundAnchor; }
  void setGroundAnchor(QPointF anchor);

  // The attached object (the user a marker stands for, say).
  const std::any& userData() const { return m_userData; }
  void setUserData(std::any data) { m_userData = std::move(data); }
  template <typename T>
  const T* userDataAs() const {
    return std::any_cast<T>(&m_userData);
  }

  // The map showing the marker, or null; setting null takes it off.
  MapView* map() const { return m_map; }
  void setMap(MapView* map);

 private:
  friend class MapView;
  explicit MapMarker(GeoCoordinate position);
  void changed();

  GeoCoordinate m_position;
  QPointF m_world;  // position in the unit Mercator square
  QPixmap m_icon;
  QPointF m_groundAnchor{0.5, 1.0};
  std::any m_userData;
  MapView* m_map = nullptr;  // cleared by the map when it goes
  std::size_t m_index = 0;   // place in the map's list
};

class MapPolyline : public std::enable_shared_from_this<MapPolyline> {
 public:
  static std::shared_ptr<MapPolyline> polylineWithPath(std::vector<GeoCoordinate> path);
  ~MapPolyline();
  MapPolyline(const MapPolyline&) = delete;
  MapPolyline& operator=(const MapPolyline&) = delete;

  const std::vector<GeoCoordinate>& path() const { return m_path; }
  void setPath(std::vector<GeoCoordinate> path);
  double strokeWidth() const { return m_strokeWidth; }
  void setStrokeWidth(double width);
  QColor strokeColor() const { return m_strokeColor; }
  void setStrokeColor(const QColor& colour);

  MapView* map() const { return m_map; }
  void setMap(MapView* map);

 private:
  friend class MapView;
  explicit MapPolyline(std::vector<GeoCoordinate> path);
  void changed();

  std::vector<GeoCoordinate> m_path;
  double m_strokeWidth = 1.0;
  QColor m_strokeColor{0x1f, 0x6f, 0xe5};
  MapView* m_map = nullptr;
};

class MapView : public QWidget {
  Q_OBJECT

 public:
  static constexpr float kMinZoom = 1.0f;
  static constexpr float kMaxZoom = 21.0f;
  static constexpr int kCameraAnimationMs = 500;

  explicit MapView(QWidget* parent = nullptr);
  ~MapView() override;

  // The camera; zoom is kept within kMinZoom..kMaxZoom, and the target where
  // the view shows nothing past the world's edges: at the Mercator limits
  // above and below, and at the antimeridian on either side (the map does not
  // repeat). A drag stops there, and the world never gets smaller than the view.
  CameraPosition camera() const { return m_camera; }
  void setCamera(const CameraPosition& camera);
  void animateToCameraPosition(const CameraPosition& camera);
  void animateToLocation(GeoCoordinate location);
  void animateToZoom(float zoom);

  // Between widget points and coordinates for the current camera (the widget's
  // middle is the camera's target).
  QPointF pointForCoordinate(GeoCoordinate coordinate) const;
  GeoCoordinate coordinateForPoint(QPointF point) const;

  // The markers on the map, in drawing order (later ones on top). Markers that
  // would cover one another on screen are gathered around the first of them;
  // where such a gathering holds more than one icon, each icon is drawn in its
  // own place in a row there, so that no kind of marker hides under another.
  // Markers of one icon still stack.
  std::vector<std::shared_ptr<MapMarker>> markers() const;
  std::size_t markerCount() const { return m_markers.size(); }
  std::vector<std::shared_ptr<MapPolyline>> polylines() const { return m_polylines; }
  // Takes every marker and polyline off the map.
  void clear();

  // The selected marker is drawn raised; a tap that nobody handles selects the
  // tapped marker, and a tap on the bare map clears it.
  MapMarker* selectedMarker() const { return m_selectedMarker.get(); }
  void setSelectedMarker(MapMarker* marker);

  // Called when a marker is tapped, while `context` lives; true means the app
  // handled the tap, so the map neither selects the marker nor moves there.
  using MarkerTapHandler = std::function<bool(MapView* map, MapMarker* marker)>;
  void setMarkerTapHandler(QObject* context, MarkerTapHandler handler);
  // Called for a tap on the map away from any marker.
  using CoordinateTapHandler = std::function<void(MapView* map, GeoCoordinate coordinate)>;
  void setCoordinateTapHandler(QObject* context, CoordinateTapHandler handler);

  // The device's own position, drawn as a dot while enabled and known.
  bool isMyLocationEnabled() const { return m_myLocationEnabled; }
  void setMyLocationEnabled(bool enabled);
  std::optional<GeoCoordinate> myLocation() const { return m_myLocation; }
  void setMyLocation(std::optional<GeoCoordinate> location);
  // Follows the manager's reported positions from now on (null: none).
  void setLocationSource(LocationManager* manager);

  // The top marker drawn at the point, or null.
  MapMarker* markerAtPoint(QPointF point) const;
  // Acts as a tap at the point (what a click does).
  void tapAtPoint(QPointF point);

  QSize sizeHint() const override { return {320, 480}; }

  // What lies under the markers: the base map with its place names.
  const BaseMap& baseMap() const { return *m_baseMap; }

  // Web Mercator: the coordinate in the unit square (x east, y south) and back.
  static QPointF worldPoint(GeoCoordinate coordinate);
  static GeoCoordinate coordinateForWorldPoint(QPointF world);

 signals:
  void cameraChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  friend class MapMarker;
  friend class MapPolyline;
  void addMarker(MapMarker* marker);
  void removeMarker(MapMarker* marker);
  void addPolyline(MapPolyline* polyline);
  void removePolyline(MapPolyline* polyline);
  void stopCameraAnimation();
  void setCameraAtOnce(CameraPosition camera);
  // The camera as the view's size allows it (see camera()).
  CameraPosition constrainedCamera(CameraPosition camera) const;
  double worldSize() const;
  QRectF markerRect(const MapMarker& marker, QPointF point) const;
  QSizeF iconSize(const MapMarker& marker) const;
  // Where each marker is drawn now: its point, or its icon's place in a row.
  std::vector<QPointF> markerPoints() const;
  QPointF screenPoint(QPointF world) const;

  CameraPosition m_camera;
  std::unique_ptr<BaseMap> m_baseMap;
  std::vector<std::shared_ptr<MapMarker>> m_markers;
  std::vector<std::shared_ptr<MapPolyline>> m_polylines;
  std::shared_ptr<MapMarker> m_selectedMarker;
  QPointer<QObject> m_markerTapContext;
  MarkerTapHandler m_markerTapHandler;
  QPointer<QObject> m_coordinateTapContext;
  CoordinateTapHandler m_coordinateTapHandler;
  bool m_myLocationEnabled = false;
  std::optional<GeoCoordinate> m_myLocation;
  QMetaObject::Connection m_locationSource;
  QPointer<QVariantAnimation> m_cameraAnimation;
  QPixmap m_defaultIcon;
  // Dragging
  QPointF m_pressPoint;
  QPointF m_lastDragPoint;
  bool m_pressed = false;
  bool m_dragging = false;
};

}  // namespace halvery
