/*
 * The main search screen shows users as map markers, with a results list that fades in over the
 * map and a title giving the place and result count. Controls in the bottom strip show or hide
 * providers and demanders, sort the list, and centre the map on the signed-in user. Start-up
 * covers the screen with a splash, tries to sign in, runs the first search, then fades the splash
 * away. Every search goes through runSearch, which gets a ticket from m_search so that only the
 * latest reply fills the map, list and title. A search that got no answer is kept in
 * m_missedSearch and run again when the app reports the connection restored or the backend
 * answers. Card and cell actions for favourites and pitches funnel through toggleFavourite and
 * playPitchOf, and need a signed-in user.
 */
#include "discovery/MainViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <utility>

#include "app/AppDelegate.h"
#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/HVTextLimits.h"
#include "app/HVUser.h"
#include "app/TextButton.h"
#include "discovery/HVRowViews.h"
#include "discovery/SearchSettings.h"
#include "platform/maps/MapView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Log.h"
#include "platform/widgets/ActivityIndicatorView.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/AttributedText.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// The camera the map starts with, before any search moves it.
constexpr halvery::CameraPosition kStartCamera{40.714353, -74.005973, 9.0f};
// Used for every search that is not by current location, through zoomOutToMapOfUSAnimated.
constexpr halvery::CameraPosition kUnitedStatesCamera{37.090240478515625, -95.712890625,
                                                      MainViewController::kUnitedStatesZoom};
// The map and the list both fill the space between the top bar and the bottom strip, and
// paintEvent paints these two bands.
constexpr int kTopBarHeight = 70;
constexpr int kBottomStripHeight = 45;
constexpr int kFadeMs = 500;
constexpr int kSplashFadeMs = 1000;
constexpr int kSortMenuMs = 400;
// The size of each marker icon, also the size the bundle pixmap is requested at.
const QSize kMarkerIconSize(30, 40);

// A clear layer over the map that holds an open info window; a touch on it
// that misses the window closes the window.
class MapTouchLayer : public QWidget {
 public:
  // The callback runs on every press that reaches the layer itself.
  MapTouchLayer(QWidget* parent, std::function<void()> touched)
      : QWidget(parent), m_touched(std::move(touched)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Accepting stops the press from going on to the controller, whose own mousePressEvent would
    // run closeInfoWindow a second time.
    event->accept();
    if (m_touched) m_touched();
  }

 private:
  std::function<void()> m_touched;
};

}  // namespace

MainViewController::MainViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

MainViewController::~MainViewController() {
  // Each delegate is cleared only if it still points at this controller, so a registration made
  // since by another screen stays in place.
  if (HVLoginModel* session = loginModel()) {
    if (session->favouritesDelegate() == this) session->setFavouritesDelegate(nullptr);
    if (session->loginDelegate() == this) session->setLoginDelegate(nullptr);
  }
}

void MainViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The storyboard builds this screen from the context whenever kIdentifier is asked for.
  storyboard.registerScreen(kIdentifier, [](HVContext& context) { return new MainViewController(context); });
}

// ----- life

void MainViewController::viewDidLoad() {
  HVViewController::viewDidLoad();
  if (HVLoginModel* session = loginModel()) session->setLoginDelegate(this);
  if (AppDelegate* delegate = context().appDelegate) {
    // Both signals lead to a repeat of a search that got no answer (see repeatMissedSearch).
    connect(delegate, &AppDelegate::connectionRestored, this, &MainViewController::backendReachableAgain);
  }
  if (HVNetworkHandler* handler = context().handler) {
    connect(handler, &HVNetworkHandler::backendAnswered, this, &MainViewController::backendAnsweredAgain);
  }

  // The controls must exist before m_searchButton is handed over as a view that fades for the menu
  // button.
  buildControls();
  setViewsToFadeOutForMenuButton({m_searchButton});
  m_searchButton->raise();

  // The map is created after the controls and then lowered, so the title, controls, list and sort
  // menu all stay above it.
  m_mapView = new halvery::MapView(this);
  m_mapView->setGeometry(0, kTopBarHeight, width(), height() - kTopBarHeight - kBottomStripHeight);
  m_mapView->setCamera(kStartCamera);
  m_mapView->setMyLocationEnabled(true);
  m_mapView->setLocationSource(context().locationManager);
  // The tap handler returns whatever didTapMarker returns, and didTapMarker returns true on every
  // path.
  m_mapView->setMarkerTapHandler(
      this, [this](halvery::MapView*, halvery::MapMarker* marker) { return didTapMarker(marker); });
  m_mapView->lower();

  // The map starts with no markers and default toggles; updateKindButtons then picks the button
  // images that match those toggles.
  m_mapViewMarkers.clear();
  m_toggles = HVMarkerKindToggles{};
  updateKindButtons();
  // Start-up runs last because its first search moves the map's camera and needs the map to exist.
  handleStartup();
}

