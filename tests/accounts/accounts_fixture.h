#pragma once
// The account screens in a phone window of their own: the navigation stack
// with a plain root, the screen registry, this library's screens and stand-ins
// for the others, and a session whose request sender talks to a real backend
// through a transport that can hold answers back.

#include <QWidget>

#include <memory>

#include "accounts/HVAnalyticsViewController.h"
#include "accounts/HVSettingsViewController.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVViewController.h"
#include "common/HoldingTransport.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/storage/Settings.h"

inline const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
inline const QString kTalentPassword = QStringLiteral("demo-talent-1");
inline const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
inline const QString kClientPassword = QStringLiteral("demo-client-1");

struct AccountsFixture : halvery_test::SessionParts {
  // `backend`: the base address of a running backend (an unused one by default).
  explicit AccountsFixture(const QUrl& backend = QUrl(QStringLiteral("http://127.0.0.1:9")))
      : SessionParts(std::nullopt),
        transport(std::make_shared<HoldingTransport>()),
        handler(backend, transport) {
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    context.settings = halvery::Settings::defaults(backend);
    context.handler = &handler;
    context.transport = transport;
    session = std::make_unique<HVLoginModel>(context);
    context.session = session.get();

    halvery::Storyboard& storyboard = context.storyboard();
    HVNavigation::registerPlaceholderScreens(storyboard);
    HVAnalyticsViewController::registerInStoryboard(storyboard);
    HVSettingsViewController::registerInStoryboard(storyboard);

    window.resize(320, 568);
    root = new HVViewController(context);
    nav = new halvery::NavigationController(root, &window);
    nav->setGeometry(0, 0, 320, 568);
    navigation = std::make_unique<HVNavigation>(nav, context);
    context.navigation = navigation.get();
    window.show();
  }

  ~AccountsFixture() {
    delete nav;
    context.navigation = nullptr;
    navigation.reset();
  }

  const halvery::Settings& settings() const { return context.settings; }
  halvery::Storyboard& storyboard() { return context.storyboard(); }

  // Signs in with an e-mail account through the backend, as at start-up.
  bool signIn(const QString& email, const QString& password) {
    return halvery_test::signInAtStartUp(*session, email, password);
  }

  bool signOut() {
    bool done = false;
    session->logoutWithCompletionHandler([&](const auto&) { done = true; });
    // The session forgets the user right after the completion.
    return halvery_test::waitUntil([&] { return done && !session->loggedIn(); });
  }

  // Opens a menu screen as its home-menu tile does (index 0 to 4).
  template <typename Screen>
  Screen* openMenuScreen(int index) {
    navigation->quickJumpToViewControllerWithIndex(index);
    return dynamic_cast<Screen*>(nav->topViewController());
  }

  halvery::ViewController* top() const { return nav->topViewController(); }

  std::shared_ptr<HoldingTransport> transport;
  HVNetworkHandler handler;
  std::unique_ptr<HVLoginModel> session;
  QWidget window;
  HVViewController* root = nullptr;
  halvery::NavigationController* nav = nullptr;
  std::unique_ptr<HVNavigation> navigation;
};
