/*
 * Runs the launch steps, skipping each one whose service is null. It then keeps two pieces of
 * state: whether the backend counts as reachable, and the push device token text. Monitor reports
 * go to reachabilityDidChange, which alerts on a loss and emits connectionRestored on a return.
 * Push callbacks reach the delegate's own handlers with the application captured at launch, and
 * no-answer reports from the network handler are passed on to the monitor.
 */
#include "app/AppDelegate.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QWidget>

#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "platform/maps/MapServices.h"
#include "platform/media/AudioSession.h"
#include "platform/networking/PushRegistry.h"
#include "platform/networking/ReachabilityMonitor.h"
#include "platform/widgets/AlertView.h"

AppDelegate::AppDelegate(HVContext& context, Services services, QObject* parent)
    : QObject(parent), m_context(context), m_services(std::move(services)) {}

AppDelegate::~AppDelegate() = default;

QWidget* AppDelegate::window() const {
  return m_window;
}

void AppDelegate::setWindow(QWidget* window) {
  m_window = window;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(QCoreApplication* application,
                                                           const QVariantMap&) {
  // The map key goes first: no map view may be made before it.
  halvery::MapServices::provideAPIKey(m_services.mapKey);
  // The connections are made before registration is asked for, so an answer reported during that
  // call is not missed; each uses the delegate as context and ends with it.
  if (halvery::PushRegistry* push = m_services.pushRegistry) {
    connect(push, &halvery::PushRegistry::didRegisterForRemoteNotificationsWithDeviceToken, this,
            [this, application](const QByteArray& token) {
              applicationDidRegisterForRemoteNotificationsWithDeviceToken(application, token);
            });
    connect(push, &halvery::PushRegistry::didFailToRegisterForRemoteNotificationsWithError, this,
            [this, application](const QString& error) {
              applicationDidFailToRegisterForRemoteNotificationsWithError(application, error);
            });
    connect(push, &halvery::PushRegistry::didReceiveRemoteNotification, this,
            [this, application](const QJsonObject& payload) {
              applicationDidReceiveRemoteNotification(application, payload);
            });
    push->registerForRemoteNotificationTypes(halvery::PushRegistry::Sound | halvery::PushRegistry::Alert);
    // The icon badge is cleared at every launch.
    push->setApplicationIconBadgeNumber(0);
  }
  // Connected until the monitor says otherwise.
  m_connected = true;
  if (halvery::ReachabilityMonitor* monitor = m_services.reachability) {
    connect(monitor, &halvery::ReachabilityMonitor::reachabilityChanged, this,
            &AppDelegate::reachabilityDidChange);
    // Connected before startNotifier, so the monitor's first report already reaches
    // reachabilityDidChange.
    monitor->startNotifier();
  }
  // The monitor probes every few seconds; a request can find the backend gone in between.
  if (HVNetworkHandler* handler = m_context.handler) {
    connect(handler, &HVNetworkHandler::backendGotNoAnswer, this, &AppDelegate::requestGotNoAnswer);
  }
  // Video pitches play with sound; a failure is of no consequence.
  if (m_services.audioSession) m_services.audioSession->setCategory(halvery::AudioSession::kCategoryPlayback);
  return true;
}

void AppDelegate::reachabilityDidChange(bool reachable) {
  // Only the change from connected to unreachable alerts; a further loss while already counted as
  // lost shows nothing.
  if (!reachable && !m_connected) return;
  if (!reachable) {
    // The alert is given the window as its last argument, which is null when no window was set.
    auto* alert = new halvery::AlertView(QStringLiteral("Error"), QStringLiteral("Lost internet connection"),
                                         nullptr, QStringLiteral("OK"), {}, m_window);
    alert->show();
  }
  // Decided before m_connected changes: true to false alerts, false to false is silent, false to
  // true emits connectionRestored, true to true does nothing.
  const bool restored = reachable && !m_connected;
  m_connected = reachable;
  if (restored) emit connectionRestored();
}

void AppDelegate::requestGotNoAnswer() {
  // The monitor takes the loss as its own finding, and reports it here when it is
  // news: the alert shows once per loss, whoever notices it first.
  if (m_services.reachability) m_services.reachability->reportUnreachable();
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(QCoreApplication*,
                                                                              const QByteArray& deviceToken) {
  // The token kept is the printed form with blanks and end brackets removed, so "<ab12 cd34>"
  // gives "ab12cd34".
  m_generatedDeviceToken = deviceTokenText(halvery::PushRegistry::printedForm(deviceToken));
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(QCoreApplication*,
                                                                              const QString&) {
  // No token then; nothing is sent to the backend.
}

void AppDelegate::applicationDidReceiveRemoteNotification(QCoreApplication*, const QJsonObject& payload) {
  // Without a session in the context the payload is dropped.
  if (HVLoginModel* session = m_context.session) session->receivedNotification(payload);
}

// Only brackets at the two ends are trimmed; one inside stays, and a text of only blanks and
// brackets gives an empty token.
QString AppDelegate::deviceTokenText(const QString& printedForm) {
  QString text = printedForm;
  text.remove(u' ');
  qsizetype begin = 0;
  qsizetype end = text.size();
  auto bracket = [](QChar c) { return c == u'<' || c == u'>'; };
  while (begin < end && bracket(text.at(begin))) ++begin;
  while (end > begin && bracket(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}