void MainViewController::buildControls() {
  const int w = width();
  const int h = height();

  m_titleLabel = new QLabel(this);
  // The label is centred with 55 px kept free on each side, clear of the buttons in the top bar.
  m_titleLabel->setGeometry(55, 20, w - 110, 48);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  m_titleLabel->setFont(halvery::appFont(0, 20));
  // Rich text is needed because setAttributedTitleWithResults gives the label HTML.
  m_titleLabel->setTextFormat(Qt::RichText);

  m_searchButton = new halvery::ImageButton(this);
  m_searchButton->setGeometry(w - 48, 25, 40, 40);
  m_searchButton->setImageName(QStringLiteral("Main-Search-Button"));
  m_searchButton->setAccessibleName(QStringLiteral("Search"));
  connect(m_searchButton, &QAbstractButton::clicked, this, [this] { searchButtonPressed(); });

  const QColor green = halveryGreenColourWithAlpha(1.0);
  const int stripY = h - kBottomStripHeight;

  m_providerButton = new halvery::ImageButton(this);
  m_providerButton->setGeometry(8, stripY + 3, 30, 40);
  m_providerButton->setAccessibleName(QStringLiteral("Providers"));
  connect(m_providerButton, &QAbstractButton::clicked, this, [this] { providerButtonPressed(); });
  m_demanderButton = new halvery::ImageButton(this);
  m_demanderButton->setGeometry(46, stripY + 3, 30, 40);
  m_demanderButton->setAccessibleName(QStringLiteral("Demanders"));
  connect(m_demanderButton, &QAbstractButton::clicked, this, [this] { demanderButtonPressed(); });
  m_currentLocationButton = new halvery::ImageButton(this);
  m_currentLocationButton->setGeometry(86, stripY + 4, 37, 37);
  m_currentLocationButton->setImageName(QStringLiteral("Current-Location-Button"));
  m_currentLocationButton->setAccessibleName(QStringLiteral("Current Location"));
  connect(m_currentLocationButton, &QAbstractButton::clicked, this, [this] { locationButtonPressed(); });

  // Sort By sits at the same left position as the kind buttons and starts invisible.
  // showListControls fades it in while fading them out, and showMapControls does the reverse.
  m_sortByButton = textButton(this, QStringLiteral("Sort By"), QRect(8, stripY + 5, 150, 35));
  setTitleColour(m_sortByButton, QColor(0x55, 0x55, 0x55));
  connect(m_sortByButton, &QPushButton::clicked, this, [this] { sortByPressed(); });
  halvery::setViewAlpha(m_sortByButton, 0.0);

  // The title names the view a press switches to, so it reads "List" while the map shows.
  m_mapToggleButton = textButton(this, QStringLiteral("List"), QRect(w - 88, stripY + 5, 80, 35));
  setTitleColour(m_mapToggleButton, green);
  connect(m_mapToggleButton, &QPushButton::clicked, this, [this] { mapToggleButtonPressed(); });

  // The list lies over the map and shows only while its alpha is above 0.
  m_resultsTableView = new halvery::TableView(this);
  m_resultsTableView->setGeometry(0, kTopBarHeight, w, h - kTopBarHeight - kBottomStripHeight);
  m_resultsTableView->setRowHeight(HVUserCell::kRowHeight);
  // The row count is read from searchResults on every call, so reloadData always reflects the
  // current results.
  m_resultsTableView->numberOfRows = [this] { return static_cast<int>(searchResults().size()); };
  m_resultsTableView->cellForRow = [this](halvery::TableView* table, int row) -> QWidget* {
    // A cell is created only when none can be reused. Its reuse identifier, delegate and selected
    // connection are set once, when it is created.
    auto* cell = static_cast<HVUserCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
      cell = new HVUserCell(kCellIdentifier, table->viewport());
      table->setReuseIdentifier(cell, kCellIdentifier);
      cell->setDelegate(this);
      connect(cell, &HVUserCell::selected, this,
              [table](HVUserCell* touched) { table->selectRow(table->rowForCell(touched)); });
    }
    // The bounds check keeps a row from a stale table from indexing past the current results.
    if (row >= 0 && row < searchResults().size()) fillCell(cell, searchResults()[row]);
    return cell;
  };
  m_resultsTableView->didSelectRow = [this](halvery::TableView*, int row) {
    hideSortMenu();
    // The sort menu is closed before the profile screen is pushed.
    if (row >= 0 && row < searchResults().size()) openProfile(searchResults()[row]);
  };
  halvery::setViewAlpha(m_resultsTableView, 0.0);

  // The sort menu: a clear view holding the green panel of three entries.
  m_sortByView = new QWidget(this);
  // The menu sits right on top of the bottom strip and is 135 px high: three entries of 45 px
  // each.
  m_sortByView->setGeometry(0, stripY - 135, 170, 135);
  m_sortByView->setAttribute(Qt::WA_TranslucentBackground);
  m_sortByMenu = new QWidget(m_sortByView);
  m_sortByMenu->setGeometry(m_sortByView->rect());
  m_sortByMenu->setAttribute(Qt::WA_StyledBackground);
  // The green at 0.95 as it shows over white, laid opaque: the rows' words do not show through it.
  const auto overWhite = [](int channel) { return qRound(0.95 * channel + 0.05 * 255); };
  const QColor panel(overWhite(green.red()), overWhite(green.green()), overWhite(green.blue()));
  m_sortByMenu->setStyleSheet(QStringLiteral("background: %1;").arg(panel.name()));
  m_sortByExperienceButton = textButton(m_sortByMenu, QStringLiteral("Experience"), QRect(0, 0, 170, 45));
  m_sortByDistanceButton = textButton(m_sortByMenu, QStringLiteral("Distance"), QRect(0, 45, 170, 45));
  m_sortByCostButton = textButton(m_sortByMenu, QStringLiteral("Cost"), QRect(0, 90, 170, 45));
  for (QPushButton* entry : {m_sortByExperienceButton, m_sortByDistanceButton, m_sortByCostButton}) {
    setTitleColour(entry, Qt::white);
  }
  connect(m_sortByExperienceButton, &QPushButton::clicked, this, [this] { sortByExperience(); });
  connect(m_sortByDistanceButton, &QPushButton::clicked, this, [this] { sortByDistance(); });
  connect(m_sortByCostButton, &QPushButton::clicked, this, [this] { sortByCost(); });
  // The sort menu starts hidden; sortByPressed toggles it.
  halvery::setViewAlpha(m_sortByView, 0.0);

  m_titleLabel->raise();
  m_searchButton->raise();
  // The menu's band lies above the screen's own views; the search button above it.
  if (menuScrollView()) menuScrollView()->raise();
}

