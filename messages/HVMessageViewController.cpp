/*
 * Runs one conversation: the messages with one partner in an older-history section and a Today
 * section, an input bar to send from, and an agreement band and sheet. setupWithUser must come
 * first: it makes the screen the session's message delegate, asks for the history, and starts the
 * agreement status requests. Each loaded list goes through processMessages, which replaces both
 * sections. A sent message shows at once as a local copy, kept in m_pendingCopies until the next
 * load or a send failure takes it out. Each agreement answer decides what the band shows, may open
 * the sheet, and reschedules the one poll timer.
 */
#include "messages/HVMessageViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include "app/AgreementTexts.h"
#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/HVTextLimits.h"
#include "app/HVUser.h"
#include "app/TextButton.h"
#include "app/requests/HVAgreementRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "messages/HVConversationLogic.h"
#include "messages/HVMessageCell.h"
#include "messages/HVMessageViews.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/DateFunctions.h"
#include "platform/system/Timer.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Toolbar.h"
#include "platform/widgets/ViewAlpha.h"

namespace logic = HVConversationLogic;

namespace {
// The input's look; its text is grey while the placeholder shows.
const QString kInputStyle = QStringLiteral("background: white; border: 1px solid #c9d1cc; color: %1;");

// The messages over the input bar. The keyboard makes it shorter rather than
// pushing it up under the agreement band, and the list then keeps its last
// rows in sight above the input.
class MessagesContainer : public QWidget {
 public:
  using QWidget::QWidget;
  // Both are set at the end of buildScene. Until then resizeEvent only resizes the container
  // itself.
  QAbstractScrollArea* list = nullptr;
  QWidget* inputBar = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (!list || !inputBar) return;
    QPointer<QScrollBar> bar = list->verticalScrollBar();
    // This is the distance from the bottom. With maximum 600 and value 550 it is 50, and after the
    // resize the value becomes the new maximum minus 50.
    const int fromBottom = bar->maximum() - bar->value();
    inputBar->setGeometry(0, height() - inputBar->height(), width(), inputBar->height());
    // The list runs from its own top down to the input bar, never to a negative height.
    list->resize(width(), std::max(0, inputBar->y() - list->y()));
    // The list takes its new height on the next turn of the loop; its end stays where it was.
    QMetaObject::invokeMethod(
        this,
        [bar, fromBottom] {
          // The QPointer guards against the bar being destroyed before the queued call runs.
          if (bar) bar->setValue(bar->maximum() - fromBottom);
        },
        Qt::QueuedConnection);
  }
};
}  // namespace

HVMessageViewController::HVMessageViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVMessageViewController::~HVMessageViewController() {
  // The screen is removed as delegate only if it still holds the role, so a later conversation
  // screen keeps its place.
  if (HVLoginModel* session = loginModel(); session && session->messageUpdateDelegate() == this)
    session->setMessageUpdateDelegate(nullptr);
}

void HVMessageViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVMessageViewController(c); });
}

// ----- set-up

void HVMessageViewController::setupWithUser(std::shared_ptr<HVUser> user) {
  HVLoginModel* session = loginModel();
  if (!user || !session) return;
  session->setMessageUpdateDelegate(this);
  // The request uses user before it is moved into m_messageUser two lines below.
  session->retrieveMessageHistoryByUserID(user->userID);
  // The lists of an earlier partner are cleared so that rows from two conversations never mix.
  m_messageHistory.clear();
  m_todayMessages.clear();
  m_pendingCopies.clear();
  m_messageUser = std::move(user);
  getNDAWithUserID(m_messageUser->userID);
}

void HVMessageViewController::listen() {
  HVLoginModel* session = loginModel();
  // A screen that is already the delegate asks nothing again. So the first appearance right after
  // setupWithUser sends no second request.
  if (!session || !m_messageUser || session->messageUpdateDelegate() == this) return;
  session->setMessageUpdateDelegate(this);
  session->retrieveMessageHistoryByUserID(m_messageUser->userID);
}

// ----- the scene

