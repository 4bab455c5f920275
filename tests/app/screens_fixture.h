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
#include "platform/networking/HttpTransport.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"

using halvery_test::RecordingTransport;
using halvery_test::waitUntil;

// A screen without a menu.
class PlainScreen : public HVViewController {
 public:
  using HVViewController::HVViewController;
  // An empty body leaves the screen without a home menu; the menu tests expect homeMenu() and
  // menuIcon() to be null for it.
  void layoutHomeMenu() override {}
};

// The search screen at the root.
class RootScreen : public HVViewController, public HVSearchRootScreen, public LoginViewControllerDelegate {
 public:
  using HVViewController::HVViewController;
  // Runs no search; it only keeps each settings object so a test can check what was asked for and
  // in what order.
  void getSearchResultsWithSettings(std::shared_ptr<const SearchSettings> settings) override {
    searched.push_back(settings);
  }
  // Only kept for assertions; nothing here switches to a map.
  void setShouldSwitchToMapOnAppear(bool shouldSwitch) override { switchToMap = shouldSwitch; }
  void loginViewControllerFinishedLogin() override {}
  std::vector<std::shared_ptr<const SearchSettings>> searched;
  bool switchToMap = false;
};

// The search settings screen (the context keeps one).
class SettingsScreen : public HVViewController, public HVSearchSettingsScreen {
 public:
  using HVViewController::HVViewController;
  // The delegate is stored as a raw pointer and not owned.
  void setDelegate(SearchSettingsViewControllerDelegate* d) override { delegate = d; }
  SearchSettingsViewControllerDelegate* delegate = nullptr;
};

// Derives from halvery::ViewController rather than HVViewController, so it takes no context, and
// its storyboard factory ignores the one it is passed.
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
  using HVViewController::HVViewController;
  void layoutHomeMenu() override {}
  void setDelegate(HVCreateBookingViewControllerDelegate* d) override { delegate = d; }
  // The user handed over is kept as the provider being hired.
  void setupWithInfo(std::shared_ptr<HVUser> u) override { provider = u; }
  HVCreateBookingViewControllerDelegate* delegate = nullptr;
  std::shared_ptr<HVUser> provider;
};

class PitchView : public QWidget, public HVVideoPitchPlayer {
 public:
  // Applies the frame and records every other argument as given, so tests can read back the
  // delegate, the URL and both flags.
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
  void setFavouriteButtonSelected(bool selected) override { favouriteSelected = selected; }
  HVVideoPitchViewDelegate* delegate = nullptr;
  bool showButtons = false;
  QUrl address;
  bool favouriteSelected = false;
  bool shown = false;
  bool dismissed = false;
};

// PitchView has no meta-object of its own, so findChild<PitchView*> would take any widget for one.
inline PitchView* newestPitchView(QWidget* screen) {
  // Keeps the last PitchView found in findChildren order, which is taken as the most recent.
  PitchView* newest = nullptr;
  for (QWidget* child : screen->findChildren<QWidget*>())
    if (auto* pitch = dynamic_cast<PitchView*>(child)) newest = pitch;
  return newest;
}

struct ScreensFixture : halvery_test::SessionParts {
  // With no position, the session has no location source; the current-location tests rely on that
  // difference.
  explicit ScreensFixture(const QUrl& backend = QUrl(QStringLiteral("http://127.0.0.1:9")),
                          std::optional<halvery::GeoCoordinate> position = std::nullopt)
      : SessionParts(position),
        transport(std::make_shared<RecordingTransport>()),
        handler(backend, transport) {
    // Set before the session is constructed, so the model finds it already stored from the start.
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    // The handler has to be in the context before HVLoginModel is built from that context; the
    // session pointer is added only after construction.
    context.handler = &handler;
    session = std::make_unique<HVLoginModel>(context);
    context.session = session.get();

    // Factories for screens derived from HVViewController pass the context on; the others are
    // built without it.
    storyboard.registerScreen("SearchSettingsViewController",
                              [](HVContext& c) { return new SettingsScreen(c); });
    storyboard.registerScreen("LoginViewController", [](HVContext&) { return new LoginScreen; });
    storyboard.registerScreen("HVProfileViewController", [](HVContext&) { return new ProfileScreen; });
    storyboard.registerScreen("HVMessageViewController", [](HVContext&) { return new MessageScreen; });
    storyboard.registerScreen("HVCreateBookingViewController",
                              [](HVContext& c) { return new HireFormScreen(c); });
    storyboard.registerScreen("HVVideoPitchView", [](HVContext&) { return new PitchView; });
    HVNavigation::registerPlaceholderScreens(storyboard);

    // The menu tests check geometry against these exact sizes, for example the open scroll
    // covering 320 by 568.
    window.resize(320, 568);
    root = new RootScreen(context);
    // The controller is a child of the window; HVNavigation is made only once the controller
    // exists and is then published through the context.
    nav = new halvery::NavigationController(root, &window);
    nav->setGeometry(0, 0, 320, 568);
    navigation = std::make_unique<HVNavigation>(nav, context);
    context.navigation = navigation.get();
    window.show();
  }

  ~ScreensFixture() {
    // Clears the context pointer first, so nothing reaches the navigation object while it is being
    // destroyed.
    context.navigation = nullptr;
    navigation.reset();
    // Deleting the controller in the body tears down its screens before any member, such as the
    // session or handler, is destroyed.
    delete window.findChild<halvery::NavigationController*>();
  }

  // The one search settings screen, as the screens get it.
  SettingsScreen* settingsScreen() {
    // Returns null if the shared screen is not a SettingsScreen.
    return dynamic_cast<SettingsScreen*>(context.sharedScreen("SearchSettingsViewController"));
  }

  // Signs a user in from a user dictionary, without the backend.
  void signIn(const char* userJson) {
    // Invalid JSON yields an empty object, so the user is built from an empty dictionary and no
    // error is raised.
    session->loggedInSuccessfullyWithUserInfo(
        HVSignedIn{HVUser::initWithDictionary(QJsonDocument::fromJson(userJson).object())}, {});
  }

  QList<halvery::ViewController*> stack() const { return nav->viewControllers(); }
  halvery::ViewController* top() const { return nav->topViewController(); }
  // Pushes a screen and waits out nothing: animations are instant in tests.
  void push(halvery::ViewController* screen) { nav->pushViewController(screen, false); }

  std::shared_ptr<RecordingTransport> transport;
  HVNetworkHandler handler;
  std::unique_ptr<HVLoginModel> session;
  // Bound to the context's storyboard; the SessionParts base is constructed before any member, so
  // the context already exists here.
  halvery::Storyboard& storyboard = context.storyboard();
  QWidget window;
  RootScreen* root = nullptr;
  halvery::NavigationController* nav = nullptr;
  std::unique_ptr<HVNavigation> navigation;
};
