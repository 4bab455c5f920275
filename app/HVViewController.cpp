/*
 * Holds the behaviour that the app's screens share: a home menu in a paged, horizontally scrolling
 * band; a dark progress overlay; a map overlay with markers and route lines; a video pitch player;
 * and the hand-backs from the search settings screen and the hire form. viewDidLoad builds the
 * menu, the overlay and the map, and viewWillAppear refreshes the menu header. A request is
 * numbered by requestBegan and reported through requestEnded or settleRequest. A failure shows as
 * an alert when this screen is on top; otherwise it is held under the signed-in user's ID and
 * shown once at the next viewDidAppear. Each map showing bumps m_mapShowing, so a late route reply
 * can tell whether its showing is still on. Services come through the context, whose session,
 * handler, defaults and navigation are each checked for null before use.
 */
#include "app/HVViewController.h"

#include <QPushButton>

#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/requests/HVDirectionsRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "platform/maps/MapView.h"
#include "platform/maps/Polyline.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Log.h"
#include "platform/widgets/ActivityIndicatorView.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// The text of the alert shown when a signed-out person presses message, hire or favourite.
const QString kSignInRequiredMessage = QStringLiteral("To proceed, you must log in. Thx.");

}  // namespace

HVViewController::HVViewController(HVContext& context, QWidget* parent)
    : halvery::ViewController(parent), m_context(context) {}

HVViewController::~HVViewController() = default;

HVLoginModel* HVViewController::loginModel() const {
  return m_context.session;
}

halvery::Storyboard* HVViewController::storyboard() const {
  return &m_context.storyboard();
}

halvery::ViewController* HVViewController::instantiateScreen(const QString& identifier) const {
  // Gives null off a navigation stack, so callers that get a screen back can push it through
  // navigationController() without another check.
  if (!navigationController()) return nullptr;
  return m_context.storyboard().instantiateViewControllerWithIdentifier(identifier);
}

// Either pushes the tutorial or, when it was already viewed or cannot be made, pops this screen
// instead.
void HVViewController::showTutorialOnceAfterSignIn(HVTutorialViewControllerDelegate* delegate) {
  halvery::NavigationController* navigation = navigationController();
  if (!navigation) return;
  halvery::UserDefaults* defaults = m_context.defaults;
  // With no defaults store, the tutorial counts as never viewed and is shown.
  halvery::ViewController* tutorial = defaults && defaults->boolForKey(kHasViewedTutorialKey)
                                          ? nullptr
                                          : instantiateScreen(QStringLiteral("HVTutorialViewController"));
  if (!tutorial) {
    navigation->popViewControllerAnimated(true);
    return;
  }
  // A screen that does not offer the tutorial interface is still pushed, but without a delegate.
  if (auto* screen = dynamic_cast<HVTutorialScreen*>(tutorial)) screen->setDelegate(delegate);
  // The one-second fade is registered before the unanimated push, so the push shows as a fade.
  navigation->addTransition(halvery::NavigationController::Transition::Fade, 1000);
  navigation->pushViewController(tutorial, false);
}

void HVViewController::rememberTutorialViewed() {
  if (halvery::UserDefaults* defaults = m_context.defaults) {
    // Synced straight away rather than left to a later write.
    defaults->setBool(kHasViewedTutorialKey, true);
    defaults->sync();
  }
}

// ----- loading and appearing

