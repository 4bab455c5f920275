#include "platform/storage/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace halvery {

UserDefaults::UserDefaults(const QString& filePath) {
  QString path = filePath;
  if (path.isEmpty()) {
    path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/defaults.ini");
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() {
  settings_->sync();
}

QString UserDefaults::filePath() const {
  return settings_->fileName();
}

bool UserDefaults::contains(const QString& key) const {
  return settings_->contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
  return settings_->value(key, false).toBool();
}

QString UserDefaults::stringForKey(const QString& key) const {
  return settings_->value(key).toString();
}

int UserDefaults::intForKey(const QString& key) const {
  return settings_->value(key, 0).toInt();
}

void UserDefaults::setBool(const QString& key, bool value) {
  settings_->setValue(key, value);
}

void UserDefaults::setString(const QString& key, const QString& value) {
  settings_->setValue(key, value);
}

void UserDefaults::setInt(const QString& key, int value) {
  settings_->setValue(key, value);
}

void UserDefaults::remove(const QString& key) {
  settings_->remove(key);
}

bool UserDefaults::sync() {
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace halvery
