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
    m_category = category;
    return true;
  }
  QString category() const { return m_category; }

 private:
  QString m_category = kCategoryAmbient;
};

}  // namespace halvery
