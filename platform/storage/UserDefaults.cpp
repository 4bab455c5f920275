/*
 * Keeps small user preferences in an INI file through one QSettings object owned for the lifetime
 * of the instance. Getters and setters pass straight through to it, and the file is flushed by
 * sync and on destruction.
 */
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
  // The folder is created first so that QSettings can write the file into it.
  QDir().mkpath(QFileInfo(path).absolutePath());
  m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() {
  // Flushing here writes out any pending changes when the owner goes away without calling sync.
  m_settings->sync();
}

QString UserDefaults::filePath() const {
  return m_settings->fileName();
}

bool UserDefaults::contains(const QString& key) const {
  return m_settings->contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
  // Missing keys read as false here, as an empty string in stringForKey, and as 0 in intForKey.
  return m_settings->value(key, false).toBool();
}

QString UserDefaults::stringForKey(const QString& key) const {
  return m_settings->value(key).toString();
}

int UserDefaults::intForKey(const QString& key) const {
  return m_settings->value(key, 0).toInt();
}

void UserDefaults::setBool(const QString& key, bool value) {
  m_settings->setValue(key, value);
}

void UserDefaults::setString(const QString& key, const QString& value) {
  m_settings->setValue(key, value);
}

void UserDefaults::setInt(const QString& key, int value) {
  m_settings->setValue(key, value);
}

void UserDefaults::remove(const QString& key) {
  m_settings->remove(key);
}

bool UserDefaults::sync() {
  m_settings->sync();
  // True only when the sync left QSettings with neither an access error nor a format error.
  return m_settings->status() == QSettings::NoError;
}

}  // namespace halvery
