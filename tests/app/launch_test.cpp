// App launch: the launch steps, the device token text and the connectivity alert.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/AppDelegate.h"
#include "app/HVLoginModel.h"
#include "common/BackendProcess.h"
#include "common/ManualTimers.h"
#include "common/OpenDialogs.h"
#include "platform/maps/MapServices.h"
#include "platform/media/AudioSession.h"
#include "platform/networking/PushRegistry.h"
#include "platform/networking/ReachabilityMonitor.h"
#include "platform/widgets/AlertView.h"
#include "session_fixture.h"

namespace {

// Counts only the alerts that match the connection-loss alert exactly: title Error, message Lost
// internet connection, and a single OK button.
int lostConnectionAlerts() {
  int n = 0;
  for (const halvery::AlertView* alert : halvery_test::openAlerts()) {
    if (alert->title() == u"Error" && alert->message() == u"Lost internet connection" &&
        alert->buttonTitles() == QStringList{QStringLiteral("OK")}) {
      ++n;
    }
  }
  return n;
}

}  // namespace

TEST(LaunchDeviceToken, PrintedFormBecomesPlainHex) {
  // deviceTokenText reduces the registry's printed form to plain lowercase hex, two digits per
  // byte with no separators.
  const QByteArray data = QByteArray::fromHex("1a2b3c4d5e6f7081");
  EXPECT_EQ(AppDelegate::deviceTokenText(halvery::PushRegistry::printedForm(data)),
            QStringLiteral("1a2b3c4d5e6f7081"));
  const QByteArray token32(32, '\xab');
  const QString text = AppDelegate::deviceTokenText(halvery::PushRegistry::printedForm(token32));
  // 32 bytes give 64 characters.
  EXPECT_EQ(text.size(), 64);
  EXPECT_EQ(text, QString::fromLatin1(token32.toHex()));
}

TEST(LaunchSteps, KeyBadgeTokenAndAudioSession) {
  QTemporaryDir dir;
  // The registry keeps its token file in a temporary directory that is removed with the test.
  halvery::PushRegistry push(dir.filePath(QStringLiteral("token")));
  // The badge is set to 4 before launch so the test can show that launch clears it.
  push.setApplicationIconBadgeNumber(4);
  halvery::AudioSession audio;
  HVContext context;
  // The options are the map key, the push registry, no reachability monitor, and the audio
  // session.
  AppDelegate delegate(context, {QStringLiteral("map-key-for-tests"), &push, nullptr, &audio});

  EXPECT_TRUE(delegate.applicationDidFinishLaunchingWithOptions(QCoreApplication::instance()));
  EXPECT_EQ(halvery::MapServices::apiKey(), QStringLiteral("map-key-for-tests"));
  EXPECT_EQ(push.registeredTypes(), 6);  // alert and sound, no badge
  EXPECT_EQ(push.applicationIconBadgeNumber(), 0);
  EXPECT_EQ(audio.category(), halvery::AudioSession::kCategoryPlayback);
  EXPECT_TRUE(delegate.connected());

  // The token arrives later from the registry, as 64 hexadecimal digits.
  EXPECT_TRUE(delegate.generatedDeviceToken().isEmpty());
  QSignalSpy registered(&push, &halvery::PushRegistry::didRegisterForRemoteNotificationsWithDeviceToken);
  // The token comes through the registry's signal after launch, so the test waits up to two
  // seconds for it.
  ASSERT_TRUE(registered.wait(2000));
  EXPECT_EQ(delegate.generatedDeviceToken(),
            QString::fromLatin1(registered.at(0).at(0).toByteArray().toHex()));
  EXPECT_EQ(delegate.generatedDeviceToken().size(), 64);
}

TEST(LaunchSteps, PushPayloadsReachTheSession) {
  QTemporaryDir dir;
  halvery::PushRegistry push(dir.filePath(QStringLiteral("token")));
  SessionFixture f;
  AppDelegate delegate(f.context, {QString(), &push, nullptr, nullptr});
  delegate.applicationDidFinishLaunchingWithOptions(QCoreApplication::instance());
  // Alerts opened at launch are dismissed, so only the push's alert is counted.
  halvery_test::dismissAlerts();
  // The payload's aps alert text is shown to the user as an alert.
  push.deliverRemoteNotification(QJsonObject{{"aps", QJsonObject{{"alert", "Your project was completed"}}}});
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  EXPECT_EQ(halvery_test::openAlerts().first()->message(), QStringLiteral("Your project was completed"));
  halvery_test::dismissAlerts();
}

