/*
 * Runs the projects screen. Three count buttons open the CURRENT, PENDING or COMPLETED list, which
 * slides in from the right, and a back button slides it out again. formatBookings fetches every
 * project of the signed-in user and hands it to HVBookingLists, which sorts the projects and keeps
 * the counts, the title and the user's open projects in step. Row cells call back into this screen
 * to message the other party, to open the detail screen, or to report a delete or a hire. The
 * agreement sheet and the bank-info popup sit above the lists and below the menu. viewWillAppear
 * refetches each time the screen is shown, and it first clears everything when a different user
 * has signed in.
 */
#include "projects/HVBookingsViewController.h"

#include <QLabel>
#include <QPushButton>

#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVBooking.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVUser.h"
#include "app/requests/HVProjectRequests.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewMotion.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/AttributedText.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"
#include "projects/HVBankInfoView.h"

HVBookingsViewController::HVBookingsViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVBookingsViewController::~HVBookingsViewController() = default;

void HVBookingsViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The storyboard builds this screen from kIdentifier through this factory.
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVBookingsViewController(c); });
}

std::shared_ptr<HVUser> HVBookingsViewController::me() const {
  // Null when there is no login model or nobody is signed in, so every rule that takes `me` then
  // sees no party.
  HVLoginModel* session = loginModel();
  return session && session->loggedIn() ? session->loggedInUser() : nullptr;
}

// ----- the scene

QPushButton* HVBookingsViewController::makeSegmentButton(const QString& title, int y, QLabel** countLabel) {
  // Each button is 80 high and spans the width less 20 on each side.
  auto* button = new QPushButton(title, m_bookingSegmentsView);
  button->setGeometry(20, y, width() - 40, 80);
  button->setFont(halvery::appFont(0, 22));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: rgba(255,255,255,0.85); color: #222222; "
                     "border: 1px solid #c9d1cc; }"
                     "QPushButton:pressed { background: #e6efe9; }"));
  connect(button, &QPushButton::clicked, this, [this, button] { bookingSegmentSelected(button); });
  auto* count = new QLabel(button);
  count->setGeometry(button->width() - 50, 28, 34, 24);
  count->setAlignment(Qt::AlignCenter);
  count->setFont(halvery::appFont(0, 14));
  // The count badge lets clicks through to the button beneath it, and it stays hidden until a
  // count above zero arrives.
  count->setAttribute(Qt::WA_TransparentForMouseEvents);
  count->hide();
  *countLabel = count;
  return button;
}

