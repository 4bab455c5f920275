#pragma once
// The inbox and the conversation on a navigation stack of their own, with a
// session pointed at a real halvery-backend with the demo data. The polls run
// on timers the test fires; the profile screen is a stand-in that records its
// user.

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/HVViewController.h"
#include "common/BackendProcess.h"
#include "common/DirectCalls.h"
#include "common/HoldingTransport.h"
#include "common/ManualTimers.h"
#include "common/ScreenStack.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"
#include "messages/HVInboxViewController.h"
#include "messages/HVMessageViewController.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/AlertView.h"

class ProfileStandIn : public halvery::ViewController, public HVProfileScreen {
 public:
  void setUserProfile(std::shared_ptr<HVUser> u) override { user = u; }
  std::shared_ptr<HVUser> user;
};

using halvery_test::DirectReply;

struct MessagesFixture : halvery_test::BackendSession<HoldingTransport>, halvery_test::ScreenStack {
  static constexpr int kTimeoutMs = 30000;
  static inline const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
  static inline const QString kTalentPassword = QStringLiteral("demo-talent-1");
  static inline const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
  static inline const QString kClientPassword = QStringLiteral("demo-client-1");

  explicit MessagesFixture(BackendProcess& backend) : MessagesFixture(QUrl(backend.baseUrl())) {}
  // For a backend reached at this address (through a server in between).
  explicit MessagesFixture(const QUrl& backendURL) : BackendSession(backendURL, std::nullopt) {
    context.timers = &timers;
    context.deviceToken = [] { return QString(); };
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);

    HVInboxViewController::registerInStoryboard(storyboard);
    HVMessageViewController::registerInStoryboard(storyboard);
    storyboard.registerScreen(QStringLiteral("HVProfileViewController"),
                              [](HVContext&) { return new ProfileStandIn; });

    root = new halvery_test::RootStandIn(context);
    showScreens(context, root);
    root->loadViewIfNeeded();
  }

  ~MessagesFixture() {
    closeScreens();
    // The session outlives `timers`.
    context.timers = nullptr;
  }

  bool signIn(const QString& email, const QString& password) {
    return halvery_test::signInAtStartUp(*session, email, password, kTimeoutMs);
  }

  bool signOut() {
    bool done = false;
    session->logoutWithCompletionHandler([&done](const HVOutcome<HVNoResult>&) { done = true; });
    return halvery_test::waitUntil([&] { return done; }, kTimeoutMs);
  }

  DirectReply call(const QString& path, const HVParameters& parameters, bool post = false) {
    return halvery_test::callDirectly(handler, path, parameters, post, kTimeoutMs);
  }

  // Another account acting through the backend directly: its identifier and token.
  using Party = halvery_test::Party;
  Party signInDirectly(const QString& email, const QString& password) {
    return halvery_test::signInDirectly(handler, email, password, kTimeoutMs);
  }
  // A new client account with no conversations and no agreements.
  Party signUpClient(const QString& email, const QString& password, const QString& name) {
    return halvery_test::partyFromReply(call(QStringLiteral("user/signup"),
                                             {{"email", email},
                                              {"password", password},
                                              {"password_confirmation", password},
                                              {"is_provider", "0"},
                                              {"location_mode", "address"},
                                              {"name", name},
                                              {"zip", "10001"}},
                                             true));
  }
  bool sendMessageAs(const Party& from, std::int32_t to, const QString& text) {
    return call(QStringLiteral("message/create"),
                {{"token", from.token},
                 {"sender_id", QString::number(from.id)},
                 {"receiver_id", QString::number(to)},
                 {"contents", text},
                 {"date", QString::number(QDateTime::currentSecsSinceEpoch())}})
        .errors.isEmpty();
  }

  // A user record as the openers hand it over.
  static std::shared_ptr<HVUser> userWith(std::int32_t id, const QString& name) {
    return HVUser::initWithDictionary({{QStringLiteral("id"), id},
                                       {QStringLiteral("name"), name},
                                       {QStringLiteral("avatar_url"), QJsonValue()}});
  }

  // Opens the inbox as the home menu's tile does.
  HVInboxViewController* openInbox() {
    navigation->quickJumpToViewControllerWithIndex(1);
    return dynamic_cast<HVInboxViewController*>(top());
  }

  // Opens a new conversation with `partner`, as every opener does.
  HVMessageViewController* openConversation(const std::shared_ptr<HVUser>& partner) {
    auto* screen = storyboard.instantiate<HVMessageViewController>(HVMessageViewController::kIdentifier);
    if (!screen) return nullptr;
    screen->setupWithUser(partner);
    navigationController->pushViewController(screen, false);
    return screen;
  }

  // Waits until `path` has been asked `count` times in all.
  bool waitForRequests(const QString& path, qsizetype count) {
    return halvery_test::waitUntil([&] { return transport->queriesTo(path).size() >= count; }, kTimeoutMs);
  }
  bool waitForAnswers(const QString& path, qsizetype count) {
    return halvery_test::waitUntil([&] { return transport->answeredTo(path) >= count; }, kTimeoutMs);
  }

  halvery_test::ManualTimerSource timers;
  halvery::Storyboard& storyboard = context.storyboard();
  halvery_test::RootStandIn* root = nullptr;
};