void HVViewController::viewDidLoad() {
  // The menu band is made first; the overlays made after it are later children and therefore stack
  // above it.
  halvery::ViewController::viewDidLoad();
  layoutHomeMenu();

  // Progress overlay: black, invisible until asked for.
  m_progressAnimationView = new QWidget(this);
  // Sized to the screen as it is now; beginAnimatingProgress sizes it again each time it is shown.
  m_progressAnimationView->setGeometry(rect());
  m_progressAnimationView->setStyleSheet(QStringLiteral("background:black;"));
  m_progressAnimationView->setAttribute(Qt::WA_StyledBackground);
  m_progressAnimationIndicator = new halvery::ActivityIndicatorView(
      halvery::ActivityIndicatorView::Style::WhiteLarge, m_progressAnimationView);
  // Centres the spinner in the overlay.
  m_progressAnimationIndicator->move(m_progressAnimationView->rect().center() -
                                     m_progressAnimationIndicator->rect().center());
  halvery::setViewAlpha(m_progressAnimationView, 0.0);

  // Map overlay: clear container, a band on top that closes it, the map below.
  m_mapContainer = new QWidget(this);
  // The map is inset 5 on each side and 5 from the bottom, below the 70-high close band: its top
  // is at 70 and its height is the container's minus 75.
  m_mapContainer->setGeometry(0, 0, 320, height());
  m_mapView = new halvery::MapView(m_mapContainer);
  m_mapView->setGeometry(5, 70, 310, m_mapContainer->height() - 75);
  // The starting view until a showing moves the camera to its place.
  m_mapView->setCamera({40.714353, -74.005973, 9.0f});
  m_mapView->setMyLocationEnabled(true);
  m_mapView->setLocationSource(m_context.locationManager);
  m_mapCloseButton = new QPushButton(m_mapContainer);
  m_mapCloseButton->setGeometry(0, 0, 320, 70);
  m_mapCloseButton->setFlat(true);
  m_mapCloseButton->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; }"));
  m_mapCloseButton->setAccessibleName(QStringLiteral("Close Map"));
  // The whole top band is the close button.
  connect(m_mapCloseButton, &QPushButton::clicked, this, [this] { dismissMapPressed(); });
  halvery::setViewAlpha(m_mapContainer, 0.0);

  m_mapViewMarkers.clear();
}

void HVViewController::viewWillAppear(bool animated) {
  halvery::ViewController::viewWillAppear(animated);
  // Runs on every appearance, since the person may have signed in or out while another screen was
  // on top.
  showMenuHeader();
}

void HVViewController::showMenuHeader() {
  if (!m_homeMenu) return;
  // A signed-in user gets their profile in the header; anyone else gets the sign-in entry.
  if (m_context.session && m_context.session->loggedIn()) {
    m_homeMenu->showProfile(m_context.session->loggedInUser());
  } else {
    m_homeMenu->showLogin();
  }
}

void HVViewController::viewDidAppear(bool animated) {
  halvery::ViewController::viewDidAppear(animated);
  // While another screen is on top, held failures stay held for a later appearance.
  if (m_heldFailures.isEmpty() || !isOnTop()) return;
  // Shown once, in one alert, each text once.
  QStringList texts;
  for (const HeldFailure& held : std::as_const(m_heldFailures)) {
    if (held.signedInUser != signedInUserID()) continue;
    for (const QString& text : held.texts) {
      // Two failures that both say the same text show it once.
      if (!texts.contains(text)) texts.append(text);
    }
  }
  m_heldFailures.clear();
  if (!texts.isEmpty()) displayErrors(texts);
}

void HVViewController::viewDidDisappear(bool animated) {
  halvery::ViewController::viewDidDisappear(animated);
  // Closed without animation, so the screen comes back with the menu shut.
  if (m_homeMenu && m_homeMenu->menuVisible()) hideMenuAnimated(false);
}

// ----- home menu

