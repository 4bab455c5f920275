/*
 * Runs the Messages menu screen: a table of the session's conversation summaries under a top bar,
 * with a note for an empty list and a retry panel for a failed load. On viewWillAppear it becomes
 * the session's inbox update delegate and takes a sorted copy of the summaries. On
 * viewWillDisappear it gives that role up if it still holds it. m_inboxInfo is what the table's
 * numberOfRows and cellForRow callbacks read, so each replacement sorts it, counts the reload in
 * m_reloadCount, and then calls reloadData. Edit mode uncovers delete buttons on the rows, and a
 * tap or a delete blocks the partner through the session; the row goes only when that answer comes
 * back.
 */
#include "messages/HVInboxViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/Colours.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVTextLimits.h"
#include "app/HVUser.h"
#include "app/TextButton.h"
#include "app/requests/HVScreenRequests.h"
#include "messages/HVInboxLogic.h"
#include "messages/HVMessageViews.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"

HVInboxViewController::HVInboxViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVInboxViewController::~HVInboxViewController() = default;

void HVInboxViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // Each time the storyboard instantiates this identifier it builds a new controller on the
  // context it is given.
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVInboxViewController(c); });
}

// ----- the scene

void HVInboxViewController::buildScene() {
  const int w = width();
  const int h = height();
  HVMessageViews::addMapBackground(this);

  m_titleLabel = new QLabel(QStringLiteral("Messages"), this);
  // The title is centred between 60-pixel margins, and the edit button sits in the right one.
  m_titleLabel->setGeometry(60, 20, w - 120, 48);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  m_editButton =
      textButton(this, QStringLiteral("Edit"), QRect(w - 70, 25, 65, 40), halveryGreenColourWithAlpha(1.0));
  connect(m_editButton, &QPushButton::clicked, this, [this] { editButtonPressed(); });

  m_messagesTableView = new halvery::TableView(this);
  // The table takes everything under the top bar: for a height h it is h - kTopBarHeight tall.
  m_messagesTableView->setGeometry(0, kTopBarHeight, w, h - kTopBarHeight);
  m_messagesTableView->setStyleSheet(QStringLiteral("background: transparent;"));
  m_messagesTableView->viewport()->setAutoFillBackground(false);
  m_messagesTableView->setRowHeight(kRowHeight);
  // The count is read from m_inboxInfo at each reload, so the list must be replaced before
  // reloadData is called.
  m_messagesTableView->numberOfRows = [this] { return static_cast<int>(m_inboxInfo.size()); };
  m_messagesTableView->cellForRow = [this](halvery::TableView* table, int row) {
    return cellForRow(table, row);
  };
  m_messagesTableView->didSelectRow = [this](halvery::TableView*, int row) { didSelectRow(row); };

  m_noResultsView = new QWidget(this);
  m_noResultsView->setGeometry(0, kTopBarHeight, w, h - kTopBarHeight);
  // The note covers the table's area but lets clicks through, so the table underneath still reacts
  // to touches.
  m_noResultsView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_noResultsLabel = new QLabel(QStringLiteral("No Messages Yet"), m_noResultsView);
  m_noResultsLabel->setGeometry(20, 40, w - 40, 60);
  m_noResultsLabel->setAlignment(Qt::AlignCenter);
  m_noResultsLabel->setWordWrap(true);
  m_noResultsLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  const HVMessageViews::LoadFailedView failed = HVMessageViews::makeLoadFailedView(
      this, QRect(0, kTopBarHeight + 20, w, 110), QStringLiteral("Your messages could not be loaded."));
  m_loadFailedView = failed.view;
  m_tryAgainButton = failed.tryAgainButton;
  connect(m_tryAgainButton, &QPushButton::clicked, this, [this] {
    // The panel goes at once. A new result arrives through inboxUpdated or inboxFailedToLoad, and
    // with no session the press only hides the panel.
    m_loadFailedView->hide();
    if (HVLoginModel* session = loginModel()) session->retrieveInboxInfo();
  });
}

// ----- loading and appearing

void HVInboxViewController::viewDidLoad() {
  // The scene is built first, so the raises below can put the base's overlays, where they exist,
  // over it.
  buildScene();
  HVViewController::viewDidLoad();
  // cellForRow dates every row with this formatter, so no cell may be asked for before
  // viewDidLoad.
  m_dateFormatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YY"));
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_noResultsLabel->setFont(halvery::appFont(0, 20));
  halvery::setViewAlpha(m_noResultsView, 0.5);
  // The edit button is handed to the base as one of the views that fade out for the menu button.
  setViewsToFadeOutForMenuButton({m_editButton});
  // The overlays of the base lie above the list; the edit button above them.
  if (progressAnimationView()) progressAnimationView()->raise();
  if (mapContainer()) mapContainer()->raise();
  if (menuScrollView()) menuScrollView()->raise();
  m_editButton->raise();
}

void HVInboxViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  HVLoginModel* session = loginModel();
  // Without a session the screen shows an empty list, and no delegate is set.
  if (session) session->setInboxUpdateDelegate(this);
  m_inboxInfo = session ? session->inboxInfo() : QList<HVConversationSummary>();
  HVInboxLogic::sortInboxInfo(m_inboxInfo);
  // Each appearance counts as a reload, even when the summaries have not changed.
  ++m_reloadCount;
  m_messagesTableView->reloadData();
  // With no summaries, the session's failure flag chooses between the no-messages note and the
  // retry panel.
  showEmptyListNote(session && session->inboxLoadFailed());
}

void HVInboxViewController::viewWillDisappear(bool animated) {
  HVViewController::viewWillDisappear(animated);
  // The delegate is cleared only if it is still this screen, so a screen that took the role
  // meanwhile keeps it.
  if (HVLoginModel* session = loginModel(); session && session->inboxUpdateDelegate() == this)
    session->setInboxUpdateDelegate(nullptr);
  // Leaving in edit mode returns the screen to normal mode without animation. Rows that are off
  // screen pick up the state from m_isEditing in cellForRow.
  if (m_isEditing) {
    for (QWidget* row : m_messagesTableView->visibleCells()) {
      if (auto* cell = qobject_cast<HVInboxCell*>(row)) cell->hideDeleteButtonAnimated(false);
    }
    m_isEditing = false;
    m_editButton->setText(QStringLiteral("Edit"));
  }
}

void HVInboxViewController::layoutHomeMenu() {
  HVViewController::layoutHomeMenu();
  // Keeps the edit button above whatever the base's layout put over it.
  if (m_editButton) m_editButton->raise();
}

void HVInboxViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // A press on this screen's own tile is handled as a press on the menu icon instead of being
  // passed to the base.
  if (index == kMenuTile) {
    menuIconPressed();
    return;
  }
  HVViewController::menuTilePressedAtIndex(menu, index);
}

// ----- the list

void HVInboxViewController::inboxUpdated(const QList<HVConversationSummary>& inboxInfo) {
  // For example, a poll that returns the same rows leaves the table and m_reloadCount untouched.
  if (HVInboxLogic::showsSameRows(inboxInfo, m_inboxInfo)) {
    showEmptyListNote(false);  // loaded now: a note that it could not be is gone
    return;
  }
  showList(inboxInfo);
}

void HVInboxViewController::inboxFailedToLoad(const QStringList&) {
  // The rows shown from an earlier load stay; only an empty list says why it is empty.
  showEmptyListNote(true);
}

void HVInboxViewController::showList(const QList<HVConversationSummary>& inboxInfo) {
  // Replaces the shown list completely; the same sort as in viewWillAppear keeps the two paths in
  // the same order.
  m_inboxInfo = inboxInfo;
  HVInboxLogic::sortInboxInfo(m_inboxInfo);
  ++m_reloadCount;
  m_messagesTableView->reloadData();
  showEmptyListNote(false);
}

void HVInboxViewController::showEmptyListNote(bool failed) {
  // With any rows, both notes hide. With none, failed=false shows the no-messages note, and
  // failed=true shows the retry panel.
  const bool empty = m_inboxInfo.isEmpty();
  m_noResultsView->setVisible(empty && !failed);
  m_loadFailedView->setVisible(empty && failed);
}

QWidget* HVInboxViewController::cellForRow(halvery::TableView* table, int row) {
  // A cell gets its delegate only when it is created; a reused cell keeps the one it already has.
  auto* cell = qobject_cast<HVInboxCell*>(table->dequeueReusableCellWithIdentifier(HVInboxCell::kIdentifier));
  if (!cell) {
    cell = new HVInboxCell(table->viewport());
    table->setReuseIdentifier(cell, HVInboxCell::kIdentifier);
    cell->setDelegate(this);
  }
  // A row out of range gets the cell back unfilled.
  if (row < 0 || row >= m_inboxInfo.size()) return cell;
  const HVConversationSummary& summary = m_inboxInfo[row];

  if (summary.lastMessage) {
    cell->lastMessageLabel()->setText(
        HVTextLimits::shown(summary.lastMessage->contents, HVTextLimits::kMessage));
    cell->dateLabel()->setText(m_dateFormatter->stringFromDate(summary.lastMessage->date));
  } else {
    // Undated rows clear both labels so that a reused cell does not keep the previous row's text.
    cell->lastMessageLabel()->clear();
    cell->dateLabel()->clear();
  }
  cell->setName(HVTextLimits::shown(summary.partnerName(), HVTextLimits::kShortText));

  // The blank picture goes in first so that a reused cell shows none of the last row's face while
  // the image loads.
  cell->profilePictureView()->setImageNamed(QStringLiteral("Profile-Blank"));
  const QString avatar = summary.partnerPhotoURL();
  if (HVImageCache* cache = context().imageCache; cache && !avatar.isEmpty()) {
    // A picture handed over at once belongs to the row being filled; a later
    // one only while the row is still on screen.
    auto filling = std::make_shared<bool>(true);
    QPointer<HVInboxCell> target(cell);
    QPointer<halvery::TableView> list(table);
    const halvery::IndexPath path{0, row};
    cache->getImageWithURL(QUrl(avatar), [filling, target, list, path](const QImage& image) {
      if (!target || image.isNull()) return;
      if (!*filling && (!list || list->visibleCellAtIndexPath(path) != target.data())) return;
      target->profilePictureView()->setImage(image);
    });
    *filling = false;
  }
  // The dot shows for any nonzero unread count.
  cell->messageIndicator()->setVisible(summary.unreadMessages != 0);
  // The delete button is set without animation to match the current mode.
  if (m_isEditing) {
    cell->showDeleteButtonAnimated(false);
  } else {
    cell->hideDeleteButtonAnimated(false);
  }
  return cell;
}

