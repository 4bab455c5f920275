#pragma once
// The search screen: the root of the navigation stack. Shows the results of
// the current talent search as markers on its map or as a list, runs the
// start-up sequence (splash, sign-in, default search, welcome picture) and
// keeps visitors out of the menu screens behind a sign-in gate.

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/HVLoginModel.h"
#include "app/HVViewController.h"
#include "discovery/HVSearchModel.h"
#include "discovery/HVUserCell.h"
#include "discovery/HVUserInfoWindow.h"
#include "discovery/SearchMarkers.h"
#include "platform/widgets/AlertView.h"

class QLabel;
class QPushButton;

namespace halvery {
class ActivityIndicatorView;
class ImageButton;
class ImageView;
class MapMarker;
class MapView;
class Storyboard;
class TableView;
}  // namespace halvery

class MainViewController : public HVViewController,
                           public HVSearchRootScreen,
                           public LoginViewControllerDelegate,
                           public HVTutorialViewControllerDelegate,
                           public LoginUpdateDelegate,
                           public FavouritesUpdateDelegate,
                           public HVUserCellDelegate,
                           public HVUserWindowDelegate,
                           public halvery::AlertViewDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("MainViewController");
  static inline const QString kSignInRequiredMessage = QStringLiteral("To proceed, you must log in. Thx.");
  static inline const QString kDidOpenedAppKey = QStringLiteral("DidOpenedApp");
  static inline const QString kCellIdentifier = QStringLiteral("identifier");

  static constexpr float kUserZoom = 9.0f;
  static constexpr float kUnitedStatesZoom = 2.8f;

  explicit MainViewController(HVContext& context, QWidget* parent = nullptr);
  ~MainViewController() override;

  // Registers the screen under its identifier.
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // --- life ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void handleStartup();
  // The backend can be reached again: runs the start-up sign-in and the search
  // that got no answer while it could not be reached.
  void backendReachableAgain();
  // The backend answered a request: runs the search that got no answer, also
  // one that timed out.
  void backendAnsweredAgain();

  // --- searching (HVSearchRootScreen) ---
  void getSearchResultsWithSettings(std::shared_ptr<const SearchSettings> settings) override;
  void setShouldSwitchToMapOnAppear(bool shouldSwitch) override {
    m_shouldSwitchToMapOnAppear = shouldSwitch;
  }
  bool shouldSwitchToMapOnAppear() const { return m_shouldSwitchToMapOnAppear; }
  void setAttributedTitleWithResults(qsizetype results, std::int32_t locationType);

  // --- ordering ---
  void sortByExperience();
  void sortByDistance();
  void sortByCost();

  // --- markers ---
  void populateMapView(const QList<std::shared_ptr<HVUser>>& users);
  void addMarkerToMapWithUser(const std::shared_ptr<HVUser>& user, HVCoordinate location);
  void setProvidersVisible(bool visible);
  void setDemandersVisible(bool visible);
  void providerButtonPressed();
  void demanderButtonPressed();
  void zoomToLoggedInUserCoordinatesAnimated(bool animated);
  void zoomOutToMapOfUSAnimated(bool animated);
  void locationButtonPressed();
  // The map's tap-on-marker callback: opens the info window; always true.
  bool didTapMarker(halvery::MapMarker* marker);
  void closeInfoWindow();

  // --- controls ---
  void searchButtonPressed();
  void mapToggleButtonPressed();
  void sortByPressed();
  void showSortMenu();
  void hideSortMenu();
  void showListControls();
  void showMapControls();
  void updateVisibleCellsFavouriteButton();

  // --- overrides of the screen base ---
  void layoutHomeMenu() override;
  void menuIconPressed() override;
  void updateMenuScrollViewFrame() override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;
  void menuLoginPressed(HVMenu* menu) override;
  void searchSettingsViewControllerFinishedWithSettings(
      std::shared_ptr<const SearchSettings> settings) override;

  // --- hand-backs and listeners ---
  void loginViewControllerFinishedLogin() override;
  void tutorialViewControllerFinished(QWidget* tutorial) override;
  void alertViewClickedButtonAtIndex(halvery::AlertView* alertView, qint64 buttonIndex) override;
  void userLoggedIn(const std::shared_ptr<HVUser>& user) override;
  void userLoggedOut() override;
  void favouritesUpdated() override;
  void userCellWatchPitchButtonPressed(HVUserCell* cell) override;
  void userCellFavouriteButtonPressed(HVUserCell* cell) override;
  void userWindowPressed(HVUserInfoWindow* window) override;
  void userWindowWatchPitchButtonPressed(HVUserInfoWindow* window) override;
  void userWindowFavouriteButtonPressed(HVUserInfoWindow* window) override;

  // --- state and parts, for the screen's own tests ---
  const HVSearchModel& search() const { return m_search; }
  std::int32_t sorting() const { return m_search.sorting(); }
  const std::shared_ptr<const SearchSettings>& lastSearch() const { return m_search.lastSearch(); }
  const QList<std::shared_ptr<HVUser>>& searchResults() const { return m_search.searchResults(); }
  halvery::MapView* searchMapView() const { return m_mapView; }
  const std::vector<std::shared_ptr<halvery::MapMarker>>& mapViewMarkers() const { return m_mapViewMarkers; }
  bool providersVisible() const { return m_toggles.providersVisible; }
  bool demandersVisible() const { return m_toggles.demandersVisible; }
  const std::shared_ptr<HVUser>& selectedUser() const { return m_selectedUser; }
  QWidget* mapTouchView() const { return m_mapTouchView; }
  HVUserInfoWindow* visibleMapInfoWindow() const { return m_visibleMapInfoWindow; }
  halvery::TableView* resultsTableView() const { return m_resultsTableView; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QString titleText() const { return m_titleText; }
  halvery::ImageButton* searchButton() const { return m_searchButton; }
  QPushButton* mapToggleButton() const { return m_mapToggleButton; }
  halvery::ImageButton* providerButton() const { return m_providerButton; }
  halvery::ImageButton* demanderButton() const { return m_demanderButton; }
  halvery::ImageButton* currentLocationButton() const { return m_currentLocationButton; }
  QPushButton* sortByButton() const { return m_sortByButton; }
  QPushButton* sortByExperienceButton() const { return m_sortByExperienceButton; }
  QPushButton* sortByDistanceButton() const { return m_sortByDistanceButton; }
  QPushButton* sortByCostButton() const { return m_sortByCostButton; }
  QWidget* sortByView() const { return m_sortByView; }
  bool isListShown() const { return m_listShown; }
  bool isSortMenuOpen() const { return m_sortMenuOpen; }
  QWidget* splashView() const { return m_splashView; }
  QWidget* welcomeView() const { return m_welcomeView; }
  bool isStartupFinished() const { return m_startupFinished; }

 signals:
  // The start-up sign-in has answered and the default search was sent.
  void startupFinished();
  // A search reply was applied (markers, list and title are up to date).
  void searchResultsApplied();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void buildControls();
  void showSignInGate();
  void openLoginScreen();
  void openProfile(const std::shared_ptr<HVUser>& user);
  void fillCell(HVUserCell* cell, const std::shared_ptr<HVUser>& user);
  void toggleFavourite(const std::shared_ptr<HVUser>& user, const std::function<void(bool)>& show);
  void playPitchOf(const std::shared_ptr<HVUser>& user);
  void applySortKey(std::int32_t sortType, const QString& title);
  void setListShown(bool shown);
  void updateKindButtons();
  void finishStartup(bool loggedIn, const std::shared_ptr<HVWorkCategory>& category);
  void showWelcomePicture();
  // Runs the search; `afterTimeout`: it is a missed search run again after it timed out.
  void runSearch(std::shared_ptr<const SearchSettings> settings, bool afterTimeout);
  // `answered`: the backend has answered a request, not only taken a connection.
  void repeatMissedSearch(bool answered);
  const HVUser* viewer() const;
  bool signedIn() const;
  // The favourites of whoever signed in last stay in memory after a sign-out; a
  // signed-out person sees no hearts.
  bool shownAsFavourite(const HVUser& user) const;

  HVSearchModel m_search;
  HVMarkerKindToggles m_toggles;
  halvery::MapView* m_mapView = nullptr;
  std::vector<std::shared_ptr<halvery::MapMarker>> m_mapViewMarkers;
  std::shared_ptr<HVUser> m_selectedUser;
  QPointer<QWidget> m_mapTouchView;
  QPointer<HVUserInfoWindow> m_visibleMapInfoWindow;
  halvery::TableView* m_resultsTableView = nullptr;
  QLabel* m_titleLabel = nullptr;
  QString m_titleText;
  halvery::ImageButton* m_searchButton = nullptr;
  QPushButton* m_mapToggleButton = nullptr;
  halvery::ImageButton* m_providerButton = nullptr;
  halvery::ImageButton* m_demanderButton = nullptr;
  halvery::ImageButton* m_currentLocationButton = nullptr;
  QPushButton* m_sortByButton = nullptr;
  QPushButton* m_sortByExperienceButton = nullptr;
  QPushButton* m_sortByDistanceButton = nullptr;
  QPushButton* m_sortByCostButton = nullptr;
  QWidget* m_sortByView = nullptr;
  QWidget* m_sortByMenu = nullptr;
  bool m_shouldSwitchToMapOnAppear = false;
  bool m_listShown = false;
  bool m_sortMenuOpen = false;
  QPointer<QWidget> m_splashView;
  QPointer<halvery::ActivityIndicatorView> m_splashIndicator;
  QPointer<QWidget> m_welcomeView;
  QPointer<QWidget> m_welcomeButton;
  bool m_startupStarted = false;
  bool m_startupFinished = false;
  // The latest search, while it got no answer from the backend.
  std::shared_ptr<const SearchSettings> m_missedSearch;
  // The missed search timed out: the server took it and kept silent, so only an
  // answer, not a connection taken again, says that running it again is worth it.
  bool m_missedSearchTimedOut = false;
  // The error alert of a search that got no answer, while it is open.
  QPointer<halvery::AlertView> m_noAnswerAlert;
};
