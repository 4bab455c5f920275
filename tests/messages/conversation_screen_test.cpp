#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "app/AgreementTexts.h"
#include "app/HVRecords.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "common/PhoneScrolling.h"
#include "messages/HVConversationLogic.h"
#include "messages/HVInboxLogic.h"
#include "messages/HVMessageCell.h"
#include "messages_fixture.h"
#include "platform/system/DateFunctions.h"
#include "platform/system/Timer.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TextView.h"
#include "platform/widgets/Toolbar.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

constexpr int kTimeoutMs = MessagesFixture::kTimeoutMs;
using halvery_test::ManualTimer;

class ConversationScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    f = std::make_unique<MessagesFixture>(*backend);
  }
  void TearDown() override { f.reset(); }

  // Opens the conversation and waits for its first delivered history.
  HVMessageViewController* openAndLoad(const std::shared_ptr<HVUser>& partner) {
    const qsizetype viewed = f->transport->queriesTo(QStringLiteral("messages/viewed")).size();
    HVMessageViewController* screen = f->openConversation(partner);
    if (screen && !f->waitForRequests(QStringLiteral("messages/viewed"), viewed + 1)) return nullptr;
    return screen;
  }

  // Types as a person does: the input edits, the text goes in.
  static void type(HVMessageViewController* screen, const QString& text) {
    screen->messageTextView()->becomeFirstResponder();
    screen->messageTextView()->setText(text);
  }

  // A text as a text view gives it back (line breaks made plain).
  static QString shownText(const QString& text) {
    halvery::TextView view;
    view.setText(text);
    return view.text();
  }

  // Where the first word after a section's number is drawn in its line; -1 when no paragraph starts so.
  static qreal headingWordX(QTextEdit* view, const QString& heading) {
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
      if (!block.text().startsWith(heading)) continue;
      view->document()->documentLayout()->blockBoundingRect(block);  // lays the paragraph out
      const QTextLine line = block.layout()->lineForTextPosition(0);
      return line.isValid() ? line.cursorToX(static_cast<int>(heading.indexOf(u' ') + 1)) : -2;
    }
    return -1;
  }

  static QStringList bodies(const QList<std::shared_ptr<HVMessage>>& messages) {
    QStringList out;
    for (const auto& m : messages) out << m->messageBody;
    return out;
  }

  // Waits until the screen shows a message with that body.
  static bool waitForBody(HVMessageViewController* screen, const QString& body) {
    return halvery_test::waitUntil(
        [&] {
          return bodies(screen->todayMessages()).contains(body) ||
                 bodies(screen->messageHistory()).contains(body);
        },
        kTimeoutMs);
  }

  ManualTimer* sessionPoll() const { return static_cast<ManualTimer*>(f->session->unreadPollTimer()); }
  static ManualTimer* ndaPoll(HVMessageViewController* screen) {
    return static_cast<ManualTimer*>(screen->ndaPollTimer());
  }

  // The next agreement status request has been answered.
  bool fireNDAPoll(HVMessageViewController* screen) {
    const qsizetype asked = f->transport->queriesTo(QStringLiteral("nda/show")).size();
    ManualTimer* timer = ndaPoll(screen);
    if (!timer || !timer->fire()) return false;
    return f->waitForRequests(QStringLiteral("nda/show"), asked + 1) && waitForNDAAnswer(screen);
  }
  // A status answer that asks for another request has been handled.
  bool waitForNDAAnswer(HVMessageViewController* screen) {
    return halvery_test::waitUntil([&] { return ndaPoll(screen) && ndaPoll(screen)->isActive(); },
                                   kTimeoutMs);
  }

  std::unique_ptr<MessagesFixture> f;
};