int HVInboxViewController::rowOfCell(HVInboxCell* cell) const {
  // A null cell gives -1, which every caller rejects as out of range.
  return cell ? m_messagesTableView->rowForCell(cell) : -1;
}

void HVInboxViewController::didSelectRow(int row) {
  if (row < 0 || row >= m_inboxInfo.size()) return;
  // In edit mode a tap on a row blocks its partner instead of opening the conversation.
  if (m_isEditing) {
    removeMessageUserAtIndex(row);
    return;
  }
  const std::shared_ptr<HVUser> user = m_inboxInfo[row].partner();
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVMessageViewController"));
  // The conversation is pushed only when both the screen and the partner exist. The dynamic_cast
  // sets up only a screen that is an HVMessageScreen.
  if (!screen || !user) return;
  if (auto* conversation = dynamic_cast<HVMessageScreen*>(screen)) conversation->setupWithUser(user);
  navigationController()->pushViewController(screen, true);
}

void HVInboxViewController::inboxCellProfilePicturePressed(HVInboxCell* cell) {
  const int row = rowOfCell(cell);
  if (row < 0 || row >= m_inboxInfo.size()) return;
  const std::shared_ptr<HVUser> user = m_inboxInfo[row].partner();
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVProfileViewController"));
  if (!screen || !user) return;
  if (auto* profile = dynamic_cast<HVProfileScreen*>(screen)) profile->setUserProfile(user);
  navigationController()->pushViewController(screen, true);
}

// ----- edit mode and blocking

void HVInboxViewController::editButtonPressed() {
  // Only visible cells animate. Cells made later take the mode from m_isEditing in cellForRow.
  m_isEditing = !m_isEditing;
  m_editButton->setText(m_isEditing ? QStringLiteral("Done") : QStringLiteral("Edit"));
  for (QWidget* row : m_messagesTableView->visibleCells()) {
    auto* cell = qobject_cast<HVInboxCell*>(row);
    if (!cell) continue;
    if (m_isEditing) {
      cell->showDeleteButtonAnimated(true);
    } else {
      cell->hideDeleteButtonAnimated(true);
    }
  }
}

void HVInboxViewController::inboxCellDeletePressed(HVInboxCell* cell) {
  // A cell the table no longer places gives -1, which removeMessageUserAtIndex ignores.
  removeMessageUserAtIndex(rowOfCell(cell));
}

void HVInboxViewController::removeMessageUserAtIndex(int row) {
  HVLoginModel* session = loginModel();
  if (row < 0 || row >= m_inboxInfo.size() || !session || !session->loggedInUser() || !context().handler)
    return;
  // The partner's id is captured rather than the row, because inboxUpdated may reorder or replace
  // m_inboxInfo before the answer comes.
  const std::int32_t blockedID = m_inboxInfo[row].partnerID();
  beginAnimatingProgress();
  session->blockUser(
      blockedID, whileShown<HVMessagesBlockUser>(*this, [blockedID](HVInboxViewController& self, HVNoResult) {
        // The row of the blocked partner, wherever updates moved it meanwhile.
        const qsizetype index = HVInboxLogic::indexOfPartner(self.m_inboxInfo, blockedID);
        // If an update already dropped the partner, nothing is removed.
        if (index < 0) return;
        self.m_inboxInfo.removeAt(index);
        // The row is deleted in place rather than reloaded, so m_reloadCount does not change.
        self.m_messagesTableView->deleteRowsAtIndexPaths({halvery::IndexPath{0, static_cast<int>(index)}});
      }));
}