void HVMessageViewController::buildScene() {
  const int w = width();
  const int h = height();
  HVMessageViews::addMapBackground(this);
  const QColor green = halveryGreenColourWithAlpha(1.0);

  // The top bar lies above the messages.
  m_topBar = new QWidget(this);
  m_topBar->setGeometry(0, 0, w, kContainerTop);
  HVMessageViews::addMapBackground(m_topBar);
  m_backButton = textButton(m_topBar, QStringLiteral("Back"), QRect(5, 25, 60, 40), green);
  connect(m_backButton, &QPushButton::clicked, this, [this] { backPressed(); });
  m_titleLabel = new QLabel(QStringLiteral("Messages"), m_topBar);
  m_titleLabel->setGeometry(70, 20, w - 140, 48);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  auto* container = new MessagesContainer(this);
  m_messagesContainerView = container;
  // The container spans from the top bar's bottom to the screen's bottom. fitContainerAbove
  // changes only its height.
  m_messagesContainerView->setGeometry(0, kContainerTop, w, h - kContainerTop);

  // The agreement band (the send button or the status line) stays under the
  // top bar, above the messages.
  m_agreementBand = new QWidget(this);
  // The band covers the container's top strip, and the table starts kAgreementBandHeight down
  // inside the container, so the band hides no message.
  m_agreementBand->setGeometry(0, kContainerTop, w, kAgreementBandHeight);
  m_agreementBand->setAttribute(Qt::WA_StyledBackground);
  m_agreementBand->setStyleSheet(QStringLiteral("background: rgb(247,247,247);"));
  QWidget* band = m_agreementBand;
  m_sendNDAButton = textButton(band, QStringLiteral("Send NDA"), QRect(10, 0, w - 20, 40), green);
  connect(m_sendNDAButton, &QPushButton::clicked, this, [this] { sendNDAPressed(); });
  m_ndaStatusLabel = new QLabel(band);
  m_ndaStatusLabel->setGeometry(10, 0, w - 20, 40);
  m_ndaStatusLabel->setAlignment(Qt::AlignCenter);
  m_ndaStatusLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  // Nothing shows in the band until the first status answer.
  m_sendNDAButton->hide();
  m_ndaStatusLabel->hide();

  // The table gets what is left of the container once the band and the input bar are taken out.
  const int tableHeight = m_messagesContainerView->height() - kAgreementBandHeight - kInputBarHeight;
  m_messagesTableView = new halvery::TableView(m_messagesContainerView);
  m_messagesTableView->setGeometry(0, kAgreementBandHeight, w, tableHeight);
  m_messagesTableView->setStyleSheet(QStringLiteral("background: transparent;"));
  m_messagesTableView->viewport()->setAutoFillBackground(false);
  m_messagesTableView->setFrameShape(QFrame::NoFrame);
  // Section 0, the history, is always there, even when empty. Section 1 exists only while there
  // are messages from today.
  m_messagesTableView->numberOfSections = [this] { return m_todayMessages.isEmpty() ? 1 : 2; };
  m_messagesTableView->numberOfRowsInSection = [this](int section) {
    return static_cast<int>(section == 1 ? m_todayMessages.size() : m_messageHistory.size());
  };
  m_messagesTableView->cellForRowAtIndexPath = [this](halvery::TableView* table,
                                                      const halvery::IndexPath& path) {
    return cellForRowAtIndexPath(table, path);
  };
  m_messagesTableView->heightForRowAtIndexPath = [this](halvery::TableView*, const halvery::IndexPath& path) {
    return heightForRowAtIndexPath(path);
  };
  m_messagesTableView->heightForHeaderInSection = [](halvery::TableView*, int section) {
    // Only the Today section has a header.
    return section == 1 ? kTodayHeaderHeight : 0;
  };
  m_messagesTableView->viewForHeaderInSection = [this](halvery::TableView*, int section) {
    return viewForHeaderInSection(section);
  };
  m_messagesTableView->didSelectRowAtIndexPath = [this](halvery::TableView* table,
                                                        const halvery::IndexPath& path) {
    didSelectRowAtIndexPath(table, path);
  };

  auto* inputBar = new QWidget(m_messagesContainerView);
  inputBar->setGeometry(0, m_messagesContainerView->height() - kInputBarHeight, w, kInputBarHeight);
  inputBar->setAttribute(Qt::WA_StyledBackground);
  inputBar->setStyleSheet(QStringLiteral("background: white;"));
  m_messageTextView = new halvery::TextView(inputBar);
  // The input leaves 80 pixels on the right for the send button at w - 72.
  m_messageTextView->setGeometry(5, 5, w - 80, kInputBarHeight - 10);
  m_messageTextView->setAccessibleName(QStringLiteral("Message"));
  m_messageTextView->setStyleSheet(kInputStyle.arg(QStringLiteral("#222222")));
  m_messageTextView->setDelegate(this);
  // Two lines and more scroll inside the input, as on a phone: no desktop scroll bar with arrows.
  halvery::showPhoneScrollIndicator(m_messageTextView);
  m_sendMessageButton =
      textButton(inputBar, QStringLiteral("Send"), QRect(w - 72, 5, 67, kInputBarHeight - 10), green);
  connect(m_sendMessageButton, &QPushButton::clicked, this, [this] { sendMessagePressed(); });
  // The container is wired only after both of its parts exist, so its resize handling can move
  // them.
  container->list = m_messagesTableView;
  container->inputBar = inputBar;

  buildLoadFailedView();
  buildAgreementSheet();
  // The band goes over the table, the sheet over the band, and the top bar over everything.
  m_agreementBand->raise();
  m_ndaView->raise();
  m_topBar->raise();
}

