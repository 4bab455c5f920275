/*
 * Runs the "Favorites" menu screen. The list is the signed-in session's own favourites, read fresh
 * on every row count, fill and action. A table asks cellForRow to fill reusable HVFavouritesCell
 * rows and reports selections; the rows report their buttons back through the cell delegate
 * methods. The screen registers as the session's favourites delegate only while it is visible, and
 * each update re-measures distances, reloads and re-applies the chosen sort key. Edit mode is a
 * flag that every filled row and every visible row follows.
 */
#include "discovery/HVFavouritesViewController.h"

#include <QLabel>
#include <QPushButton>

#include "app/Colours.h"
#include "app/HVContext.h"
#include "app/HVUser.h"
#include "app/TextButton.h"
#include "discovery/HVFavouritesCell.h"
#include "discovery/HVFavouritesLogic.h"
#include "discovery/HVRowViews.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"

HVFavouritesViewController::HVFavouritesViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVFavouritesViewController::~HVFavouritesViewController() = default;

void HVFavouritesViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // Registers a factory that creates the screen from the context alone.
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVFavouritesViewController(c); });
}

QList<std::shared_ptr<HVUser>> HVFavouritesViewController::favourites() const {
  // After a sign-out the session still holds the last user's favourites: they are not shown.
  HVLoginModel* session = loginModel();
  return session && session->loggedIn() ? session->favourites() : QList<std::shared_ptr<HVUser>>();
}

// ----- the scene

void HVFavouritesViewController::buildScene() {
  const int w = width();
  const int h = height();
  auto* background = new halvery::ImageView(this);
  background->setGeometry(rect());
  background->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  background->setImageNamed(QStringLiteral("Map-BKG"));

  m_titleLabel = new QLabel(QStringLiteral("Favorites"), this);
  m_titleLabel->setGeometry(60, 20, w - 120, 48);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  m_editButton = textButton(this, QStringLiteral("Edit"), QRect(w - 70, 25, 65, 40));
  setTitleColour(m_editButton, halveryGreenColourWithAlpha(1.0));
  connect(m_editButton, &QPushButton::clicked, this, [this] { editButtonPressed(); });

  // The list starts below the 70 px top bar and the 40 px sort bar, that is at y = 110.
  const int listTop = kTopBarHeight + kSortBarHeight;
  auto* sortBar = new QWidget(this);
  sortBar->setGeometry(0, kTopBarHeight, w, kSortBarHeight);
  sortBar->setAttribute(Qt::WA_StyledBackground);
  sortBar->setStyleSheet(QStringLiteral("background: white;"));
  m_sortByButton = textButton(sortBar, QStringLiteral("Sort By"), QRect(10, 0, w - 20, kSortBarHeight));
  setTitleColour(m_sortByButton, QColor(0x55, 0x55, 0x55));
  connect(m_sortByButton, &QPushButton::clicked, this, [this] { sortByPressed(); });

  m_favouritesTableView = new halvery::TableView(this);
  m_favouritesTableView->setGeometry(0, listTop, w, h - listTop);
  m_favouritesTableView->setRowHeight(HVFavouritesRow::kRowHeight);
  // The row count is read from the session on each call, so a reload always matches its current
  // list.
  m_favouritesTableView->numberOfRows = [this] { return static_cast<int>(favourites().size()); };
  m_favouritesTableView->cellForRow = [this](halvery::TableView* table, int row) {
    return cellForRow(table, row);
  };
  m_favouritesTableView->didSelectRow = [this](halvery::TableView*, int row) { didSelectRow(row); };

  m_noResultsView = new QWidget(this);
  m_noResultsView->setGeometry(0, listTop, w, h - listTop);
  // The no-results view ignores the mouse, so the list underneath keeps receiving presses.
  m_noResultsView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_noResultsLabel = new QLabel(QStringLiteral("No Favorites Yet"), m_noResultsView);
  m_noResultsLabel->setGeometry(20, 40, w - 40, 60);
  m_noResultsLabel->setAlignment(Qt::AlignCenter);
  m_noResultsLabel->setWordWrap(true);
  m_noResultsLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  m_sortByMenu = new QWidget(this);
  // The height of 135 holds three 45 px entries stacked at 0, 45 and 90.
  m_sortByMenu->setGeometry(0, listTop, w, 135);
  m_sortByMenu->setAttribute(Qt::WA_StyledBackground);
  m_sortByExperienceButton = textButton(m_sortByMenu, QStringLiteral("Experience"), QRect(0, 0, w, 45));
  m_sortByDistanceButton = textButton(m_sortByMenu, QStringLiteral("Distance"), QRect(0, 45, w, 45));
  m_sortByCostButton = textButton(m_sortByMenu, QStringLiteral("Cost"), QRect(0, 90, w, 45));
  for (QPushButton* entry : {m_sortByExperienceButton, m_sortByDistanceButton, m_sortByCostButton})
    setTitleColour(entry, Qt::white);
  connect(m_sortByExperienceButton, &QPushButton::clicked, this, [this] { sortByExperience(); });
  connect(m_sortByDistanceButton, &QPushButton::clicked, this, [this] { sortByDistance(); });
  connect(m_sortByCostButton, &QPushButton::clicked, this, [this] { sortByCost(); });
}

