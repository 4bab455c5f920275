#pragma once
// A real halvery-backend (demo data, development stand-ins) and a session
// pointed at it, for the session's tests against the backend.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>
#include <memory>
#include <utility>

#include "common/BackendProcess.h"
#include "common/DirectCalls.h"
#include "common/ManualTimers.h"
#include "session_fixture.h"

inline const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
inline const QString kTalentPassword = QStringLiteral("demo-talent-1");
inline const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
inline const QString kClientPassword = QStringLiteral("demo-client-1");

using Reply = halvery_test::DirectReply;

struct LoginListener : LoginUpdateDelegate {
  QList<std::shared_ptr<HVUser>> signedIn;
  int signedOut = 0;
  void userLoggedIn(const std::shared_ptr<HVUser>& user) override { signedIn << user; }
  void userLoggedOut() override { ++signedOut; }
};

// One request straight to the backend, waited for.
inline Reply call(HVNetworkHandler& handler, const QString& path, const HVParameters& parameters,
                  bool post = false) {
  Reply result = halvery_test::callDirectly(handler, path, parameters, post, 15000);
  EXPECT_TRUE(result.arrived) << path.toStdString();
  return result;
}

class SessionBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
    f = std::make_unique<SessionFixture>(QUrl(backend.baseUrl()), position, places);
    // The unread poll ticks only when a test fires it: a tick of its own in the middle of a test
    // would answer, mark and reload the inbox behind the test's back.
    f->context.timers = &timers;
    f->defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
  }

  HVLoginModel& session() { return *f->session; }

  // The start-up sign-in with stored e-mail credentials; answers its completion's flag.
  bool signInAtStartUp(const HVLoginInfo& loginInfo) {
    session().cacheLoginInfo(loginInfo);
    std::optional<bool> result;
    session().attemptLoginWithCompletionHandler([&](bool loggedIn) { result = loggedIn; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(false);
  }

  bool signIn(const QString& email, const QString& password) {
    return signInAtStartUp({{"AccountType", "HV"}, {"Email", email}, {"Password", password}});
  }

  // The parameter names of the last request the session sent to `path`, in order.
  QStringList parametersSentTo(const QString& path) const {
    const auto sent = f->transport->sentTo(path);
    QStringList names;
    if (!sent.empty()) {
      for (const auto& p : sent.back().parameters()) names << p.first;
    }
    return names;
  }

  // A second user's session token and identifier, for acting as the other party.
  std::pair<std::int32_t, QString> otherUser(const QString& email, const QString& password) {
    const Reply r =
        call(f->handler, QStringLiteral("user/signin"), {{"email", email}, {"password", password}}, true);
    const QJsonObject user = r.response().toObject().value("user").toObject();
    return {user.value("id").toInt(), user.value("token").toString()};
  }

  BackendProcess backend{BackendProcess::Options{true, true}};
  halvery_test::ManualTimerSource timers;
  std::optional<halvery::GeoCoordinate> position;
  const halvery::PlaceSource* places = nullptr;  // null: the built-in ZIP code directory
  std::unique_ptr<SessionFixture> f;
};
