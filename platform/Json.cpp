/*
 * Reads JSON values leniently as numbers, integers, truth values and text, and never fails. Values
 * that are not numbers read as 0, and doubles outside an integer type's range saturate at its
 * bounds. Strings are read only by their leading number. number() is the base that the integer and
 * truth readers build on, and every double-to-integer step goes through truncSaturating.
 */
#include "platform/Json.h"

#include <cmath>
#include <limits>

namespace halvery::json {

namespace {

template <typename Int>
Int truncSaturating(double d) {
  // NaN has no integer value and reads as 0.
  if (std::isnan(d)) return 0;
  // The bounds as doubles: max() rounds up to 2^63 / 2^31 exactly, so compare with >=.
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // Example for int32: 3e9 gives 2147483647, -3e9 gives the minimum, 2.9 gives 2 and -2.9 gives
  // -2.
  if (d >= hi) return std::numeric_limits<Int>::max();
  if (d <= lo) return std::numeric_limits<Int>::min();
  return static_cast<Int>(d);  // truncates toward zero
}

// Only ASCII digits: other scripts' digits would end the number for the
// conversion below and make the whole text read as 0.
bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

double number(const QJsonValue& v) {
  if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
  if (v.isDouble()) return v.toDouble();
  // Strings, null, arrays, objects and undefined all read as 0.
  return 0.0;
}

std::int32_t truncToInt32(double d) {
  return truncSaturating<std::int32_t>(d);
}
std::int64_t truncToInt64(double d) {
  return truncSaturating<std::int64_t>(d);
}

std::int32_t int32Value(const QJsonValue& v) {
  return truncToInt32(number(v));
}

std::int64_t int64Value(const QJsonValue& v) {
  if (v.isDouble()) {
    // Integers beyond 2^53 keep their exact value where Qt stored them as integers.
    const qint64 exact = v.toInteger(std::numeric_limits<qint64>::min());
    if (exact != std::numeric_limits<qint64>::min()) return exact;
  }
  return truncToInt64(number(v));
}

bool truthValue(const QJsonValue& v) {
  // A string such as "true" is not a number, so it reads as false.
  return number(v) != 0.0;
}

std::int32_t leadingInt32(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
    negative = text.at(i) == u'-';
    ++i;
  }
  std::int64_t value = 0;
  bool any = false;
  while (i < n && isAsciiDigit(text.at(i))) {
    any = true;
    // Past 2^40 further digits are consumed but no longer added. That is far beyond int32 range,
    // so the result saturates, and the value cannot overflow int64: "99999999999999" gives
    // 2147483647.
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (text.at(i).unicode() - u'0');
    ++i;
  }
  // A sign without digits, or no digits at all, reads as 0: "-" and "abc" both give 0.
  if (!any) return 0;
  // Example: "  -42abc" gives -42.
  return truncToInt32(static_cast<double>(negative ? -value : value));
}

double leadingDouble(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  qsizetype start = i;
  if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) ++i;
  bool digits = false;
  while (i < n && isAsciiDigit(text.at(i))) {
    ++i;
    digits = true;
  }
  if (i < n && text.at(i) == u'.') {
    ++i;
    while (i < n && isAsciiDigit(text.at(i))) {
      ++i;
      digits = true;
    }
  }
  // "." and "-." have no digits and read as 0.
  if (!digits) return 0.0;
  // An exponent counts only when a digit follows it: "2.5e3x" reads as 2500, but "1e" reads as 1.
  if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text.at(j) == u'-' || text.at(j) == u'+')) ++j;
    if (j < n && isAsciiDigit(text.at(j))) {
      while (j < n && isAsciiDigit(text.at(j))) ++j;
      i = j;
    }
  }
  bool ok = false;
  const double d = text.mid(start, i - start).toDouble(&ok);
  // Text that converts to infinity, such as "1e999", reads as 0.
  return ok && std::isfinite(d) ? d : 0.0;
}

std::int32_t anyInt32(const QJsonValue& v) {
  // Strings give their leading integer, so "12.7" reads as 12; other kinds read as 0.
  if (isNumber(v)) return int32Value(v);
  if (v.isString()) return leadingInt32(v.toString());
  return 0;
}

QString textValue(const QJsonValue& v) {
  if (!v.isString()) return {};
  QString s = v.toString();
  // A string value always comes back non-null, even when empty; anything that is not a string
  // comes back as a null QString.
  if (s.isNull()) s = QStringLiteral("");
  return s;
}

}  // namespace halvery::json
