// The geometry of the statistics graphs, the earnings badges' progress and the
// FAQ's bold questions.

#include <gtest/gtest.h>

#include <QFile>

#include "accounts/BadgeProgress.h"
#include "accounts/HVFAQ.h"
#include "accounts/HVGraphLayout.h"

namespace {

void expectOutline(const QPolygonF& outline, const QList<QPointF>& expected) {
  // The size is asserted before indexing. The coordinates are compared within 0.01, since the
  // expected ones are rounded to two decimals.
  ASSERT_EQ(outline.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(outline[i].x(), expected[i].x(), 0.01) << "point " << i;
    EXPECT_NEAR(outline[i].y(), expected[i].y(), 0.01) << "point " << i;
  }
}

}  // namespace

TEST(GraphLayout, HighestValueTruncatesTheLargest) {
  // highestValue truncates the largest y toward zero: no points give 0, 0.7 gives 0, and 3.5 beats
  // 3 and -5 to give 3. A value past qint64's range is clamped to INT64_MAX.
  EXPECT_EQ(HVGraphLayout::highestValue({}), 0);
  EXPECT_EQ(HVGraphLayout::highestValue({{0, 2.9}, {1, 1.2}}), 2);
  EXPECT_EQ(HVGraphLayout::highestValue({{0, 0.7}, {1, 0.2}}), 0);
  EXPECT_EQ(HVGraphLayout::highestValue({{0, -5}, {1, 3}, {2, 3.5}}), 3);
  EXPECT_EQ(HVGraphLayout::highestValue({{0, 1e30}}), INT64_MAX);
}

TEST(GraphLayout, OutlineRunsFromBottomLeftThroughThePointsToTheBottom) {
  const QSizeF area(250, 100);
  // Point i goes to x = (i+1)·250/count (the third argument) and y = 100 − value·100/top (the
  // second argument). For example, value 2 of three points under top 4 lies at 166.67, 50. The
  // outline is closed by both bottom corners.
  expectOutline(HVGraphLayout::areaOutline(area, 4, 3, {{0, 0}, {1, 2}, {2, 4}}),
                {{0, 100}, {83.33, 100}, {166.67, 50}, {250, 0}, {250, 100}});
  // One point sits at the right edge: a triangle from the bottom-left corner.
  expectOutline(HVGraphLayout::areaOutline(area, 6, 1, {{0, 6}}), {{0, 100}, {250, 0}, {250, 100}});
  // A value above the top unit goes past the top (the drawing is clipped there).
  expectOutline(HVGraphLayout::areaOutline(area, 2, 2, {{0, 2.9}, {1, 1.2}}),
                {{0, 100}, {125, -45}, {250, 40}, {250, 100}});
  // Values below 1 only: no vertical step, the shape lies flat on the bottom.
  expectOutline(HVGraphLayout::areaOutline(area, 0, 2, {{0, 0.5}, {1, 0.25}}),
                {{0, 100}, {125, 100}, {250, 100}, {250, 100}});
  // No points with zero count give an empty outline, not two bare corners.
  EXPECT_TRUE(HVGraphLayout::areaOutline(area, 0, 0, {}).isEmpty());
}

TEST(GraphLayout, NoResultsWithoutPointsOrWhenTheValuesAddUpToZero) {
  EXPECT_TRUE(HVGraphLayout::showsNoResults({}));
  EXPECT_TRUE(HVGraphLayout::showsNoResults({{0, 0}, {1, 0}}));
  // The values are summed, not checked one by one, so −3 and 3 cancel to show no results.
  EXPECT_TRUE(HVGraphLayout::showsNoResults({{0, -3}, {1, 3}}));
  EXPECT_FALSE(HVGraphLayout::showsNoResults({{0, 0.5}}));
  EXPECT_FALSE(HVGraphLayout::showsNoResults({{0, 0}, {1, 1}}));
}

TEST(GraphLayout, DateTitlesInEqualColumnsUnderTheArea) {
  const QRectF area(50, 40, 250, 100);
  // Each title frame runs from the area's bottom (140) down to 180, so it is 40 high. The 250
  // width splits into three equal columns of 83.33, starting at 50, 133.33 and 216.67.
  const auto three = HVGraphLayout::dateTitleFrames(area, 180, 3);
  ASSERT_EQ(three.size(), 3);
  const double xs[] = {50, 133.33, 216.67};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(three[i].frame.x(), xs[i], 0.01);
    EXPECT_NEAR(three[i].frame.width(), 83.33, 0.01);
    EXPECT_EQ(three[i].frame.y(), 140);
    EXPECT_EQ(three[i].frame.height(), 40);
  }
  EXPECT_TRUE(three[0].alignment & Qt::AlignLeft);
  EXPECT_TRUE(three[1].alignment & Qt::AlignHCenter);
  EXPECT_TRUE(three[2].alignment & Qt::AlignRight);
  // A single title is the last one too: right-aligned.
  const auto one = HVGraphLayout::dateTitleFrames(area, 180, 1);
  ASSERT_EQ(one.size(), 1);
  EXPECT_TRUE(one[0].alignment & Qt::AlignRight);
  // A single title spans the whole width.
  EXPECT_EQ(one[0].frame, QRectF(50, 140, 250, 40));
  EXPECT_TRUE(HVGraphLayout::dateTitleFrames(area, 180, 0).isEmpty());
}