void HVMessageViewController::buildLoadFailedView() {
  // It stays until a load succeeds, and the poll may fail again and again without
  // an alert each time.
  const HVMessageViews::LoadFailedView made = HVMessageViews::makeLoadFailedView(
      m_messagesContainerView, QRect(0, kAgreementBandHeight, width(), 110),
      QStringLiteral("This conversation could not be loaded."));
  m_loadFailedView = made.view;
  m_tryAgainButton = made.tryAgainButton;
  connect(m_tryAgainButton, &QPushButton::clicked, this, [this] { tryLoadingAgain(); });
}

void HVMessageViewController::buildAgreementSheet() {
  const int w = width();
  m_ndaView = new QWidget(this);
  m_ndaView->setGeometry(0, kContainerTop, w, height() - kContainerTop);
  HVMessageViews::addMapBackground(m_ndaView);
  m_ndaTextView = new halvery::TextView(m_ndaView);
  m_ndaTextView->setGeometry(10, 10, w - 20, m_ndaView->height() - 80);
  m_ndaTextView->setEditable(false);
  halvery::scrollLikeAPhone(m_ndaTextView);
  m_ndaTextView->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3); color: #222222;"));
  m_acceptNDAButton = textButton(m_ndaView, QStringLiteral("Send NDA"),
                                 QRect(10, m_ndaView->height() - 60, w - 20, 44), Qt::white);
  // The green background is appended to the style textButton gave, so the white text it was given
  // stays.
  m_acceptNDAButton->setStyleSheet(
      m_acceptNDAButton->styleSheet() +
      QStringLiteral("QPushButton { background: %1; }").arg(halveryGreenColourWithAlpha(1.0).name()));
  connect(m_acceptNDAButton, &QPushButton::clicked, this, [this] { acceptNDAPressed(); });
}

// ----- loading and appearing

void HVMessageViewController::viewDidLoad() {
  buildScene();
  HVViewController::viewDidLoad();
  // The sheet stays in place and is hidden only by its alpha; isNDAViewShowing reads that alpha.
  m_ndaView->move(0, m_ndaView->y());
  halvery::setViewAlpha(m_ndaView, 0.0);

  m_messageTextView->setFont(halvery::appFont(0, 14));
  m_sendMessageButton->setFont(halvery::appFont(0, 14));
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_ndaTextView->setFont(halvery::appFont(0, 12));
  m_ndaStatusLabel->setFont(halvery::appFont(0, 14));
  m_sendNDAButton->setFont(halvery::appFont(0, 14));
  m_acceptNDAButton->setFont(halvery::appFont(0, 16));

  // The toolbar sits over the keyboard while the input is being edited, and its Cancel ends the
  // editing.
  m_keyboardToolbar = new halvery::Toolbar(this);
  m_keyboardToolbar->resize(320, 40);
  m_keyboardToolbar->addFlexibleSpace();
  QPushButton* cancel = m_keyboardToolbar->addButton(QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, this, [this] { donePressed(); });
  m_keyboardToolbar->hide();
  halvery::Keyboard::setInputAccessoryView(m_messageTextView, m_keyboardToolbar);

  // Today's rows show the time and older rows the date, as chosen in cellForRowAtIndexPath.
  m_dateFormatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YY"));
  m_timeFormatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("HH:mm"));

  // Measures message bodies; never shown.
  m_testView = new halvery::TextView(this);
  // heightForRowAtIndexPath lays each body out in this view at logic::kTextWidth. That is why it
  // has the body's font.
  m_testView->resize(logic::kTextWidth, 40);
  m_testView->setFont(halvery::appFont(0, 14));
  m_testView->hide();

  // The input starts out showing the placeholder, and typedText counts it as empty.
  showPlaceholder();
  // The overlays of the base lie above everything.
  m_ndaView->raise();
  m_topBar->raise();
  if (progressAnimationView()) progressAnimationView()->raise();
  if (mapContainer()) mapContainer()->raise();
}

void HVMessageViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  // Also after a screen pushed over this one was popped: the conversation
  // keeps hearing of new messages.
  listen();
  halvery::Keyboard* keyboard = halvery::Keyboard::of(this);
  // UniqueConnection keeps repeated appearances from connecting the same handler twice.
  // viewDidDisappear undoes these connections.
  connect(keyboard, &halvery::Keyboard::willShow, this, &HVMessageViewController::keyboardWillShow,
          Qt::UniqueConnection);
  connect(keyboard, &halvery::Keyboard::willHide, this, &HVMessageViewController::keyboardWillHide,
          Qt::UniqueConnection);
}

void HVMessageViewController::viewDidAppear(bool animated) {
  HVViewController::viewDidAppear(animated);
  // The input takes focus only when the agreement sheet is not in front.
  if (!isNDAViewShowing()) m_messageTextView->becomeFirstResponder();
}

void HVMessageViewController::viewWillDisappear(bool animated) {
  HVViewController::viewWillDisappear(animated);
  if (HVLoginModel* session = loginModel(); session && session->messageUpdateDelegate() == this)
    session->setMessageUpdateDelegate(nullptr);
  // Whatever is being edited is resigned, so the keyboard goes with the screen.
  if (m_firstResponder) m_firstResponder->resignFirstResponder();
}

void HVMessageViewController::viewDidDisappear(bool animated) {
  HVViewController::viewDidDisappear(animated);
  // This disconnects every connection from the keyboard to this screen, including the two made in
  // viewWillAppear.
  halvery::Keyboard::of(this)->disconnect(this);
  // Closed (no longer on a stack): the agreement polling ends with it.
  if (!navigationController() && m_ndaPollTimer) m_ndaPollTimer->stop();
}

void HVMessageViewController::showMenuAnimated(bool animated) {
  HVViewController::showMenuAnimated(animated);
  // Opening the menu puts the keyboard away.
  m_messageTextView->resignFirstResponder();
}

// ----- the conversation

void HVMessageViewController::processMessages(const QList<std::shared_ptr<HVMessage>>& messages) {
  HVLoginModel* session = loginModel();
  // Any answer hides the failure panel, even one with no messages.
  m_loadFailedView->hide();
  // An empty answer leaves the shown rows as they are and marks nothing as viewed.
  if (messages.isEmpty() || !m_messageUser || !session || !session->loggedInUser()) return;
  session->markMessagesAsViewedForUser(m_messageUser->userID);
  // The split uses the current UTC time to decide which messages belong in Today.
  const logic::Split split = logic::splitMessages(messages, session->loggedInUser()->userID,
                                                  m_messageUser->userID, QDateTime::currentDateTimeUtc());
  m_messageHistory = split.history;
  m_todayMessages = split.today;
  // The loaded list takes the place of the local copies, so none of them is kept as pending.
  m_pendingCopies.clear();
  m_messagesTableView->reloadData();
  // With both sections empty there is no target, and nothing scrolls.
  if (const auto target = logic::scrollTarget(m_messageHistory.size(), m_todayMessages.size()))
    m_messagesTableView->scrollToRowAtIndexPath(*target, halvery::TableView::ScrollPosition::Bottom);
}

