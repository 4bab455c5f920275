// The composition root: makes the platform services, the session and the
// first screen, and hands each the others it needs.

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <memory>

#include "accounts/HVAccountViewController.h"
#include "accounts/HVAnalyticsViewController.h"
#include "accounts/HVSettingsViewController.h"
#include "accounts/LoginViewController.h"
#include "app/AppDelegate.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVViewController.h"
#include "discovery/HVFavouritesCell.h"
#include "discovery/HVFavouritesViewController.h"
#include "discovery/HVProfileViewController.h"
#include "discovery/HVSchoolSelector.h"
#include "discovery/HVTutorialViewController.h"
#include "discovery/HVVideoPitchView.h"
#include "discovery/MainViewController.h"
#include "discovery/SearchSettingsViewController.h"
#include "messages/HVInboxViewController.h"
#include "messages/HVMessageViewController.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationManager.h"
#include "platform/media/AudioSession.h"
#include "platform/networking/HttpTransport.h"
#include "platform/networking/PushRegistry.h"
#include "platform/networking/ReachabilityMonitor.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/storage/KeychainStore.h"
#include "platform/storage/Settings.h"
#include "platform/storage/UserDefaults.h"
#include "projects/HVApplicantsViewController.h"
#include "projects/HVBookingsViewController.h"
#include "projects/HVCreateBookingViewController.h"
#include "projects/HVPostBookingViewController.h"

int main(int argc, char** argv) {
  // The web engine of the portfolio view shares its GL contexts with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Halvery"));
  QApplication::setOrganizationName(QStringLiteral("Halvery"));
  // Each line names its area (QT_LOGGING_RULES turns areas on and off).
  qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));

  const halvery::Settings settings = halvery::Settings::load();
  if (const QString problem = settings.validate(); !problem.isEmpty()) {
    QMessageBox::critical(nullptr, QStringLiteral("Halvery"), problem);
    return 1;
  }

  // The one context: every screen and session part takes what it uses from it.
  HVContext context;
  context.settings = settings;

  // Platform services and the request sender.
  auto transport = std::make_shared<halvery::NetworkTransport>();
  HVNetworkHandler handler(settings.backendBaseURL, transport);
  HVImageCache imageCache(transport);
  imageCache.setMaximumBytes(settings.imageCacheBytes);
  halvery::KeychainStore keychain;
  halvery::UserDefaults defaults;
  halvery::LocationManager locationManager(settings);
  halvery::Geocoder geocoder;
  halvery::PushRegistry pushRegistry;
  halvery::ReachabilityMonitor reachability(settings.reachabilityHost);
  halvery::AudioSession audioSession;
  context.transport = transport;
  context.handler = &handler;
  context.imageCache = &imageCache;
  context.keychain = &keychain;
  context.defaults = &defaults;
  context.locationManager = &locationManager;
  context.geocoder = &geocoder;

  // The app delegate keeps the push device token that the session sends.
  AppDelegate appDelegate(context, {settings.mapKey, &pushRegistry, &reachability, &audioSession});
  context.appDelegate = &appDelegate;
  context.deviceToken = [&appDelegate] { return appDelegate.generatedDeviceToken(); };
  HVLoginModel session(context);
  context.session = &session;
  appDelegate.applicationDidFinishLaunchingWithOptions(&app);

  // Screens by identifier: each feature library registers its own; stand-ins
  // fill in the menu screens that are not built yet.
  halvery::Storyboard& storyboard = context.storyboard();
  HVNavigation::registerPlaceholderScreens(storyboard);
  MainViewController::registerInStoryboard(storyboard);
  SearchSettingsViewController::registerInStoryboard(storyboard);
  HVSchoolSelector::registerInStoryboard(storyboard);
  HVTutorialViewController::registerInStoryboard(storyboard);
  LoginViewController::registerInStoryboard(storyboard);
  HVAccountViewController::registerInStoryboard(storyboard);
  HVProfileViewController::registerInStoryboard(storyboard);
  HVFavouritesViewController::registerInStoryboard(storyboard);
  HVFavouritesCell::registerInStoryboard(storyboard);
  HVVideoPitchView::registerInStoryboard(storyboard);
  HVInboxViewController::registerInStoryboard(storyboard);
  HVMessageViewController::registerInStoryboard(storyboard);
  HVAnalyticsViewController::registerInStoryboard(storyboard);
  HVSettingsViewController::registerInStoryboard(storyboard);
  HVCreateBookingViewController::registerInStoryboard(storyboard);
  HVPostBookingViewController::registerInStoryboard(storyboard);
  HVBookingsViewController::registerInStoryboard(storyboard);
  HVApplicantsViewController::registerInStoryboard(storyboard);

  // The phone-sized window holds the one navigation stack.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Halvery"));
  window.setFixedSize(320, 568);
  auto* navigationController = new halvery::NavigationController(nullptr, &window);
  navigationController->setGeometry(0, 0, 320, 568);
  HVNavigation navigation(navigationController, context);
  context.navigation = &navigation;
  halvery::ViewController* root =
      storyboard.contains(QStringLiteral("MainViewController"))
          ? storyboard.instantiateViewControllerWithIdentifier(QStringLiteral("MainViewController"))
          : nullptr;
  if (!root) root = new HVViewController(context);
  navigationController->setViewControllers({root}, false);
  appDelegate.setWindow(&window);
  window.show();
  return app.exec();
}
