#pragma once
// Keeps one secret data item per key. Uses the desktop secret service (through
// `secret-tool`) when one answers, else one file of mode 0600 in a folder of mode 0700.
// Nothing stored here is ever logged.

#include <QByteArray>
#include <QString>
#include <optional>

namespace halvery {

class KeychainStore {
 public:
  enum class Backend { Automatic, SecretService, File };

  // `service` names the store (the secret service attribute, the file's name);
  // an empty `folder` means "keychain" in the app's data folder.
  explicit KeychainStore(const QString& service = QStringLiteral("halvery"), const QString& folder = {},
                         Backend backend = Backend::Automatic);
  ~KeychainStore();
  KeychainStore(const KeychainStore&) = delete;
  KeychainStore& operator=(const KeychainStore&) = delete;

  // Replaces the item; false when it could not be stored.
  bool setData(const QString& key, const QByteArray& data);
  std::optional<QByteArray> data(const QString& key) const;
  // True when no item is left under the key.
  bool remove(const QString& key);

  Backend backend() const { return m_backend; }
  // Only meaningful for the file backend.
  QString filePath() const;

  // Checked once per process, with a short timeout.
  static bool secretServiceAvailable();

 private:
  QString m_service;
  QString m_folder;
  Backend m_backend;
};

}  // namespace halvery
