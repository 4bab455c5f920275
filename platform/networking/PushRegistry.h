#pragma once
// Push notifications on a desktop: the device token is made once and kept in a
// file, registration answers from the event loop, and payloads are handed in by
// whoever receives them (there is no push service to listen to).

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace halvery {

class PushRegistry : public QObject {
  Q_OBJECT
 public:
  // The notification types of a registration (combine with |).
  enum NotificationType { Badge = 1, Sound = 2, Alert = 4 };

  // `tokenFile` keeps the device token between runs; empty means a file in the
  // app's data folder.
  explicit PushRegistry(QString tokenFile = {}, QObject* parent = nullptr);

  // Answers with didRegister... or didFailToRegister... from the event loop.
  void registerForRemoteNotificationTypes(int types);
  int registeredTypes() const { return m_types; }

  // Hands an arriving notification's payload to the listeners.
  void deliverRemoteNotification(const QJsonObject& payload);

  int applicationIconBadgeNumber() const { return m_badge; }
  void setApplicationIconBadgeNumber(int number) { m_badge = number; }

  // The platform's printed form of token data: "<", the bytes in lower-case
  // hexadecimal in groups of four separated by blanks, ">".
  static QString printedForm(const QByteArray& data);

  QString tokenFile() const { return m_tokenFile; }

 signals:
  void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const QString& error);
  void didReceiveRemoteNotification(const QJsonObject& payload);

 private:
  QString m_tokenFile;
  int m_types = 0;
  int m_badge = 0;
};

}  // namespace halvery
