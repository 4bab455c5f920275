#pragma once
// The map component's API key, handed over once at launch before any map view
// is made. The key is a setting of the build; it is never logged.

#include <QString>

namespace halvery {

class MapServices {
 public:
  // Answers true when the key was taken (it is not empty).
  static bool provideAPIKey(const QString& key);
  static QString apiKey();
};

}  // namespace halvery