TEST_F(ConversationScreenTest, BothWaysWithTheUnreadPollTheUnreadCountAndViewed) {
  const MessagesFixture::Party talent =
      f->signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
  ASSERT_GT(talent.id, 0);
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  HVLoginModel& session = *f->session;
  const std::int32_t me = session.loggedInUser()->userID;
  const qsizetype talentRow = HVInboxLogic::indexOfPartner(session.inboxInfo(), talent.id);
  ASSERT_GE(talentRow, 0);
  ASSERT_GT(session.inboxInfo()[talentRow].unreadMessages, 0);
  const std::int64_t unreadBefore = session.menuMessagesCount();

  HVMessageViewController* screen = openAndLoad(MessagesFixture::userWith(talent.id, talent.name));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(session.messageUpdateDelegate(), screen);
  const QString viewed = f->transport->queriesTo(QStringLiteral("messages/viewed")).last();
  EXPECT_TRUE(viewed.startsWith(QStringLiteral("receiver_id=%1&sender_id=%2&ts=").arg(me).arg(talent.id)));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return session.inboxInfo()[talentRow].unreadMessages == 0; },
                                      kTimeoutMs));
  EXPECT_LT(session.menuMessagesCount(), unreadBefore);
  // The backend now holds nothing unread from the talent.
  const DirectReply unread =
      f->call(QStringLiteral("messages/get_unread"),
              {{"receiver_id", QString::number(me)}, {"token", session.loggedInUser()->userToken}});
  for (const QJsonValue& envelope : unread.response().toArray())
    EXPECT_NE(envelope.toObject().value("sender").toObject().value("id").toInt(), talent.id);

  // Every message shown is between the two.
  const auto all = screen->messageHistory() + screen->todayMessages();
  ASSERT_FALSE(all.isEmpty());
  for (const auto& m : all) {
    const std::int32_t from = m->senderID();
    EXPECT_TRUE(from == me || from == talent.id);
  }

  // The client writes: the copy shows at once at the end of today, and the input shows the placeholder.
  type(screen, QStringLiteral("Can we talk at three?"));
  EXPECT_FALSE(screen->sendNDAButton()->isEnabled());
  screen->sendMessagePressed();
  ASSERT_FALSE(screen->todayMessages().isEmpty());
  const auto copy = screen->todayMessages().last();
  EXPECT_EQ(copy->messageBody, QStringLiteral("Can we talk at three?"));
  EXPECT_EQ(copy->senderInfo.value("name").toString(), session.loggedInUser()->fullName);
  EXPECT_TRUE(screen->showsPlaceholder());
  EXPECT_EQ(screen->messageTextView()->text(), QStringLiteral("Message"));
  EXPECT_FALSE(screen->messageTextView()->isEditing());
  EXPECT_TRUE(screen->sendNDAButton()->isEnabled());
  // Stored before the talent answers, so the two come back in this order.
  ASSERT_TRUE(f->waitForAnswers(QStringLiteral("message/create"), 1));
  const auto lastRow = halvery::IndexPath{1, static_cast<int>(screen->todayMessages().size() - 1)};
  auto* cell = qobject_cast<HVMessageCell*>(screen->messagesTableView()->visibleCellAtIndexPath(lastRow));
  ASSERT_NE(cell, nullptr) << "scrolled to the new message";
  EXPECT_EQ(cell->nameLabel()->text(), session.loggedInUser()->fullName);
  EXPECT_EQ(cell->dateLabel()->text(),
            halvery::DateFormatter(QStringLiteral("HH:mm")).stringFromDate(copy->creationDate));
  ASSERT_NE(screen->messagesTableView()->headerViewForSection(1), nullptr);
  EXPECT_EQ(screen->messagesTableView()->headerViewForSection(1)->findChild<QLabel*>()->text(),
            QStringLiteral("Today"));

  // The talent answers; the 5-second poll finds it and the conversation reloads.
  ASSERT_TRUE(f->sendMessageAs(talent, me, QStringLiteral("Three works.")));
  ASSERT_NE(sessionPoll(), nullptr);
  EXPECT_EQ(sessionPoll()->interval(), 5000);
  ASSERT_TRUE(sessionPoll()->fire());
  ASSERT_TRUE(waitForBody(screen, QStringLiteral("Three works.")));
  EXPECT_TRUE(bodies(screen->todayMessages()).contains(QStringLiteral("Can we talk at three?")));
}

