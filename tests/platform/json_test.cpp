/*
 * Tests the json helpers that read QJsonValue. They count booleans as numbers, truncate integer
 * reads toward zero and clamp them at the int32 or int64 limits, and read the leading number of a
 * text. Text reads keep an empty string apart from a missing or non-string value.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <limits>

#include "platform/json/Json.h"

using namespace halvery::json;

namespace {
// A document holds only an array or an object, so the scalar is wrapped in an array and read back
// as element 0.
QJsonValue parse(const char* json) {
  return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}
}  // namespace

// true reads as 1 and false as 0. A key set to null is null but not absent, while a missing key is
// absent.
TEST(Json, KindsCountBooleansAsNumbers) {
  EXPECT_TRUE(isNumber(parse("true")));
  EXPECT_TRUE(isNumber(parse("false")));
  EXPECT_TRUE(isNumber(parse("3.5")));
  EXPECT_FALSE(isNumber(parse("\"1\"")));
  EXPECT_FALSE(isNumber(parse("null")));
  EXPECT_EQ(number(parse("true")), 1.0);
  EXPECT_EQ(number(parse("false")), 0.0);
  const QJsonObject object{{"a", QJsonValue::Null}};
  EXPECT_TRUE(isNull(object.value("a")));
  EXPECT_FALSE(isAbsent(object.value("a")));
  EXPECT_TRUE(isAbsent(object.value("b")));
}

// Fractions are truncated toward zero, so -25.9 gives -25. Values beyond the range clamp to its
// limits, and 2147483648 is one past the int32 maximum. Strings and null give 0 and are not
// parsed.
TEST(Json, IntegerReadsTruncateAndSaturate) {
  struct Case {
    const char* json;
    std::int32_t expected;
  } cases[] = {
      {"25.9", 25},
      {"-25.9", -25},
      {"1e300", std::numeric_limits<std::int32_t>::max()},
      {"-1e300", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::numeric_limits<std::int32_t>::max()},
      {"true", 1},
      {"\"7\"", 0},
      {"null", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(int32Value(parse(c.json)), c.expected) << c.json;
  // The exact result shows the value is not read through a double, which would round
  // 9007199254740993 to 9007199254740992.
  EXPECT_EQ(int64Value(parse("9007199254740993")), 9007199254740993LL);
  EXPECT_EQ(int64Value(parse("1e300")), std::numeric_limits<std::int64_t>::max());
}

// Leading spaces are skipped and reading stops at the first character that is not a digit. Text
// that does not start with a number gives 0, and too many digits clamp to the maximum.
TEST(Json, LeadingNumbersOfTexts) {
  EXPECT_EQ(leadingInt32("  42abc"), 42);
  EXPECT_EQ(leadingInt32("-7"), -7);
  EXPECT_EQ(leadingInt32("abc"), 0);
  EXPECT_EQ(leadingInt32("99999999999999999999"), std::numeric_limits<std::int32_t>::max());
  EXPECT_DOUBLE_EQ(leadingDouble("1400000000.5 s"), 1400000000.5);
  EXPECT_EQ(leadingDouble("x1"), 0.0);
  // Digits of other scripts end the number instead of spoiling it.
  EXPECT_EQ(leadingDouble(QString::fromUtf8("12\u0663.5")), 12.0);
  EXPECT_EQ(leadingDouble(QString::fromUtf8("7.\u0663")), 7.0);
  EXPECT_EQ(leadingInt32(QString::fromUtf8("12\u0663")), 12);
  // anyInt32 reads a string's leading number and truncates a number, but gives 0 for an array.
  EXPECT_EQ(anyInt32(parse("\"12x\"")), 12);
  EXPECT_EQ(anyInt32(parse("12.9")), 12);
  EXPECT_EQ(anyInt32(parse("[1]")), 0);
}

// textValue gives a null QString for anything but a string, including a missing key. It gives an
// empty but non-null one for "".
TEST(Json, TextValuesKeepEmptyApartFromAbsent) {
  EXPECT_EQ(textValue(parse("\"Ann\"")), "Ann");
  EXPECT_TRUE(textValue(parse("\"\"")).isEmpty());
  EXPECT_FALSE(textValue(parse("\"\"")).isNull());
  for (const char* other : {"null", "1", "true", "[]", "{}"})
    EXPECT_TRUE(textValue(parse(other)).isNull()) << other;
  EXPECT_TRUE(textValue(QJsonObject().value("missing")).isNull());
}
