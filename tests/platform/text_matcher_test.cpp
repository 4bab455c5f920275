#include <gtest/gtest.h>

#include <QString>

#include <random>

#include "platform/system/TextMatcher.h"

using halvery::TextMatcher;

TEST(TextMatcher, FindsTheNeedleWhereQStringDoes) {
  struct Case {
    const char16_t* needle;
    const char16_t* text;
    bool occurs;
  } cases[] = {
      {u"logo", u"logo design", true},                                // at the start
      {u"design", u"logo design", true},                              // at the very end
      {u"logo", u"a long text of many words and then a logo", true},  // after several blocks of eight
      {u"n a l", u"0123456n a l", true},                              // across a block's edge
      {u"logo", u"log", false},                                       // longer than the text
      {u"logo", u"lo go logno loo l0go", false},                      // first and last units, not the rest
      {u"Logo", u"logo", false},                                      // case counts
      {u"o", u"xxxxxxxxxxxxxxxxxxxxo", true},                         // one unit, in the tail
      {u"o", u"xxxxxxxxxxxxxxxxxxxxx", false},
      {u"", u"anything", true},
      {u"", u"", true},
      {u"caf\u00e9", u"le caf\u00e9 du coin", true},  // beyond ASCII
      {u"\U0001F600", u"smile \U0001F600!", true},    // a surrogate pair
      {u"\U0001F600", u"smile \U0001F601!", false},   // the same high surrogate only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextMatcher(QString::fromUtf16(c.needle)).occursIn(QString::fromUtf16(c.text)), c.occurs)
        << QString::fromUtf16(c.needle).toStdString() << " in " << QString::fromUtf16(c.text).toStdString();
  }
  // Every length and place over a small alphabet, so that near misses abound.
  std::mt19937 random(19);
  for (int round = 0; round < 20000; ++round) {
    QString text, needle;
    for (int k = static_cast<int>(random() % 40); k > 0; --k)
      text += QChar(static_cast<char16_t>(u'a' + random() % 3));
    for (int k = 1 + static_cast<int>(random() % 6); k > 0; --k)
      needle += QChar(static_cast<char16_t>(u'a' + random() % 3));
    ASSERT_EQ(TextMatcher(needle).occursIn(text), text.contains(needle))
        << needle.toStdString() << " in " << text.toStdString();
  }
}