TEST_F(ConversationScreenTest, TodayAndHistoryRowsHeadersHeightsAndTaps) {
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  HVLoginModel& session = *f->session;
  // A partner whose conversation is days old.
  QList<HVConversationSummary> summaries = session.inboxInfo();
  HVInboxLogic::sortInboxInfo(summaries);
  const HVConversationSummary& old = summaries.last();
  ASSERT_TRUE(old.lastMessage && old.lastMessage->date.daysTo(QDateTime::currentDateTimeUtc()) >= 1);
  const auto partner = HVUser::initWithDictionary(old.userInfo);

  HVMessageViewController* screen = openAndLoad(partner);
  ASSERT_NE(screen, nullptr);
  ASSERT_FALSE(screen->messageHistory().isEmpty());
  EXPECT_TRUE(screen->todayMessages().isEmpty());
  EXPECT_EQ(screen->messagesTableView()->numberOfSectionsShown(), 1);

  const QString longText = QStringLiteral("A longer note about the brief. ").repeated(8);
  type(screen, longText);
  screen->sendMessagePressed();
  ASSERT_EQ(screen->todayMessages().size(), 1);
  EXPECT_EQ(screen->messagesTableView()->numberOfSectionsShown(), 2);

  // Heights: the fitted body plus the name bar, at least 70.
  halvery::TableView* table = screen->messagesTableView();
  const QRect shortRow = table->rectForRowAtIndexPath({0, 0});
  screen->testView()->setText(screen->messageHistory().first()->messageBody);
  EXPECT_EQ(shortRow.height(),
            HVConversationLogic::rowHeight(screen->testView()->sizeThatFits(290).height()));
  const QRect longRow = table->rectForRowAtIndexPath({1, 0});
  screen->testView()->setText(longText);
  EXPECT_EQ(longRow.height(), screen->testView()->sizeThatFits(290).height() + 30);
  EXPECT_GT(longRow.height(), 70);

  // Earlier days show the date, today the time.
  table->scrollToRowAtIndexPath({0, 0}, halvery::TableView::ScrollPosition::Top);
  auto* historyCell = qobject_cast<HVMessageCell*>(table->visibleCellAtIndexPath({0, 0}));
  ASSERT_NE(historyCell, nullptr);
  EXPECT_EQ(historyCell->dateLabel()->text(),
            halvery::DateFormatter(QStringLiteral("MM/dd/YY"))
                .stringFromDate(screen->messageHistory().first()->creationDate));
  EXPECT_EQ(historyCell->container()->geometry(), QRect(30, 0, 290, shortRow.height() - 5));
  EXPECT_EQ(historyCell->contentTextView()->geometry(), QRect(0, 30, 290, shortRow.height() - 35));
  table->scrollToRowAtIndexPath({1, 0}, halvery::TableView::ScrollPosition::Bottom);
  // The keyboard's bar goes once the input has given up the focus.
  halvery_test::waitUntil([&] { return !screen->keyboardToolbar()->isVisible(); }, kTimeoutMs);
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("conversation.png")));

  // Today's rows scroll under its header, which hides them.
  for (int more = 0; more < 3; ++more) {
    type(screen, longText);
    screen->sendMessagePressed();
  }
  table->scrollToRowAtIndexPath({1, int(screen->todayMessages().size() - 1)},
                                halvery::TableView::ScrollPosition::Bottom);
  QWidget* header = table->headerViewForSection(1);
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->y(), 0);
  // A row lies under it.
  ASSERT_LT(table->rectForRowAtIndexPath({1, 0}).top(),
            table->verticalScrollBar()->value() + header->height());
  const QImage shown = table->viewport()->grab(header->geometry()).toImage();
  for (int y = 0; y < shown.height(); ++y)
    for (int x = shown.width() / 2; x < shown.width(); ++x)
      ASSERT_EQ(shown.pixelColor(x, y), QColor(247, 247, 247)) << x << "," << y;

  // A tap on one's own message opens nothing; on the partner's, the partner's profile.
  const int mine = static_cast<int>(screen->todayMessages().size() - 1);
  table->selectRowAtIndexPath({1, mine});
  EXPECT_EQ(f->top(), screen);
  int partners = -1;
  for (int i = 0; i < screen->messageHistory().size(); ++i) {
    if (screen->messageHistory()[i]->senderID() == partner->userID) partners = i;
  }
  ASSERT_GE(partners, 0);
  table->selectRowAtIndexPath({0, partners});
  auto* profile = dynamic_cast<ProfileStandIn*>(f->top());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->user, partner);
}