void HVMessageViewController::messagesFailedToLoad(const QStringList&) {
  // Messages shown from an earlier load stay; only an empty list says why it is empty.
  if (!m_messageHistory.isEmpty() || !m_todayMessages.isEmpty()) return;
  m_loadFailedView->show();
  m_loadFailedView->raise();
}

void HVMessageViewController::tryLoadingAgain() {
  m_loadFailedView->hide();
  updateMessages();
}

void HVMessageViewController::updateMessages() {
  if (HVLoginModel* session = loginModel(); session && m_messageUser)
    session->retrieveMessageHistoryByUserID(m_messageUser->userID);
}

void HVMessageViewController::messageSendingFailed(const QString& message, std::int32_t receiverID,
                                                   const QStringList& errors) {
  // A failure for a different receiver belongs to another conversation and is ignored.
  if (!m_messageUser || receiverID != m_messageUser->userID) return;
  // The copy shown for it goes: it was never delivered.
  for (qsizetype i = 0; i < m_pendingCopies.size(); ++i) {
    if (m_pendingCopies[i]->messageBody != message) continue;
    m_todayMessages.removeOne(m_pendingCopies[i]);
    m_pendingCopies.removeAt(i);
    m_messagesTableView->reloadData();
    break;
  }
  // Its words come back to the input, unless something new is being typed there.
  if (typedText().isEmpty()) {
    m_showsPlaceholder = false;
    m_messageTextView->setText(message);
    m_messageTextView->setStyleSheet(kInputStyle.arg(QStringLiteral("#222222")));
  }
  // A fixed line comes first, followed by whatever errors the sender passed on.
  displayErrors(QStringList{QStringLiteral("Your message was not sent.")} + errors);
}

QString HVMessageViewController::typedText() const {
  // While the placeholder shows, its text never counts as typed.
  return m_showsPlaceholder ? QString() : m_messageTextView->text();
}

void HVMessageViewController::showPlaceholder() {
  m_showsPlaceholder = true;
  m_messageTextView->setText(logic::kPlaceholder);
  m_messageTextView->setStyleSheet(kInputStyle.arg(QStringLiteral("#a0a0a0")));
}

void HVMessageViewController::sendMessagePressed() {
  const QString text = typedText();
  HVLoginModel* session = loginModel();
  // A blank input, or one showing only the placeholder, sends nothing.
  if (text.isEmpty() || !session || !session->loggedInUser() || !m_messageUser) return;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  session->sendMessage(text, m_messageUser->userID, now);
  const std::shared_ptr<HVMessage> copy =
      logic::localCopy(*session->loggedInUser(), *m_messageUser, text, now);
  m_todayMessages.append(copy);
  m_pendingCopies.append(copy);
  m_loadFailedView->hide();
  m_messagesTableView->reloadData();
  scrollToBottomOfToday();
  m_messageTextView->resignFirstResponder();
  // Putting the placeholder back also empties typedText, so a second press cannot send the same
  // text again.
  showPlaceholder();
}

void HVMessageViewController::scrollToBottomOfToday() {
  if (m_todayMessages.isEmpty()) return;
  // This scrolls to the last row of section 1, the newest of today's messages.
  m_messagesTableView->scrollToRowAtIndexPath({1, static_cast<int>(m_todayMessages.size() - 1)},
                                              halvery::TableView::ScrollPosition::Bottom);
}

std::shared_ptr<HVMessage> HVMessageViewController::messageAt(const halvery::IndexPath& path) const {
  const QList<std::shared_ptr<HVMessage>>& list = path.section == 1 ? m_todayMessages : m_messageHistory;
  // A row out of range gives nullptr. Any section other than 1 reads the history.
  return path.row >= 0 && path.row < list.size() ? list[path.row] : nullptr;
}

int HVMessageViewController::heightForRowAtIndexPath(const halvery::IndexPath& path) const {
  const std::shared_ptr<HVMessage> message = messageAt(path);
  const QString body =
      message ? HVTextLimits::shown(message->messageBody, HVTextLimits::kMessage) : QString();
  // The list measures every row at each reload, and every poll that finds unread
  // messages reloads it: each text is laid out once.
  if (const auto known = m_rowHeights.constFind(body); known != m_rowHeights.cend()) return *known;
  // The measuring view gives the text's height at kTextWidth, and logic::rowHeight turns it into
  // the row's height.
  const int height = logic::rowHeight(m_testView->sizeThatFits(body, logic::kTextWidth).height());
  m_rowHeights.insert(body, height);
  return height;
}

