#pragma once
// The search screen of search_screen_fixture.h with the search settings
// screen, the school selector and the tutorial registered, and a registry that
// hands out a position source, authorized or not.

#include <QCoreApplication>
#include <QDir>

#include "discovery/HVSchoolSelector.h"
#include "discovery/HVTutorialViewController.h"
#include "discovery/SearchSettingsViewController.h"
#include "platform/LocationManager.h"
#include "search_screen_fixture.h"

// The sign-in screen as the settings and search screens open it.
class LoginStandIn : public halvery::ViewController, public HVLoginScreen {
 public:
  void setDelegate(LoginViewControllerDelegate* d) override { delegate = d; }
  LoginViewControllerDelegate* delegate = nullptr;
};

struct SearchSettingsFixture : SearchScreenFixture {
  explicit SearchSettingsFixture(BackendProcess& backend) : SearchScreenFixture(backend) {
    SearchSettingsViewController::registerInStoryboard(storyboard);
    HVSchoolSelector::registerInStoryboard(storyboard);
    HVTutorialViewController::registerInStoryboard(storyboard);
    storyboard.registerScreen(QStringLiteral("LoginViewController"), [] { return new LoginStandIn; });
  }

  // The search screen at the root; the position source authorized or not.
  MainViewController* show(bool locationAuthorized) {
    MainViewController* root = SearchScreenFixture::show();
    HVNavigation::Services services;
    services.locationManager = locationAuthorized ? &authorizedLocation : &deniedLocation;
    navigation = std::make_unique<HVNavigation>(navigationController, &storyboard, services);
    return root;
  }

  void saveScreenshot(const QString& name) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    navigationController->grab().save(path);
  }

  halvery::LocationManager authorizedLocation{halvery::GeoCoordinate{40.714353, -74.005973}};
  halvery::LocationManager deniedLocation{std::nullopt};
};
