#pragma once
// A phone window with the navigation stack, the storyboard with stand-in
// screens for the other libraries, the screen registry and a session of its
// own; the request sender can point at a real backend and records what it sends.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVUser.h"
#include "app/HVViewController.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"
#include "platform/HttpTransport.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"

using halvery_test::RecordingTransport;
using halvery_test::waitUntil;

// The search screen at the root.
class RootScreen : public HVViewController, public HVSearchRootScreen, public LoginViewControllerDelegate {
 public:
  void getSearchResultsWithSettings(std::shared_ptr<const SearchSettings> settings) override {
    searched.push_back(settings);
  }
  void setShouldSwitchToMapOnAppear(bool shouldSwitch) override { switchToMap = shouldSwitch; }
  void loginViewControllerFinishedLogin() override {}
  std::vector<std::shared_ptr<const SearchSettings>> searched;
  bool switchToMap = false;
};

// The shared search settings screen: one, kept.
class SettingsScreen : public HVViewController, public HVSearchSettingsScreen {
 public:
  SettingsScreen() { setDeletedWhenPopped(false); }
  void setDelegate(SearchSettingsViewControllerDelegate* d) override { delegate = d; }
  SearchSettingsViewControllerDelegate* delegate = nullptr;
};

class LoginScreen : public halvery::ViewController, public HVLoginScreen {
 public:
  void setDelegate(LoginViewControllerDelegate* d) override { delegate = d; }
  LoginViewControllerDelegate* delegate = nullptr;
};

class ProfileScreen : public halvery::ViewController, public HVProfileScreen {
 public:
  void setUserProfile(std::shared_ptr<HVUser> u) override { user = u; }
  std::shared_ptr<HVUser> user;
};

class MessageScreen : public halvery::ViewController, public HVMessageScreen {
 public:
  void setupWithUser(std::shared_ptr<HVUser> u) override { user = u; }
  std::shared_ptr<HVUser> user;
};

// The hire form: no menu, its own progress overlay.
class HireFormScreen : public HVViewController, public HVCreateBookingScreen {
 public:
  void layoutHomeMenu() override {}
  void setDelegate(HVCreateBookingViewControllerDelegate* d) override { delegate = d; }
  void setupWithInfo(std::shared_ptr<HVUser> u) override { provider = u; }
  HVCreateBookingViewControllerDelegate* delegate = nullptr;
  std::shared_ptr<HVUser> provider;
};

class PitchView : public QWidget, public HVVideoPitchPlayer {
 public:
  void setupWithFrame(const QRect& frame, HVVideoPitchViewDelegate* d, bool buttons, const QUrl& url,
                      bool favourite) override {
    setGeometry(frame);
    delegate = d;
    showButtons = buttons;
    address = url;
    favouriteSelected = favourite;
  }
  void showVideoPitchView() override { shown = true; }
  void dismissVideoPitchView() override { dismissed = true; }
  HVVideoPitchViewDelegate* delegate = nullptr;
  bool showButtons = false;
  QUrl address;
  bool favouriteSelected = false;
  bool shown = false;
  bool dismissed = false;
};

struct ScreensFixture : halvery_test::SessionParts {
  explicit ScreensFixture(const QUrl& backend = QUrl(QStringLiteral("http://127.0.0.1:9")),
                          std::optional<halvery::GeoCoordinate> position = std::nullopt)
      : SessionParts(position, backend.resolved(QUrl(QStringLiteral("/dev/geocode")))),
        transport(std::make_shared<RecordingTransport>()),
        handler(backend, transport) {
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    session = std::make_unique<HVLoginModel>(sessionServices(handler));

    settingsScreen = new SettingsScreen;
    storyboard.registerScreen("SearchSettingsViewController", [this] { return settingsScreen.data(); });
    storyboard.registerScreen("LoginViewController", [] { return new LoginScreen; });
    storyboard.registerScreen("HVProfileViewController", [] { return new ProfileScreen; });
    storyboard.registerScreen("HVMessageViewController", [] { return new MessageScreen; });
    storyboard.registerScreen("HVCreateBookingViewController", [] { return new HireFormScreen; });
    storyboard.registerScreen("HVVideoPitchView", [] { return new PitchView; });
    HVNavigation::registerPlaceholderScreens(storyboard);

    window.resize(320, 568);
    root = new RootScreen;
    nav = new halvery::NavigationController(root, &window);
    nav->setGeometry(0, 0, 320, 568);
    HVNavigation::Services navigationServices;
    navigationServices.locationManager = &locationManager;
    navigation = std::make_unique<HVNavigation>(nav, &storyboard, navigationServices);
    window.show();
  }

  ~ScreensFixture() {
    navigation.reset();
    delete window.findChild<halvery::NavigationController*>();
    if (settingsScreen && !settingsScreen->parentWidget()) delete settingsScreen.data();
  }

  // Signs a user in from a user dictionary, without the backend.
  void signIn(const char* userJson) {
    session->loggedInSuccessfullyWithUserInfo(
        QJsonDocument::fromJson(QByteArray(R"({"user":)") + userJson + "}").object(), {});
  }

  QList<halvery::ViewController*> stack() const { return nav->viewControllers(); }
  halvery::ViewController* top() const { return nav->topViewController(); }
  // Pushes a screen and waits out nothing: animations are instant in tests.
  void push(halvery::ViewController* screen) { nav->pushViewController(screen, false); }

  std::shared_ptr<RecordingTransport> transport;
  HVNetworkHandler handler;
  std::unique_ptr<HVLoginModel> session;
  halvery::Storyboard storyboard;
  QPointer<SettingsScreen> settingsScreen;
  QWidget window;
  RootScreen* root = nullptr;
  halvery::NavigationController* nav = nullptr;
  std::unique_ptr<HVNavigation> navigation;
};
