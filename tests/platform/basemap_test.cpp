// The offline base map: what a person sees on the whole-country view the app
// starts on and on a city, saved beside the test program for a person to look at.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/maps/BaseMap.h"
#include "platform/maps/GeoData.h"
#include "platform/maps/MapView.h"

using halvery::BaseMap;
using halvery::CameraPosition;
using halvery::GeoCoordinate;
using halvery::MapView;

namespace {

struct Shot {
  QImage image;
  std::vector<BaseMap::Label> labels;
};

Shot render(const CameraPosition& camera, const char* file) {
  MapView map;
  map.resize(320, 453);
  map.setCamera(camera);
  QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
  map.render(&image);
  image.save(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(file));
  return {image, map.baseMap().labels()};
}

QStringList textsOf(const std::vector<BaseMap::Label>& labels) {
  QStringList texts;
  for (const auto& label : labels) texts << label.text;
  return texts;
}

void expectNoOverlaps(const std::vector<BaseMap::Label>& labels, QSize size) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(labels[i].rect)) << labels[i].text.toStdString();
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
          << labels[i].text.toStdString() << " / " << labels[j].text.toStdString();
    }
  }
}

// Whether the base map alone (no names) shows water under a coordinate. One
// map serves every look, as in the app, with its decoded cells kept.
bool isWater(const CameraPosition& camera, GeoCoordinate at) {
  static const halvery::PlaceNames noNames{QByteArray()};
  static BaseMap baseMap(nullptr, &noNames);
  MapView map;
  map.resize(320, 453);
  map.setCamera(camera);
  // Where the map puts its camera: near the world's edges, short of them.
  const CameraPosition shown = map.camera();
  QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  baseMap.paint(painter, {QSizeF(map.size()), MapView::worldPoint({shown.latitude, shown.longitude}),
                          double(shown.zoom)});
  painter.end();
  const QColor colour = image.pixelColor(map.pointForCoordinate(at).toPoint());
  return colour.blue() > colour.red() + 20;
}

const CameraPosition kCountry{37.090240478515625, -95.712890625, 2.8f};
const CameraPosition kNewYork{40.714353, -74.005973, 9.0f};

}  // namespace

TEST(BaseMap, TheWholeCountryShowsLandWaterLakesAndItsLargestCities) {
  const Shot shot = render(kCountry, "basemap_country.png");
  struct Case {
    const char* what;
    GeoCoordinate at;
    bool water;
  };
  const Case cases[] = {
      {"Kansas", {38.5, -98.0}, false},
      {"Colorado", {40.0, -105.0}, false},
      {"Ontario", {50.0, -85.0}, false},
      {"the Atlantic", {33.0, -70.0}, true},
      {"the Gulf of Mexico", {26.0, -90.0}, true},
      {"the Pacific", {35.0, -128.0}, true},
      {"Lake Superior", {47.7, -87.5}, true},
      {"Lake Michigan", {43.5, -87.0}, true},
      {"Great Salt Lake", {41.1, -112.5}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(isWater(kCountry, c.at), c.water) << c.what;

  const QStringList texts = textsOf(shot.labels);
  EXPECT_TRUE(texts.contains(QStringLiteral("New York City"))) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Los Angeles"))) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Chicago"))) << texts.join(", ").toStdString();
  expectNoOverlaps(shot.labels, shot.image.size());
}

TEST(BaseMap, ACityShowsItsBoroughsAndTheStatesOnEitherSideOfTheRiver) {
  const Shot shot = render(kNewYork, "basemap_new_york.png");
  const QStringList texts = textsOf(shot.labels);
  for (const char* name : {"New York City", "Brooklyn", "NEW YORK", "NEW JERSEY"})
    EXPECT_TRUE(texts.contains(QLatin1StringView(name))) << name << " in " << texts.join(", ").toStdString();
  expectNoOverlaps(shot.labels, shot.image.size());
  // Land on both sides of the Hudson, water in it and in the bay.
  EXPECT_FALSE(isWater(kNewYork, {40.78, -73.97}));  // Manhattan
  EXPECT_FALSE(isWater(kNewYork, {40.70, -74.35}));  // New Jersey
  EXPECT_TRUE(isWater(kNewYork, {40.80, -73.99}));   // the Hudson
  EXPECT_TRUE(isWater(kNewYork, {40.50, -74.00}));   // Lower New York Bay
}