// ----- loading and appearing

void HVFavouritesViewController::viewDidLoad() {
  // The widgets must exist before the rest of this method styles them; fonts, colours and alphas
  // are applied only after the base setup.
  buildScene();
  HVViewController::viewDidLoad();
  setViewsToFadeOutForMenuButton({m_editButton});
  m_editButton->raise();
  // The empty-list message is drawn at half alpha.
  halvery::setViewAlpha(m_noResultsView, 0.5);
  m_noResultsLabel->setFont(halvery::appFont(5, 20));
  m_sortByMenu->setStyleSheet(
      QStringLiteral("background: %1;").arg(styleSheetColour(halveryGreenColourWithAlpha(0.95))));
  m_titleLabel->setFont(halvery::appFont(0, 20));
  for (QPushButton* button :
       {m_sortByButton, m_sortByExperienceButton, m_sortByDistanceButton, m_sortByCostButton})
    button->setFont(halvery::appFont(0, 18));
  // The menu starts fully transparent; sortByPressed reads this alpha to decide whether to open or
  // close it.
  halvery::setViewAlpha(m_sortByMenu, 0.0);
  // The overlays of the base lie above the list.
  if (progressAnimationView()) progressAnimationView()->raise();
  if (mapContainer()) mapContainer()->raise();
  if (menuScrollView()) menuScrollView()->raise();
  // The edit button is raised last, so it ends up above the overlays raised just before.
  m_editButton->raise();
}

void HVFavouritesViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  // The list is refreshed before the screen subscribes, so it is current before the first update
  // arrives.
  refreshFavourites();
  if (HVLoginModel* session = loginModel()) session->setFavouritesDelegate(this);
}

void HVFavouritesViewController::viewWillDisappear(bool animated) {
  HVViewController::viewWillDisappear(animated);
  // Unsubscribes, so updates no longer reach the screen while it is off screen.
  if (HVLoginModel* session = loginModel()) session->setFavouritesDelegate(nullptr);
  // Visible rows close at once and edit mode is switched off, so the next appearance starts in
  // normal mode.
  for (QWidget* row : m_favouritesTableView->visibleCells()) {
    if (auto* cell = dynamic_cast<HVFavouritesRow*>(row)) cell->hideDeleteButton(false);
  }
  m_isEditing = false;
  m_editButton->setText(QStringLiteral("Edit"));
}

void HVFavouritesViewController::layoutHomeMenu() {
  HVViewController::layoutHomeMenu();
  // After the base lays out its menu, the edit button is raised again; the null check covers calls
  // made before the scene exists.
  if (m_editButton) m_editButton->raise();
}

void HVFavouritesViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // Tile 4 is this screen's own tile, so it calls menuIconPressed instead of the base handling.
  if (index == kMenuTile) {
    menuIconPressed();
    return;
  }
  HVViewController::menuTilePressedAtIndex(menu, index);
}

// ----- the list

void HVFavouritesViewController::favouritesUpdated() {
  refreshFavourites();
}