TEST_F(ConversationScreenTest, TheKeyboardMovesTheMessagesAndCancelClosesIt) {
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  HVMessageViewController* screen =
      f->openConversation(MessagesFixture::userWith(2, QStringLiteral("Anyone")));
  ASSERT_NE(screen, nullptr);
  // It appeared with the input editing, the agreement button disabled.
  EXPECT_TRUE(screen->messageTextView()->isEditing());
  EXPECT_FALSE(screen->sendNDAButton()->isEnabled());
  EXPECT_FALSE(screen->messagesTableView()->isScrollEnabled());

  // The messages end at the keyboard's top; their top stays under the agreement band.
  halvery::Keyboard* keyboard = halvery::Keyboard::of(screen);
  emit keyboard->willShow({QRect(0, 352, 320, 216), 250, QEasingCurve::InOutQuad});
  EXPECT_EQ(screen->messagesContainerView()->geometry(), QRect(0, 70, 320, 352 - 70));
  emit keyboard->willHide({QRect(0, 568, 320, 216), 250, QEasingCurve::InOutQuad});
  EXPECT_EQ(screen->messagesContainerView()->geometry(), QRect(0, 70, 320, 568 - 70));

  // The bar over the keyboard has one button, "Cancel", which ends editing.
  const QList<QPushButton*> buttons = screen->keyboardToolbar()->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.first()->text(), QStringLiteral("Cancel"));
  buttons.first()->click();
  EXPECT_FALSE(screen->messageTextView()->isEditing());
  EXPECT_TRUE(screen->showsPlaceholder());
  EXPECT_TRUE(screen->sendNDAButton()->isEnabled());
  EXPECT_TRUE(screen->messagesTableView()->isScrollEnabled());

  // Lines past the input's height scroll inside it, with no desktop scroll bar.
  type(screen, QStringLiteral("one\ntwo\nthree\nfour"));
  ASSERT_GT(screen->messageTextView()->sizeThatFits(screen->messageTextView()->width()).height(),
            screen->messageTextView()->height());
  EXPECT_GT(screen->messageTextView()->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(screen->messageTextView()->verticalScrollBar()->isVisible());
}

TEST_F(ConversationScreenTest,
       WhileTypingTheLastMessagesShowAboveTheKeyboardAndNoneSlidesUnderTheAgreementBand) {
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  QList<HVConversationSummary> summaries = f->session->inboxInfo();
  ASSERT_FALSE(summaries.isEmpty());
  HVMessageViewController* screen = openAndLoad(HVUser::initWithDictionary(summaries.first().userInfo));
  ASSERT_NE(screen, nullptr);
  // More than the room above a keyboard holds.
  for (int i = 1; i <= 4; ++i) {
    type(screen, QStringLiteral("Note %1 about the brief, long enough to take two lines of a row.").arg(i));
    screen->sendMessagePressed();
  }
  halvery::TableView* table = screen->messagesTableView();
  const int section = table->numberOfSectionsShown() - 1;
  const int last = table->numberOfRowsInSectionShown(section) - 1;
  const QRect band = screen->sendNDAButton()->parentWidget()->geometry();
  QWidget* input = screen->messageTextView();
  const auto inWindow = [screen](QWidget* view) {
    return QRect(view->mapTo(screen, QPoint(0, 0)), view->size());
  };
  // The last message lies whole between the band and the input bar.
  const auto lastRowInSight = [&] {
    QWidget* cell = table->visibleCellAtIndexPath({section, last});
    if (!cell) return false;
    const QRect row = inWindow(cell);
    return row.top() >= band.bottom() + 1 && row.bottom() < inWindow(input->parentWidget()).top();
  };
  EXPECT_TRUE(lastRowInSight());

  // A phone's keyboard under its bar.
  halvery::Keyboard* keyboard = halvery::Keyboard::of(screen);
  keyboard->setKeyboardHeight(216);
  QRect keys;
  QObject::connect(keyboard, &halvery::Keyboard::willShow, screen,
                   [&keys](const halvery::KeyboardNotification& n) { keys = n.endFrame; });
  screen->messageTextView()->resignFirstResponder();
  screen->messageTextView()->becomeFirstResponder();
  EXPECT_EQ(keys.top(), 568 - 216 - 40);
  EXPECT_FALSE(inWindow(input).intersects(keys));
  EXPECT_GE(inWindow(table->viewport()).top(), band.bottom() + 1) << "no message under the band";
  EXPECT_TRUE(halvery_test::waitUntil(lastRowInSight, kTimeoutMs));

  screen->messageTextView()->resignFirstResponder();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !keyboard->isVisible(); }, kTimeoutMs));
  EXPECT_EQ(screen->messagesContainerView()->geometry(), QRect(0, 70, 320, 568 - 70));
  EXPECT_TRUE(halvery_test::waitUntil(lastRowInSight, kTimeoutMs));
  keyboard->setKeyboardHeight(0);
}

