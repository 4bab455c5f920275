// The offline base map: what a person sees on the whole-country view the app
// starts on and on a city, saved beside the test program for a person to look at.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Place names as the build writes them (geodata/generate.js), for a 320 x 453 view of the world's
// middle at `zoom`: places at points of that view, largest first, and states as squares.
struct FixturePlace {
  QPointF at;
  std::uint32_t population;
  const char* name;
  std::uint8_t flags = 0;  // capital 1, seat of a state or province 2, part of a larger place 4
};
struct FixtureState {
  QRectF square;
  const char* name;
  const char* code;
};
const QSizeF kViewSize(320, 453);

QByteArray placeNames(double zoom, const std::vector<FixturePlace>& places,
                      const std::vector<FixtureState>& states) {
  QByteArray out("HVPLAC03");
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char(v >> (8 * i)));
  };
  const auto text = [&](const char* t) {
    const QByteArray bytes(t);
    out.append(char(bytes.size() & 0xff)).append(char(bytes.size() >> 8)).append(bytes);
  };
  const auto varint = [&](std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) out.append(char((v & 0x7f) | 0x80));
    out.append(char(v));
  };
  const auto world = [&](QPointF p) {
    return QPointF(0.5, 0.5) +
           (p - QPointF(kViewSize.width(), kViewSize.height()) / 2) / (256 * std::pow(2.0, zoom));
  };
  const auto bits = [](double v, int n) { return std::uint32_t(std::lround(v * double(1u << n))); };
  u32(24);
  u32(20);
  u32(std::uint32_t(places.size()));
  for (const FixturePlace& place : places) {
    u32(bits(world(place.at).x(), 24));
    u32(bits(world(place.at).y(), 24));
    u32(place.population);
    out.append(char(place.flags));
    text(place.name);
  }
  u32(std::uint32_t(states.size()));
  for (const FixtureState& state : states) {
    const QRectF r(world(state.square.topLeft()), world(state.square.bottomRight()));
    for (const double v : {r.center().x(), r.center().y(), r.left(), r.top(), r.right(), r.bottom()})
      u32(bits(v, 24));
    text(state.name);
    text(state.code);
    // One part: its corners as deltas, zig-zag coded.
    varint(1);
    varint(4);
    std::int64_t x = 0, y = 0;
    for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) {
      const std::int64_t cx = bits(corner.x(), 20), cy = bits(corner.y(), 20);
      for (const std::int64_t d : {cx - x, cy - y}) varint(std::uint64_t(d < 0 ? -2 * d - 1 : 2 * d));
      x = cx;
      y = cy;
    }
  }
  return out;
}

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

// A place on the spot of one before it stays out, whether that one found room or not: a suburb's
// shorter name never stands where its city's found none, and a borough is not named beside its city.
// Elsewhere the spot is free to name over.
TEST(BaseMap, APlaceOnTheSpotOfOneBeforeItStaysOut) {
  const QRectF bounds(0, 0, 100, 100);
  const auto dot = [](double x, double y) { return QRectF(x - 2.5, y - 2.5, 5, 5); };
  const std::vector<std::vector<QRectF>> boxes = {
      {QRectF(30, 10, 40, 10)},                          // a large city: named
      {QRectF(20, 14, 40, 10)},                          // the next, beside it: no room
      {QRectF(22, 30, 40, 10), QRectF(60, 40, 30, 10)},  // a suburb of that one: room, but out
      {QRectF(10, 28, 30, 10)},                          // a town beside, named over both their dots
      {QRectF(60, 80, 30, 10)},                          // a borough of the large city: room, but out
  };
  const std::vector<QRectF> dots = {dot(28, 15), dot(18, 30), dot(20, 33), dot(45, 33), dot(31, 18)};
  EXPECT_EQ(BaseMap::placeLabels(boxes, dots, bounds, 6.0), (std::vector<int>{0, -1, -1, 0, -1}));
  // Without the dots the suburb takes the room its city did not have, and the town loses its own.
  EXPECT_EQ(BaseMap::placeLabels(boxes, {}, bounds, 6.0), (std::vector<int>{0, -1, 0, -1, 0}));
}