void HVViewController::layoutHomeMenu() {
  m_menuScrollView = new halvery::ScrollView(this);
  m_menuScrollView->setGeometry(0, 0, 320, kMenuBandHeight);
  // Paging makes a drag rest only at whole pages; bounces are off, so it never rests past either
  // end.
  m_menuScrollView->setContentSize(QSize(kMenuContentWidth, kMenuBandHeight));
  m_menuScrollView->setPagingEnabled(true);
  m_menuScrollView->setBounces(false);
  connect(m_menuScrollView, &halvery::ScrollView::didScroll, this, [this] { scrollViewDidScroll(); });
  connect(m_menuScrollView, &halvery::ScrollView::didEndDecelerating, this,
          [this] { scrollViewDidEndDecelerating(); });
  connect(m_menuScrollView, &halvery::ScrollView::didEndScrollingAnimation, this,
          [this] { scrollViewDidEndScrollingAnimation(); });

  // The menu panel is as tall as the screen, inside the scrolling content, so it moves with the
  // offset.
  m_homeMenu = new HVMenu(m_context, QRect(0, 0, 320, height()), m_menuScrollView->contentView());
  m_homeMenu->setDelegate(this);
  showMenuHeader();
  // A photo that was not uploaded after all leaves the header for the one the backend has.
  if (m_context.session)
    connect(m_context.session, &HVLoginModel::photoUploadFinished, m_homeMenu, [this](bool uploaded) {
      if (!uploaded) showMenuHeader();
    });

  // Placed on the scrolling content so it moves with the panel; scrollViewDidScroll also
  // repositions it.
  m_menuIcon = halvery::makeIconButton(m_menuScrollView->contentView(), QStringLiteral("Menu-Icon"),
                                       QStringLiteral("Menu"), QRect(5, 25, 40, 40));
  connect(m_menuIcon, &QPushButton::clicked, this, [this] { menuIconPressed(); });
  m_menuScrollView->show();
  m_menuScrollView->raise();

  // Starts closed.
  m_menuScrollView->setContentOffset(QPointF(kMenuClosedOffset, 0), false);
}

void HVViewController::setViewsToFadeOutForMenuButton(const QList<QWidget*>& views) {
  m_viewsToFadeOutForMenuButton.clear();
  // Entries that have become null are skipped later by setFadeViewsAlpha and scrollViewDidScroll.
  for (QWidget* view : views) m_viewsToFadeOutForMenuButton.append(view);
}

void HVViewController::setFadeViewsAlpha(double alpha, bool animated, std::function<void()> done) {
  QList<QWidget*> views;
  for (const auto& view : std::as_const(m_viewsToFadeOutForMenuButton)) {
    if (view) views.append(view);
  }
  // `done` runs exactly once: right away when nothing animates, or else with the first view's
  // fade. Every view fades for the same kFadeDurationMs, so the first fade ends when the others
  // do.
  if (!animated || views.isEmpty()) {
    for (QWidget* view : views) halvery::setViewAlpha(view, alpha);
    if (done) done();
    return;
  }
  // One completion for the whole animation: it goes with the first view.
  for (int i = 0; i < views.size(); ++i)
    halvery::animateViewAlpha(views[i], alpha, kFadeDurationMs, i == 0 ? done : std::function<void()>());
}

void HVViewController::showMenuAnimated(bool animated) {
  if (!m_homeMenu || !m_menuScrollView) return;
  if (m_context.session)
    m_homeMenu->setMenuMessages(m_context.session->menuMessagesCount(),
                                m_context.session->menuBookingsCount());
  m_menuScrollView->setContentOffset(QPointF(kMenuOpenOffset, m_menuScrollView->contentOffset().y()),
                                     animated);
  // When animated, the offset has not arrived yet; scrollViewDidEndScrollingAnimation sets the
  // frame again once it has.
  updateMenuScrollViewFrame();
  QPointer<HVViewController> self(this);
  // The menu counts as visible, and takes location updates, only once the fade ends. The guard
  // covers the screen or menu being deleted in between.
  setFadeViewsAlpha(0.0, animated, [self] {
    if (!self || !self->m_homeMenu) return;
    self->m_homeMenu->setMenuVisible(true);
    if (self->m_context.session) self->m_context.session->setLocationUpdateDelegate(self->m_homeMenu);
  });
}

void HVViewController::hideMenuAnimated(bool animated) {
  if (!m_homeMenu || !m_menuScrollView) return;
  m_menuScrollView->setContentOffset(QPointF(kMenuClosedOffset, m_menuScrollView->contentOffset().y()),
                                     animated);
  updateMenuScrollViewFrame();
  QPointer<HVViewController> self(this);
  // As when opening, the menu stops counting as visible only once the views are back at full
  // alpha.
  setFadeViewsAlpha(1.0, animated, [self] {
    if (self && self->m_homeMenu) self->m_homeMenu->setMenuVisible(false);
  });
}