QWidget* HVMessageViewController::viewForHeaderInSection(int section) {
  if (section != 1) return nullptr;
  auto* header = new QWidget;
  // The header matches the 320-pixel width of a message row.
  header->resize(320, kTodayHeaderHeight);
  header->setAttribute(Qt::WA_StyledBackground);
  // Opaque: the rows scroll under it.
  header->setStyleSheet(QStringLiteral("background: rgb(247,247,247);"));
  auto* label = new QLabel(QStringLiteral("Today"), header);
  label->setGeometry(10, 0, 300, kTodayHeaderHeight);
  label->setFont(halvery::appFont(5, 14));
  label->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  return header;
}

QWidget* HVMessageViewController::cellForRowAtIndexPath(halvery::TableView* table,
                                                        const halvery::IndexPath& path) {
  auto* cell =
      qobject_cast<HVMessageCell*>(table->dequeueReusableCellWithIdentifier(HVMessageCell::kIdentifier));
  if (!cell) {
    cell = new HVMessageCell(table->viewport());
    table->setReuseIdentifier(cell, HVMessageCell::kIdentifier);
  }
  const std::shared_ptr<HVMessage> message = messageAt(path);
  // A path with no message returns the cell without filling it.
  if (!message) return cell;
  cell->contentTextView()->setText(HVTextLimits::shown(message->messageBody, HVTextLimits::kMessage));
  cell->dateLabel()->setText(
      (path.section == 1 ? m_timeFormatter : m_dateFormatter)->stringFromDate(message->creationDate));
  cell->nameLabel()->setText(HVTextLimits::shown(message->senderName(), HVTextLimits::kShortText));
  cell->pictureImageView()->setImageNamed(QStringLiteral("Profile-Blank"));
  const QString avatar = message->senderPhotoURL();
  if (HVImageCache* cache = context().imageCache; cache && !avatar.isEmpty()) {
    // Handed over at once: the row being filled; later: only while the row is on screen.
    auto filling = std::make_shared<bool>(true);
    QPointer<HVMessageCell> target(cell);
    QPointer<halvery::TableView> list(table);
    cache->getImageWithURL(QUrl(avatar), [filling, target, list, path](const QImage& image) {
      if (!target || image.isNull()) return;
      if (!*filling && (!list || list->visibleCellAtIndexPath(path) != target.data())) return;
      target->pictureImageView()->setImage(image);
    });
    *filling = false;
  }
  return cell;
}

void HVMessageViewController::didSelectRowAtIndexPath(halvery::TableView*, const halvery::IndexPath& path) {
  const std::shared_ptr<HVMessage> message = messageAt(path);
  HVLoginModel* session = loginModel();
  if (!message || !session || !session->loggedInUser() || !m_messageUser) return;
  // Tapping one's own message opens nothing.
  if (message->senderID() == session->loggedInUser()->userID) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVProfileViewController"));
  if (!screen) return;
  // Every other message is from the partner, so the profile shown is m_messageUser's.
  if (auto* profile = dynamic_cast<HVProfileScreen*>(screen)) profile->setUserProfile(m_messageUser);
  navigationController()->pushViewController(screen, true);
}

// ----- editing and the keyboard

void HVMessageViewController::textViewDidBeginEditing(halvery::TextView* view) {
  // The text view is remembered so that donePressed, viewWillDisappear and showNDA can resign it
  // later.
  m_firstResponder = view;
  if (view != m_messageTextView) return;
  // Clears the placeholder and restores the normal text colour before typing starts.
  if (m_showsPlaceholder) {
    m_messageTextView->setText(QString());
    m_messageTextView->setStyleSheet(kInputStyle.arg(QStringLiteral("#222222")));
    m_showsPlaceholder = false;
  }
  // The list does not scroll and the send-agreement button is off while the input is being edited;
  // textViewDidEndEditing turns both back on.
  m_messagesTableView->setScrollEnabled(false);
  m_sendNDAButton->setEnabled(false);
}

