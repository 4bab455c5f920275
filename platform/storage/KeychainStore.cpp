/*
 * Stores secrets by key in one of two ways. One is the secret-tool command, run as a child process
 * for each call with the value base64-encoded on stdin. The other is a single serialized map file
 * inside a private folder. The constructor fixes the backend once and every call branches on it.
 * The file backend reads the whole map, changes it and writes it back through a save file, so each
 * change rewrites every item. secretServiceAvailable probes the command once per process and
 * caches the answer.
 */
#include "platform/storage/KeychainStore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/system/Log.h"

namespace halvery {

namespace {

constexpr int kProcessTimeoutMs = 5000;
constexpr int kProbeTimeoutMs = 1500;
const QString kSecretTool = QStringLiteral("secret-tool");
constexpr quint32 kFileMagic = 0x48564b53;  // "HVKS"
constexpr quint32 kFileVersion = 1;

// finished is true only for a run that ended normally within the timeout; a start failure or a
// timeout leaves these defaults in place.
struct ToolResult {
  bool finished = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// The secret travels on stdin only, never on the command line.
ToolResult runSecretTool(const QStringList& arguments, const QByteArray& input, int timeoutMs) {
  ToolResult result;
  QProcess process;
  process.start(kSecretTool, arguments);
  // A missing or unstartable executable ends here with the default, unfinished result.
  if (!process.waitForStarted(timeoutMs)) return result;
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  // On timeout the process is killed and given a second to exit, and the result reports it as not
  // finished.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return result;
  }
  result.finished = process.exitStatus() == QProcess::NormalExit;
  result.exitCode = process.exitCode();
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

QStringList attributes(const QString& service, const QString& key) {
  return {QStringLiteral("service"), service, QStringLiteral("key"), key};
}

using Items = QMap<QString, QByteArray>;

std::optional<Items> readItems(const QString& path) {
  QFile file(path);
  // A missing file counts as an empty store rather than an error, so the first write can create
  // it.
  if (!file.exists()) return Items{};
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QDataStream in(&file);
  // The stream version is fixed here and in writeItems, so both sides use the same encoding.
  in.setVersion(QDataStream::Qt_6_4);
  quint32 magic = 0, version = 0;
  Items items;
  in >> magic >> version;
  // A wrong header marks the file as something else or another format version, and callers treat
  // it as unreadable.
  if (magic != kFileMagic || version != kFileVersion) return std::nullopt;
  in >> items;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return items;
}

bool makePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  // Owner-only rights are set on the folder, and a failure to set them stops the write.
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool writeItems(const QString& folder, const QString& path, const Items& items) {
  if (!makePrivateFolder(folder)) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Narrow the mode before a byte of the secret reaches the disk.
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  QDataStream out(&file);
  out.setVersion(QDataStream::Qt_6_4);
  // The header goes first, then the map, in the order readItems expects.
  out << kFileMagic << kFileVersion << items;
  if (out.status() != QDataStream::Ok) {
    file.cancelWriting();
    return false;
  }
  // commit replaces the old file only at this point; after any earlier failure the old file stays
  // as it was.
  return file.commit();
}

}  // namespace

KeychainStore::KeychainStore(const QString& service, const QString& folder, Backend backend)
    : m_service(service), m_folder(folder), m_backend(backend) {
  if (m_folder.isEmpty()) {
    m_folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/keychain");
  }
  if (m_backend == Backend::Automatic) {
    // Automatic is resolved here, so backend() reports the chosen backend and never Automatic.
    m_backend = secretServiceAvailable() ? Backend::SecretService : Backend::File;
  }
}

KeychainStore::~KeychainStore() = default;

QString KeychainStore::filePath() const {
  return m_folder + QLatin1Char('/') + m_service + QStringLiteral(".keys");
}

bool KeychainStore::secretServiceAvailable() {
  // This function-local static runs the probe only on the first call in the process, whichever
  // store makes it; later calls return the cached answer.
  static const bool available = [] {
    // Without a session bus secret-tool would try to start one; that is no service.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    if (QStandardPaths::findExecutable(kSecretTool).isEmpty()) return false;
    // The lookup uses a probe service name; its answer matters only as a sign that the service
    // replies.
    const ToolResult probe =
        runSecretTool({QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("halvery-probe")},
                      {}, kProbeTimeoutMs);
    // A service that answers "not found" exits 1 without complaint.
    return probe.finished && probe.err.trimmed().isEmpty() && (probe.exitCode == 0 || probe.exitCode == 1);
  }();
  return available;
}

bool KeychainStore::setData(const QString& key, const QByteArray& data) {
  if (m_backend == Backend::SecretService) {
    // Base64 keeps binary items intact through the text interface.
    QStringList arguments{QStringLiteral("store"),
                          QStringLiteral("--label=") + m_service + QLatin1Char(' ') + key};
    arguments += attributes(m_service, key);
    const ToolResult result = runSecretTool(arguments, data.toBase64(), kProcessTimeoutMs);
    if (!result.finished || result.exitCode != 0) {
      qCWarning(lcPlatform).noquote() << QStringLiteral("keychain: could not store an item");
      return false;
    }
    return true;
  }
  std::optional<Items> items = readItems(filePath());
  // When the old file cannot be read, the write starts from an empty map, so the new file holds
  // only this item.
  if (!items) items = Items{};  // an unreadable store is replaced
  items->insert(key, data);
  if (!writeItems(m_folder, filePath(), *items)) {
    qCWarning(lcPlatform).noquote() << QStringLiteral("keychain: could not write the store");
    return false;
  }
  return true;
}

std::optional<QByteArray> KeychainStore::data(const QString& key) const {
  if (m_backend == Backend::SecretService) {
    const ToolResult result = runSecretTool(
        QStringList{QStringLiteral("lookup")} + attributes(m_service, key), {}, kProcessTimeoutMs);
    // A failed run or a nonzero exit, including a lookup that finds nothing, gives no value.
    if (!result.finished || result.exitCode != 0) return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(result.out.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
  }
  const std::optional<Items> items = readItems(filePath());
  if (!items || !items->contains(key)) return std::nullopt;
  return items->value(key);
}

bool KeychainStore::remove(const QString& key) {
  if (m_backend == Backend::SecretService) {
    const ToolResult result = runSecretTool(QStringList{QStringLiteral("clear")} + attributes(m_service, key),
                                            {}, kProcessTimeoutMs);
    // Success means only that secret-tool clear exited with 0.
    return result.finished && result.exitCode == 0;
  }
  std::optional<Items> items = readItems(filePath());
  if (!items) items = Items{};
  // When the key is absent and a file exists, readable or not, nothing is written and true is
  // returned. When no file exists, an empty store is written, which creates it.
  if (!items->contains(key) && QFile::exists(filePath())) return true;
  items->remove(key);
  return writeItems(m_folder, filePath(), *items);
}

}  // namespace halvery