void HVViewController::menuIconPressed() {
  if (!m_homeMenu) return;
  // menuVisible changes only when a fade ends, so a second press during a fade acts on the state
  // from before the first press.
  if (m_homeMenu->menuVisible()) {
    hideMenuAnimated(true);
  } else {
    showMenuAnimated(true);
  }
}

void HVViewController::updateMenuScrollViewFrame() {
  if (!m_menuScrollView) return;
  QRect frame = m_menuScrollView->geometry();
  // At offset 0 the scroll view takes the whole height; at any other offset it takes only the
  // band's height.
  frame.setHeight(m_menuScrollView->contentOffset().x() == 0 ? height() : kMenuBandHeight);
  m_menuScrollView->setGeometry(frame);
}

void HVViewController::scrollViewDidScroll() {
  if (!m_menuScrollView) return;
  const double offset = m_menuScrollView->contentOffset().x();
  // While an open or close fades the views, that fade sets their resting alpha.
  for (const auto& view : std::as_const(m_viewsToFadeOutForMenuButton)) {
    // The alpha follows the offset: at offset 160, each view is at 0.5.
    if (view && !halvery::isAnimatingViewAlpha(view)) halvery::setViewAlpha(view, offset / 320.0);
  }
  if (m_menuIcon && m_homeMenu) {
    const int right = m_homeMenu->geometry().x() + m_homeMenu->width();
    // Keeps the icon 50 in from the menu's right edge, held between 5 and 270. For example, a
    // right edge at 320 puts the icon at 270.
    m_menuIcon->move(std::clamp(right - 50, 5, 270), m_menuIcon->y());
  }
  // While the panel shows at all it needs the whole height to be drawn.
  if (offset < kMenuClosedOffset && m_menuScrollView->height() != height()) {
    QRect frame = m_menuScrollView->geometry();
    frame.setHeight(height());
    m_menuScrollView->setGeometry(frame);
  }
}

void HVViewController::scrollViewDidEndDecelerating() {
  if (!m_homeMenu || !m_menuScrollView) return;
  // A drag may come to rest closed (dragged shut, or a sideways drag that moved
  // nothing): only one that rests open opens the menu, so the icon's next touch
  // does what it shows.
  const bool open = m_menuScrollView->contentOffset().x() == kMenuOpenOffset;
  if (open && m_context.session)
    m_homeMenu->setMenuMessages(m_context.session->menuMessagesCount(),
                                m_context.session->menuBookingsCount());
  // A drag that rests anywhere but open marks the menu hidden.
  m_homeMenu->setMenuVisible(open);
  if (open && m_context.session) m_context.session->setLocationUpdateDelegate(m_homeMenu);
  updateMenuScrollViewFrame();
}

void HVViewController::scrollViewDidEndScrollingAnimation() {
  updateMenuScrollViewFrame();
}

void HVViewController::searchIconButtonPressed() {
  if (!navigationController()) return;
  // One search settings screen for the app's life: what the person set stays set.
  halvery::ViewController* screen = m_context.sharedScreen(QStringLiteral("SearchSettingsViewController"));
  if (!screen) return;
  if (auto* settings = dynamic_cast<HVSearchSettingsScreen*>(screen)) settings->setDelegate(this);
  navigationController()->pushViewController(screen, true);
}

// ----- menu delegate

void HVViewController::menuLoginPressed(HVMenu*) {}

void HVViewController::menuViewProfilePressed(HVMenu*) {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVProfileViewController"));
  if (!screen) return;
  if (auto* profile = dynamic_cast<HVProfileScreen*>(screen))
    profile->setUserProfile(m_context.session ? m_context.session->loggedInUser() : nullptr);
  navigationController()->pushViewController(screen, true);
}