void MainViewController::handleStartup() {
  // The guard stops a second call from opening another splash or starting another sign-in.
  if (m_startupStarted) return;
  m_startupStarted = true;

  // The category is taken now: at launch the session has none yet.
  std::shared_ptr<HVWorkCategory> category;
  HVLoginModel* session = loginModel();
  if (session && session->workCategories() && !session->workCategories()->isEmpty()) {
    // When the session has no categories, or they are empty, the category stays null.
    category = session->workCategories()->first();
  }

  auto* splash = new halvery::ImageView(this);
  // The splash covers the whole screen and is raised above every other view until finishStartup
  // fades it.
  splash->setGeometry(rect());
  splash->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  splash->setImageNamed(QStringLiteral("App-Splash-Screen"));
  splash->raise();
  splash->show();
  m_splashView = splash;

  auto* indicator = new halvery::ActivityIndicatorView(halvery::ActivityIndicatorView::Style::White, splash);
  const QScreen* screen = this->screen();
  // The indicator is centred across the screen. Its centre sits 50 px above the bottom on a
  // 568-high screen at pixel ratio 2, and 30 px above it otherwise.
  const bool tallRetina = screen && screen->size().height() == 568 && screen->devicePixelRatio() == 2.0;
  indicator->move(width() / 2 - indicator->width() / 2,
                  height() - (tallRetina ? 50 : 30) - indicator->height() / 2);
  halvery::setViewAlpha(indicator, 0.0);
  indicator->startAnimating();
  // The indicator starts transparent and fades in over 1000 ms while it spins.
  halvery::animateViewAlpha(indicator, 1.0, 1000);
  m_splashIndicator = indicator;

  if (!session) {
    // Without a session, start-up completes at once as signed out.
    finishStartup(false, category);
    return;
  }
  // The QPointer makes a completion that arrives after the controller is destroyed do nothing.
  QPointer<MainViewController> self(this);
  session->attemptLoginWithCompletionHandler([self, category](bool loggedIn) {
    if (self) self->finishStartup(loggedIn, category);
  });
}

void MainViewController::finishStartup(bool loggedIn, const std::shared_ptr<HVWorkCategory>& category) {
  HVLoginModel* session = loginModel();
  // When the sign-in left the session with no categories, they are filled from the cached info.
  if (session && !session->workCategories()) session->setWorkCategoriesWithCachedInfo();

  if (loggedIn && session) {
    // A successful sign-in shows the menu at once with the user's profile; otherwise the menu
    // shows its login entry.
    showMenuAnimated(false);
    if (homeMenu()) homeMenu()->showProfile(session->loggedInUser());
  } else if (homeMenu()) {
    homeMenu()->showLogin();
  }

  // The first search uses the category taken in handleStartup, covers all locations, and includes
  // both providers and demanders.
  getSearchResultsWithSettings(SearchSettings::initWithCategory(
      category, nullptr, {}, SearchSettings::kAllLocations, SearchSettings::kProvidersAndDemanders));

  halvery::UserDefaults* defaults = context().defaults;
  // On first launch the key is unset, so the welcome picture shows. The key is then stored and
  // synced so that later launches skip it.
  if (defaults && !defaults->boolForKey(kDidOpenedAppKey)) {
    showWelcomePicture();
    defaults->setBool(kDidOpenedAppKey, true);
    defaults->sync();
  }

  if (m_splashView) {
    QPointer<QWidget> splash = m_splashView;
    if (m_splashIndicator) halvery::animateViewAlpha(m_splashIndicator, 0.0, kSplashFadeMs);
    // The splash fades out and is deleted when the fade ends. The QPointer covers a splash that is
    // already gone by then.
    halvery::animateViewAlpha(splash, 0.0, kSplashFadeMs, [splash] {
      if (splash) splash->deleteLater();
    });
  }
  // The flag is set before the signal so that handlers and the reconnect slots already see
  // start-up as finished.
  m_startupFinished = true;
  emit startupFinished();
}

void MainViewController::backendReachableAgain() {
  // Before the start-up has finished its own steps are still under way.
  if (!m_startupFinished) return;
  HVLoginModel* session = loginModel();
  // With no sign-in left pending from start-up (no session, start-up sign-in answered, already
  // signed in, or signing in), only the missed search is repeated, as not yet answered.
  if (!session || !session->startupSignInUnanswered() || session->loggedIn() || session->loggingIn()) {
    repeatMissedSearch(false);
    return;
  }
  // The search waits for the sign-in: it is the signed-in user's search.
  QPointer<MainViewController> self(this);
  // Otherwise the sign-in is retried first. The profile is shown if it works, and the search is
  // repeated either way.
  session->attemptLoginWithCompletionHandler([self](bool loggedIn) {
    if (!self) return;
    HVLoginModel* session = self->loginModel();
    if (loggedIn && session && self->homeMenu()) self->homeMenu()->showProfile(session->loggedInUser());
    self->repeatMissedSearch(false);
  });
}

void MainViewController::backendAnsweredAgain() {
  // A backend answer counts as answered, so even a search that timed out runs again.
  if (m_startupFinished) repeatMissedSearch(true);
}

void MainViewController::repeatMissedSearch(bool answered) {
  // The cases are: nothing missed, nothing to do; timed out and only the connection restored, keep
  // waiting; timed out and the backend answered, run it again marked as after a timeout; other
  // no-answer misses, run it again unmarked.
  if (!m_missedSearch) return;
  // A server that takes connections but leaves the search unanswered looks reachable
  // to every connect probe: running it again then would only wait out the deadline again.
  if (m_missedSearchTimedOut && !answered) return;
  // std::exchange clears m_missedSearch while handing the settings over. The timeout flag passed
  // on lets runSearch refuse to store the same search a second time after another timeout.
  runSearch(std::exchange(m_missedSearch, nullptr), m_missedSearchTimedOut);
}