TEST_F(ConversationScreenTest, AFailedStatusRequestShowsItsErrorsAndEndsThePolling) {
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  const std::shared_ptr<HVUser> me = f->session->loggedInUser();
  HVMessageViewController* screen =
      f->openConversation(MessagesFixture::userWith(999998, QStringLiteral("Anyone")));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitForNDAAnswer(screen));
  // The status asked for in another account's name is refused.
  const std::int32_t myID = me->userID;
  me->userID = 999999;
  ASSERT_TRUE(ndaPoll(screen)->fire());
  ASSERT_TRUE(halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kTimeoutMs));
  EXPECT_EQ(halvery_test::openAlerts().last()->title(), QStringLiteral("The Following Errors Occurred"));
  EXPECT_FALSE(ndaPoll(screen)->isActive());
  EXPECT_TRUE(screen->sendNDAButton()->isVisibleTo(screen)) << "the views keep their state";
  me->userID = myID;
}

TEST_F(ConversationScreenTest, ThePitchsMessageButtonOpensTheRealConversation) {
  const MessagesFixture::Party talent =
      f->signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  // The search and profile screens hand their pitches to the screen base, which opens the conversation.
  f->root->playVideo(QUrl(QStringLiteral("http://127.0.0.1:9/pitch.mov")),
                     MessagesFixture::userWith(talent.id, talent.name));
  f->root->videoPitchViewMessagePressed(nullptr);
  auto* screen = dynamic_cast<HVMessageViewController*>(f->top());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->messageUser()->userID, talent.id);
  EXPECT_TRUE(halvery_test::waitUntil(
      [&] { return !screen->todayMessages().isEmpty() || !screen->messageHistory().isEmpty(); }, kTimeoutMs));
}

TEST_F(ConversationScreenTest, KeepsListeningAfterAScreenWasPushedOverItAndPopped) {
  const MessagesFixture::Party talent =
      f->signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  HVMessageViewController* screen = openAndLoad(MessagesFixture::userWith(talent.id, talent.name));
  ASSERT_NE(screen, nullptr);

  f->navigationController->pushViewController(new ProfileStandIn, false);
  EXPECT_EQ(f->session->messageUpdateDelegate(), nullptr);
  f->navigationController->popViewControllerAnimated(false);
  EXPECT_EQ(f->session->messageUpdateDelegate(), screen);

  ASSERT_TRUE(f->sendMessageAs(talent, f->session->loggedInUser()->userID, QStringLiteral("Still there?")));
  ASSERT_TRUE(sessionPoll()->fire());
  EXPECT_TRUE(waitForBody(screen, QStringLiteral("Still there?")));
}