void HVViewController::menuTilePressedAtIndex(HVMenu*, int index) {
  halvery::NavigationController* navigation = navigationController();
  // Index 0 opens search settings, 1 the map on the root search screen, and 2 to 6 jump to
  // quick-jump entries 0 to 4; any other index does nothing.
  if (index == 0) {
    searchIconButtonPressed();
    return;
  }
  if (!navigation) return;
  if (index == 1) {
    // The root is flagged before the pop, so it switches to the map when it appears again.
    if (auto* root = dynamic_cast<HVSearchRootScreen*>(navigation->rootViewController()))
      root->setShouldSwitchToMapOnAppear(true);
    navigation->addTransition(halvery::NavigationController::Transition::PushFromRight, kMapTransitionMs);
    navigation->popToRootViewControllerAnimated(false);
    return;
  }
  if (index >= 2 && index <= 6) {
    navigation->popToRootViewControllerAnimated(false);
    if (HVNavigation* registry = m_context.navigation)
      registry->quickJumpToViewControllerWithIndex(index - 2);
  }
}

void HVViewController::menuUpdatedLocation(HVMenu* menu, const QString& locationMode) {
  if (!m_context.session || !m_context.session->loggedInUser()) return;
  // The header is redrawn with the updated user.
  m_context.session->updateUserLocation(m_context.session->loggedInUser(), locationMode);
  menu->showProfile(m_context.session->loggedInUser());
}

void HVViewController::menuLocationPressed(HVMenu*) {
  if (m_context.session && m_context.session->loggedIn()) showMapWithUser(m_context.session->loggedInUser());
}

// ----- search settings hand-off

void HVViewController::searchSettingsViewControllerFinishedWithSettings(
    std::shared_ptr<const SearchSettings> settings) {
  halvery::NavigationController* navigation = navigationController();
  if (!navigation) return;
  // Settings mean a new search from the root screen; null means the person cancelled, so only the
  // settings screen is popped.
  if (settings) {
    if (auto* root = dynamic_cast<HVSearchRootScreen*>(navigation->rootViewController()))
      root->getSearchResultsWithSettings(settings);
    navigation->popToRootViewControllerAnimated(true);
  } else {
    navigation->popViewControllerAnimated(true);
  }
}

// ----- video pitch

bool HVViewController::isSignedInUserOtherThanPitchUser() const {
  if (!m_videoPitchUser) return false;
  const HVUser* me = m_context.session ? m_context.session->loggedInUser().get() : nullptr;
  // Signed out, the pitch user is compared with 0, so any user with a nonzero ID counts as someone
  // else.
  return m_videoPitchUser->userID != (me ? me->userID : 0);
}

void HVViewController::playVideo(const QUrl& url, const std::shared_ptr<HVUser>& user) {
  // Set before the player is made, so the button handlers act on this user.
  m_videoPitchUser = user;
  halvery::Storyboard* board = storyboard();
  QWidget* view = board ? board->instantiateWithIdentifier(QStringLiteral("HVVideoPitchView")) : nullptr;
  auto* player = dynamic_cast<HVVideoPitchPlayer*>(view);
  // A view that is not a player is deleted, and nothing is shown.
  if (!player) {
    delete view;
    return;
  }
  // Kept so that showVideoPitchFavourite can reach the player later.
  m_videoPitchView = view;
  view->setParent(this);
  // The message, hire and favourite buttons appear only when the viewer is not the pitch user.
  player->setupWithFrame(rect(), this, isSignedInUserOtherThanPitchUser(), url, isVideoPitchUserFavourite());
  view->show();
  view->raise();
  player->showVideoPitchView();
}

void HVViewController::videoPitchViewCancelPressed(HVVideoPitchPlayer* player) {
  if (player) player->dismissVideoPitchView();
}

