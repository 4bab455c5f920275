// The inbox, the conversation and the unread poll with a hostile server between
// them and a real backend: oversized texts and lists show, or are left out,
// within what a person waits, poll after poll.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>

#include <functional>
#include <memory>
#include <string>

#include "app/HVRecords.h"
#include "common/BackendSuite.h"
#include "common/HostileServer.h"
#include "messages/HVConversationLogic.h"
#include "messages/HVInboxLogic.h"
#include "messages/HVMessageCell.h"
#include "messages_fixture.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TextView.h"

using halvery_test::HostileServer;
using halvery_test::waitUntil;

namespace {

// What a person waits for a list to show, from the answer's arrival until it shows;
// the old screens froze for 9 to 41 s.
constexpr int kPatienceMs = 2000;
// The same at a poll whose answer is a list of 100,000 entries, all decoded before
// any is looked at (the old inbox stalled 1.5-3.3 s at every such poll).
constexpr int kLongListPatienceMs = 4000;
// What the server and the network take, under any load of the machine.
constexpr int kNetworkMs = 30000;
const std::string kHuge(10 * 1000 * 1000, 'N');
const QString kShownName = QString(200, u'N') + QChar(0x2026);

class MessagesHostileTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery::AlertView::dismissAll();
    proxy = std::make_unique<HostileServer>(backend->baseUrl());
    f = std::make_unique<MessagesFixture>(QUrl(proxy->baseURL()));
    ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  }
  void TearDown() override {
    f.reset();
    proxy.reset();
  }

  // Runs `send`, holds the answer of its request to `path` back until all of it has
  // arrived, and hands it on: how long the app then takes until the window is painted
  // again; -1 when no answer arrived.
  qint64 handledAfterArrival(const QString& path, const std::function<void()>& send) {
    f->transport->holdPaths = {path};
    const std::size_t index = f->transport->held().size();
    send();
    f->transport->holdPaths.clear();
    const auto& held = f->transport->held();
    if (!waitUntil([&] { return held.size() > index && held[index]->arrived; }, kNetworkMs)) return -1;
    QElapsedTimer handled;
    handled.start();
    f->transport->release(index);
    f->navigationController->grab();
    return handled.elapsed();
  }
  // The session reloads the conversations, as a poll that finds unread messages does.
  qint64 reloadConversations() {
    return handledAfterArrival(QStringLiteral("messages/list"), [this] { f->session->retrieveInboxInfo(); });
  }

  std::unique_ptr<HostileServer> proxy;
  std::unique_ptr<MessagesFixture> f;
};

}  // namespace