void HVBookingsViewController::buildScene() {
  const int w = width();
  const int h = height();
  // Every panel fills the space below the top bar.
  const int listHeight = h - kTopBarHeight;

  m_titleLabel = new QLabel(this);
  m_titleLabel->setGeometry(60, 18, w - 120, 50);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_titleLabel->setText(QStringLiteral("Projects"));

  m_noResultsView = new QWidget(this);
  m_noResultsView->setGeometry(0, kTopBarHeight, w, listHeight);
  // The empty-state view ignores the mouse, so it never blocks the buttons under it.
  m_noResultsView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_noResultsLabel = new QLabel(QStringLiteral("No Projects Yet"), m_noResultsView);
  m_noResultsLabel->setGeometry(20, 40, w - 40, 60);
  m_noResultsLabel->setAlignment(Qt::AlignCenter);
  m_noResultsLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  m_noResultsView->hide();

  m_bookingSegmentsView = new QWidget(this);
  m_bookingSegmentsView->setGeometry(0, kTopBarHeight, w, listHeight);
  // The three buttons are 100 apart, at 30, 130 and 230, with the post button 80 above the bottom.
  m_currentBookingsButton = makeSegmentButton(QStringLiteral("CURRENT"), 30, &m_currentBookingsLabel);
  m_pendingBookingsButton = makeSegmentButton(QStringLiteral("PENDING"), 130, &m_pendingBookingsLabel);
  m_completedBookingsButton = makeSegmentButton(QStringLiteral("COMPLETED"), 230, &m_completedBookingsLabel);
  m_postButton = new QPushButton(QStringLiteral("POST A PROJECT"), m_bookingSegmentsView);
  m_postButton->setGeometry(20, listHeight - 80, w - 40, 50);
  m_postButton->setFont(halvery::appFont(0, 18));
  m_postButton->setCursor(Qt::PointingHandCursor);
  m_postButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                  .arg(halveryGreenColourWithAlpha(1.0).name()));
  connect(m_postButton, &QPushButton::clicked, this, [this] { postPressed(); });

  // The list waits off the right edge until one is chosen.
  m_bookingsTableView = new halvery::TableView(this);
  m_bookingsTableView->setGeometry(w, kTopBarHeight, w, listHeight);
  // All three callbacks read bookings() at the moment the table asks, so a reloadData after any
  // change to the lists or to m_shown is enough to refresh the table.
  m_bookingsTableView->numberOfRows = [this] { return static_cast<int>(bookings().size()); };
  m_bookingsTableView->heightForRowAtIndexPath = [this](halvery::TableView*, const halvery::IndexPath& path) {
    return heightForRow(path.row);
  };
  m_bookingsTableView->cellForRow = [this](halvery::TableView* table, int row) {
    return cellForRow(table, row);
  };
  // A touch on a row selects nothing: its buttons and its upper part act.
  m_bookingsTableView->didSelectRow = [](halvery::TableView*, int) {};
  halvery::setViewAlpha(m_bookingsTableView, 0.0);

  m_searchButton = halvery::makeIconButton(this, QStringLiteral("Search-Icon"), QStringLiteral("Search"),
                                           QRect(w - 45, 25, 40, 40));
  m_backButton = halvery::makeIconButton(this, QStringLiteral("Back-Button"), QStringLiteral("Back"),
                                         QRect(5, 25, 40, 40));
  connect(m_searchButton, &QPushButton::clicked, this, [this] { searchPressed(); });
  connect(m_backButton, &QPushButton::clicked, this, [this] { backPressed(); });
  // The back button starts invisible, because the segment buttons are shown first.
  halvery::setViewAlpha(m_backButton, 0.0);

  m_icaView = new HVAgreementSheet(this, true);
  m_icaView->setGeometry(0, kTopBarHeight, w, listHeight);
  connect(m_icaView, &HVAgreementSheet::agreePressed, this, [this] { acceptICAPressed(); });
  connect(m_icaView, &HVAgreementSheet::cancelPressed, this, [this] { cancelICAPressed(); });

  m_bankInfoView = new HVBankInfoView(this);
  connect(m_bankInfoView, &HVBankInfoView::continuePressed, this, [this] { bankInfoContinuePressed(); });
  connect(m_bankInfoView, &HVBankInfoView::cancelPressed, this, [this] { bankInfoCancelPressed(); });
  // Remembers the popup's field that is being edited, so resignFirstResponder can take its focus
  // away.
  connect(m_bankInfoView, &HVBankInfoView::fieldBeganEditing, this,
          [this](QWidget* field) { m_firstResponder = field; });
}

// ----- view life

void HVBookingsViewController::viewDidLoad() {
  // The background is created first, so it lies under every view built afterwards.
  auto* background = new halvery::ImageView(this);
  background->setGeometry(rect());
  background->setImageNamed(QStringLiteral("Map-BKG"));
  // The scene is built before the base's viewDidLoad, so the base's overlays and menu are added
  // above it.
  buildScene();
  HVViewController::viewDidLoad();
  m_lists.clear();
  const QString badge = QStringLiteral("QLabel { background: %1; color: white; border-radius: 3px; }")
                            .arg(halveryGreenColourWithAlpha(1.0).name());
  for (QLabel* count : {m_currentBookingsLabel, m_pendingBookingsLabel, m_completedBookingsLabel})
    count->setStyleSheet(badge);
  // The empty-state view is put back at x 0 and keeps its y.
  m_noResultsView->move(0, m_noResultsView->y());
  m_noResultsLabel->setFont(halvery::appFont(5, 20));
  // Formats both the creation date and the payment date of the rows.
  m_dateFormatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YY"));
  setViewsToFadeOutForMenuButton({m_searchButton});
  // The base's overlays lie above the lists, the menu above them.
  if (mapContainer()) mapContainer()->raise();
  if (menuScrollView()) menuScrollView()->raise();
  m_searchButton->raise();
  m_backButton->raise();
  stackPopupUnderMenu();
}