// A label takes the box that leaves the leading labels after it some room, and where each of its
// boxes takes some label's last room, the box that costs the least important one. No name covers
// the dot of a capital still to be placed.
TEST(BaseMap, ALabelLeavesRoomForTheLeadingOnesAfterIt) {
  const QRectF bounds(0, 0, 100, 100);
  const QRectF left(10, 40, 20, 10), right(50, 40, 20, 10), far(10, 80, 20, 10);
  struct Case {
    const char* what;
    std::vector<std::vector<QRectF>> boxes;
    std::vector<bool> leading;
    std::vector<QRectF> dots;
    std::vector<bool> capitals;
    std::vector<int> chosen;
  };
  const Case cases[] = {
      {"its first box is a leading label's only room: its second",
       {{right, far}, {right}},
       {true, true},
       {},
       {},
       {1, 0}},
      {"the label after it does not lead: its first",
       {{right, far}, {right}},
       {true, false},
       {},
       {},
       {0, -1}},
      {"every box costs one: the less important one loses",
       {{right, left}, {left}, {right}},
       {true, true, true},
       {},
       {},
       {0, 0, -1}},
      {"its first box covers a capital's dot",
       {{right, far}, {left}},
       {},
       {{}, QRectF(55, 42, 5, 5)},
       {false, true},
       {1, 0}},
      {"the same dot of a place that is no capital",
       {{right, far}, {left}},
       {},
       {{}, QRectF(55, 42, 5, 5)},
       {},
       {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseMap::placeLabels(c.boxes, c.dots, bounds, 6.0, c.leading, c.capitals), c.chosen) << c.what;
  }
}

// The order a reader looks for names in, on small made-up maps: a city keeps its name where a
// state's would stand while a town gives way, a capital comes before a larger city on its spot and
// a seat before a plain place of about its size, and the parts of a city stay out until the map
// names quarters.
TEST(BaseMap, NamesComeInTheOrderAReaderLooksForThem) {
  const QPointF middle(kViewSize.width() / 2, kViewSize.height() / 2);
  const FixtureState midland{QRectF(middle - QPointF(100, 100), QSizeF(200, 200)), "Midland", "ML"};
  const std::uint8_t capital = 1, seat = 2, part = 4;
  struct Case {
    const char* what;
    double zoom;
    std::vector<FixturePlace> places;
    std::vector<FixtureState> states;
    std::vector<const char*> named, unnamed;
    bool stateOverTheMiddle = false;
  };
  const Case cases[] = {
      {"a city where the state's name would stand",
       5,
       {{middle, 300000, "Riverton"}},
       {midland},
       {"Riverton", "MIDLAND"},
       {}},
      {"a town there", 5, {{middle, 40000, "Smallville"}}, {midland}, {"MIDLAND"}, {}, true},
      {"a capital and a larger city on its spot",
       5,
       {{middle + QPointF(8, 0), 1000000, "Bigport"}, {middle, 600000, "Capitol", capital}},
       {},
       {"Capitol"},
       {"Bigport"}},
      {"a capital and a city twice its size on its spot",
       5,
       {{middle + QPointF(8, 0), 1500000, "Bigport"}, {middle, 600000, "Capitol", capital}},
       {},
       {"Bigport"},
       {"Capitol"}},
      {"a seat and a plain place of about its size on its spot",
       5,
       {{middle + QPointF(8, 0), 1100000, "Budtown"}, {middle, 1000000, "Seatville", seat}},
       {},
       {"Seatville"},
       {"Budtown"}},
      {"a borough on its city's spot",
       5,
       {{middle, 2000000, "Metropolis"}, {middle + QPointF(4, 3), 1500000, "Borough"}},
       {},
       {"Metropolis"},
       {"Borough"}},
      {"a part of a city at a regional zoom",
       5,
       {{middle, 1000000, "Metropolis"}, {middle + QPointF(0, 80), 200000, "Old Quarter", part}},
       {},
       {"Metropolis"},
       {"Old Quarter"}},
      {"a part of a city close in",
       9,
       {{middle, 1000000, "Metropolis"}, {middle + QPointF(0, 80), 200000, "Old Quarter", part}},
       {},
       {"Metropolis", "Old Quarter"},
       {}},
  };
  static const halvery::BaseMapData noMap{QByteArray()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const halvery::PlaceNames names(placeNames(c.zoom, c.places, c.states));
    ASSERT_EQ(names.places().size(), c.places.size());
    BaseMap map(&noMap, &names);
    QImage image(kViewSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.paint(painter, {kViewSize, QPointF(0.5, 0.5), c.zoom});
    painter.end();
    const QStringList texts = textsOf(map.labels());
    for (const char* name : c.named)
      EXPECT_TRUE(texts.contains(QLatin1StringView(name)))
          << name << " in " << texts.join(", ").toStdString();
    for (const char* name : c.unnamed) EXPECT_FALSE(texts.contains(QLatin1StringView(name))) << name;
    const bool stateOverTheMiddle =
        std::any_of(map.labels().begin(), map.labels().end(), [&](const auto& label) {
          return label.kind == BaseMap::Label::State && label.rect.contains(middle);
        });
    EXPECT_EQ(stateOverTheMiddle, c.stateOverTheMiddle);
    expectNoOverlaps(map.labels(), image.size());
  }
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

// The built-in names carry what the order needs: capitals, the seats of states and provinces, and
// the parts of much larger places (New Delhi of Delhi, which stands for India's capital).
TEST(BaseMap, TheNamesKnowCapitalsSeatsAndPartsOfCities) {
  const auto& places = halvery::PlaceNames::builtIn().places();
  // The largest place of the name.
  const auto find = [&](const char* name) {
    const auto it = std::find_if(places.begin(), places.end(),
                                 [&](const auto& place) { return place.name == QString::fromUtf8(name); });
    return it == places.end() ? halvery::PlaceNames::Place{} : *it;
  };
  struct Case {
    const char* name;
    bool capital, seat, part;
  };
  const Case cases[] = {
      {"Delhi", true, true, false},
      {"New Delhi", true, false, true},
      {"Washington, D.C.", true, false, false},
      {"Boston", false, true, false},
      {"Cambridge", false, false, false},
      {"Çankaya", false, false, true},
      {"Budta", false, false, false},
      {"Quezon City", false, false, false},
  };
  for (const Case& c : cases) {
    const auto place = find(c.name);
    EXPECT_FALSE(place.name.isEmpty()) << c.name;
    EXPECT_EQ(place.capital, c.capital) << c.name;
    EXPECT_EQ(place.seat, c.seat) << c.name;
    EXPECT_EQ(place.part, c.part) << c.name;
  }
}

// On the real map, the names that once hid behind state names or a neighbour's name while small
// places were named: the cities of the Midwest and the East at zoom 5, Boston at 6, Delhi at the
// widest zoom, Manila without the village that carries a province's people, and the Nordic capitals.
TEST(BaseMap, RegionalViewsNameTheirCitiesAndCapitals) {
  struct Case {
    const char* what;
    CameraPosition camera;
    std::vector<const char*> named, unnamed;
  };
  const Case cases[] = {
      {"Memphis", {35.14953, -90.04898, 5}, {"Memphis", "TN"}, {"Jonesboro"}},
      {"Indianapolis", {39.76838, -86.15804, 5}, {"Indianapolis", "INDIANA"}, {"Bloomington"}},
      {"Nashville", {36.16589, -86.78444, 5}, {"Nashville"}, {}},
      {"Columbus", {39.96118, -82.99879, 5}, {"Columbus", "Washington, D.C."}, {}},
      {"Washington", {38.89511, -77.03637, 5}, {"Washington, D.C.", "Philadelphia", "New York City"}, {}},
      {"Baltimore a step closer",
       {39.29038, -76.61219, 5.5f},
       {"Baltimore", "Washington, D.C."},
       {"Salisbury"}},
      {"Boston", {42.35843, -71.05977, 6}, {"Boston", "Providence"}, {}},
      {"India at the widest zoom", {22, 78, 1}, {"Delhi"}, {}},
      {"Asia a step in", {10, 70, 1.5f}, {"Delhi", "Mumbai"}, {"Budta"}},
      {"the Philippines", {14.6, 121, 2.5f}, {"Manila"}, {"Budta"}},
      {"the Nordic countries", {61, 17, 3.5f}, {"Oslo", "Stockholm", "Helsinki"}, {}},
      {"the Nordic countries a step closer", {61, 17, 4}, {"Oslo", "Stockholm", "Helsinki"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapView map;
    map.resize(320, 453);
    map.setCamera(c.camera);
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    map.render(&image);
    const QStringList texts = textsOf(map.baseMap().labels());
    for (const char* name : c.named)
      EXPECT_TRUE(texts.contains(QString::fromUtf8(name)))
          << name << " in " << texts.join(", ").toStdString();
    for (const char* name : c.unnamed) EXPECT_FALSE(texts.contains(QString::fromUtf8(name))) << name;
    expectNoOverlaps(map.baseMap().labels(), image.size());
  }
}
