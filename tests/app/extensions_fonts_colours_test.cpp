/*
 * Checks the font helpers, the colour helpers and the button blocks together. Type numbers 0 to 9
 * each pick a face name, a weight and an italic flag, and the returned font carries the requested
 * pixel size. Out-of-range types and empty names give no font. The colour and button checks match
 * the standalone colour and button tests case for case.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPushButton>

#include "app/Extensions.h"

TEST(ExtensionsFonts, TypeNumbersPickFaces) {
  struct Case {
    int type;
    const char* name;
    int weight;
    bool italic;
  };
  // Maps each type number to the face name it must give and the weight and slant the font must
  // have. Types 2 and 3, for example, are Black and Bold.
  const Case cases[] = {
      {0, "ProximaNova-Regular", QFont::Normal, false},
      {1, "ProximaNova-Light", QFont::Light, false},
      {2, "ProximaNova-Black", QFont::Black, false},
      {3, "ProximaNova-Bold", QFont::Bold, false},
      {4, "ProximaNova-Extrabold", QFont::ExtraBold, false},
      {5, "ProximaNova-Semibold", QFont::DemiBold, false},
      {6, "ProximaNova-SemiboldItalic", QFont::DemiBold, true},
      {7, "ProximaNova-LightItalic", QFont::Light, true},
      {8, "ProximaNova-RegItalic", QFont::Normal, true},
      {9, "ProximaNova-BoldIt", QFont::Bold, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proximaNovaFontName(c.type), c.name);
    const auto font = proximaNovaWithFontType(c.type, 14);
    // The type number is streamed into each failure message, so a failing row names its case.
    ASSERT_TRUE(font.has_value()) << c.type;
    EXPECT_EQ(font->weight(), c.weight) << c.type;
    EXPECT_EQ(font->italic(), c.italic) << c.type;
    EXPECT_EQ(font->pixelSize(), 14);
    const QFontInfo info(*font);
    // Whatever face name the type picks, the test expects the family that actually resolves to be
    // Lato, with the expected slant.
    EXPECT_EQ(info.family(), "Lato") << c.type;
    EXPECT_EQ(info.italic(), c.italic) << c.type;
  }
}

// Only types 0 to 9 are known. 10 and -1 give no font and an empty name, an empty font name gives
// none, and nexalight gives a light font at the pixel size asked for.
TEST(ExtensionsFonts, UnknownTypesAndNamesGiveNoFont) {
  EXPECT_FALSE(proximaNovaWithFontType(10, 14).has_value());
  EXPECT_FALSE(proximaNovaWithFontType(-1, 14).has_value());
  EXPECT_EQ(proximaNovaFontName(10), "");
  EXPECT_FALSE(fontWithName("", 14).has_value());
  const auto nexa = fontWithName("nexalight", 18);
  ASSERT_TRUE(nexa.has_value());
  EXPECT_EQ(nexa->weight(), QFont::Light);
  EXPECT_EQ(nexa->pixelSize(), 18);
}

TEST(ExtensionsColours, HexAndComponents) {
  EXPECT_EQ(colorWithHex(0xFFFFFF, 1).rgba(), qRgba(255, 255, 255, 255));
  EXPECT_EQ(colorWithHex(0x239060, 1).rgba(), qRgba(0x23, 0x90, 0x60, 255));
  // Bits above the low 24 are ignored.
  EXPECT_EQ(colorWithHex(0xAB239060u, 1).rgba(), qRgba(0x23, 0x90, 0x60, 255));
  EXPECT_EQ(halveryGreenColourWithAlpha(1), colorWithHex(0x239060, 1));
  EXPECT_NEAR(halveryGreenColourWithAlpha(0.5).alphaF(), 0.5, 1e-4);
  // Components run 0–255 and alpha 0–1, so 35, 144, 96 with alpha 1 equals hex 239060.
  EXPECT_EQ(colourWithRed(35, 144, 96, 1).rgba(), qRgba(0x23, 0x90, 0x60, 255));
  EXPECT_EQ(colourWithRed(0, 0, 0, 0).rgba(), qRgba(0, 0, 0, 0));
}

TEST(ExtensionsColours, DescriptionText) {
  EXPECT_EQ(colourDescriptionString(halveryGreenColourWithAlpha(1)), "0.137255,0.564706,0.376471,1.000000");
  EXPECT_EQ(colourDescriptionString(QColor(Qt::white)), "1.000000,1.000000,1.000000,1.000000");
  EXPECT_EQ(colourDescriptionString(colourWithRed(255, 0, 0, 0)), "1.000000,0.000000,0.000000,0.000000");
}

// Expects first to be 1 (one click) and second to be 2 (one click plus callActionBlock).
TEST(ExtensionsButtons, BlockRunsOnClickAndIsReplaced) {
  QPushButton button;
  int first = 0, second = 0;
  callActionBlock(&button);  // no block yet: nothing happens
  setBlock(&button, [&] { ++first; });
  button.click();
  setBlock(&button, [&] { ++second; });
  button.click();
  callActionBlock(&button);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}
