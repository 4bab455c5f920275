#pragma once
// What the screens and the session parts work with, gathered in one place: the
// composition root (app/main.cpp) makes the app's context and fills it in, each
// test makes its own. The storyboard's factories hand it to every screen they
// make; a screen keeps it and uses what it holds. Nothing reaches a context
// except through its owner, so any number may live side by side.

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "platform/storage/Settings.h"

class AppDelegate;
class HVImageCache;
class HVLoginModel;
class HVNavigation;
class HVNetworkHandler;

namespace halvery {
class Geocoder;
class HttpTransport;
class KeychainStore;
class LocationManager;
class Storyboard;
class TimerSource;
class UserDefaults;
class ViewController;
}  // namespace halvery

class HVContext {
 public:
  HVContext();
  ~HVContext();
  HVContext(const HVContext&) = delete;
  HVContext& operator=(const HVContext&) = delete;

  // The screens by identifier; its factories are handed this context.
  halvery::Storyboard& storyboard() const { return *m_storyboard; }

  // The one screen of `identifier`, made from the storyboard on first call and
  // kept for the context's life (also when it leaves the stack); null when the
  // storyboard cannot make it.
  halvery::ViewController* sharedScreen(const QString& identifier);

  // --- what the context holds, none of it owned; null where a part is absent ---
  HVLoginModel* session = nullptr;
  HVNetworkHandler* handler = nullptr;
  HVNavigation* navigation = nullptr;
  HVImageCache* imageCache = nullptr;
  AppDelegate* appDelegate = nullptr;
  halvery::UserDefaults* defaults = nullptr;
  halvery::KeychainStore* keychain = nullptr;
  // Null: the app has no position source, so it is not authorized.
  halvery::LocationManager* locationManager = nullptr;
  halvery::Geocoder* geocoder = nullptr;
  // Carries the card-payment client's requests; without one the client makes its own.
  std::shared_ptr<halvery::HttpTransport> transport;
  // The build settings. An empty service address means the backend's own
  // stand-in of that service (directions, card tokens).
  halvery::Settings settings;
  // Holds the file "categories"; empty means "Documents" in the app's data folder.
  QString documentsFolder;
  // The push device token (the app delegate's), read at each sign-in.
  std::function<QString()> deviceToken;
  // Makes the timers of the polls; null means timers of the event loop.
  halvery::TimerSource* timers = nullptr;

 private:
  std::unique_ptr<halvery::Storyboard> m_storyboard;
  QHash<QString, QPointer<halvery::ViewController>> m_sharedScreens;
};
