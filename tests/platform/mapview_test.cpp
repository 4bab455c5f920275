#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <map>

#include "platform/maps/LocationManager.h"
#include "platform/maps/MapView.h"

using halvery::CameraPosition;
using halvery::GeoCoordinate;
using halvery::MapMarker;
using halvery::MapView;

namespace {

struct MapFixture : ::testing::Test {
  MapView map;
  MapFixture() {
    map.resize(310, 493);
    map.setCamera({40.714353, -74.005973, 9.0f});
  }
  std::shared_ptr<MapMarker> place(GeoCoordinate at, int tag) {
    auto marker = MapMarker::markerWithPosition(at);
    QImage icon(20, 30, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    marker->setIcon(icon);
    marker->setUserData(tag);
    marker->setMap(&map);
    return marker;
  }
};

}  // namespace

TEST_F(MapFixture, PointsAndCoordinatesConvertBothWays) {
  // The camera's target is the middle of the view.
  const QPointF middle = map.pointForCoordinate({40.714353, -74.005973});
  EXPECT_NEAR(middle.x(), 155.0, 1e-6);
  EXPECT_NEAR(middle.y(), 246.5, 1e-6);
  const GeoCoordinate places[] = {{40.7, -74.0}, {41.2, -73.1}, {39.9, -75.3}, {40.714353, -74.005973}};
  for (const GeoCoordinate& place : places) {
    const GeoCoordinate back = map.coordinateForPoint(map.pointForCoordinate(place));
    EXPECT_NEAR(back.latitude, place.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, place.longitude, 1e-9);
  }
  // North is up, east is right; at zoom 9 a degree of longitude is 256 * 2^9 / 360 points.
  EXPECT_LT(map.pointForCoordinate({41.0, -74.005973}).y(), middle.y());
  EXPECT_NEAR(map.pointForCoordinate({40.714353, -73.005973}).x() - middle.x(), 256.0 * 512 / 360, 1e-6);
  // Thirty points up and back, as the search screen centres a touched marker.
  const GeoCoordinate up = map.coordinateForPoint(middle - QPointF(0, 30));
  EXPECT_GT(up.latitude, 40.714353);
  EXPECT_NEAR(map.pointForCoordinate(up).y(), middle.y() - 30, 1e-6);
}

TEST_F(MapFixture, CameraStaysInRange) {
  map.setCamera({89.0, -95.7, 30.0f});
  EXPECT_LT(map.camera().latitude, 85.06);
  EXPECT_EQ(map.camera().zoom, MapView::kMaxZoom);
  map.setCamera({37.090240478515625, -95.712890625, 2.8f});
  EXPECT_EQ(map.camera(), (CameraPosition{37.090240478515625, -95.712890625, 2.8f}));
  // Animated moves land exactly on their target (instant in tests).
  map.animateToLocation({40.0, -74.0});
  EXPECT_EQ(map.camera(), (CameraPosition{40.0, -74.0, 2.8f}));
}

namespace {

// Where the whole world lies in the view's points.
QRectF worldInView(const MapView& map) {
  constexpr double kEdge = 85.0511287798066;  // Web Mercator's limit
  return QRectF(map.pointForCoordinate({kEdge, -180.0}), map.pointForCoordinate({-kEdge, 180.0}));
}

// A hand's drag across the map, in steps.
void drag(MapView& map, QPoint by) {
  const QPoint from = map.rect().center();
  QTest::mousePress(&map, Qt::LeftButton, {}, from);
  constexpr int kSteps = 30;
  for (int step = 1; step <= kSteps; ++step) QTest::mouseMove(&map, from + by * step / kSteps);
  QTest::mouseRelease(&map, Qt::LeftButton, {}, from + by);
}

}  // namespace

// The map does not repeat: panning stops where the view would show past the world's edge, at the
// top and bottom (Web Mercator's limits) and at the sides (the antimeridian), and a drag back
// moves at once. The wheel and the camera's own moves stop there too.
TEST_F(MapFixture, PanningStopsAtTheWorldsEdges) {
  const QRectF view(map.rect());
  // Whether the world covers the view's rectangle, to within rounding.
  const auto within = [&](const QRectF& rect, double slack = 1e-6) {
    return worldInView(map).adjusted(-slack, -slack, slack, slack).contains(rect);
  };
  struct Case {
    const char* edge;
    CameraPosition start;
    QPoint drag;
    std::function<double(const QRectF&)> side;  // of the world in the view
    double atEdge;                              // where that side of the world stops
  };
  const Case cases[] = {
      {"bottom", {-70.0, 20.0, 2.0f}, {0, -3000}, &QRectF::bottom, view.bottom()},
      {"top", {70.0, 20.0, 2.0f}, {0, 3000}, &QRectF::top, 0},
      {"left", {10.0, -150.0, 2.0f}, {3000, 0}, &QRectF::left, 0},
      {"right", {10.0, 150.0, 2.0f}, {-3000, 0}, &QRectF::right, view.right()},
  };
  for (const Case& c : cases) {
    for (const float zoom : {1.5f, c.start.zoom, 5.0f}) {
      map.setCamera({c.start.latitude, c.start.longitude, zoom});
      drag(map, c.drag);
      EXPECT_NEAR(c.side(worldInView(map)), c.atEdge, 1e-6) << c.edge << " at zoom " << zoom;
      EXPECT_TRUE(within(view)) << c.edge << " at zoom " << zoom;
      // Back by 40 points: the map follows at once.
      drag(map, -c.drag * 40 / 3000);
      EXPECT_NEAR(c.side(worldInView(map)) - c.atEdge, (c.atEdge == 0 ? -40 : 40), 1e-6)
          << c.edge << " at zoom " << zoom;
    }
  }

  // Zooming out at the bottom edge keeps the view inside the world.
  map.setCamera({-85.0, 30.0, 3.0f});
  EXPECT_NEAR(worldInView(map).bottom(), view.bottom(), 1e-6);
  QWheelEvent out(QPointF(155, 400), map.mapToGlobal(QPointF(155, 400)), {}, QPoint(0, -240), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&map, &out);
  EXPECT_EQ(map.camera().zoom, 2.0f);
  EXPECT_TRUE(within(view));

  // A view taller than the world at the farthest zoom: the world grows to fill it.
  map.resize(310, 800);
  map.setCamera({0.0, 0.0, MapView::kMinZoom});
  EXPECT_GT(map.camera().zoom, MapView::kMinZoom);
  EXPECT_TRUE(within(QRectF(map.rect()), 1e-3));
  // And one that grows keeps the camera within the world at its new size.
  map.resize(310, 493);
  map.setCamera({-84.0, 0.0, 1.0f});
  map.resize(310, 510);
  (void)map.grab();  // the resize reaches a view that is not shown when it is drawn
  EXPECT_TRUE(within(QRectF(map.rect())));
  EXPECT_NEAR(worldInView(map).bottom(), 510, 1e-6);
}

TEST_F(MapFixture, MarkerTapAsksTheHandlerFirst) {
  auto a = place({40.7, -74.0}, 1);
  auto b = place({40.9, -73.8}, 2);
  const QPointF onB = map.pointForCoordinate(b->position()) - QPointF(0, 10);
  ASSERT_EQ(map.markerAtPoint(onB), b.get());

  QObject context;
  int asked = 0;
  bool handled = true;
  map.setMarkerTapHandler(&context, [&](MapView* m, MapMarker* marker) {
    EXPECT_EQ(m, &map);
    EXPECT_EQ(*marker->userDataAs<int>(), 2);
    ++asked;
    return handled;
  });
  const CameraPosition before = map.camera();
  map.tapAtPoint(onB);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(map.selectedMarker(), nullptr);
  EXPECT_EQ(map.camera(), before);

  // Unhandled: the map selects the marker and moves to it.
  handled = false;
  map.tapAtPoint(onB);
  EXPECT_EQ(map.selectedMarker(), b.get());
  EXPECT_NEAR(map.camera().latitude, 40.9, 1e-9);
  EXPECT_NEAR(map.camera().longitude, -73.8, 1e-9);
  map.setSelectedMarker(nullptr);
  EXPECT_EQ(map.selectedMarker(), nullptr);
}

TEST_F(MapFixture, MarkersComeAndGo) {
  std::vector<std::shared_ptr<MapMarker>> markers;
  for (int i = 0; i < 5; ++i) markers.push_back(place({40.0 + i * 0.1, -74.0}, i));
  map.setSelectedMarker(markers[1].get());
  markers[1]->setMap(nullptr);
  markers[3]->setMap(nullptr);
  EXPECT_EQ(map.markerCount(), 3u);
  EXPECT_EQ(map.selectedMarker(), nullptr);
  EXPECT_EQ(markers[3]->map(), nullptr);
  for (const auto& m : map.markers()) EXPECT_NE(*m->userDataAs<int>() % 2, 1);
  // Back on the map, and taking one off twice is harmless.
  markers[3]->setMap(&map);
  markers[0]->setMap(nullptr);
  markers[0]->setMap(nullptr);
  EXPECT_EQ(map.markerCount(), 3u);
  EXPECT_EQ(markers[3]->map(), &map);
  map.clear();
  EXPECT_EQ(map.markerCount(), 0u);
  EXPECT_EQ(markers[2]->map(), nullptr);
}

TEST_F(MapFixture, MarkersOutliveTheirMap) {
  auto marker = MapMarker::markerWithPosition({1, 2});
  auto line = halvery::MapPolyline::polylineWithPath({{1, 2}, {3, 4}});
  {
    MapView other;
    marker->setMap(&other);
    line->setMap(&other);
    EXPECT_EQ(other.polylines().size(), 1u);
  }
  EXPECT_EQ(marker->map(), nullptr);
  EXPECT_EQ(line->map(), nullptr);
}

TEST_F(MapFixture, DrawsRoutesMarkersAndOwnPosition) {
  auto line = halvery::MapPolyline::polylineWithPath({{40.6, -74.2}, {40.8, -73.8}});
  line->setStrokeWidth(3.0);
  line->setStrokeColor(Qt::blue);
  line->setMap(&map);
  place({40.714353, -74.005973}, 1);
  map.setMyLocationEnabled(true);
  map.setMyLocation(GeoCoordinate{40.65, -74.1});
  const QImage picture = map.grab().toImage();
  // The marker sits above its point; the route runs through the middle of its span.
  EXPECT_EQ(picture.pixelColor(155, 246 - 15), QColor(Qt::red));
  const QPointF onLine =
      (map.pointForCoordinate({40.6, -74.2}) * 3 + map.pointForCoordinate({40.8, -73.8})) / 4;
  const QColor route = picture.pixelColor(onLine.toPoint());
  EXPECT_GT(route.blue(), route.red() + 100);
  const QPointF own = map.pointForCoordinate({40.65, -74.1});
  EXPECT_EQ(picture.pixelColor(own.toPoint()), QColor(0x1f, 0x6f, 0xe5));
}

TEST_F(MapFixture, OwnPositionFollowsTheLocationManager) {
  halvery::LocationManager manager(GeoCoordinate{40.65, -74.1});
  manager.startUpdatingLocation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.location().has_value(); }, 5000));
  map.setLocationSource(&manager);
  EXPECT_EQ(map.myLocation(), (GeoCoordinate{40.65, -74.1}));
  manager.setFixedPosition({40.7, -74.0});
  EXPECT_EQ(map.myLocation(), (GeoCoordinate{40.7, -74.0}));
  // Let go of the source: no position and no further updates.
  map.setLocationSource(nullptr);
  EXPECT_EQ(map.myLocation(), std::nullopt);
  manager.setFixedPosition({40.8, -73.9});
  EXPECT_EQ(map.myLocation(), std::nullopt);
}