void HVMessageViewController::textViewDidEndEditing(halvery::TextView* view) {
  if (view != m_messageTextView) return;
  // An input left empty shows the placeholder again.
  if (m_messageTextView->text().isEmpty()) showPlaceholder();
  m_messagesTableView->setScrollEnabled(true);
  m_sendNDAButton->setEnabled(true);
}

void HVMessageViewController::donePressed() {
  if (m_firstResponder) m_firstResponder->resignFirstResponder();
}

void HVMessageViewController::keyboardWillShow(const halvery::KeyboardNotification& info) {
  fitContainerAbove(info.endFrame.height(), info);
}

void HVMessageViewController::keyboardWillHide(const halvery::KeyboardNotification& info) {
  fitContainerAbove(0, info);
}

void HVMessageViewController::fitContainerAbove(int keyboardHeight,
                                                const halvery::KeyboardNotification& info) {
  // Any running animation is deleted first; its destroyed signal sets the pointer to null.
  delete m_containerAnimation;
  // Its top stays at the agreement band, so the first messages stay in sight.
  const QRect end(0, kContainerTop, width(), std::max(0, height() - kContainerTop - keyboardHeight));
  const int ms = halvery::Animations::duration(info.animationDurationMs);
  // A zero duration sets the geometry at once, without an animation.
  if (ms <= 0) {
    m_messagesContainerView->setGeometry(end);
    return;
  }
  m_containerAnimation = new QPropertyAnimation(m_messagesContainerView, "geometry", m_messagesContainerView);
  m_containerAnimation->setDuration(ms);
  m_containerAnimation->setEasingCurve(info.animationCurve);
  m_containerAnimation->setEndValue(end);
  // The animation deletes itself when it stops. This keeps the pointer from outliving it.
  connect(m_containerAnimation, &QObject::destroyed, this, [this] { m_containerAnimation = nullptr; });
  m_containerAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HVMessageViewController::backPressed() {
  // Back closes the sheet first, and leaves the screen only on a second press.
  if (isNDAViewShowing()) {
    hideNDAView();
    return;
  }
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ----- the confidentiality agreement

bool HVMessageViewController::isNDAViewShowing() const {
  // A sheet that is still fading out counts as showing until its alpha reaches 0.
  return m_ndaView && halvery::viewAlpha(m_ndaView) > 0.0;
}

void HVMessageViewController::scheduleNDARequest(int ms) {
  if (!m_ndaPollTimer) {
    // The timer is made once and asks for the agreement status whenever it fires.
    m_ndaPollTimer = halvery::makeTimer(context().timers, this);
    connect(m_ndaPollTimer, &halvery::Timer::timeout, this, [this] {
      if (m_messageUser) getNDAWithUserID(m_messageUser->userID);
    });
  }
  // One timer: a request started beside a waiting one (after an acceptance)
  // takes its place, so chains never pile up.
  m_ndaPollTimer->start(ms, false);
}

void HVMessageViewController::getNDAWithUserID(std::int32_t partnerID) {
  HVLoginModel* session = loginModel();
  if (!session || !session->loggedInUser() || !context().handler) return;
  const std::shared_ptr<HVUser> me = session->loggedInUser();
  QPointer<HVMessageViewController> self(this);
  // The number from requestBegan pairs this answer with its request when settleRequest is called.
  const quint64 asked = requestBegan();
  // No overlay: the poll runs beside whatever the person does.
  context().handler->send(HVNDAShow{partnerID}, [self, me, asked](const auto& outcome) {
    // The answer is dropped if the screen is gone by the time it arrives.
    if (!self) return;
    self->settleRequest(asked, outcome.failure());
    if (!outcome) {
      // A failed answer stops the polling until some other path asks again.
      if (self->m_ndaPollTimer) self->m_ndaPollTimer->stop();
      return;
    }
    const std::shared_ptr<HVNDA>& agreement = *outcome;
    // The status is worked out relative to the signed-in user; the date formatter is for the dates
    // in its text.
    const logic::AgreementStatus status =
        logic::agreementStatus(agreement.get(), me->userID, *self->m_dateFormatter);
    switch (status.state) {
      // With no agreement yet, the band offers to send one.
      case logic::AgreementState::None:
        self->m_ndaStatusLabel->hide();
        self->m_sendNDAButton->show();
        break;
      case logic::AgreementState::SentByMe:
      case logic::AgreementState::Accepted:
        self->showNDAStatusLabelWithText(status.text);
        break;
      // An agreement waiting for this user's acceptance opens the sheet.
      case logic::AgreementState::ToAccept:
        self->showNDA(agreement);
        break;
    }
    // A positive delay schedules the next request; zero or less ends the polling.
    if (status.nextPollMs > 0) {
      self->scheduleNDARequest(status.nextPollMs);
    } else if (self->m_ndaPollTimer) {
      self->m_ndaPollTimer->stop();
    }
  });
}

void HVMessageViewController::showNDAStatusLabelWithText(const QString& text) {
  m_sendNDAButton->hide();
  // "\r" breaks the line.
  QString shown = text;
  // Only the copy is changed; `text` stays as it came.
  m_ndaStatusLabel->setText(shown.replace(QLatin1Char('\r'), QLatin1Char('\n')));
  m_ndaStatusLabel->show();
}

void HVMessageViewController::showNDA(const std::shared_ptr<HVNDA>& agreement) {
  HVLoginModel* session = loginModel();
  if (!session || !session->loggedInUser() || !m_messageUser) return;
  // The keyboard is put away before the sheet comes up.
  if (m_firstResponder) m_firstResponder->resignFirstResponder();
  // A null agreement means the sheet offers to send one; acceptNDAPressed branches on this.
  m_ndaToAccept = agreement;
  const logic::AgreementParties parties =
      logic::agreementParties(agreement.get(), *session->loggedInUser(), *m_messageUser);
  // Drawn as the consulting agreement is. Every status answer opens the sheet
  // again; setting the same text again would throw the reader back to its top.
  const QString text = agreementTextForDisplay(ndaStringWithSender(parties.sender, parties.receiver));
  if (text != m_ndaText) {
    m_ndaText = text;
    m_ndaTextView->setText(text);
  }
  // The same sheet either accepts an agreement from the partner or sends a new one.
  m_acceptNDAButton->setText(agreement ? QStringLiteral("Accept NDA") : QStringLiteral("Send NDA"));
  m_titleLabel->setText(QStringLiteral("NDA"));
  m_ndaView->raise();
  // The sheet is raised above the band and the list before it fades in.
  halvery::animateViewAlpha(m_ndaView, 1.0, kSheetFadeMs);
}

void HVMessageViewController::hideNDAView() {
  m_titleLabel->setText(QStringLiteral("Messages"));
  halvery::animateViewAlpha(m_ndaView, 0.0, kSheetFadeMs);
}

void HVMessageViewController::sendNDAPressed() {
  // With no agreement, the sheet opens to send one to the partner.
  showNDA(nullptr);
}

void HVMessageViewController::acceptNDAPressed() {
  if (m_ndaToAccept) {
    acceptNDA(m_ndaToAccept);
  } else {
    sendNDAToUser(m_messageUser);
  }
}

void HVMessageViewController::sendNDAToUser(const std::shared_ptr<HVUser>& partner) {
  HVLoginModel* session = loginModel();
  if (!partner || !session || !session->loggedInUser() || !context().handler) return;
  const std::shared_ptr<HVUser> me = session->loggedInUser();
  // The sheet closes before the request, and progress shows while it runs.
  hideNDAView();
  sendShowingProgress(*this, HVNDACreate{partner->userID, me->fullName, partner->fullName},
                      [](HVMessageViewController&, HVNoResult) {
                        // An alert with only an OK button confirms the agreement was sent.
                        auto* alert = new halvery::AlertView(QString(), QStringLiteral("NDA sent"), nullptr,
                                                             QStringLiteral("OK"), {});
                        alert->show();
                      });
}

void HVMessageViewController::acceptNDA(const std::shared_ptr<HVNDA>& agreement) {
  HVLoginModel* session = loginModel();
  if (!agreement || !session || !session->loggedInUser() || !context().handler) return;
  sendShowingProgress(*this, HVNDAAccept{agreement->ndaID}, [](HVMessageViewController& self, HVNoResult) {
    // After an acceptance the status is requested again; scheduleNDARequest then keeps a single
    // timer.
    if (self.m_messageUser) self.getNDAWithUserID(self.m_messageUser->userID);
    self.hideNDAView();
  });
}