void HVViewController::showSignInRequiredAlert() {
  auto* alert = new halvery::AlertView(QString(), kSignInRequiredMessage, nullptr, QStringLiteral("Cancel"),
                                       {QStringLiteral("Sign Up")}, window());
  alert->setClickHandler(this, [this, alert](qint64 index) {
    // Buttons are matched by their title, so only "Sign Up" opens the sign-in screen.
    if (alert->buttonTitleAtIndex(index) != QLatin1String("Sign Up")) return;
    if (HVNavigation* navigation = m_context.navigation) navigation->showLogin();
  });
  alert->show();
}

void HVViewController::videoPitchViewMessagePressed(HVVideoPitchPlayer*) {
  // Pressing a button on one's own pitch does nothing.
  if (!isSignedInUserOtherThanPitchUser()) return;
  if (!m_context.session || !m_context.session->loggedIn()) return showSignInRequiredAlert();
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVMessageViewController"));
  if (!screen) return;
  if (auto* messages = dynamic_cast<HVMessageScreen*>(screen)) messages->setupWithUser(m_videoPitchUser);
  navigationController()->pushViewController(screen, true);
}

void HVViewController::videoPitchViewHirePressed(HVVideoPitchPlayer*) {
  if (!isSignedInUserOtherThanPitchUser()) return;
  if (!m_context.session || !m_context.session->loggedIn()) return showSignInRequiredAlert();
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVCreateBookingViewController"));
  if (!screen) return;
  if (auto* form = dynamic_cast<HVCreateBookingScreen*>(screen)) {
    form->setDelegate(this);
    form->setupWithInfo(m_videoPitchUser);
  }
  navigationController()->pushViewController(screen, true);
}

void HVViewController::videoPitchViewFavouritePressed(HVVideoPitchPlayer* player) {
  if (!isSignedInUserOtherThanPitchUser()) return;
  if (!m_context.session || !m_context.session->loggedIn()) {
    showSignInRequiredAlert();
  } else if (m_context.session->isUserInFavourites(*m_videoPitchUser)) {
    m_context.session->removeUserFromFavourites(m_videoPitchUser);
  } else {
    m_context.session->createFavouriteWithUser(m_videoPitchUser);
  }
  // The mark follows the favourites, so a refused or failed action leaves it as it was.
  if (player) player->setFavouriteButtonSelected(isVideoPitchUserFavourite());
}

// Signed out nobody is anyone's favourite, whatever favourites a sign-out left behind.
bool HVViewController::isVideoPitchUserFavourite() const {
  const HVLoginModel* session = m_context.session;
  return session && session->loggedIn() && m_videoPitchUser && session->isUserInFavourites(*m_videoPitchUser);
}

void HVViewController::showVideoPitchFavourite() {
  // A backend that refuses a favourite takes it out of the favourites later.
  if (auto* player = dynamic_cast<HVVideoPitchPlayer*>(m_videoPitchView.data()))
    player->setFavouriteButtonSelected(isVideoPitchUserFavourite());
}

// ----- direct hire

void HVViewController::createBookingViewControllerDidCancel() {
  // Pops the form and anything above it, back to this screen.
  if (navigationController()) navigationController()->popToViewController(this, true);
}

void HVViewController::createBookingViewControllerDidFinishWithUser(std::shared_ptr<HVUser> provider,
                                                                    const QString& title, double amount,
                                                                    const QDateTime& date,
                                                                    const QString& description,
                                                                    const QString& token, bool wantsICA) {
  HVNetworkHandler* handler = m_context.handler;
  if (!handler) return;
  // The form that handed over the hire is the screen above this one; a refusal
  // goes back to it so the person can correct the hire and send it again.
  QPointer<HVViewController> form;
  if (navigationController()) {
    auto* top = dynamic_cast<HVViewController*>(navigationController()->topViewController());
    // When the top is this screen, or is not a screen of this base, there is no form, and errors
    // go to the global alert.
    if (top != this) form = top;
  }
  QPointer<HVViewController> self(this);
  QPointer<HVLoginModel> session(m_context.session);
  // An empty token means the card on file pays.
  const bool newCard = !token.isEmpty();
  const HVBookingCreate::Hire hire{
      provider ? provider->userID : 0, title, amount, date, description, token, wantsICA};
  // The request number is the form's own; 0 when there is no form.
  const quint64 asked = form ? form->requestBegan() : 0;
  // Not this screen's guarded completion: the errors are the form's, whose overlay
  // is up, and a new card is on file whether or not this screen still is.
  handler->send(HVBookingCreate{hire},
                [self, form, session, newCard, asked](const HVOutcome<HVBookingCreate::Result>& outcome) {
                  if (!outcome) {
                    if (form) {
                      // The form stops its overlay and shows or holds the errors, so the person
                      // can correct the hire and send it again.
                      form->requestEnded(asked, outcome.failure());
                    } else {
                      displayErrors(outcome.error());
                    }
                    return;
                  }
                  // The backend has put the new card on file by now.
                  if (newCard && session) session->updateBankAndCCInfo();
                  // Pops the form only if this screen still exists and is still on a stack.
                  if (self && self->navigationController())
                    self->navigationController()->popToViewController(self, true);
                });
}

