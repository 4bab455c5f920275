#pragma once
// The app's user defaults: a few flags and values kept in a settings file in the
// app's data folder.

#include <QString>
#include <memory>

class QSettings;

namespace halvery {

class UserDefaults {
 public:
  // An empty path means "defaults.ini" in the app's data folder.
  explicit UserDefaults(const QString& filePath = {});
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  QString filePath() const;
  bool contains(const QString& key) const;

  // Missing keys read as false, the empty text and 0.
  bool boolForKey(const QString& key) const;
  QString stringForKey(const QString& key) const;
  int intForKey(const QString& key) const;

  void setBool(const QString& key, bool value);
  void setString(const QString& key, const QString& value);
  void setInt(const QString& key, int value);
  void remove(const QString& key);

  // Writes through to the file at once; false when the file could not be written.
  bool sync();

 private:
  std::unique_ptr<QSettings> m_settings;
};

}  // namespace halvery