void MainViewController::showWelcomePicture() {
  auto* picture = new halvery::ImageView(this);
  picture->setGeometry(rect());
  // The picture sits just under the splash, so it is revealed as the splash fades.
  picture->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  picture->setImageNamed(QStringLiteral("Welcome-Screen"));
  picture->show();
  if (m_splashView) picture->stackUnder(m_splashView);
  // A flat, transparent button the size of the screen catches the one press that dismisses the
  // welcome picture.
  auto* button = new QPushButton(this);
  button->setGeometry(rect());
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  button->setAccessibleName(QStringLiteral("Welcome"));
  button->show();
  button->raise();
  m_welcomeView = picture;
  m_welcomeButton = button;
  QPointer<QWidget> pictureRef(picture);
  QPointer<QWidget> buttonRef(button);
  // The QPointers skip a view that is already deleted. Each remaining view fades over kFadeMs and
  // is deleted when its fade ends.
  connect(button, &QPushButton::clicked, this, [pictureRef, buttonRef] {
    for (const QPointer<QWidget>& view : {pictureRef, buttonRef}) {
      if (!view) continue;
      QPointer<QWidget> v = view;
      halvery::animateViewAlpha(v, 0.0, kFadeMs, [v] {
        if (v) v->deleteLater();
      });
    }
  });
}

void MainViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  // The favourites delegate is registered only while the screen is showing, and viewWillDisappear
  // removes it again.
  if (HVLoginModel* session = loginModel()) session->setFavouritesDelegate(this);
  // Hearts are recomputed because favourites may have changed on another screen.
  updateVisibleCellsFavouriteButton();
  // The switch back to the map happens without animation: the list's alpha is set straight to 0.
  if (m_shouldSwitchToMapOnAppear) {
    m_mapToggleButton->setText(QStringLiteral("List"));
    m_listShown = false;
    halvery::setViewAlpha(m_resultsTableView, 0.0);
    showMapControls();
    hideSortMenu();
    m_shouldSwitchToMapOnAppear = false;
  }
}

void MainViewController::viewWillDisappear(bool animated) {
  HVViewController::viewWillDisappear(animated);
  if (HVLoginModel* session = loginModel()) session->setFavouritesDelegate(nullptr);
}

void MainViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The background pixmap is requested at the widget's size. The green top bar and the light
  // bottom strip are painted over it, and child views cover the middle.
  painter.drawPixmap(0, 0, halvery::bundlePixmap(QStringLiteral("Map-BKG"), size()));
  painter.fillRect(QRect(0, 0, width(), kTopBarHeight), halveryGreenColourWithAlpha(1.0));
  painter.fillRect(QRect(0, height() - kBottomStripHeight, width(), kBottomStripHeight),
                   QColor(0xF4, 0xF4, 0xF4));
}

void MainViewController::mousePressEvent(QMouseEvent* event) {
  HVViewController::mousePressEvent(event);
  // A press that reaches the controller, after passing its children, closes any open card.
  closeInfoWindow();
}

// ----- searching

bool MainViewController::signedIn() const {
  return loginModel() && loginModel()->loggedIn();
}

bool MainViewController::shownAsFavourite(const HVUser& user) const {
  return signedIn() && loginModel()->isUserInFavourites(user);
}

const HVUser* MainViewController::viewer() const {
  // Null when signed out, so searches and distances are not tied to any user.
  return signedIn() ? loginModel()->loggedInUser().get() : nullptr;
}

void MainViewController::getSearchResultsWithSettings(std::shared_ptr<const SearchSettings> settings) {
  runSearch(std::move(settings), false);
}

