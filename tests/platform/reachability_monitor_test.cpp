#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTcpServer>

#include "platform/networking/ReachabilityMonitor.h"

using halvery::ReachabilityMonitor;

TEST(ReachabilityMonitor, ParsesHostAndPort) {
  EXPECT_EQ(ReachabilityMonitor(QStringLiteral("127.0.0.1:8765")).port(), 8765);
  EXPECT_EQ(ReachabilityMonitor(QStringLiteral("127.0.0.1:8765")).hostName(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(ReachabilityMonitor(QStringLiteral("halvery.example")).port(), 80);
  EXPECT_EQ(ReachabilityMonitor(QStringLiteral("halvery.example")).hostName(),
            QStringLiteral("halvery.example"));
}

// A host that answers, stops answering and answers again: three changes, each
// reported once however many probes run in between.
TEST(ReachabilityMonitor, ReportsEachChangeOnce) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const quint16 port = server.serverPort();
  ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(port));
  monitor.setInterval(20);
  QSignalSpy changes(&monitor, &ReachabilityMonitor::reachabilityChanged);
  monitor.startNotifier();
  ASSERT_TRUE(changes.wait(3000));
  EXPECT_TRUE(changes.at(0).at(0).toBool());
  EXPECT_EQ(monitor.isReachable(), std::optional<bool>(true));

  server.close();
  ASSERT_TRUE(changes.wait(3000));
  ASSERT_EQ(changes.count(), 2);
  EXPECT_FALSE(changes.at(1).at(0).toBool());

  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
  ASSERT_TRUE(changes.wait(3000));
  ASSERT_EQ(changes.count(), 3);
  EXPECT_TRUE(changes.at(2).at(0).toBool());
  monitor.stopNotifier();
  EXPECT_FALSE(monitor.isRunning());
}

TEST(ReachabilityMonitor, AnUnreachableHostIsReportedAtTheFirstProbe) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const quint16 port = server.serverPort();
  server.close();  // a port nobody listens on
  ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(port));
  monitor.setInterval(20);
  QSignalSpy changes(&monitor, &ReachabilityMonitor::reachabilityChanged);
  monitor.startNotifier();
  ASSERT_TRUE(changes.wait(3000));
  EXPECT_FALSE(changes.at(0).at(0).toBool());
}

// A request that could not reach the host between two probes: the loss is reported
// once, and the next probe that finds the host reports it back.
TEST(ReachabilityMonitor, ALossReportedBetweenProbesEndsAtTheNextProbe) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  ReachabilityMonitor monitor(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
  monitor.reportUnreachable();  // stopped: nothing
  EXPECT_FALSE(monitor.isReachable().has_value());

  monitor.setInterval(3600 * 1000);  // no probe but the first until the test asks
  QSignalSpy changes(&monitor, &ReachabilityMonitor::reachabilityChanged);
  monitor.startNotifier();
  ASSERT_TRUE(changes.wait(3000));
  monitor.reportUnreachable();
  monitor.reportUnreachable();
  ASSERT_EQ(changes.count(), 2);
  EXPECT_FALSE(changes.at(1).at(0).toBool());
  EXPECT_EQ(monitor.isReachable(), std::optional<bool>(false));

  monitor.setInterval(20);  // the next probe
  ASSERT_TRUE(changes.wait(3000));
  ASSERT_EQ(changes.count(), 3);
  EXPECT_TRUE(changes.at(2).at(0).toBool());
  monitor.stopNotifier();
}
