#pragma once
// The screen registry: makes the five menu screens from the storyboard once,
// keeps them for its own life, and switches between them on the app's one
// navigation stack. It also hands the screens the few platform pieces they
// share (the location manager, the directions address).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace halvery {
class LocationManager;
class NavigationController;
class Storyboard;
class ViewController;
}  // namespace halvery

class HVNavigation : public QObject {
  Q_OBJECT

 public:
  struct Services {
    // Null: the app has no position source, so it is not authorized.
    halvery::LocationManager* locationManager = nullptr;
    // The directions service; empty means the development stand-in of the backend.
    QUrl directionsURL;
  };

  // The five menu screens in index order: projects, messages, favourites,
  // statistics, settings.
  static const QStringList& menuScreenIdentifiers();

  // The new registry becomes the current one.
  HVNavigation(halvery::NavigationController* navigationController, halvery::Storyboard* storyboard,
               Services services, QObject* parent = nullptr);
  HVNavigation(halvery::NavigationController* navigationController, halvery::Storyboard* storyboard);
  ~HVNavigation() override;

  // The current registry, or null.
  static HVNavigation* getNavigation();

  // The kept screen of the identifier, made on first request; null when the
  // storyboard cannot make it.
  halvery::ViewController* getControllerWithIdentifier(const QString& identifier);
  // The menu screen of index 0..4; null for any other index.
  halvery::ViewController* getControllerWithIndex(int index);
  // Pops to the root at once, then pushes the menu screen, animated.
  void quickJumpToViewControllerWithIndex(int index);
  // Pops to the root at once and pushes a new sign-in screen with the root as
  // its listener.
  void showLogin();

  // Registers a simple titled screen under each menu identifier that has no
  // screen yet, until the feature libraries bring theirs.
  static void registerPlaceholderScreens(halvery::Storyboard& storyboard);

  halvery::NavigationController* navigationController() const;
  halvery::Storyboard* storyboard() const { return m_storyboard; }
  halvery::LocationManager* locationManager() const { return m_services.locationManager; }
  QUrl directionsURL() const { return m_services.directionsURL; }

 private:
  QPointer<halvery::NavigationController> m_navigationController;
  halvery::Storyboard* m_storyboard = nullptr;
  Services m_services;
  // Kept screens: on the stack they belong to it, off it to this registry.
  QHash<QString, QPointer<halvery::ViewController>> m_screenCache;
};