void HVFavouritesViewController::refreshFavourites() {
  HVLoginModel* session = loginModel();
  const QList<std::shared_ptr<HVUser>> shown = favourites();
  // Distances are measured before the reload because each row's address line is built from them;
  // when nobody is signed in the viewer is null and every distance is cleared.
  HVFavouritesLogic::measureDistances(
      shown, session && session->loggedIn() ? session->loggedInUser().get() : nullptr);
  m_favouritesTableView->reloadData();
  if (!shown.isEmpty()) {
    m_noResultsView->hide();
    // A chosen key is applied again because the session's list may have changed; chooseSorting
    // reloads the table once more and closes the menu. An empty list is never re-sorted.
    if (m_sorting != HVFavouritesLogic::kSortingNone) chooseSorting(m_sorting);
  } else {
    m_noResultsView->show();
  }
}

QWidget* HVFavouritesViewController::cellForRow(halvery::TableView* table, int row) {
  // The cast gives null when there is no reusable row or the reused one is another type, and a new
  // row is made in either case.
  auto* cell = dynamic_cast<HVFavouritesCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = new HVFavouritesCell(context().imageCache, table->viewport());
    table->setReuseIdentifier(cell, kCellIdentifier);
    // Identifier and delegate are set only on creation; a reused row keeps both.
    cell->setDelegate(this);
  }
  const QList<std::shared_ptr<HVUser>> shown = favourites();
  // A row out of range or with a null user comes back unfilled.
  if (row < 0 || row >= shown.size() || !shown[row]) return cell;
  const std::shared_ptr<HVUser>& user = shown[row];
  HVLoginModel* session = loginModel();

  cell->setAttributedTitleWithNameString(user->fullName, HVFavouritesLogic::addressText(*user));
  // Both column states on every fill: a reused row keeps nothing of its last person.
  cell->setHireHidden(false);
  // Providers show their own description and every column button; anyone else shows the company
  // text and only the location button, which then fills the whole column.
  if (user->isProvider) {
    cell->descriptionLabel()->setText(user->userDescription);
    cell->setHireAndMessageHidden(false);
  } else {
    cell->descriptionLabel()->setText(user->userCompanyDescription.isEmpty() ? QString()
                                                                             : user->userCompanyDescription);
    cell->setHireAndMessageHidden(true);
  }
  cell->setNumberOfDollarSigns(user->numberOfDollarSigns, user->userBadge,
                               session && session->isUserConnectedOnLinkedIn(*user));
  cell->showPictureOfUser(user);
  // The row is set without animation to match edit mode, because a reused row may come from either
  // state.
  if (m_isEditing) {
    cell->showDeleteButton(false);
  } else {
    cell->hideDeleteButton(false);
  }
  return cell;
}

void HVFavouritesViewController::didSelectRow(int row) {
  const QList<std::shared_ptr<HVUser>> shown = favourites();
  if (row < 0 || row >= shown.size()) return;
  const std::shared_ptr<HVUser> user = shown[row];
  // In edit mode, selecting a row removes that favourite instead of opening its profile.
  if (m_isEditing) {
    if (HVLoginModel* session = loginModel()) session->removeUserFromFavourites(user);
    return;
  }
  openProfile(user);
}

std::shared_ptr<HVUser> HVFavouritesViewController::userOfCell(HVFavouritesRow* cell) const {
  if (!cell) return nullptr;
  // A row the table does not know gives a negative index, which the range check turns into null.
  const int row = m_favouritesTableView->rowForCell(cell->rowWidget());
  const QList<std::shared_ptr<HVUser>> shown = favourites();
  return row >= 0 && row < shown.size() ? shown[row] : nullptr;
}

void HVFavouritesViewController::openProfile(const std::shared_ptr<HVUser>& user) {
  if (!user) return;
  // Without a registered profile screen nothing happens; if the screen is not an HVProfileScreen
  // it is pushed without a user.
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVProfileViewController"));
  if (!screen) return;
  if (auto* profile = dynamic_cast<HVProfileScreen*>(screen)) profile->setUserProfile(user);
  navigationController()->pushViewController(screen, true);
}

// ----- row actions