void MainViewController::runSearch(std::shared_ptr<const SearchSettings> settings, bool afterTimeout) {
  // withKnownPlace may return null, and then no search is made.
  settings = HVSearch::withKnownPlace(std::move(settings), viewer());
  if (!settings) return;
  // A new search replaces any missed one; it is stored again only if this search gets no answer.
  m_missedSearch.reset();
  m_missedSearchTimedOut = false;
  // The ticket identifies this search, and the reply below checks it with isLatest.
  const std::uint64_t ticket = m_search.beginSearch(settings);
  const HVSearchUsers request = HVSearch::searchRequest(*settings, viewer());

  // The camera jumps without animation: to the signed-in user's position for a current-location
  // search (if known), otherwise to the country view.
  if (settings->locationType == SearchSettings::kCurrentLocation) {
    zoomToLoggedInUserCoordinatesAnimated(false);
  } else {
    zoomOutToMapOfUSAnimated(false);
  }

  HVNetworkHandler* handler = context().handler;
  if (!handler) return;
  QPointer<MainViewController> self(this);
  // The id from requestBegan is closed by settleRequest on every reply path below, except when the
  // no-answer alert already shows.
  const quint64 asked = requestBegan();
  handler->send(request, [self, ticket, settings, afterTimeout, asked](auto&& outcome) {
    // A reply of a search that a later one replaced would put stale results
    // (or stale errors) over the newer ones: only the latest search's counts.
    if (!self || !self->m_search.isLatest(ticket)) return;
    // A reply counts as unanswered only when it failed and its error reports that no answer came
    // back.
    const bool unanswered = !outcome && outcome.error().gotNoAnswer();
    // Any answer means the backend is back: the alert saying it could not be reached is stale.
    if (!unanswered && self->m_noAnswerAlert) self->m_noAnswerAlert->dismiss();
    if (!outcome) {
      if (unanswered) {
        // A search that got no answer at all runs again once the backend answers; one
        // that timed out again when it ran again is left to the person, or a server
        // that answers everything but the search would have it sent for ever.
        const bool timedOut = outcome.error().failure == HVFailure::TimedOut;
        // A first timeout is stored with the timeout flag set. A timeout on a rerun (afterTimeout)
        // is not stored. Any other no-answer failure is stored with the flag clear.
        if (!(timedOut && afterTimeout)) {
          self->m_missedSearch = settings;
          self->m_missedSearchTimedOut = timedOut;
        }
        if (self->m_noAnswerAlert && self->m_noAnswerAlert->isVisible()) return;  // already says so
        // The returned alert is kept so that a later reply of any kind can dismiss it.
        self->m_noAnswerAlert = self->settleRequest(asked, outcome.failure());
        return;
      }
      self->settleRequest(asked, outcome.failure());
      return;
    }
    self->settleRequest(asked, nullptr);
    // The users shown so far are held here until the map and the list have let go of them
    // too, so that their last holder frees them in one pass (HVSearch::releaseUsers).
    QList<std::shared_ptr<HVUser>> shownBefore = self->searchResults();
    // The users come in with the ticket, and m_search applies them; the map and the list are then
    // rebuilt from the new results.
    self->m_search.applyUsers(ticket, std::move(outcome).take(), *settings, self->viewer());
    self->populateMapView(self->searchResults());
    self->m_resultsTableView->reloadData();
    HVSearch::releaseUsers(std::move(shownBefore));
    // Empty results while the list shows switch back to the map, because the toggle refuses to
    // open the list without results.
    if (self->searchResults().isEmpty() && self->m_listShown) self->mapToggleButtonPressed();
    self->setAttributedTitleWithResults(self->searchResults().size(), settings->locationType);
    emit self->searchResultsApplied();
  });
}

void MainViewController::setAttributedTitleWithResults(qsizetype results, std::int32_t locationType) {
  const QString place = locationType == SearchSettings::kCurrentLocation ? QStringLiteral("Current Location")
                                                                         : QStringLiteral("All Locations");
  const QString count = QStringLiteral("%1 Results").arg(results);
  // The place and the count are joined by \r onto two lines. For 12 results by current location,
  // the text is "Current Location\r12 Results", with the place at size 20 and the count at size
  // 12.
  m_titleText = place + QLatin1Char('\r') + count;
  halvery::AttributedText text(m_titleText);
  text.setCentred(true);
  text.addFontAtFirstOccurrence(place, halvery::appFont(0, 20));
  text.addFontAtFirstOccurrence(count, halvery::appFont(0, 12));
  m_titleLabel->setText(text.toHtml(m_titleLabel->font()));
}

// ----- ordering

void MainViewController::applySortKey(std::int32_t sortType, const QString& title) {
  // Only the stored results are reordered and the list reloaded; the map markers are left as they
  // are.
  m_search.sortResults(sortType);
  m_sortByButton->setText(title);
  setTitleColour(m_sortByButton, halveryGreenColourWithAlpha(1.0));
  hideSortMenu();
  m_resultsTableView->reloadData();
}

void MainViewController::sortByExperience() {
  applySortKey(HVSearch::kSortExperience, QStringLiteral("Experience"));
}
void MainViewController::sortByDistance() {
  applySortKey(HVSearch::kSortDistance, QStringLiteral("Distance"));
}
void MainViewController::sortByCost() {
  applySortKey(HVSearch::kSortCost, QStringLiteral("Cost"));
}

// ----- markers

void MainViewController::populateMapView(const QList<std::shared_ptr<HVUser>>& users) {
  // The old markers are taken off the map before the new ones are added, so no stale marker
  // remains.
  for (const auto& marker : m_mapViewMarkers) marker->setMap(nullptr);
  m_mapViewMarkers.clear();
  // Placement and spreading are plain logic; the map markers follow them.
  const std::vector<HVMarkerPlacement> placements = SearchMarkers::placeMarkers(users);
  m_mapViewMarkers.reserve(placements.size());
  for (const auto& placement : placements) addMarkerToMapWithUser(users[placement.user], placement.position);
}

void MainViewController::addMarkerToMapWithUser(const std::shared_ptr<HVUser>& user, HVCoordinate location) {
  if (!user) return;
  auto marker = halvery::MapMarker::markerWithPosition({location.latitude, location.longitude});
  marker->setIcon(halvery::bundlePixmap(
      user->isProvider ? QStringLiteral("Provider-Marker") : QStringLiteral("Demander-Marker"),
      kMarkerIconSize));
  // The marker keeps its user so that the visibility toggles and didTapMarker can find the user
  // again.
  marker->setUserData(user);
  const bool shown = user->isProvider ? m_toggles.providersVisible : m_toggles.demandersVisible;
  // A marker of a hidden kind is still stored, just not put on the map, so showing that kind later
  // brings it back.
  if (shown) marker->setMap(m_mapView);
  m_mapViewMarkers.push_back(std::move(marker));
}

void MainViewController::setProvidersVisible(bool visible) {
  for (const auto& marker : m_mapViewMarkers) {
    const auto* user = marker->userDataAs<std::shared_ptr<HVUser>>();
    // Markers of this kind are put on or taken off the map; markers of the other kind are left
    // alone.
    if (user && *user && (*user)->isProvider) marker->setMap(visible ? m_mapView : nullptr);
  }
  m_toggles.providersVisible = visible;
}

