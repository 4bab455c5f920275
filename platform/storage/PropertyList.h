#pragma once
// Arrays kept as XML property lists, the platform's file form for small lists
// (arrays, dictionaries, strings, integers, reals, booleans).

#include <QJsonArray>
#include <QString>

#include <optional>

namespace halvery {

// Writes `array` to `path` atomically: replaced whole or not at all. Fails, and
// leaves the old file, when the array holds a value a property list cannot
// hold (null).
bool writePropertyListArray(const QString& path, const QJsonArray& array);

// The array in the file, or nothing when it is missing or unreadable.
std::optional<QJsonArray> readPropertyListArray(const QString& path);

}  // namespace halvery
