/*
 * Checks that each font type number from 0 to 9 gives a face name and a QFont with the expected
 * weight, italic flag and pixel size. It also checks that the family the system actually matches
 * is the expected one. Type numbers outside that range, and an empty name, give no font.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/widgets/Fonts.h"

using halvery::fontWithName;
using halvery::proximaNovaFontName;
using halvery::proximaNovaWithFontType;

// Each case pairs a type number with its face name, its QFont weight and whether it is italic.
TEST(Fonts, TypeNumbersPickFaces) {
  struct Case {
    int type;
    const char* name;
    int weight;
    bool italic;
  };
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
    // Every type in the table must yield a font, so a missing one stops that case before its
    // fields are read.
    const auto font = proximaNovaWithFontType(c.type, 14);
    ASSERT_TRUE(font.has_value()) << c.type;
    EXPECT_EQ(font->weight(), c.weight) << c.type;
    EXPECT_EQ(font->italic(), c.italic) << c.type;
    EXPECT_EQ(font->pixelSize(), 14);
    // QFontInfo reports the font actually matched, not the one asked for. It checks both that the
    // face resolves to the expected family and that it resolves as italic.
    const QFontInfo info(*font);
    EXPECT_EQ(info.family(), "Lato") << c.type;
    EXPECT_EQ(info.italic(), c.italic) << c.type;
  }
}

// The numbers 10 and -1 lie just outside 0..9. An unknown type's name is empty. A lower-case name
// such as "nexalight" still finds a Light face at the requested pixel size.
TEST(Fonts, UnknownTypesAndNamesGiveNoFont) {
  EXPECT_FALSE(proximaNovaWithFontType(10, 14).has_value());
  EXPECT_FALSE(proximaNovaWithFontType(-1, 14).has_value());
  EXPECT_EQ(proximaNovaFontName(10), "");
  EXPECT_FALSE(fontWithName("", 14).has_value());
  const auto nexa = fontWithName("nexalight", 18);
  ASSERT_TRUE(nexa.has_value());
  EXPECT_EQ(nexa->weight(), QFont::Light);
  EXPECT_EQ(nexa->pixelSize(), 18);
}