void MainViewController::setDemandersVisible(bool visible) {
  for (const auto& marker : m_mapViewMarkers) {
    const auto* user = marker->userDataAs<std::shared_ptr<HVUser>>();
    if (user && *user && !(*user)->isProvider) marker->setMap(visible ? m_mapView : nullptr);
  }
  m_toggles.demandersVisible = visible;
}

void MainViewController::updateKindButtons() {
  // The "-Off" images show while that kind is hidden.
  m_providerButton->setImageName(m_toggles.providersVisible ? QStringLiteral("Provider-Marker")
                                                            : QStringLiteral("Provider-Marker-Off"));
  m_demanderButton->setImageName(m_toggles.demandersVisible ? QStringLiteral("Demander-Marker")
                                                            : QStringLiteral("Demander-Marker-Off"));
}

void MainViewController::providerButtonPressed() {
  HVMarkerKindToggles next = m_toggles;
  // The rule works on a copy and, given whether there are results, returns false when the press
  // should change nothing. The other kind is updated only if the rule changed it too.
  if (!next.providerButtonPressed(m_search.hasResults())) return;
  if (next.demandersVisible != m_toggles.demandersVisible) setDemandersVisible(next.demandersVisible);
  setProvidersVisible(next.providersVisible);
  updateKindButtons();
}

void MainViewController::demanderButtonPressed() {
  HVMarkerKindToggles next = m_toggles;
  if (!next.demanderButtonPressed(m_search.hasResults())) return;
  if (next.providersVisible != m_toggles.providersVisible) setProvidersVisible(next.providersVisible);
  setDemandersVisible(next.demandersVisible);
  updateKindButtons();
}

void MainViewController::zoomToLoggedInUserCoordinatesAnimated(bool animated) {
  // The map moves only for a signed-in user whose position is known.
  if (!signedIn() || !loginModel()->loggedInUser()) return;
  const HVUser& user = *loginModel()->loggedInUser();
  if (!user.hasPosition()) return;  // no place to show
  const halvery::CameraPosition camera{user.userLatitude, user.userLongitude, kUserZoom};
  if (animated) {
    m_mapView->animateToCameraPosition(camera);
  } else {
    m_mapView->setCamera(camera);
  }
}

void MainViewController::zoomOutToMapOfUSAnimated(bool animated) {
  if (animated) {
    m_mapView->animateToCameraPosition(kUnitedStatesCamera);
  } else {
    m_mapView->setCamera(kUnitedStatesCamera);
  }
}

void MainViewController::locationButtonPressed() {
  zoomToLoggedInUserCoordinatesAnimated(true);
}

bool MainViewController::didTapMarker(halvery::MapMarker* marker) {
  const auto* userData = marker ? marker->userDataAs<std::shared_ptr<HVUser>>() : nullptr;
  // A marker without a user is consumed without opening a card.
  if (!userData || !*userData) return true;
  m_selectedUser = *userData;
  const HVUser& user = *m_selectedUser;

  auto* window = new HVUserInfoWindow(QRect(0, 0, 205, 160));
  // 80 up, then 15 down, from the middle of the screen.
  window->setCardCenter(QPoint(width() / 2, height() / 2 - 80 + 15));
  window->setDelegate(this);
  const QString address =
      signedIn() && user.distanceFrom ? QStringLiteral("%1 MILES AWAY").arg(*user.distanceFrom) : QString();
  window->setAttributedTitleWithNameString(user.fullName, address);
  window->setNumberOfOpenBookings(user.openBookings ? user.openBookings->size() : 0);
  // Providers show their description. Demanders show their company, if any, swap in the full
  // favourites button, and hide the pitch button.
  if (user.isProvider) {
    window->descriptionLabel()->setText(HVTextLimits::shown(user.userDescription, HVTextLimits::kLongText));
  } else {
    if (!user.userCompany.isEmpty())
      window->descriptionLabel()->setText(HVTextLimits::shown(user.userCompany, HVTextLimits::kShortText));
    window->fullFavouritesButton()->show();
    window->favouritesButton()->hide();
    window->playVideoPitchButton()->hide();
  }
  // A blank placeholder shows until the photo loads; the QPointer drops a photo that arrives after
  // the card is closed.
  window->pictureView()->setImageNamed(QStringLiteral("Profile-Blank"));
  if (!user.photoURL.isEmpty()) {
    if (HVImageCache* cache = context().imageCache) {
      QPointer<HVUserInfoWindow> target(window);
      cache->getImageWithURL(QUrl(user.photoURL), [target](const QImage& image) {
        if (target && !image.isNull()) target->pictureView()->setImage(image);
      });
    }
  }
  window->setFavouritesSelected(shownAsFavourite(user));

  // The layer covers the whole screen under the results list; any press on it outside the card
  // closes the card.
  auto* layer = new MapTouchLayer(this, [this] { closeInfoWindow(); });
  layer->setGeometry(rect());
  layer->stackUnder(m_resultsTableView);
  layer->show();
  m_mapTouchView = layer;

  QPointF point = m_mapView->pointForCoordinate(marker->position());
  // The map is centred on a point 30 px above the marker, which leaves the marker 30 px below the
  // centre.
  point.ry() -= 30;
  m_mapView->animateToLocation(m_mapView->coordinateForPoint(point));

  // The card becomes a child of the layer, so deleting the layer deletes the card too;
  // closeInfoWindow finds the card as the layer's direct child.
  window->setParent(layer);
  window->show();
  m_visibleMapInfoWindow = window;
  return true;
}

void MainViewController::closeInfoWindow() {
  if (!m_mapTouchView) return;
  // Nothing happens when no layer or no card exists.
  auto* window = m_mapTouchView->findChild<HVUserInfoWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!window) return;
  QPointer<QWidget> layer = m_mapTouchView;
  QPointer<halvery::MapView> map = m_mapView;
  // The card fades first. The layer, and the card with it, are deleted only when the fade ends,
  // and the map's selected marker is then cleared.
  halvery::animateViewAlpha(window, 0.0, kFadeMs, [layer, map] {
    if (layer) layer->deleteLater();
    if (map) map->setSelectedMarker(nullptr);
  });
}