void HVBookingsViewController::layoutHomeMenu() {
  // The base lays out the menu again, so the buttons and the popup are stacked again after it.
  HVViewController::layoutHomeMenu();
  m_searchButton->raise();
  m_backButton->raise();
  stackPopupUnderMenu();
}

void HVBookingsViewController::scrollViewDidScroll() {
  HVViewController::scrollViewDidScroll();
  // A menu dragged open ends editing too, as one opened by its icon does: the popup's wheel and
  // keyboard bar would otherwise lie over the menu's tiles.
  if (menuScrollView() && menuScrollView()->contentOffset().x() < kMenuClosedOffset) resignFirstResponder();
}

void HVBookingsViewController::stackPopupUnderMenu() {
  // The open menu takes every tap over the popup, never the popup's fields.
  if (menuScrollView()) m_bankInfoView->stackUnder(menuScrollView());
}

void HVBookingsViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  const std::shared_ptr<HVUser> user = me();
  // A userID of 0 means nobody is signed in.
  const std::int32_t userID = user ? user->userID : 0;
  // Another user signed in since the last visit: nothing of the last one stays in sight.
  if (m_lastUserID != 0 && m_lastUserID != userID) resetBookings();
  m_lastUserID = userID;
  formatBookings();
}

void HVBookingsViewController::showMenuAnimated(bool animated) {
  HVViewController::showMenuAnimated(animated);
  // Opening the menu ends any editing in the popup.
  resignFirstResponder();
}

void HVBookingsViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // This tile refetches the lists instead of going through the base's handling.
  if (index == kMenuTile) {
    menuIconPressed();
    formatBookings();
    return;
  }
  HVViewController::menuTilePressedAtIndex(menu, index);
}

void HVBookingsViewController::resignFirstResponder() {
  if (m_firstResponder) m_firstResponder->clearFocus();
  // The bank-info popup also gets its done action, which ends the popup's own editing.
  if (m_bankInfoView) m_bankInfoView->donePressed();
}

// ----- fetching

void HVBookingsViewController::formatBookings() {
  const std::shared_ptr<HVUser> user = me();
  if (!user || !context().handler) {
    // Nobody signed in: nothing to fetch and nothing of anyone to show.
    resetBookings();
    return;
  }
  const std::int32_t userID = user->userID;
  // The QPointer lets the reply notice that this screen has been destroyed.
  QPointer<HVBookingsViewController> self(this);
  // The token is handed back to settleRequest together with the outcome's failure.
  const quint64 asked = requestBegan();
  // No overlay: the lists fill in behind whatever the person does.
  context().handler->send(HVBookingsListAll{},
                          [self, userID, asked](const HVOutcome<HVBookingsListAll::Result>& outcome) {
                            if (!self) return;
                            // The answer of a user who has signed out since is no one's to see.
                            const std::shared_ptr<HVUser> current = self->me();
                            if (!current || current->userID != userID) return;
                            // The request is settled before a failure returns, so a failed fetch
                            // is still settled.
                            self->settleRequest(asked, outcome.failure());
                            if (!outcome) return;
                            // The login model's count comes from the fresh list, and only then are
                            // the lists rebuilt, the table redrawn, and the counts, the title and
                            // the open projects updated.
                            if (HVLoginModel* session = self->loginModel())
                              session->recountBookings(*outcome);
                            self->m_lists.rebuild(*outcome, current.get());
                            self->m_bookingsTableView->reloadData();
                            self->updateBookingSegmentLabels();
                            self->reloadTitleLabel();
                            self->resetLoggedInUserOpenBookings();
                          });
}

void HVBookingsViewController::resetBookings() {
  // Emptied before the segments view shows, so its counts are not the last user's either.
  m_lists.clear();
  // Review drafts and any project waiting for acceptance belong to the last user, so they go as
  // well.
  m_reviewDrafts.clear();
  m_bookingToAccept.reset();
  m_bookingToAcceptID = 0;
  m_bookingsTableView->reloadData();
  hideICAView();
  if (m_bankInfoView->isShown()) hideBankInfoPopup();
  showBookingSegmentsViewAnimated(false);
  // The list last chosen stays chosen, so the next fetch titles it again; until then the title
  // counts the emptied list, never the last user's.
  reloadTitleLabel();
}