// ----- progress overlay

void HVViewController::beginAnimatingProgress() {
  if (!m_progressAnimationView) return;
  m_progressAnimationView->setGeometry(rect());
  // Raised each time so it covers children added since viewDidLoad.
  m_progressAnimationView->raise();
  halvery::animateViewAlpha(m_progressAnimationView, 0.7, kFadeDurationMs);
  m_progressAnimationIndicator->startAnimating();
}

void HVViewController::stopAnimatingProgress() {
  if (!m_progressAnimationView) return;
  QPointer<HVViewController> self(this);
  halvery::animateViewAlpha(m_progressAnimationView, 0.0, kFadeDurationMs, [self] {
    // The spinner rests once nobody sees it (a new begin may have come first).
    if (self && halvery::viewAlpha(self->m_progressAnimationView) == 0.0)
      self->m_progressAnimationIndicator->stopAnimating();
  });
}

bool HVViewController::isOnTop() const {
  const halvery::NavigationController* navigation = navigationController();
  // Off a navigation stack, being visible counts as being on top.
  return navigation ? navigation->topViewController() == this : isVisible();
}

halvery::AlertView* HVViewController::settleRequest(quint64 request, const HVRequestError* failure) {
  if (!failure) {
    // What failed before this request began is out of date now.
    m_heldFailures.removeIf([request](const HeldFailure& held) { return held.request < request; });
    return nullptr;
  }
  // A session that ended shows nothing and is not held.
  if (failure->failure == HVFailure::SessionEnded) return nullptr;
  if (isOnTop()) return displayErrors(*failure);
  // Over another screen the alert would speak of something the person is not looking at.
  m_heldFailures.append({request, failure->texts, signedInUserID()});
  return nullptr;
}

std::int32_t HVViewController::signedInUserID() const {
  const HVUser* me = m_context.session ? m_context.session->loggedInUser().get() : nullptr;
  return me ? me->userID : 0;
}

bool HVViewController::requestEnded(quint64 request, const HVRequestError* failure) {
  stopAnimatingProgress();
  settleRequest(request, failure);
  // Returns true on success, so a caller can go on only after a request that worked.
  return !failure;
}

// ----- map overlay

void HVViewController::showMapWithUser(const std::shared_ptr<HVUser>& user) {
  if (!user || !user->hasPosition()) return;  // a user without a place has nothing to show
  const QString image =
      user->isProvider ? QStringLiteral("Provider-Marker") : QStringLiteral("Demander-Marker");
  showMapWithUserData(user, {user->userLatitude, user->userLongitude},
                      halvery::bundleImage(image, QSize(30, 42)));
}

