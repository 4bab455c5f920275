// One statistics graph as drawn: its titles, the filled shape and "No Results".

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include <string>

#include "accounts/HVAnalyticsGraph.h"
#include "app/Colours.h"

namespace {

bool isBrandGreen(const QImage& image, int x, int y) {
  const QColor pixel = image.pixelColor(x, y);
  const QColor green = halveryGreenColourWithAlpha(1.0);
  return std::abs(pixel.red() - green.red()) < 8 && std::abs(pixel.green() - green.green()) < 8 &&
         std::abs(pixel.blue() - green.blue()) < 8;
}

}  // namespace

TEST(GraphView, FillsUnderThePointsAndReplacesItsTitles) {
  HVAnalyticsGraph graph(QRect(0, 0, 320, 180), "Projects");
  graph.drawWithyTitles({"9", "0"}, {"a", "b", "c"}, {{0, 1}, {1, 9}});
  graph.drawWithyTitles({"4", "0"}, {"11/14/23", "11/15/23", "11/16/23"}, {{0, 0}, {1, 2}, {2, 4}});

  // Only the second drawing's titles remain, besides the graph's own title and "No Results".
  EXPECT_EQ(graph.findChildren<QLabel*>().size(), 2 + 5);
  ASSERT_EQ(graph.xLabels().size(), 3);
  EXPECT_EQ(graph.xLabels()[2]->text(), "11/16/23");
  EXPECT_EQ(graph.xLabels()[2]->geometry().y(), 140);
  EXPECT_EQ(graph.yLabels()[0]->text(), "4");
  EXPECT_EQ(graph.graph()->heightUnits(), 4);
  EXPECT_EQ(graph.graph()->widthUnits(), 3);
  EXPECT_FALSE(graph.graph()->noResultsLabel()->isVisibleTo(&graph));

  // The outline runs (0,100) (83,100) (167,50) (250,0) (250,100) in the 250 by 100 area.
  const QImage area = graph.graph()->grab().toImage();
  EXPECT_TRUE(isBrandGreen(area, 240, 90));
  EXPECT_TRUE(isBrandGreen(area, 170, 70));
  EXPECT_FALSE(isBrandGreen(area, 100, 30));
  EXPECT_FALSE(isBrandGreen(area, 40, 95));
}

// Amounts of six and seven figures are set smaller to fit beside the area, not cut.
TEST(GraphView, LargeAmountsFitBesideTheArea) {
  HVAnalyticsGraph graph(QRect(0, 0, 320, 180), "Earnings");
  for (const char* top : {"$95", "$100000", "$2500000"}) {
    SCOPED_TRACE(top);
    graph.drawWithyTitles({top, "$0"}, {"x", "y", "z"}, {{0, 1}, {1, 2}});
    const QLabel* label = graph.yLabels()[0];
    EXPECT_EQ(label->text(), top);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(label->font().pixelSize() == 12, std::string(top) == "$95");
  }
}

TEST(GraphView, ValuesThatAddUpToNothingShowNoResults) {
  HVAnalyticsGraph graph(QRect(0, 0, 320, 180), "Earnings");
  graph.drawWithyTitles({"$0", "$0"}, {"x", "y", "z"}, {{0, 0}, {1, 0}});
  EXPECT_TRUE(graph.graph()->noResultsLabel()->isVisibleTo(&graph));
  EXPECT_EQ(graph.graph()->noResultsLabel()->text(), "No Results");
  const QImage area = graph.graph()->grab().toImage();
  EXPECT_FALSE(isBrandGreen(area, 240, 99));
  graph.drawWithyTitles({"3", "0"}, {"x"}, {{0, 3}});
  EXPECT_FALSE(graph.graph()->noResultsLabel()->isVisibleTo(&graph));
}