void HVBookingsViewController::resetLoggedInUserOpenBookings() {
  const std::shared_ptr<HVUser> user = me();
  if (!user) return;
  // Replaces the user's open projects with the demander's own unaccepted PENDING ones.
  user->openBookings = m_lists.openBookingsOf(*user);
}

void HVBookingsViewController::recountBadge() {
  // The count comes from all three lists as they stand now, after any local change.
  if (HVLoginModel* session = loginModel()) session->recountBookings(m_lists.all());
}

// ----- segments and title

void HVBookingsViewController::updateBookingSegmentLabels() {
  const auto show = [this](QLabel* label, HVBookingSegment segment) {
    const std::int64_t count = m_lists.count(segment);
    label->setText(QString::number(count));
    // A zero count hides the badge rather than showing "0".
    label->setVisible(count != 0);
  };
  show(m_currentBookingsLabel, HVBookingSegment::Current);
  show(m_pendingBookingsLabel, HVBookingSegment::Pending);
  show(m_completedBookingsLabel, HVBookingSegment::Completed);
}

void HVBookingsViewController::showBookingSegmentsViewAnimated(bool animated) {
  updateBookingSegmentLabels();
  // A duration of 0 puts the views in place at once.
  const int ms = animated ? kSlideMs : 0;
  // The list goes back off the right edge and fades out, the buttons return at x 0, the menu
  // reappears and the back button fades out.
  halvery::animateViewPosition(m_bookingsTableView, QPoint(width(), kTopBarHeight), ms);
  halvery::animateViewAlpha(m_bookingsTableView, 0.0, ms);
  halvery::animateViewPosition(m_bookingSegmentsView, QPoint(0, kTopBarHeight), ms);
  halvery::animateViewAlpha(m_bookingSegmentsView, 1.0, ms);
  if (menuScrollView()) halvery::animateViewAlpha(menuScrollView(), 1.0, ms);
  halvery::animateViewAlpha(m_backButton, 0.0, ms);
}

void HVBookingsViewController::showSegment(HVBookingSegment segment) {
  // m_shown is set before reloadData and before the title is built, so both use the list just
  // chosen.
  m_shown = segment;
  m_bookingsTableView->reloadData();
  halvery::animateViewPosition(m_bookingsTableView, QPoint(0, kTopBarHeight), kSlideMs);
  halvery::animateViewAlpha(m_bookingsTableView, 1.0, kSlideMs);
  // The segment buttons slide off the left edge as the list comes in from the right.
  halvery::animateViewPosition(m_bookingSegmentsView, QPoint(-width(), kTopBarHeight), kSlideMs);
  halvery::animateViewAlpha(m_bookingSegmentsView, 0.0, kSlideMs);
  setAttributedTitleWithNumberOfBookings(m_lists.count(segment), HVBookingsLogic::segmentName(segment));
  // The menu icon goes while a list is shown; the back button takes its place.
  if (menuScrollView()) halvery::animateViewAlpha(menuScrollView(), 0.0, kSlideMs);
  halvery::animateViewAlpha(m_backButton, 1.0, kSlideMs);
}

void HVBookingsViewController::showCurrentBookingsSegment() {
  showSegment(HVBookingSegment::Current);
}

void HVBookingsViewController::showPendingBookingsSegment() {
  showSegment(HVBookingSegment::Pending);
}

void HVBookingsViewController::showCompletedBookingsSegment() {
  showSegment(HVBookingSegment::Completed);
}

void HVBookingsViewController::bookingSegmentSelected(QObject* sender) {
  // Any sender other than the three buttons is ignored.
  if (sender == m_currentBookingsButton) {
    showCurrentBookingsSegment();
  } else if (sender == m_pendingBookingsButton) {
    showPendingBookingsSegment();
  } else if (sender == m_completedBookingsButton) {
    showCompletedBookingsSegment();
  }
}

void HVBookingsViewController::backPressed() {
  // While the agreement sheet is shown, back closes only the sheet and leaves the list in place.
  if (m_icaView->isShown()) {
    hideICAView();
  } else {
    showBookingSegmentsViewAnimated(true);
  }
}

void HVBookingsViewController::searchPressed() {
  searchIconButtonPressed();
}