TEST(GraphLayout, ValueTitlesAtTopBottomAndBandsBetween) {
  const QRectF area(50, 40, 250, 100);
  const auto two = HVGraphLayout::valueTitleFrames(area, {15, 15});
  ASSERT_EQ(two.size(), 2);
  // The frames sit 2 below their band, at 42 and 127 so as to end at 142. They are 45 wide, 5
  // short of the area's left edge at 50.
  EXPECT_EQ(two[0], QRectF(0, 42, 45, 15));
  EXPECT_EQ(two[1], QRectF(0, 127, 45, 15));
  const auto four = HVGraphLayout::valueTitleFrames(area, {15, 15, 15, 15});
  // With four titles, the inner two fill 25-high bands at 65 and 90, each 50 wide.
  EXPECT_EQ(four[1], QRectF(0, 65, 50, 25));
  EXPECT_EQ(four[2], QRectF(0, 90, 50, 25));
  // A lone title takes only the top place.
  EXPECT_EQ(HVGraphLayout::valueTitleFrames(area, {15}), QList<QRectF>({QRectF(0, 42, 45, 15)}));
}

TEST(BadgeProgress, BarsAndTitleForAnAmount) {
  struct Case {
    double amount;
    std::array<double, 4> fractions;
    QString title;
  };
  // Each tier's fraction is the amount over its threshold (1000, 5000, 10000, 25000), clamped to
  // 0..1; 3000 gives bronze 0.6. The title names the next tier and the amount left, as when 999.99
  // leaves 0.01 and shows $1.
  const Case cases[] = {
      {0, {0, 0, 0, 0}, "$1000 more for a\rBlue HalveryDrop"},
      {999.99, {0.99999, 0, 0, 0}, "$1 more for a\rBlue HalveryDrop"},
      {1000, {1, 0.2, 0, 0}, "$4000 more for a\rBronze HalveryDrop"},
      {3000, {1, 0.6, 0, 0}, "$2000 more for a\rBronze HalveryDrop"},
      {5000, {1, 1, 0.5, 0}, "$5000 more for a\rSilver HalveryDrop"},
      {24999, {1, 1, 1, 0.99996}, "$1 more for a\rGold HalveryDrop"},
      {25000, {1, 1, 1, 1}, "Congratulations on earning\rall HalveryDrops"},
      {1e12, {1, 1, 1, 1}, "Congratulations on earning\rall HalveryDrops"},
      // A refund or a correction can make the figure negative: still no badge, never a negative bar.
      {-500, {0, 0, 0, 0}, "$1000 more for a\rBlue HalveryDrop"},
  };
  for (const Case& c : cases) {
    const BadgeProgress::Fill fill = BadgeProgress::fillForAmount(c.amount);
    EXPECT_EQ(fill.title, c.title) << c.amount;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(fill.fractions[i], c.fractions[i], 1e-9) << c.amount << " tier " << i;
  }
}

TEST(BadgeProgress, FrameImageOfEachRole) {
  const auto& tiers = BadgeProgress::tiers();
  // Each frame name carries the role, provider or demander.
  EXPECT_EQ(tiers[0].frameImageName(true), "Blue-Drop-Frame-Provider");
  EXPECT_EQ(tiers[3].frameImageName(false), "Gold-Drop-Frame-Demander");
  EXPECT_EQ(tiers[2].iconName, "Dewdrop-3");
  EXPECT_EQ(tiers[1].barImageName, "Bronze-Drop-Gradient");
}

TEST(FAQ, EachQuestionAtItsFirstOccurrenceMissingOnesLeftOut) {
  const QStringList& questions = HVFAQ::questions();
  ASSERT_EQ(questions.size(), 13);
  // questions[1] starts the text, and questions[0] first appears inside the answer line, then
  // again on its own line.
  const QString text = questions[1] + "\nAnswer mentioning " + questions[0] + "\n" + questions[0] + "\n";
  const auto ranges = HVFAQ::questionRanges(text);
  // Only the two questions present give ranges; the other eleven are left out.
  ASSERT_EQ(ranges.size(), 2);
  EXPECT_EQ(ranges[0].start, text.indexOf(questions[0]));
  EXPECT_EQ(ranges[0].length, questions[0].size());
  // The ranges follow the question list, not their position in the text, and each question counts
  // once, at its first occurrence.
  EXPECT_EQ(ranges[1].start, 0);
}

TEST(FAQ, TheShippedTextAsksEveryQuestion) {
  // The text is read from Qt's resources, so the test binary must have the FAQ resource compiled
  // in.
  QFile file(":/texts/faq.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // Every one of the 13 questions is found in the shipped text.
  EXPECT_EQ(HVFAQ::questionRanges(text).size(), 13);
  // The typographic apostrophes and quotes of the questions are the text's own.
  EXPECT_TRUE(text.contains(QString::fromUtf8("Why the name \u2018Halvery\u2019?")));
}