// ----- controls

void MainViewController::searchButtonPressed() {
  searchIconButtonPressed();
  hideSortMenu();
  closeInfoWindow();
}

void MainViewController::searchSettingsViewControllerFinishedWithSettings(
    std::shared_ptr<const SearchSettings> settings) {
  // Null settings start no search, but the settings screen is popped either way.
  if (settings) getSearchResultsWithSettings(std::move(settings));
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void MainViewController::setListShown(bool shown) {
  m_listShown = shown;
  m_mapToggleButton->setText(shown ? QStringLiteral("Map") : QStringLiteral("List"));
  // The list fades rather than being hidden; it counts as showing only while its alpha is above 0.
  halvery::animateViewAlpha(m_resultsTableView, shown ? 1.0 : 0.0, kFadeMs);
}

void MainViewController::mapToggleButtonPressed() {
  if (m_listShown) {
    setListShown(false);
    showMapControls();
    hideSortMenu();
  } else {
    // The list cannot be opened with no results. In that case the card and menu are also left as
    // they are.
    if (!m_search.hasResults()) return;
    setListShown(true);
    showListControls();
  }
  closeInfoWindow();
  hideMenuAnimated(true);
}

void MainViewController::showMapControls() {
  // The three map controls and the Sort By button trade places, as they share the strip.
  for (QWidget* control : {static_cast<QWidget*>(m_providerButton), static_cast<QWidget*>(m_demanderButton),
                           static_cast<QWidget*>(m_currentLocationButton)}) {
    halvery::animateViewAlpha(control, 1.0, kFadeMs);
  }
  halvery::animateViewAlpha(m_sortByButton, 0.0, kFadeMs);
}

void MainViewController::showListControls() {
  for (QWidget* control : {static_cast<QWidget*>(m_providerButton), static_cast<QWidget*>(m_demanderButton),
                           static_cast<QWidget*>(m_currentLocationButton)}) {
    halvery::animateViewAlpha(control, 0.0, kFadeMs);
  }
  halvery::animateViewAlpha(m_sortByButton, 1.0, kFadeMs);
}

void MainViewController::sortByPressed() {
  if (m_sortMenuOpen) {
    hideSortMenu();
  } else {
    showSortMenu();
  }
}

void MainViewController::showSortMenu() {
  m_sortMenuOpen = true;
  // Above the list and the map but under the home menu, whose panel keeps its
  // touches when it opens over the sort menu.
  m_sortByView->stackUnder(menuScrollView());
  halvery::animateViewAlpha(m_sortByView, 1.0, kSortMenuMs);
}

void MainViewController::hideSortMenu() {
  // The flag drops at once, so a press during the fade reopens the menu.
  m_sortMenuOpen = false;
  halvery::animateViewAlpha(m_sortByView, 0.0, kSortMenuMs);
}

// ----- the list

void MainViewController::fillCell(HVUserCell* cell, const std::shared_ptr<HVUser>& user) {
  const HVUser& u = *user;
  HVLoginModel* session = loginModel();
  cell->descriptionLabel()->setText(HVTextLimits::shown(
      u.isProvider ? u.userDescription : u.userCompanyDescription, HVTextLimits::kLongText));
  const QString address =
      signedIn() && u.distanceFrom ? QStringLiteral("%1 MILES AWAY").arg(*u.distanceFrom) : QString();
  cell->setAttributedTitleWithNameString(u.fullName, address);
  cell->setNumberOfDollarSigns(u.numberOfDollarSigns, u.userBadge,
                               session && session->isUserConnectedOnLinkedIn(u));
  cell->setFavouritesSelected(shownAsFavourite(u));
  cell->setShownUser(user);
  // The picture is reset because the cell may be a reused one that still shows another user's
  // photo.
  cell->pictureView()->setImageNamed(QStringLiteral("Profile-Blank"));
  if (u.photoURL.isEmpty()) return;
  HVImageCache* cache = context().imageCache;
  if (!cache) return;
  QPointer<HVUserCell> target(cell);
  std::weak_ptr<HVUser> wanted = user;
  cache->getImageWithURL(QUrl(u.photoURL), [target, wanted](const QImage& image) {
    // The row may have been reused for another user while the photo loaded.
    const std::shared_ptr<HVUser> shown = target ? target->shownUser() : nullptr;
    // For example, the cell shows user A and A's photo is requested, then the cell is reused for B
    // before it loads. shown is then B while wanted is A, so the photo is dropped.
    if (!shown || shown != wanted.lock() || image.isNull()) return;
    target->pictureView()->setImage(image);
  });
}

void MainViewController::updateVisibleCellsFavouriteButton() {
  if (!m_resultsTableView) return;
  for (QWidget* widget : m_resultsTableView->visibleCells()) {
    // The cast relies on the table's cells all coming from cellForRow, which only makes
    // HVUserCell.
    auto* cell = static_cast<HVUserCell*>(widget);
    const std::shared_ptr<HVUser> user = cell->shownUser();
    if (user) cell->setFavouritesSelected(shownAsFavourite(*user));
  }
}

void MainViewController::toggleFavourite(const std::shared_ptr<HVUser>& user,
                                         const std::function<void(bool)>& show) {
  // Signed out, the action is replaced by the sign-in alert and nothing changes.
  if (!signedIn()) {
    showSignInGate();
    return;
  }
  if (!user) return;
  HVLoginModel* session = loginModel();
  const bool wasFavourite = session->isUserInFavourites(*user);
  if (wasFavourite) {
    session->removeUserFromFavourites(user);
  } else {
    session->createFavouriteWithUser(user);
  }
  // The new state is shown at once, before the backend confirms; favouritesUpdated later sets it
  // again from the session.
  show(!wasFavourite);
}

void MainViewController::playPitchOf(const std::shared_ptr<HVUser>& user) {
  if (!user || user->videoURL.isEmpty()) return;
  // The view count is bumped before playback starts.
  if (HVLoginModel* session = loginModel()) session->incrementUserVideoViews(*user);
  playVideo(QUrl(user->videoURL), user);
}

void MainViewController::userCellWatchPitchButtonPressed(HVUserCell* cell) {
  const std::shared_ptr<HVUser> user = cell ? cell->shownUser() : nullptr;
  // From the list, only providers' pitches play.
  if (user && user->isProvider) playPitchOf(user);
}

void MainViewController::userCellFavouriteButtonPressed(HVUserCell* cell) {
  if (!cell) return;
  QPointer<HVUserCell> target(cell);
  toggleFavourite(cell->shownUser(), [target](bool favourite) {
    if (target) target->setFavouritesSelected(favourite);
  });
}

void MainViewController::userWindowPressed(HVUserInfoWindow*) {
  // The card actions all act on m_selectedUser, set by the last marker tap.
  openProfile(m_selectedUser);
}

void MainViewController::userWindowWatchPitchButtonPressed(HVUserInfoWindow*) {
  playPitchOf(m_selectedUser);
}

void MainViewController::userWindowFavouriteButtonPressed(HVUserInfoWindow* window) {
  QPointer<HVUserInfoWindow> target(window);
  toggleFavourite(m_selectedUser, [target](bool favourite) {
    if (target) target->setFavouritesSelected(favourite);
  });
}

void MainViewController::openProfile(const std::shared_ptr<HVUser>& user) {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVProfileViewController"));
  if (!screen) return;
  // The user is handed over only when the screen is a profile screen; any other screen is pushed
  // without one.
  if (auto* profile = dynamic_cast<HVProfileScreen*>(screen)) profile->setUserProfile(user);
  navigationController()->pushViewController(screen, true);
}

// ----- the sign-in gate and the menu

void MainViewController::showSignInGate() {
  // The controller is the alert's delegate, and alertViewClickedButtonAtIndex tells the buttons
  // apart by title.
  auto* alert = new halvery::AlertView(QString(), kSignInRequiredMessage, this, QStringLiteral("Cancel"),
                                       {QStringLiteral("Sign Up")}, window());
  alert->show();
}

void MainViewController::alertViewClickedButtonAtIndex(halvery::AlertView* alertView, qint64 buttonIndex) {
  if (alertView && alertView->buttonTitleAtIndex(buttonIndex) == QLatin1String("Sign Up")) openLoginScreen();
}

void MainViewController::openLoginScreen() {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("LoginViewController"));
  if (!screen) return;
  if (auto* login = dynamic_cast<HVLoginScreen*>(screen)) login->setDelegate(this);
  navigationController()->pushViewController(screen, true);
}

void MainViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // Tile 1 just closes the menu. Tiles 2 and above need a sign-in. Tile 0, and any tile when
  // signed in, go to the base class.
  if (index == 1) {
    hideMenuAnimated(true);
  } else if (index >= 2 && !signedIn()) {
    showSignInGate();
  } else {
    HVViewController::menuTilePressedAtIndex(menu, index);
  }
}

void MainViewController::menuLoginPressed(HVMenu* menu) {
  HVViewController::menuLoginPressed(menu);
  openLoginScreen();
}

void MainViewController::layoutHomeMenu() {
  HVViewController::layoutHomeMenu();
  // The search button is raised again after the base class has laid out the menu, so it stays on
  // top.
  if (m_searchButton) m_searchButton->raise();
}

void MainViewController::menuIconPressed() {
  HVViewController::menuIconPressed();
  closeInfoWindow();
}

void MainViewController::updateMenuScrollViewFrame() {
  HVViewController::updateMenuScrollViewFrame();
  closeInfoWindow();
}

// ----- hand-backs and listeners

void MainViewController::loginViewControllerFinishedLogin() {
  showTutorialOnceAfterSignIn(this);
}

void MainViewController::tutorialViewControllerFinished(QWidget*) {
  rememberTutorialViewed();
  // The tutorial is marked as viewed before everything above this screen is popped.
  if (navigationController()) navigationController()->popToRootViewControllerAnimated(true);
}

void MainViewController::userLoggedIn(const std::shared_ptr<HVUser>& user) {
  // Distances are measured again from the signed-in user, and only the visible rows are refreshed.
  m_search.measureDistancesFrom(user.get());
  if (m_resultsTableView) m_resultsTableView->reloadVisibleRows();
}

void MainViewController::userLoggedOut() {
  if (m_resultsTableView) m_resultsTableView->reloadVisibleRows();
  // A sign-out from another screen returns here before the session lets the user go, so the
  // header chosen on appearing still shows that user.
  if (homeMenu()) homeMenu()->showLogin();
}

void MainViewController::favouritesUpdated() {
  // Hearts are recomputed from the session's favourites, so they also correct the optimistic state
  // that toggleFavourite showed.
  updateVisibleCellsFavouriteButton();
  // The open card and an open pitch follow the list too, so a favourite the
  // backend refused loses its heart there as well.
  if (m_visibleMapInfoWindow && m_selectedUser) {
    m_visibleMapInfoWindow->setFavouritesSelected(shownAsFavourite(*m_selectedUser));
  }
  showVideoPitchFavourite();
}