void HVBookingsViewController::setAttributedTitleWithNumberOfBookings(std::int64_t count,
                                                                      const QString& trailing) {
  const QString text = HVBookingsLogic::titleText(count, trailing);
  halvery::AttributedText title(text);
  // With "Projects\r3 PENDING", "Projects" gets the 20-point font and "3 PENDING" gets the
  // 10-point font.
  title.addFontAtFirstOccurrence(QStringLiteral("Projects"), halvery::appFont(0, 20));
  title.addFontAtFirstOccurrence(text.section(u'\r', 1), halvery::appFont(0, 10));
  title.setCentred(true);
  m_titleLabel->setText(title.toHtml(halvery::appFont(0, 20)));
}

void HVBookingsViewController::reloadTitleLabel() {
  // Until a list has been chosen, the plain "Projects" title stays.
  if (m_shown == HVBookingSegment::None) return;
  setAttributedTitleWithNumberOfBookings(m_lists.count(m_shown), HVBookingsLogic::segmentName(m_shown));
}

// ----- rows

int HVBookingsViewController::heightForRow(int row) const {
  const HVBookingLists::List& shown = bookings();
  // A row outside the shown list gets the short height.
  if (row < 0 || row >= shown.size()) return HVBookingsLogic::kRowHeight;
  return HVBookingsLogic::rowHeightForBooking(*shown[row], me().get());
}

QWidget* HVBookingsViewController::cellForRow(halvery::TableView* table, int row) {
  auto* cell = qobject_cast<HVBookingCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
  // A new cell gets its style and this screen as delegate once. Reused cells keep both.
  if (!cell) {
    cell = new HVBookingCell(table->viewport());
    table->setReuseIdentifier(cell, kCellIdentifier);
    cell->setStyleSheet(
        QStringLiteral("HVBookingCell { background: white; border: 1px solid rgba(0,0,0,0.1); }"));
    cell->setDelegate(this);
  }
  const HVBookingLists::List& shown = bookings();
  // A row outside the shown list gets the cell as it was dequeued, with nothing set.
  if (row < 0 || row >= shown.size()) return cell;
  const std::shared_ptr<HVBooking>& booking = shown[row];
  const std::shared_ptr<HVUser> user = me();
  cell->setBooking(booking);

  const HVBookingsLogic::RowContent content =
      HVBookingsLogic::rowContentForBooking(*booking, user.get(), *m_dateFormatter);
  if (content.type) {
    cell->setCellType(*content.type);
    if (*content.type == HVBookingRowType::RateOtherParty) {
      cell->reviewTitleLabel()->setText(content.reviewTitle);
      // A review still being written for this project, found by bookingID, is put back into the
      // cell after reuse.
      const auto draft = m_reviewDrafts.constFind(booking->bookingID);
      if (draft != m_reviewDrafts.cend()) cell->restoreReview(draft->body, draft->rating);
    }
    if (!content.completionText.isEmpty()) cell->completionLabel()->setText(content.completionText);
  }
  cell->nameLabel()->setText(booking->title);
  cell->dateLabel()->setText(booking->dateCreated ? m_dateFormatter->stringFromDate(*booking->dateCreated)
                                                  : QString());
  cell->descriptionLabel()->setText(booking->bookingDescription);
  if (content.showsBudget) cell->budgetLabel()->setText(QStringLiteral("$%1").arg(booking->budget));
  // The other party's photo: the provider's for my own projects, else the demander's.
  const std::shared_ptr<HVUser> pictured =
      content.type ? HVBookingsLogic::otherParty(*booking, user.get()) : nullptr;
  cell->showPictureOfUser(pictured, context().imageCache);
  return cell;
}

std::shared_ptr<HVBooking> HVBookingsViewController::bookingOfCell(HVBookingCell* cell) const {
  if (!cell) return nullptr;
  const std::shared_ptr<HVBooking> booking = cell->booking();
  // A record that is no longer in any list, for example one replaced by a fetch, answers null, so
  // its cell's buttons do nothing.
  return m_lists.segmentOf(booking) != HVBookingSegment::None ? booking : nullptr;
}

int HVBookingsViewController::rowOfBooking(const std::shared_ptr<HVBooking>& booking) const {
  // Answers -1 when the shown list does not hold the record.
  return static_cast<int>(bookings().indexOf(booking));
}

// ----- messaging and the detail screen

