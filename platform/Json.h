#pragma once
// Kind-tested readers of decoded JSON values.
//
// The kind "number" includes JSON true and false (as 1 and 0); a key is taken
// only when its value has the expected kind. Integer reads drop the fraction
// and saturate at the type's bounds, so huge or NaN-like values never invoke
// undefined behaviour. QJsonValue::Undefined is an absent key, Null is null.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>

namespace halvery::json {

inline bool isAbsent(const QJsonValue& v) {
  return v.isUndefined();
}
inline bool isNull(const QJsonValue& v) {
  return v.isNull();
}
inline bool isNumber(const QJsonValue& v) {
  return v.isDouble() || v.isBool();
}
inline bool isText(const QJsonValue& v) {
  return v.isString();
}
inline bool isObject(const QJsonValue& v) {
  return v.isObject();
}
inline bool isList(const QJsonValue& v) {
  return v.isArray();
}

// The numeric value of a number (true 1, false 0); 0 for any other kind.
double number(const QJsonValue& v);

// Integer part of a double, saturated; NaN gives 0.
std::int32_t truncToInt32(double d);
std::int64_t truncToInt64(double d);

// Integer part of a number value, saturated; 0 for any other kind.
std::int32_t int32Value(const QJsonValue& v);
std::int64_t int64Value(const QJsonValue& v);

// A number's truth value: true when it is not 0.
bool truthValue(const QJsonValue& v);

// The leading decimal integer of a text (after leading blanks, optional sign),
// saturated; 0 when the text has none.
std::int32_t leadingInt32(const QString& text);
// The leading decimal number of a text; 0 when it has none.
double leadingDouble(const QString& text);

// A value taken without a kind test: a number's integer value, a text's
// leading integer, 0 for anything else.
std::int32_t anyInt32(const QJsonValue& v);

// A text's value, empty but never null for an empty text; a null QString for
// any other kind, so that "absent" stays distinguishable from "given empty".
QString textValue(const QJsonValue& v);

}  // namespace halvery::json
