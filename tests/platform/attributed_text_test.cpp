#include <gtest/gtest.h>

#include <QFont>

#include "platform/widgets/AttributedText.h"

using halvery::AttributedText;

TEST(AttributedText, StylesGoToTheFirstOccurrence) {
  QFont big;
  big.setPixelSize(20);
  QFont small;
  small.setPixelSize(10);
  // The address occurs inside the name: its style lands there, not on the second line.
  AttributedText text(QStringLiteral("Al Fields\rAl"));
  text.addFontAtFirstOccurrence("Al Fields", big);
  text.addFontAtFirstOccurrence("Al", small);
  text.addFontAtFirstOccurrence("", small);
  ASSERT_EQ(text.styledRanges().size(), 2u);
  EXPECT_EQ(text.styledRanges()[1], (std::pair<qsizetype, qsizetype>{0, 2}));
}