// Shapes that cross the antimeridian (Chukotka with all of Eurasia, Wrangel
// Island) or go around a pole (Antarctica) once drew bands of land over the
// sea and of sea over land right across the far north. Places far from any
// coast, each in the middle of the view at every level of detail, beside
// references further south.
TEST(BaseMap, FarNorthAndFarSouthAreLandAndWaterAtEveryZoom) {
  struct Case {
    const char* what;
    GeoCoordinate at;
    bool water;
  };
  const Case cases[] = {
      {"interior Alaska", {64.5, -150.0}, false},
      {"Alaska's North Slope", {69.0, -152.0}, false},
      {"Yukon", {63.0, -136.0}, false},
      {"the Northwest Territories", {62.5, -127.0}, false},
      {"Nunavut", {65.0, -92.0}, false},
      {"Baffin Island", {70.0, -75.0}, false},
      {"Greenland's ice sheet", {75.0, -40.0}, false},
      {"southern Greenland", {70.0, -42.0}, false},
      {"Iceland", {64.8, -18.0}, false},
      {"Lapland", {67.0, 23.0}, false},
      {"Komi", {64.5, 55.0}, false},
      {"central Siberia", {65.0, 100.0}, false},
      {"Taymyr", {71.5, 95.0}, false},
      {"Yakutia", {66.0, 130.0}, false},
      {"Kolyma", {66.0, 155.0}, false},
      {"Chukotka west of the antimeridian", {66.5, 172.0}, false},
      {"Chukotka east of the antimeridian", {66.0, -174.5}, false},
      {"the Norwegian Sea", {68.0, 2.0}, true},
      {"the Greenland Sea", {75.0, -5.0}, true},
      {"the Barents Sea", {73.0, 40.0}, true},
      {"the Kara Sea", {76.0, 75.0}, true},
      {"the Laptev Sea", {76.0, 125.0}, true},
      {"the East Siberian Sea", {73.0, 162.0}, true},
      {"the Chukchi Sea", {69.5, -170.0}, true},
      {"the Bering Sea west of the antimeridian", {58.5, 178.0}, true},
      {"the Bering Sea east of the antimeridian", {58.5, -176.0}, true},
      {"the Beaufort Sea", {72.5, -140.0}, true},
      {"the Arctic Ocean near the map's top", {84.5, -150.0}, true},
      {"Hudson Bay", {60.0, -86.0}, true},
      {"Foxe Basin", {67.5, -79.0}, true},
      {"Baffin Bay", {73.0, -65.0}, true},
      {"the Labrador Sea", {58.0, -55.0}, true},
      {"Great Bear Lake", {66.1, -121.0}, true},
      // References
      {"Kansas", {38.5, -98.0}, false},
      {"the Sahara", {23.0, 10.0}, false},
      {"the Congo basin", {0.0, 23.0}, false},
      {"the Amazon basin", {-8.0, -60.0}, false},
      {"the Pampas", {-35.0, -65.0}, false},
      {"inland Australia", {-25.0, 134.0}, false},
      {"Antarctica", {-80.0, 30.0}, false},
      {"the equatorial Pacific", {0.0, -140.0}, true},
      {"the South Pacific", {-40.0, -130.0}, true},
      {"the South Atlantic", {-30.0, -15.0}, true},
      {"the Indian Ocean", {-30.0, 80.0}, true},
      {"the Southern Ocean", {-60.0, 100.0}, true},
  };
  for (const Case& c : cases) {
    for (float zoom : {1.0f, 2.0f, 2.8f, 3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 8.0f}) {
      EXPECT_EQ(isWater({c.at.latitude, c.at.longitude, zoom}, c.at), c.water)
          << c.what << " at zoom " << zoom;
    }
  }
}

TEST(BaseMap, LabelsTakeTheFirstFreeBoxInOrderOfImportance) {
  const QRectF bounds(0, 0, 100, 100);
  const std::vector<std::vector<QRectF>> boxes = {
      {QRectF(10, 10, 30, 10)},                          // the most important: placed
      {QRectF(20, 12, 30, 10), QRectF(20, 40, 30, 10)},  // overlaps it: its second box
      {QRectF(15, 15, 10, 10)},                          // overlaps the first: out
      {QRectF(80, 90, 30, 10), QRectF(60, 80, 30, 10)},  // the first box leaves the bounds
      {QRectF(44, 10, 10, 10)},                          // within the gap of the first: out
      {QRectF(60, 10, 10, 10)},
  };
  EXPECT_EQ(BaseMap::placeLabels(boxes, {}, bounds, 6.0), (std::vector<int>{0, 1, -1, 1, -1, 0}));
}

// A place that finds no room for its name keeps the smaller places on its spot out too: a suburb's
// shorter name never stands where its city's found no room. Elsewhere its spot is free to name over.
TEST(BaseMap, APlaceLeftOutKeepsTheSmallerOnesOnItsSpotOut) {
  const QRectF bounds(0, 0, 100, 100);
  const auto dot = [](double x, double y) { return QRectF(x - 2.5, y - 2.5, 5, 5); };
  const std::vector<std::vector<QRectF>> boxes = {
      {QRectF(30, 10, 40, 10)},                          // a large city: named
      {QRectF(20, 14, 40, 10)},                          // the next, beside it: no room
      {QRectF(22, 30, 40, 10), QRectF(60, 40, 30, 10)},  // a suburb of that one: room, but out
      {QRectF(10, 28, 30, 10)},                          // a town beside, named over both their dots
  };
  const std::vector<QRectF> dots = {dot(28, 15), dot(18, 30), dot(20, 33), dot(45, 33)};
  EXPECT_EQ(BaseMap::placeLabels(boxes, dots, bounds, 6.0), (std::vector<int>{0, -1, -1, 0}));
  // Without the dots the suburb takes the room its city did not have, and the town loses its own.
  EXPECT_EQ(BaseMap::placeLabels(boxes, {}, bounds, 6.0), (std::vector<int>{0, -1, 0, -1}));
}

