#pragma once
// The app's audio session. On a desktop sound always plays; the category is
// only kept so the app's choice can be read back.

#include <QString>

namespace halvery {

class AudioSession {
 public:
  static inline const QString kCategoryPlayback = QStringLiteral("playback");
  static inline const QString kCategoryAmbient = QStringLiteral("ambient");

  // Always succeeds here; `error` is left untouched.
  bool setCategory(const QString& category, QString* error = nullptr) {
    (void)error;
    category_ = category;
    return true;
  }
  QString category() const { return category_; }

 private:
  QString category_ = kCategoryAmbient;
};

}  // namespace halvery