// Talent and clients of one city on the whole-country view: their points lie
// a pixel or two apart, so the kind placed last hid every pin of the other.
TEST_F(MapFixture, MarkersOfAnotherIconNeverHideUnderOnesThatCoverThem) {
  map.setCamera({37.090240478515625, -95.712890625, 2.8f});
  const QColor greenColour(0x23, 0x90, 0x60), orangeColour(0xe0, 0x7b, 0x22);
  QImage green(20, 30, QImage::Format_ARGB32_Premultiplied);
  green.fill(greenColour);
  QImage orange(20, 30, QImage::Format_ARGB32_Premultiplied);
  orange.fill(orangeColour);
  std::vector<std::shared_ptr<MapMarker>> pins;
  auto pin = [&](GeoCoordinate at, const QImage& icon, int tag) {
    auto marker = MapMarker::markerWithPosition(at);
    marker->setIcon(icon);
    marker->setUserData(tag);
    marker->setMap(&map);
    pins.push_back(marker);
    return marker.get();
  };
  // The city's talent first (tags below 10), then its clients and projects on top.
  const MapMarker* first = pin({41.0, -87.6}, green, 0);
  for (int i = 1; i < 6; ++i) pin({41.0 + 0.05 * i, -87.6 - 0.05 * i}, green, i);
  for (int i = 0; i < 4; ++i) pin({41.02 + 0.05 * i, -87.62 + 0.04 * i}, orange, 10 + i);
  // Elsewhere a lone pin, and two of one kind: each drawn at its own point.
  const MapMarker* lone = pin({33.45, -112.07}, green, 20);
  pin({29.76, -95.37}, orange, 21);
  const MapMarker* upper = pin({29.761, -95.371}, orange, 22);

  // Across the city both kinds can be seen and touched, each where it is drawn,
  // more than a sliver at an edge: a third of a pin's width at least.
  const QImage picture = map.grab().toImage();
  const QPointF city = map.pointForCoordinate(first->position());
  std::map<bool, int> widths;
  for (double dx = -30; dx <= 30; ++dx) {
    const QPointF at = city + QPointF(dx, -15);
    const MapMarker* hit = map.markerAtPoint(at);
    if (!hit) continue;
    const bool talent = *hit->userDataAs<int>() < 10;
    ++widths[talent];
    // Icons are drawn at whole points: look at the colour away from their edges.
    if (map.markerAtPoint(at - QPointF(1, 0)) == hit && map.markerAtPoint(at + QPointF(1, 0)) == hit) {
      EXPECT_EQ(picture.pixelColor(at.toPoint()), talent ? greenColour : orangeColour) << dx;
    }
  }
  EXPECT_GE(widths[true], 7);
  EXPECT_GE(widths[false], 7);

  EXPECT_EQ(map.markerAtPoint(map.pointForCoordinate(lone->position()) - QPointF(0, 15)), lone);
  EXPECT_EQ(map.markerAtPoint(map.pointForCoordinate(upper->position()) - QPointF(0, 15)), upper);
}