void HVFavouritesViewController::favouritesCellTapped(HVFavouritesRow* cell) {
  openProfile(userOfCell(cell));
}

void HVFavouritesViewController::favouritesCellDeletePressed(HVFavouritesRow* cell) {
  const std::shared_ptr<HVUser> user = userOfCell(cell);
  HVLoginModel* session = loginModel();
  // The favourite is removed only when both the user and the session exist.
  if (user && session) session->removeUserFromFavourites(user);
}

void HVFavouritesViewController::favouritesCellBookPressed(HVFavouritesRow* cell) {
  const std::shared_ptr<HVUser> user = userOfCell(cell);
  if (!user) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVCreateBookingViewController"));
  if (!screen) return;
  // The form gets this screen as its delegate and the chosen user; it is pushed even when the cast
  // fails.
  if (auto* form = dynamic_cast<HVCreateBookingScreen*>(screen)) {
    form->setDelegate(this);
    form->setupWithInfo(user);
  }
  navigationController()->pushViewController(screen, true);
}

void HVFavouritesViewController::favouritesCellMessagePressed(HVFavouritesRow* cell) {
  const std::shared_ptr<HVUser> user = userOfCell(cell);
  if (!user) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVMessageViewController"));
  if (!screen) return;
  if (auto* messages = dynamic_cast<HVMessageScreen*>(screen)) messages->setupWithUser(user);
  navigationController()->pushViewController(screen, true);
}

void HVFavouritesViewController::favouritesCellLocationPressed(HVFavouritesRow* cell) {
  const std::shared_ptr<HVUser> user = userOfCell(cell);
  if (!user) return;
  showMapWithUser(user);
  // The map opens on the user first, then directions are requested to their stored coordinates.
  getDirectionsWithLocation({user->userLatitude, user->userLongitude});
}

// ----- delete mode and sorting

void HVFavouritesViewController::editButtonPressed() {
  // Only visible rows animate; rows filled later take the state from cellForRow without animation.
  m_isEditing = !m_isEditing;
  m_editButton->setText(m_isEditing ? QStringLiteral("Done") : QStringLiteral("Edit"));
  for (QWidget* row : m_favouritesTableView->visibleCells()) {
    auto* cell = dynamic_cast<HVFavouritesRow*>(row);
    if (!cell) continue;
    if (m_isEditing) {
      cell->showDeleteButton(true);
    } else {
      cell->hideDeleteButton(true);
    }
  }
}

void HVFavouritesViewController::showSortMenu(bool shown) {
  if (shown) m_sortByMenu->raise();
  halvery::animateViewAlpha(m_sortByMenu, shown ? 1.0 : 0.0, kSortMenuMs);
}

void HVFavouritesViewController::sortByPressed() {
  // The menu counts as open while its alpha is above 0, even during a fade, so a press in the
  // middle of a fade closes it.
  showSortMenu(!(halvery::viewAlpha(m_sortByMenu) > 0.0));
}

void HVFavouritesViewController::chooseSorting(std::int32_t sorting) {
  m_sorting = sorting;
  HVLoginModel* session = loginModel();
  // The session list is reordered only for a known key while someone is signed in; kSortingNone
  // leaves the order as it was.
  if (const auto order = HVFavouritesLogic::orderForSorting(sorting); order && session && session->loggedIn())
    session->sortFavourites(order);
  m_favouritesTableView->reloadData();
  showSortMenu(false);
  // The title shows the key's name, and kSortingNone gives an empty title.
  m_sortByButton->setText(HVFavouritesLogic::titleForSorting(sorting));
  setTitleColour(m_sortByButton, halveryGreenColourWithAlpha(1.0));
}

void HVFavouritesViewController::sortByExperience() {
  chooseSorting(HVFavouritesLogic::kSortingExperience);
}

void HVFavouritesViewController::sortByDistance() {
  chooseSorting(HVFavouritesLogic::kSortingDistance);
}

void HVFavouritesViewController::sortByCost() {
  chooseSorting(HVFavouritesLogic::kSortingCost);
}

void HVFavouritesViewController::backPressed() {
  // Back only hides the map.
  hideMap();
}
