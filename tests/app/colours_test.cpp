/*
 * Checks colours built from a hex value or from 0–255 components with a 0–1 alpha, and the
 * comma-separated text that describes each colour as fractions.
 */
#include <gtest/gtest.h>

#include "app/Colours.h"

TEST(Colours, HexAndComponents) {
  EXPECT_EQ(colorWithHex(0xFFFFFF, 1).rgba(), qRgba(255, 255, 255, 255));
  EXPECT_EQ(colorWithHex(0x239060, 1).rgba(), qRgba(0x23, 0x90, 0x60, 255));
  // Bits above the low 24 are ignored.
  EXPECT_EQ(colorWithHex(0xAB239060u, 1).rgba(), qRgba(0x23, 0x90, 0x60, 255));
  EXPECT_EQ(halveryGreenColourWithAlpha(1), colorWithHex(0x239060, 1));
  EXPECT_NEAR(halveryGreenColourWithAlpha(0.5).alphaF(), 0.5, 1e-4);
  EXPECT_EQ(colourWithRed(35, 144, 96, 1).rgba(), qRgba(0x23, 0x90, 0x60, 255));
  EXPECT_EQ(colourWithRed(0, 0, 0, 0).rgba(), qRgba(0, 0, 0, 0));
}

TEST(Colours, DescriptionText) {
  // Each component is divided by 255 and printed with six decimals, in red, green, blue, alpha
  // order: 0x23/255 = 0.137255, 0x90/255 = 0.564706, 0x60/255 = 0.376471.
  EXPECT_EQ(colourDescriptionString(halveryGreenColourWithAlpha(1)), "0.137255,0.564706,0.376471,1.000000");
  EXPECT_EQ(colourDescriptionString(QColor(Qt::white)), "1.000000,1.000000,1.000000,1.000000");
  EXPECT_EQ(colourDescriptionString(colourWithRed(255, 0, 0, 0)), "1.000000,0.000000,0.000000,0.000000");
}