void HVBookingsViewController::bookingCellMessagePressed(HVBookingCell* cell) {
  const std::shared_ptr<HVBooking> booking = bookingOfCell(cell);
  if (!booking) return;
  // No message is sent when the other party is absent, for example a project with no provider yet.
  const std::shared_ptr<HVUser> other = HVBookingsLogic::otherParty(*booking, me().get());
  if (!other) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVMessageViewController"));
  if (!screen) return;
  if (auto* messages = dynamic_cast<HVMessageScreen*>(screen)) messages->setupWithUser(other);
  navigationController()->pushViewController(screen, true);
}

void HVBookingsViewController::openDetails(const std::shared_ptr<HVBooking>& booking, bool allowHiring,
                                           bool allowDeleting, bool showApplicants,
                                           bool showDemanderAndProvider) {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVApplicantsViewController"));
  if (!screen) return;
  if (auto* details = dynamic_cast<HVApplicantsScreen*>(screen))
    details->setupWithBooking(booking, allowHiring, allowDeleting, showApplicants, showDemanderAndProvider,
                              this);
  navigationController()->pushViewController(screen, true);
}

void HVBookingsViewController::bookingCellViewApplicants(HVBookingCell* cell) {
  const std::shared_ptr<HVBooking> booking = bookingOfCell(cell);
  if (!booking) return;
  const bool own = HVBookingsLogic::isDemander(*booking, me().get());
  // Hiring is allowed only while there is no provider, and deleting only on my own unaccepted
  // project. Applicants are shown and the two parties are not.
  openDetails(booking, !booking->provider, own && !booking->accepted, true, false);
}

void HVBookingsViewController::bookingCellTapped(HVBookingCell* cell) {
  const std::shared_ptr<HVBooking> booking = bookingOfCell(cell);
  if (!booking) return;
  const bool own = HVBookingsLogic::isDemander(*booking, me().get());
  // A tap never allows hiring. Only my own project shows its applicants, and both parties are
  // always shown.
  openDetails(booking, false, own && !booking->accepted, own, true);
}

void HVBookingsViewController::applicantsViewControllerDidChooseApplicant(
    QWidget*, std::shared_ptr<HVUser>, std::shared_ptr<HVBooking> booking) {
  // The project's new state comes with the fetch that showing this screen again makes.
  if (rowOfBooking(booking) >= 0) m_bookingsTableView->reloadData();
  // Returns from the detail screen to this one.
  if (navigationController()) navigationController()->popToViewController(this, true);
  reloadTitleLabel();
}

void HVBookingsViewController::applicantsViewControllerDidDeleteBooking(QWidget*,
                                                                        std::shared_ptr<HVBooking> booking) {
  // By identity, never by a remembered row; a project that a fetch has replaced
  // meanwhile is not found, and the lists are fetched again instead.
  if (m_lists.remove(booking) != HVBookingSegment::None) {
    m_bookingsTableView->reloadData();
    updateBookingSegmentLabels();
    reloadTitleLabel();
    recountBadge();
  } else {
    formatBookings();
  }
  if (navigationController()) navigationController()->popToViewController(this, true);
}

// ----- posting

void HVBookingsViewController::postPressed() {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVPostBookingViewController"));
  if (!screen) return;
  // This screen becomes the form's delegate, so the finished post comes back to
  // postBookingViewControllerDidFinishWithResult.
  if (auto* form = dynamic_cast<HVPostBookingScreen*>(screen)) form->setDelegate(this);
  navigationController()->pushViewController(screen, true);
}

void HVBookingsViewController::postBookingViewControllerDidFinishWithResult(
    const HVPostBookingResult& result) {
  // The project refers to its demander, the signed-in user, whose open projects hold it.
  const std::shared_ptr<HVBooking> booking = result.booking;
  if (booking) {
    booking->setDemanderWithoutOwning(result.demander);
    if (result.demander) {
      // The open-projects list is created on first use, and the new post is appended to it.
      if (!result.demander->openBookings) result.demander->openBookings.emplace();
      result.demander->openBookings->append(booking);
    }
    // A new post waits for applicants: it is pending, whichever list is shown.
    m_lists.list(HVBookingSegment::Pending).prepend(booking);
    recountBadge();
  }
  m_bookingsTableView->reloadData();
  if (navigationController()) navigationController()->popToViewController(this, true);
  // The title is rebuilt after the pop, so a PENDING title counts the new post.
  reloadTitleLabel();
}
