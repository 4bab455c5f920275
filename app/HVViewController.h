#pragma once
// The base of the app's screens: the sliding home menu and its tile routing,
// the progress overlay, the map overlay with directions, and the hand-offs of
// search settings, the video pitch and a direct hire.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <any>
#include <cstdint>
#include <memory>

#include "app/HVMenu.h"
#include "app/HVScreenInterfaces.h"
#include "platform/maps/GeoCoordinate.h"
#include "platform/screens/ViewController.h"

class HVContext;
class HVLoginModel;
class HVUser;
class QPushButton;
struct HVRequestError;

namespace halvery {
class ActivityIndicatorView;
class AlertView;
class MapMarker;
class MapPolyline;
class MapView;
class ScrollView;
class Storyboard;
}  // namespace halvery

class HVViewController : public halvery::ViewController,
                         public HVMenuDelegate,
                         public SearchSettingsViewControllerDelegate,
                         public HVVideoPitchViewDelegate,
                         public HVCreateBookingViewControllerDelegate {
  Q_OBJECT

 public:
  // Menu geometry: the scroll view's band, its content, and the two offsets.
  static constexpr int kMenuBandHeight = 70;
  static constexpr int kMenuContentWidth = 590;
  static constexpr int kMenuClosedOffset = 270;
  static constexpr int kMenuOpenOffset = 0;
  static constexpr int kFadeDurationMs = 500;
  static constexpr int kMapTransitionMs = 450;
  // The route line's width in points.
  static constexpr double kRouteStrokeWidth = 3.0;

  // The screen works with what the context holds (its factory hands it over).
  explicit HVViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVViewController() override;

  // --- loading and appearing ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // --- home menu; screens without a menu override layoutHomeMenu to do nothing ---
  virtual void layoutHomeMenu();
  virtual void showMenuAnimated(bool animated);
  virtual void hideMenuAnimated(bool animated);
  virtual void menuIconPressed();
  virtual void updateMenuScrollViewFrame();
  virtual void searchIconButtonPressed();
  virtual void scrollViewDidScroll();
  virtual void scrollViewDidEndDecelerating();
  virtual void scrollViewDidEndScrollingAnimation();

  // HVMenuDelegate
  void menuLoginPressed(HVMenu* menu) override;
  void menuViewProfilePressed(HVMenu* menu) override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;
  void menuUpdatedLocation(HVMenu* menu, const QString& locationMode) override;
  void menuLocationPressed(HVMenu* menu) override;

  // SearchSettingsViewControllerDelegate
  void searchSettingsViewControllerFinishedWithSettings(
      std::shared_ptr<const SearchSettings> settings) override;

  // --- video pitch ---
  void playVideo(const QUrl& url, const std::shared_ptr<HVUser>& user);
  void videoPitchViewCancelPressed(HVVideoPitchPlayer* player) override;
  void videoPitchViewMessagePressed(HVVideoPitchPlayer* player) override;
  void videoPitchViewHirePressed(HVVideoPitchPlayer* player) override;
  void videoPitchViewFavouritePressed(HVVideoPitchPlayer* player) override;
  // Shows the open pitch's favourite mark as the session's favourites have it
  // (a screen that plays pitches calls it when they change).
  void showVideoPitchFavourite();

  // --- direct hire ---
  void createBookingViewControllerDidCancel() override;
  void createBookingViewControllerDidFinishWithUser(std::shared_ptr<HVUser> provider, const QString& title,
                                                    double amount, const QDateTime& date,
                                                    const QString& description, const QString& token,
                                                    bool wantsICA) override;

  // --- progress overlay ---
  void beginAnimatingProgress();
  void stopAnimatingProgress();

  // --- the end of this screen's requests (app/requests/HVScreenRequests.h) ---
  // A request of this screen's begins: its number, for settleRequest.
  quint64 requestBegan() { return ++m_requestsBegun; }
  // A request of this screen's has ended, with `failure` or (null) none. A failure
  // shows in the error alert at once while this screen is on top; otherwise once it
  // is next on top, unless a request that it began later has succeeded by then. A
  // session the backend ended shows nothing here: the session says it once.
  // Answers the alert shown now, if any.
  halvery::AlertView* settleRequest(quint64 request, const HVRequestError* failure);
  // The same, after the progress overlay goes; true when there was no failure.
  bool requestEnded(quint64 request, const HVRequestError* failure);
  // Whether the person sees this screen: the top of its stack, or shown without one.
  bool isOnTop() const;

  // --- map overlay with directions ---
  void showMapWithUser(const std::shared_ptr<HVUser>& user);
  // `object` goes with the marker (the user it stands for, or a project).
  void showMapWithUserData(std::any object, halvery::GeoCoordinate location, const QImage& image);
  void hideMap();
  // Callers show the overlay first.
  void getDirectionsWithLocation(halvery::GeoCoordinate location);
  void dismissMapPressed();

  // --- parts ---
  halvery::ScrollView* menuScrollView() const { return m_menuScrollView; }
  HVMenu* homeMenu() const { return m_homeMenu; }
  QPushButton* menuIcon() const { return m_menuIcon; }
  const QList<QPointer<QWidget>>& viewsToFadeOutForMenuButton() const {
    return m_viewsToFadeOutForMenuButton;
  }
  void setViewsToFadeOutForMenuButton(const QList<QWidget*>& views);
  QWidget* progressAnimationView() const { return m_progressAnimationView; }
  halvery::ActivityIndicatorView* progressAnimationIndicator() const { return m_progressAnimationIndicator; }
  QWidget* mapContainer() const { return m_mapContainer; }
  halvery::MapView* mapView() const { return m_mapView; }
  QPushButton* mapCloseButton() const { return m_mapCloseButton; }
  const std::shared_ptr<halvery::MapPolyline>& previousPolyline() const { return m_previousPolyline; }
  const QList<std::shared_ptr<halvery::MapMarker>>& mapViewMarkers() const { return m_mapViewMarkers; }
  const std::shared_ptr<HVUser>& videoPitchUser() const { return m_videoPitchUser; }
  HVContext& context() const { return m_context; }
  HVLoginModel* loginModel() const;

  static inline const QString kHasViewedTutorialKey = QStringLiteral("HasViewedTutorial");

 protected:
  // The context's storyboard, which screens are made from.
  halvery::Storyboard* storyboard() const;
  // The storyboard's screen `identifier`, to push on this screen's stack; null when it cannot be made
  // or there is no stack.
  halvery::ViewController* instantiateScreen(const QString& identifier) const;
  // Shows the sign-in alert whose "Sign Up" opens the sign-in screen.
  void showSignInRequiredAlert();
  // After a sign-in pushed over this screen: the tutorial, reporting to `delegate`, the first time;
  // otherwise (or when it cannot be made) back to this screen.
  void showTutorialOnceAfterSignIn(HVTutorialViewControllerDelegate* delegate);
  // The tutorial was seen: it does not show again.
  void rememberTutorialViewed();
  void setHomeMenu(HVMenu* menu) { m_homeMenu = menu; }
  void setMenuIcon(QPushButton* icon) { m_menuIcon = icon; }
  void setMenuScrollView(halvery::ScrollView* scrollView) { m_menuScrollView = scrollView; }

 private:
  // The menu's header for the session as it stands: the signed-in user, or the sign-in button.
  void showMenuHeader();
  bool isSignedInUserOtherThanPitchUser() const;
  bool isVideoPitchUserFavourite() const;
  void removeRoutes();
  void setFadeViewsAlpha(double alpha, bool animated, std::function<void()> done);

  std::shared_ptr<HVUser> m_videoPitchUser;
  QPointer<QWidget> m_videoPitchView;
  QWidget* m_mapContainer = nullptr;
  halvery::MapView* m_mapView = nullptr;
  QPushButton* m_mapCloseButton = nullptr;
  std::shared_ptr<halvery::MapPolyline> m_previousPolyline;
  QList<std::shared_ptr<halvery::MapMarker>> m_mapViewMarkers;
  // Every route line of the current showing (previousPolyline is the last).
  QList<std::shared_ptr<halvery::MapPolyline>> m_routePolylines;
  // Bumped by each show and hide: a route is drawn only in the showing that asked for it.
  quint64 m_mapShowing = 0;
  bool m_mapShown = false;
  HVContext& m_context;
  halvery::ScrollView* m_menuScrollView = nullptr;
  HVMenu* m_homeMenu = nullptr;
  QPushButton* m_menuIcon = nullptr;
  QList<QPointer<QWidget>> m_viewsToFadeOutForMenuButton;
  QWidget* m_progressAnimationView = nullptr;
  halvery::ActivityIndicatorView* m_progressAnimationIndicator = nullptr;
  // Failures of requests that ended while another screen was on top, to show when this one is
  // (to the person who was signed in when they ended only).
  struct HeldFailure {
    quint64 request;
    QStringList texts;
    std::int32_t signedInUser;  // 0: nobody
  };
  std::int32_t signedInUserID() const;
  QList<HeldFailure> m_heldFailures;
  quint64 m_requestsBegun = 0;
};
