/*
 * Keeps the map API key in one function-local static string; an empty key is refused and leaves
 * the stored key unchanged.
 */
#include "platform/maps/MapServices.h"

namespace halvery {

namespace {
QString& storedKey() {
  static QString key;
  return key;
}
}  // namespace

bool MapServices::provideAPIKey(const QString& key) {
  if (key.isEmpty()) return false;
  storedKey() = key;
  return true;
}

QString MapServices::apiKey() {
  return storedKey();
}

}  // namespace halvery