// A partner's name and the last message of 10 MB each: the inbox shows its rows at
// once, and again at every poll that reloads them.
TEST_F(MessagesHostileTest, TheInboxShowsOversizedTextsAtOncePollAfterPoll) {
  HVInboxViewController* screen = f->openInbox();
  ASSERT_NE(screen, nullptr);
  proxy->set("/messages/list", HostileServer::rewrite([](const std::string& body) {
               return HostileServer::withText(HostileServer::withText(body, "name", kHuge), "contents",
                                              kHuge);
             }));
  for (int poll = 0; poll < 2; ++poll) {
    SCOPED_TRACE(poll);
    const qint64 handled = reloadConversations();
    ASSERT_GE(handled, 0);
    EXPECT_LT(handled, kPatienceMs);
    qsizetype row = -1;
    for (qsizetype i = 0; i < screen->inboxInfo().size(); ++i) {
      if (screen->inboxInfo()[i].userInfo.value("name").toString().size() > 1000) row = i;
    }
    ASSERT_GE(row, 0);
    screen->messagesTableView()->scrollToRowAtIndexPath({0, int(row)},
                                                        halvery::TableView::ScrollPosition::Top);
    auto* cell = qobject_cast<HVInboxCell*>(screen->messagesTableView()->cellForRowIfVisible(int(row)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameLabel()->text(), kShownName);
    EXPECT_LE(cell->nameLabel()->width(), 320);
    EXPECT_EQ(cell->lastMessageLabel()->text(), QString(10000, u'N') + QChar(0x2026));
  }
  f->saveScreenshot(QStringLiteral("inbox-oversized-texts.png"));
}

// Conversations with nobody the backend could name are no rows (a row would open a
// conversation with user 0), and a list of 100,000 of them costs a poll no more
// than a person notices.
TEST_F(MessagesHostileTest, ConversationsWithoutAPartnerTheBackendCouldNameAreLeftOut) {
  HVInboxViewController* screen = f->openInbox();
  ASSERT_NE(screen, nullptr);
  const std::string entry =
      R"({"last_message":{"contents":"hi","ts":1700000000},"unread_messages":1,"sender":)";
  std::string mixed = "[";
  for (const char* id : {"0", "-5", "\"abc\"", "null", "1e308", "[7]", "{}", "7", "\"8\""})
    mixed += entry + R"({"id":)" + id + R"(,"name":"Partner"}},)";
  mixed += entry + R"({"name":"Nobody"}},5,null,"text"])";
  proxy->set("/messages/list", HostileServer::rewrite([&mixed](const std::string& body) {
               return HostileServer::withResponse(body, mixed);
             }));
  ASSERT_GE(reloadConversations(), 0);
  QList<std::int32_t> partners;
  for (const HVConversationSummary& summary : screen->inboxInfo())
    partners << HVInboxLogic::partnerID(summary);
  EXPECT_EQ(partners, (QList<std::int32_t>{7, 8}));
  EXPECT_EQ(f->session->menuMessagesCount(), 2);

  std::string many = "[";
  for (int i = 0; i < 100000; ++i) many += entry + R"({"id":0,"name":"Nobody"}},)";
  many.back() = ']';
  proxy->set("/messages/list", HostileServer::rewrite([&many](const std::string& body) {
               return HostileServer::withResponse(body, many);
             }));
  const qint64 handled = reloadConversations();
  ASSERT_GE(handled, 0);
  EXPECT_LT(handled, kLongListPatienceMs);
  EXPECT_TRUE(screen->inboxInfo().isEmpty());
  EXPECT_TRUE(screen->noResultsView()->isVisible());
}

// A message and its sender's name of 10 MB each: the conversation shows at once, its
// row as tall as the backend's longest message makes it, and each text is measured
// once however often the poll reloads the conversation.
TEST_F(MessagesHostileTest, AConversationShowsAnOversizedMessageAtOnce) {
  const MessagesFixture::Party talent =
      f->signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
  ASSERT_GT(talent.id, 0);
  // The newest message, and the names of both its parties (one of them its sender).
  proxy->set("/messages/conversation", HostileServer::rewrite([](const std::string& body) {
               const std::string named = HostileServer::withText(body, "name", kHuge);
               return HostileServer::withText(HostileServer::withText(named, "name", kHuge, 1), "contents",
                                              kHuge);
             }));
  HVMessageViewController* screen = nullptr;
  const qint64 shown = handledAfterArrival(QStringLiteral("messages/conversation"), [&] {
    screen = f->openConversation(MessagesFixture::userWith(talent.id, talent.name));
  });
  ASSERT_NE(screen, nullptr);
  ASSERT_GE(shown, 0);
  EXPECT_LT(shown, kPatienceMs);
  const auto all = [screen] { return screen->messageHistory() + screen->todayMessages(); };
  ASSERT_FALSE(all().isEmpty());

  // The row of the long message.
  const QString shownBody = QString(10000, u'N') + QChar(0x2026);
  for (int section : {0, 1}) {
    const auto& list = section == 0 ? screen->messageHistory() : screen->todayMessages();
    for (int row = 0; row < list.size(); ++row) {
      if (list[row]->messageBody.size() > 1000)
        screen->messagesTableView()->scrollToRowAtIndexPath({section, row},
                                                            halvery::TableView::ScrollPosition::Top);
    }
  }
  HVMessageCell* cell = nullptr;
  for (QWidget* row : screen->messagesTableView()->visibleCells()) {
    auto* c = qobject_cast<HVMessageCell*>(row);
    if (c && c->contentTextView()->text().size() > 1000) cell = c;
  }
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->contentTextView()->text(), shownBody);
  EXPECT_EQ(cell->nameLabel()->text(), kShownName);
  EXPECT_EQ(cell->height(),
            HVConversationLogic::rowHeight(
                screen->testView()->sizeThatFits(shownBody, HVConversationLogic::kTextWidth).height()));

  // The poll finds unread messages and the conversation loads again, as often as it likes.
  for (int poll = 0; poll < 3; ++poll) {
    const auto before = all();
    const qint64 again =
        handledAfterArrival(QStringLiteral("messages/conversation"), [screen] { screen->updateMessages(); });
    ASSERT_GE(again, 0);
    EXPECT_LT(again, kPatienceMs);
    EXPECT_NE(all().first(), before.first());  // delivered anew
  }
  f->saveScreenshot(QStringLiteral("conversation-oversized-message.png"));
}

// The unread poll: more messages than the backend ever sends, and messages from
// nobody it could name, start no reload of the conversations.
TEST_F(MessagesHostileTest, TheUnreadPollIgnoresWhatTheBackendNeverSends) {
  const int interval = int(HVLoginModel::kUnreadPollInterval * 1000);
  const std::string envelope = R"({"message":{"contents":"hi","id":1,"ts":1700000000},"receiver":{"id":1},)";
  struct Case {
    const char* what;
    std::string list;
  };
  std::string tooMany = "[";
  for (int i = 0; i < 100000; ++i) tooMany += envelope + R"("sender":{"id":7}},)";
  tooMany.back() = ']';
  std::string nobody = "[";
  for (const char* id : {"0", "-5", "\"abc\"", "null", "1e308"})
    nobody += envelope + R"("sender":{"id":)" + id + "}},";
  nobody += envelope + R"("sender":"7"},5,null])";
  const Case cases[] = {{"501 and more", tooMany}, {"from nobody", nobody}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proxy->set("/messages/get_unread", HostileServer::rewrite([&c](const std::string& body) {
                 return HostileServer::withResponse(body, c.list);
               }));
    const qsizetype reloads = f->transport->queriesTo(QStringLiteral("messages/list")).size();
    // A tick polls once the round before has ended.
    const qint64 handled = handledAfterArrival(QStringLiteral("messages/get_unread"), [&] {
      const qsizetype polls = f->transport->queriesTo(QStringLiteral("messages/get_unread")).size();
      waitUntil([&] {
        f->timers.fire(interval);
        return f->transport->queriesTo(QStringLiteral("messages/get_unread")).size() > polls;
      });
    });
    ASSERT_GE(handled, 0);
    EXPECT_LT(handled, kLongListPatienceMs);
    EXPECT_EQ(f->transport->queriesTo(QStringLiteral("messages/list")).size(), reloads);
  }
}
