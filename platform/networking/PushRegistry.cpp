/*
 * Keeps a 32-byte device token in a file as hex and reports registration through signals.
 * keptToken reads the file first, and only makes and writes a new random token when the file is
 * missing, unreadable or holds something other than 32 bytes. registerForRemoteNotificationTypes
 * runs it from a zero-time timer, so the answer always comes after the call returns. Payloads pass
 * straight through to the signal, and printedForm formats token bytes for display.
 */
#include "platform/networking/PushRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace halvery {

namespace {
constexpr int kTokenBytes = 32;

// The kept token, or a new one written to `file`; empty when it cannot be kept.
QByteArray keptToken(const QString& file, QString* error) {
  QFile in(file);
  if (in.open(QIODevice::ReadOnly)) {
    // trimmed drops a trailing newline that an edit of the file could add. A decoded token of any
    // length other than 32 bytes falls through and is replaced below.
    const QByteArray token = QByteArray::fromHex(in.readAll().trimmed());
    if (token.size() == kTokenBytes) return token;
  }
  QByteArray token(kTokenBytes, Qt::Uninitialized);
  // fillRange writes 32-bit words, so 32 bytes take 8 words; kTokenBytes must stay a multiple of
  // 4.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), kTokenBytes / 4);
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSaveFile out(file);
  // QSaveFile replaces the token file only on commit, so a failed write leaves the earlier file as
  // it was.
  if (!out.open(QIODevice::WriteOnly) || out.write(token.toHex()) < 0 || !out.commit()) {
    *error = QStringLiteral("The device token could not be stored.");
    return {};
  }
  return token;
}
}  // namespace

PushRegistry::PushRegistry(QString tokenFile, QObject* parent)
    : QObject(parent), m_tokenFile(std::move(tokenFile)) {
  if (m_tokenFile.isEmpty()) {
    m_tokenFile =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/device-token");
  }
}

void PushRegistry::registerForRemoteNotificationTypes(int types) {
  m_types = types;
  // Listeners connected right after the call still get the answer, because it comes from the event
  // loop.
  QTimer::singleShot(0, this, [this] {
    QString error;
    const QByteArray token = keptToken(m_tokenFile, &error);
    if (token.isEmpty()) {
      emit didFailToRegisterForRemoteNotificationsWithError(error);
    } else {
      emit didRegisterForRemoteNotificationsWithDeviceToken(token);
    }
  });
}

void PushRegistry::deliverRemoteNotification(const QJsonObject& payload) {
  emit didReceiveRemoteNotification(payload);
}

QString PushRegistry::printedForm(const QByteArray& data) {
  QString text = QStringLiteral("<");
  const QByteArray hex = data.toHex();
  // Every 8 hex digits are 4 bytes. For example, 6 bytes give "<0a1b2c3d 4e5f>", and empty data
  // gives "<>".
  for (qsizetype i = 0; i < hex.size(); i += 8) {
    if (i > 0) text += u' ';
    text += QString::fromLatin1(hex.mid(i, 8));
  }
  text += u'>';
  return text;
}

}  // namespace halvery
