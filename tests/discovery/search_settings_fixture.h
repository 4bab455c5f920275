#pragma once
// The search screen of search_screen_fixture.h with the search settings
// screen, the school selector and the tutorial registered, and a position
// source, authorized or not.

#include <QCoreApplication>
#include <QDir>

#include "discovery/HVSchoolSelector.h"
#include "discovery/HVTutorialViewController.h"
#include "discovery/SearchSettingsViewController.h"
#include "platform/maps/LocationManager.h"
#include "search_screen_fixture.h"

// The sign-in screen as the settings and search screens open it.
class LoginStandIn : public halvery::ViewController, public HVLoginScreen {
 public:
  void setDelegate(LoginViewControllerDelegate* d) override { delegate = d; }
  LoginViewControllerDelegate* delegate = nullptr;
};

struct SearchSettingsFixture : SearchScreenFixture {
  explicit SearchSettingsFixture(BackendProcess& backend) : SearchScreenFixture(backend) {
    halvery::Storyboard& storyboard = context.storyboard();
    SearchSettingsViewController::registerInStoryboard(storyboard);
    HVSchoolSelector::registerInStoryboard(storyboard);
    HVTutorialViewController::registerInStoryboard(storyboard);
    storyboard.registerScreen(QStringLiteral("LoginViewController"),
                              [](HVContext&) { return new LoginStandIn; });
  }

  // The search screen at the root; the position source authorized or not.
  MainViewController* show(bool locationAuthorized) {
    context.locationManager = locationAuthorized ? &authorizedLocation : &deniedLocation;
    return SearchScreenFixture::show();
  }

  void saveScreenshot(const QString& name) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    navigationController->grab().save(path);
  }

  halvery::LocationManager authorizedLocation{halvery::GeoCoordinate{40.714353, -74.005973}};
  halvery::LocationManager deniedLocation{std::nullopt};
};