// The delegate starts out connected, so a first loss shows an alert. false, false gives 1 because
// the second loss finds the connection already gone; false, true, false gives 2.
TEST(LaunchConnectivity, OneAlertPerLossOfAConnectionThatWasThere) {
  struct Case {
    const char* name;
    QList<bool> changes;
    int alerts;
  } cases[] = {
      {"lost twice without coming back", {false, false}, 1},
      {"lost, regained, lost again", {false, true, false}, 2},
      {"regained only", {true}, 0},
      {"starting without a network", {false}, 1},
  };
  for (const Case& c : cases) {
    halvery_test::dismissAlerts();
    HVContext context;
    // No launch: reachability changes are fed to the delegate directly.
    AppDelegate delegate(context, {});
    for (bool reachable : c.changes) delegate.reachabilityDidChange(reachable);
    EXPECT_EQ(lostConnectionAlerts(), c.alerts) << c.name;
  }
  halvery_test::dismissAlerts();
}

// The monitor on the backend host: a host that stops answering shows the alert.
TEST(LaunchConnectivity, AHostThatStopsAnsweringShowsTheAlert) {
  halvery_test::dismissAlerts();
  QTcpServer host;
  // Port 0 lets the system choose a free port for the host.
  ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
  halvery::ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(host.serverPort()));
  // The monitor probes the host every 20 ms.
  monitor.setInterval(20);
  HVContext context;
  AppDelegate delegate(context, {QString(), nullptr, &monitor, nullptr});
  QSignalSpy changes(&monitor, &halvery::ReachabilityMonitor::reachabilityChanged);
  delegate.applicationDidFinishLaunchingWithOptions(QCoreApplication::instance());
  // The first change is the host answering, which shows no alert.
  ASSERT_TRUE(changes.wait(3000));
  EXPECT_EQ(lostConnectionAlerts(), 0);
  // With the listener closed, the next probes fail and the loss is reported.
  host.close();
  ASSERT_TRUE(changes.wait(3000));
  EXPECT_EQ(lostConnectionAlerts(), 1);
  EXPECT_FALSE(delegate.connected());
  // Probing stops before the monitor and host go out of scope.
  monitor.stopNotifier();
  halvery_test::dismissAlerts();
}

// Whoever notices a loss of the backend first, the unread poll of a signed-in person or the
// monitor, the alert shows once for it.
TEST(LaunchConnectivity, OneAlertPerLossWhoeverNoticesItFirst) {
  halvery_test::dismissAlerts();
  const quint16 port = BackendProcess::freePort();
  ASSERT_NE(port, 0);
  // A real backend is started on a free port, so the test can stop and restart it.
  BackendProcess backend(BackendProcess::Options{true, true, port});
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  SessionFixture f(QUrl(backend.baseUrl()));
  halvery_test::ManualTimerSource timers;  // the poll runs when the test says
  f.context.timers = &timers;
  f.defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
  ASSERT_TRUE(halvery_test::signInAtStartUp(*f.session, QStringLiteral("talent@demo.halvery.example"),
                                            QStringLiteral("demo-talent-1")));

  // Probes far apart: none but the first until the test asks for the next.
  halvery::ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(port));
  monitor.setInterval(3600 * 1000);
  AppDelegate delegate(f.context, {QString(), nullptr, &monitor, nullptr});
  delegate.applicationDidFinishLaunchingWithOptions(QCoreApplication::instance());
  // Waits for the first probe to find the backend up.
  ASSERT_TRUE(waitUntil([&] { return monitor.isReachable() == true; }));
  // Shortening the interval to 20 ms makes the next probe come almost at once.
  const auto nextProbe = [&monitor] { monitor.setInterval(20); };
  // Sends one unread-messages request and waits until the transport has answered it, whether with
  // data or a failure.
  const auto poll = [&f] {
    const int answered = f.transport->answeredTo(QStringLiteral("messages/get_unread"));
    f.session->getUnreadMessages();
    EXPECT_TRUE(
        waitUntil([&] { return f.transport->answeredTo(QStringLiteral("messages/get_unread")) > answered; }));
  };

  // The poll notices first; the monitor's next probe finds nothing new to say.
  backend.stop();
  poll();
  // The failed poll alone marks the delegate disconnected and shows the alert.
  EXPECT_FALSE(delegate.connected());
  EXPECT_EQ(lostConnectionAlerts(), 1);
  QSignalSpy changes(&monitor, &halvery::ReachabilityMonitor::reachabilityChanged);
  nextProbe();
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  ASSERT_TRUE(waitUntil([&] { return delegate.connected(); }));
  EXPECT_EQ(changes.count(), 1);  // only the way back
  EXPECT_EQ(lostConnectionAlerts(), 1);

  // The monitor notices first; the poll that fails after it says nothing more.
  backend.stop();
  // The monitor's probe notices the loss first this time.
  ASSERT_TRUE(waitUntil([&] { return !delegate.connected(); }));
  EXPECT_EQ(lostConnectionAlerts(), 2);
  poll();
  // The poll fails for the same loss and adds no alert.
  EXPECT_EQ(lostConnectionAlerts(), 2);
  // Probing stops before the monitor and backend go out of scope.
  monitor.stopNotifier();
  halvery_test::dismissAlerts();
}