TEST_F(ConversationScreenTest, ThePlaceholderIsNeverSentAndARefusedMessageGoesWithTheErrorBackToTheInput) {
  const MessagesFixture::Party stranger = f->signUpClient(
      QStringLiteral("refuser@example.com"), QStringLiteral("secret-12"), QStringLiteral("Rae Fuser"));
  ASSERT_GT(stranger.id, 0);
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  HVMessageViewController* screen =
      f->openConversation(MessagesFixture::userWith(stranger.id, stranger.name));
  ASSERT_NE(screen, nullptr);
  // It appeared with the input editing (the placeholder cleared).
  EXPECT_TRUE(screen->messageTextView()->isEditing());
  EXPECT_TRUE(screen->messageTextView()->text().isEmpty());

  // Nothing typed: the word "Message" in the input is not sent, editing or not.
  screen->sendMessagePressed();
  screen->donePressed();
  EXPECT_TRUE(screen->showsPlaceholder());
  EXPECT_EQ(screen->messageTextView()->text(), QStringLiteral("Message"));
  screen->sendMessagePressed();
  EXPECT_TRUE(screen->todayMessages().isEmpty());
  // The word itself, typed, is a message.
  type(screen, QStringLiteral("Message"));
  EXPECT_EQ(screen->typedText(), QStringLiteral("Message"));

  // The stranger blocks the client: the backend refuses the next message.
  ASSERT_TRUE(f->call(QStringLiteral("messages/block_user"),
                      {{"user_id", QString::number(stranger.id)},
                       {"token", stranger.token},
                       {"blocked_user_id", QString::number(f->session->loggedInUser()->userID)}})
                  .errors.isEmpty());
  type(screen, QStringLiteral("Hello?"));
  screen->sendMessagePressed();
  ASSERT_EQ(bodies(screen->todayMessages()), QStringList{QStringLiteral("Hello?")});
  ASSERT_TRUE(halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kTimeoutMs));
  EXPECT_TRUE(halvery_test::openAlerts().last()->message().contains(QStringLiteral("not sent")));
  EXPECT_TRUE(
      halvery_test::openAlerts().last()->message().contains(QStringLiteral("You cannot send messages")));
  EXPECT_TRUE(screen->todayMessages().isEmpty());
  EXPECT_EQ(f->transport->queriesTo(QStringLiteral("message/create")).size(), 1);
  // Its words are back in the input, to send again or change: nothing typed is lost.
  EXPECT_FALSE(screen->showsPlaceholder());
  EXPECT_EQ(screen->typedText(), QStringLiteral("Hello?"));
}