// One map keeps the names it chose for a view while the view stays, and chooses again when its
// centre, its zoom or its size alone changes: each view is named as a new map names it.
TEST(BaseMap, NamesFollowEachChangeOfTheView) {
  const auto labelsOf = [](BaseMap& map, const BaseMap::View& view) {
    QImage image(view.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.paint(painter, view);
    painter.end();
    std::vector<std::pair<QString, QRectF>> labels;
    for (const auto& label : map.labels()) labels.emplace_back(label.text, label.rect);
    return labels;
  };
  const QPointF country = MapView::worldPoint({kCountry.latitude, kCountry.longitude});
  const QPointF newYork = MapView::worldPoint({kNewYork.latitude, kNewYork.longitude});
  const std::vector<BaseMap::View> views = {
      {QSizeF(320, 453), country, 2.8}, {QSizeF(320, 453), country, 2.8},  // the same again
      {QSizeF(320, 453), country, 4.0},                                    // zoom alone
      {QSizeF(200, 300), country, 4.0},                                    // size alone
      {QSizeF(200, 300), newYork, 4.0},                                    // centre alone
      {QSizeF(320, 453), newYork, 9.0}, {QSizeF(320, 453), country, 2.8},
  };
  BaseMap kept;
  for (const BaseMap::View& view : views) {
    SCOPED_TRACE(testing::Message() << view.size.width() << "x" << view.size.height() << " at zoom "
                                    << view.zoom);
    BaseMap fresh;
    const auto expected = labelsOf(fresh, view);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(labelsOf(kept, view), expected);
  }
}

TEST(BaseMap, SmallerPlacesAreNamedOnlyCloserIn) {
  std::uint32_t previous = BaseMap::smallestPopulationAt(1.0);
  for (double zoom = 1.5; zoom <= 21; zoom += 0.5) {
    EXPECT_LE(BaseMap::smallestPopulationAt(zoom), previous) << zoom;
    previous = BaseMap::smallestPopulationAt(zoom);
  }
  EXPECT_EQ(BaseMap::smallestPopulationAt(12.0), 0u);
}

TEST(BaseMap, DamagedDataDrawsAPlainMap) {
  const halvery::BaseMapData data(QByteArray("HVBMAP01\x05"));
  const halvery::PlaceNames names(QByteArray("HVPLAC03\x18"));
  EXPECT_TRUE(data.isEmpty());
  BaseMap map(&data, &names);
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  map.paint(painter, {QSizeF(64, 64), QPointF(0.5, 0.5), 3.0});
  painter.end();
  EXPECT_TRUE(map.labels().empty());
  EXPECT_EQ(image.pixelColor(0, 0), image.pixelColor(63, 63));
}

// At world and regional zooms a suburb never stands where its city found no room (Pikine, on
// Dakar's spot, once took the room Dakar's longer name did not have), and sections of places,
// which the data often counts with their whole city or district (Teni at a million), are named
// only close in, where every place is.
TEST(BaseMap, SuburbsAndSectionsNeverStandForTheirCities) {
  const auto& places = halvery::PlaceNames::builtIn().places();
  const auto population = [&](const char* name) {
    const auto it = std::find_if(places.begin(), places.end(),
                                 [&](const auto& place) { return place.name == QLatin1StringView(name); });
    return it == places.end() ? -1 : qint64(it->population);
  };
  EXPECT_EQ(population("Teni"), 0);
  EXPECT_EQ(population("Shivaji Nagar"), 0);
  EXPECT_GT(population("Delhi"), 10000000);
  EXPECT_GT(population("Pikine"), 0) << "a city of its own";

  MapView map;
  map.resize(320, 453);
  QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
  for (const float zoom : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f}) {
    for (double latitude = -10; latitude <= 30; latitude += 10) {
      for (double longitude = -40; longitude <= 80; longitude += 10) {
        map.setCamera({latitude, longitude, zoom});
        map.render(&image);
        const QStringList named = textsOf(map.baseMap().labels());
        if (named.contains(QStringLiteral("Pikine"))) {
          EXPECT_TRUE(named.contains(QStringLiteral("Dakar"))) << named.join(", ").toStdString();
        }
        EXPECT_FALSE(named.contains(QStringLiteral("Teni"))) << named.join(", ").toStdString();
      }
    }
  }
}