void HVViewController::showMapWithUserData(std::any object, halvery::GeoCoordinate location,
                                           const QImage& image) {
  if (!m_mapView) return;
  auto marker = halvery::MapMarker::markerWithPosition(location);
  marker->setUserData(std::move(object));
  m_mapView->setCamera({location.latitude, location.longitude, 9.0f});
  removeRoutes();
  // Bumping the count makes any route reply asked for by an earlier showing be ignored.
  ++m_mapShowing;
  m_mapShown = true;
  marker->setIcon(image);
  marker->setMap(m_mapView);
  // Markers from earlier showings stay until a hide's fade removes them.
  m_mapViewMarkers.append(marker);
  m_mapContainer->raise();
  // Takes touches again after a hide made it pass them through.
  m_mapContainer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  halvery::animateViewAlpha(m_mapContainer, 1.0, kFadeDurationMs);
  if (m_menuIcon) halvery::animateViewAlpha(m_menuIcon, 0.0, kFadeDurationMs);
}

void HVViewController::hideMap() {
  if (!m_mapContainer) return;
  // The route lines go with the overlay, and a route still on its way is dropped.
  removeRoutes();
  // Bumping the count drops any route reply still on its way.
  ++m_mapShowing;
  m_mapShown = false;
  // Closed from the moment the close starts: touches go through to the screen
  // while the overlay fades out.
  m_mapContainer->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // The markers placed so far go once the overlay has faded; one placed by a show
  // that cut the fade short stays.
  QPointer<HVViewController> self(this);
  // Captures the marker list as it is now, so a marker added by a show during the fade is not
  // removed.
  halvery::animateViewAlpha(m_mapContainer, 0.0, kFadeDurationMs, [self, placed = m_mapViewMarkers] {
    if (!self) return;
    for (const auto& marker : placed) marker->setMap(nullptr);
  });
  if (m_menuIcon) halvery::animateViewAlpha(m_menuIcon, 1.0, kFadeDurationMs);
}

void HVViewController::dismissMapPressed() {
  hideMap();
}

void HVViewController::removeRoutes() {
  for (const auto& route : std::as_const(m_routePolylines)) route->setMap(nullptr);
  m_routePolylines.clear();
  // m_previousPolyline can point at a line already in the list; detaching it twice leaves it
  // detached.
  if (m_previousPolyline) m_previousPolyline->setMap(nullptr);
  m_previousPolyline.reset();
}

void HVViewController::getDirectionsWithLocation(halvery::GeoCoordinate location) {
  HVNetworkHandler* handler = m_context.handler;
  if (!handler || !m_mapContainer) return;
  const HVUser* me = m_context.session ? m_context.session->loggedInUser().get() : nullptr;
  // No route from or to a place that is not known (0, 0 is no place).
  if (!me || !me->hasPosition() || (location.latitude == 0 && location.longitude == 0)) return;
  // The service address comes from the settings and the handler's base URL; the route runs from
  // the signed-in user to the location.
  const HVDirections request{HVDirections::serviceAddress(m_context.settings, handler->baseURL()),
                             {me->userLatitude, me->userLongitude},
                             location};

  QPointer<HVViewController> self(this);
  // These record which showing and which request number this reply belongs to.
  const quint64 showing = m_mapShowing;
  const quint64 asked = requestBegan();
  handler->send(request, [self, showing, asked](const HVOutcome<HVDirections::Result>& outcome) {
    if (!self) return;
    // Settled first, so a failure is shown or held even when the map has closed since.
    self->settleRequest(asked, outcome.failure());
    // A reply that holds no route draws nothing.
    if (!outcome || !*outcome) return;
    // Only while the showing that asked is still on: not hidden (nor fading
    // out) and not shown again for another place since.
    if (!self->m_mapShown || self->m_mapShowing != showing) return;
    const auto path = halvery::decodePolyline((*outcome)->points);
    // An encoded route that cannot be decoded is logged and draws nothing.
    if (!path) {
      qCWarning(halvery::lcApp).noquote() << QStringLiteral("The directions reply held no readable route");
      return;
    }
    auto polyline = halvery::MapPolyline::polylineWithPath(*path);
    polyline->setStrokeWidth(kRouteStrokeWidth);
    polyline->setMap(self->m_mapView);
    // Recorded so removeRoutes can take the line off the map again.
    self->m_routePolylines.append(polyline);
    self->m_previousPolyline = polyline;
  });
}
