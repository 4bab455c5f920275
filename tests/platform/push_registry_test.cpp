/*
 * Checks PushRegistry, which hands out a 32-byte device token kept in a file, reports that token
 * or a failure by signal, relays delivered payloads and holds a badge number. printedForm renders
 * bytes as lower-case hex between angle brackets, with a space after every four bytes.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/networking/PushRegistry.h"

using halvery::PushRegistry;

TEST(PushRegistry, PrintedFormGroupsFourBytesInLowerCaseBetweenAngleBrackets) {
  const QByteArray data = QByteArray::fromHex("1a2b3c4d5e6f7081");
  // Eight bytes give two groups of four; the three-byte case shows that a short last group gets no
  // trailing space, and empty data gives only the brackets.
  EXPECT_EQ(PushRegistry::printedForm(data), QStringLiteral("<1a2b3c4d 5e6f7081>"));
  EXPECT_EQ(PushRegistry::printedForm(QByteArray::fromHex("0aff00")), QStringLiteral("<0aff00>"));
  EXPECT_EQ(PushRegistry::printedForm({}), QStringLiteral("<>"));
}

TEST(PushRegistry, TheTokenIsMadeOnceAndKeptBetweenRuns) {
  QTemporaryDir dir;
  // The sub folder does not exist yet, so keeping the token requires making it.
  const QString file = dir.filePath(QStringLiteral("sub/token"));
  QByteArray first;
  {
    PushRegistry registry(file);
    QSignalSpy registered(&registry, &PushRegistry::didRegisterForRemoteNotificationsWithDeviceToken);
    registry.registerForRemoteNotificationTypes(PushRegistry::Alert | PushRegistry::Sound);
    // Alert | Sound combines to 6, the value the second run passes as a raw number.
    EXPECT_EQ(registry.registeredTypes(), 6);
    ASSERT_TRUE(registered.wait(2000));
    first = registered.at(0).at(0).toByteArray();
    EXPECT_EQ(first.size(), 32);
  }
  PushRegistry again(file);
  QSignalSpy registered(&again, &PushRegistry::didRegisterForRemoteNotificationsWithDeviceToken);
  again.registerForRemoteNotificationTypes(6);
  ASSERT_TRUE(registered.wait(2000));
  EXPECT_EQ(registered.at(0).at(0).toByteArray(), first);
}

TEST(PushRegistry, ATokenThatCannotBeKeptFailsTheRegistration) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The parent path is a plain file, so the token cannot be written and registration fails instead
  // of reporting a token.
  PushRegistry registry(dir.filePath(QStringLiteral("file/token")));  // a folder that is a file
  QSignalSpy failed(&registry, &PushRegistry::didFailToRegisterForRemoteNotificationsWithError);
  registry.registerForRemoteNotificationTypes(6);
  ASSERT_TRUE(failed.wait(2000));
}

TEST(PushRegistry, PayloadsAndBadgeNumber) {
  QTemporaryDir dir;
  PushRegistry registry(dir.filePath(QStringLiteral("token")));
  QSignalSpy received(&registry, &PushRegistry::didReceiveRemoteNotification);
  const QJsonObject payload{{"aps", QJsonObject{{"alert", "Hello"}}}};
  // The spy is checked without waiting, so delivery emits the signal directly.
  registry.deliverRemoteNotification(payload);
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(received.at(0).at(0).toJsonObject(), payload);
  registry.setApplicationIconBadgeNumber(3);
  registry.setApplicationIconBadgeNumber(0);
  EXPECT_EQ(registry.applicationIconBadgeNumber(), 0);
}