TEST_F(ConversationScreenTest, AnAgreementSentAcceptedAndShownOnBothSides) {
  const QString partnerPassword = QStringLiteral("secret-34");
  const MessagesFixture::Party partner = f->signUpClient(QStringLiteral("nda.partner@example.com"),
                                                         partnerPassword, QStringLiteral("Nia Partner"));
  ASSERT_GT(partner.id, 0);
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  const std::shared_ptr<HVUser> client = f->session->loggedInUser();
  const halvery::DateFormatter dates(QStringLiteral("MM/dd/YY"));
  const QString today = dates.stringFromDate(QDateTime::currentDateTimeUtc());

  // No agreement: the send button, and a status request every second.
  HVMessageViewController* screen = f->openConversation(MessagesFixture::userWith(partner.id, partner.name));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitForNDAAnswer(screen));
  EXPECT_TRUE(screen->sendNDAButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->ndaStatusLabel()->isVisibleTo(screen));
  EXPECT_EQ(ndaPoll(screen)->interval(), 1000);
  EXPECT_EQ(f->transport->queriesTo(QStringLiteral("nda/show")).first(),
            QStringLiteral("user_id_1=%1&user_id_2=%2&token=%3")
                .arg(client->userID)
                .arg(partner.id)
                .arg(client->userToken));
  ASSERT_TRUE(fireNDAPoll(screen));
  EXPECT_EQ(ndaPoll(screen)->interval(), 1000);

  // The sheet sends one: the client discloses.
  screen->sendNDAPressed();
  EXPECT_TRUE(screen->isNDAViewShowing());
  EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("NDA"));
  EXPECT_EQ(screen->ndaTextView()->text(),
            shownText(agreementTextForDisplay(ndaStringWithSender(client->fullName, partner.name))));
  // The sections whose number the template follows with a tab start their words where the others do
  // (a tab would leave a gap to its next stop; only the digits' own widths differ).
  const auto wordX = [&](const char* heading) { return headingWordX(screen->ndaTextView(), heading); };
  EXPECT_NEAR(wordX("4. Copies"), wordX("5. No"), 1.0);
  EXPECT_NEAR(wordX("9. Remedy"), wordX("8. Legal"), 1.0);
  EXPECT_NEAR(wordX("14. Authority"), wordX("15. Notices"), 1.0);
  // The agreement scrolls as on a phone.
  EXPECT_TRUE(halvery_test::scrollsLikeAPhone(screen->ndaTextView()));
  screen->acceptNDAPressed();
  EXPECT_FALSE(screen->isNDAViewShowing());
  EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Messages"));
  ASSERT_TRUE(halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kTimeoutMs));
  EXPECT_EQ(halvery_test::openAlerts().last()->message(), QStringLiteral("NDA sent"));
  halvery_test::dismissAlerts();
  EXPECT_TRUE(
      f->transport->queriesTo(QStringLiteral("nda/create"))
          .last()
          .startsWith(
              QStringLiteral("user_id_1=%1&user_id_2=%2&token=").arg(client->userID).arg(partner.id)));

  // The sender's own view: sent on today, polled every 5 seconds.
  ASSERT_TRUE(fireNDAPoll(screen));
  EXPECT_EQ(screen->ndaStatusLabel()->text(), QStringLiteral("NDA sent on %1").arg(today));
  EXPECT_FALSE(screen->sendNDAButton()->isVisibleTo(screen));
  EXPECT_EQ(ndaPoll(screen)->interval(), 5000);

  // Closing the conversation ends its polling; nothing else polls but the session.
  QPointer<HVMessageViewController> closed(screen);
  f->navigationController->popViewControllerAnimated(false);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return closed.isNull(); }, kTimeoutMs));
  EXPECT_TRUE(f->timers.active(1000).isEmpty());
  EXPECT_EQ(f->timers.active(5000), QList<ManualTimer*>{sessionPoll()});

  // The partner's view: the sheet to accept, with the client as the disclosing party.
  ASSERT_TRUE(f->signOut());
  ASSERT_TRUE(f->signIn(QStringLiteral("nda.partner@example.com"), partnerPassword));
  screen = f->openConversation(MessagesFixture::userWith(client->userID, client->fullName));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitForNDAAnswer(screen));
  ASSERT_TRUE(screen->isNDAViewShowing());
  ASSERT_TRUE(screen->ndaToAccept());
  EXPECT_EQ(screen->ndaTextView()->text(),
            shownText(agreementTextForDisplay(ndaStringWithSender(client->fullName, partner.name))));
  EXPECT_EQ(screen->acceptNDAButton()->text(), QStringLiteral("Accept NDA"));
  // Each 5-second answer opens the sheet again, and its reader keeps their place.
  QScrollBar* reading = screen->ndaTextView()->verticalScrollBar();
  ASSERT_GT(reading->maximum(), 0);
  reading->setValue(reading->maximum() / 2);
  const int place = reading->value();
  ASSERT_TRUE(fireNDAPoll(screen));
  EXPECT_TRUE(screen->isNDAViewShowing());
  EXPECT_EQ(reading->value(), place);
  // Closed, it opens again at the next 5-second answer.
  screen->backPressed();
  EXPECT_FALSE(screen->isNDAViewShowing());
  EXPECT_EQ(f->top(), screen);
  ASSERT_TRUE(fireNDAPoll(screen));
  EXPECT_TRUE(screen->isNDAViewShowing());

  const qsizetype asked = f->transport->queriesTo(QStringLiteral("nda/show")).size();
  screen->acceptNDAPressed();
  ASSERT_TRUE(f->waitForRequests(QStringLiteral("nda/show"), asked + 1));
  EXPECT_EQ(f->transport->queriesTo(QStringLiteral("nda/accept")).last(),
            QStringLiteral("nda_id=%1&token=%2")
                .arg(screen->ndaToAccept()->ndaID)
                .arg(f->session->loggedInUser()->userToken));
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return screen->ndaStatusLabel()->isVisibleTo(screen); }, kTimeoutMs));
  EXPECT_EQ(screen->ndaStatusLabel()->text(), QStringLiteral("NDA sent on %1\naccepted on %1").arg(today));
  EXPECT_FALSE(screen->isNDAViewShowing());
  // Accepted: no further status requests, and only one chain ever ran.
  EXPECT_FALSE(ndaPoll(screen)->isActive());
  EXPECT_TRUE(f->timers.active(1000).isEmpty());
  EXPECT_EQ(f->timers.active(5000), QList<ManualTimer*>{sessionPoll()});
  f->navigationController->popViewControllerAnimated(false);

  // And the client sees it accepted too.
  ASSERT_TRUE(f->signOut());
  ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  screen = f->openConversation(MessagesFixture::userWith(partner.id, partner.name));
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return screen->ndaStatusLabel()->isVisibleTo(screen); }, kTimeoutMs));
  EXPECT_EQ(screen->ndaStatusLabel()->text(), QStringLiteral("NDA sent on %1\naccepted on %1").arg(today));
}

}  // namespace
