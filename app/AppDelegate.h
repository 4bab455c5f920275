#pragma once
// The application delegate: prepares the services that must exist before the
// first screen (map key, push registration, icon badge, reachability alert,
// audio session) and keeps the push device token for the session.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class HVContext;
class QCoreApplication;
class QJsonObject;
class QWidget;

namespace halvery {
class PushRegistry;
class ReachabilityMonitor;
class AudioSession;
}  // namespace halvery

class AppDelegate : public QObject {
  Q_OBJECT

 public:
  // What the delegate works with; not owned. Any may be null (then its step is skipped).
  struct Services {
    QString mapKey;
    halvery::PushRegistry* pushRegistry = nullptr;
    halvery::ReachabilityMonitor* reachability = nullptr;
    halvery::AudioSession* audioSession = nullptr;
  };

  // Notifications go to the context's session.
  AppDelegate(HVContext& context, Services services, QObject* parent = nullptr);
  ~AppDelegate() override;

  // The launch steps, in order; always answers true.
  bool applicationDidFinishLaunchingWithOptions(QCoreApplication* application,
                                                const QVariantMap& options = {});
  // The connectivity rule: one alert per loss of a connection that was there.
  void reachabilityDidChange(bool reachable);
  // A backend request got no answer: the connection counts as lost, with the
  // connectivity rule's alert, until the monitor finds the backend again.
  void requestGotNoAnswer();
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(QCoreApplication* application,
                                                                   const QByteArray& deviceToken);
  void applicationDidFailToRegisterForRemoteNotificationsWithError(QCoreApplication* application,
                                                                   const QString& error);
  // Hands the payload to the context's session.
  void applicationDidReceiveRemoteNotification(QCoreApplication* application, const QJsonObject& payload);

  QString generatedDeviceToken() const { return m_generatedDeviceToken; }
  void setGeneratedDeviceToken(const QString& token) { m_generatedDeviceToken = token; }
  QWidget* window() const;
  void setWindow(QWidget* window);
  bool connected() const { return m_connected; }

  // The device token text from the platform's printed form of the token data:
  // blanks removed, "<" and ">" trimmed from both ends.
  static QString deviceTokenText(const QString& printedForm);

 signals:
  // The backend can be reached again after the monitor found it unreachable.
  void connectionRestored();

 private:
  HVContext& m_context;
  Services m_services;
  bool m_connected = true;
  QString m_generatedDeviceToken;
  QPointer<QWidget> m_window;
};
