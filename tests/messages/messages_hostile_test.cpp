// The inbox, the conversation and the unread poll with a hostile server between
// them and a real backend: oversized texts reach the screens cut to what the
// backend keeps, a text is laid out once however often the poll brings it again,
// lists beyond the backend's are refused whole, and a conversation that does not
// load says so. How long a poll keeps the main thread busy is measured by
// bench/bench_hostile_messages.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/HVRecords.h"
#include "common/BackendSuite.h"
#include "common/HostileServer.h"
#include "common/OpenDialogs.h"
#include "messages/HVConversationLogic.h"
#include "messages/HVMessageCell.h"
#include "messages_fixture.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TextView.h"

using halvery_test::HostileServer;
using halvery_test::waitUntil;

namespace {

// What the server and the network take, under any load of the machine.
constexpr int kNetworkMs = 30000;
const std::string kHuge(10 * 1000 * 1000, 'N');
const QString kShownName = QString(200, u'N') + QChar(0x2026);
const QString kShownBody = QString(10000, u'N') + QChar(0x2026);

// A list of `count` copies of `entry` (JSON text).
std::string listOf(const std::string& entry, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += entry + ",";
  list.back() = ']';
  return list;
}

class MessagesHostileTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    proxy = std::make_unique<HostileServer>(backend->baseUrl());
    f = std::make_unique<MessagesFixture>(QUrl(proxy->baseURL()));
    ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
  }
  void TearDown() override {
    f.reset();
    proxy.reset();
  }

  // Runs `send`, holds the answer of its request to `path` back until all of it has
  // arrived, hands it on and paints the window; false when no answer arrived.
  bool deliver(const QString& path, const std::function<void()>& send) {
    const std::optional<std::size_t> index = f->transport->sendHeld(path, send, kNetworkMs);
    if (!index) return false;
    f->transport->release(*index);
    // A large answer is read on the sender's reader thread; its completion follows.
    if (!halvery_test::waitUntil([this] { return f->handler.repliesBeingRead() == 0; }, kNetworkMs))
      return false;
    f->navigationController->grab();
    return true;
  }
  // The session reloads the conversations, as a poll that finds unread messages does.
  bool reloadConversations() {
    return deliver(QStringLiteral("messages/list"), [this] { f->session->retrieveInboxInfo(); });
  }
  void answerConversationsWith(const std::string& list) {
    proxy->set("/messages/list", HostileServer::rewrite([list](const std::string& body) {
                 return HostileServer::withResponse(body, list);
               }));
  }

  static QList<std::int32_t> partners(const HVInboxViewController* screen) {
    QList<std::int32_t> ids;
    for (const HVConversationSummary& summary : screen->inboxInfo()) ids << summary.partnerID();
    return ids;
  }

  std::unique_ptr<HostileServer> proxy;
  std::unique_ptr<MessagesFixture> f;
};

}  // namespace

// A partner's name and the last message of 10 MB each: the row shows them cut to
// what the backend keeps, and a poll that brings the same again lays nothing out.
TEST_F(MessagesHostileTest, TheInboxShowsOversizedTextsCutAndLaysThemOutOnce) {
  HVInboxViewController* screen = f->openInbox();
  ASSERT_NE(screen, nullptr);
  proxy->set("/messages/list", HostileServer::rewrite([](const std::string& body) {
               return HostileServer::withText(HostileServer::withText(body, "name", kHuge), "contents",
                                              kHuge);
             }));
  ASSERT_TRUE(reloadConversations());
  qsizetype row = -1;
  for (qsizetype i = 0; i < screen->inboxInfo().size(); ++i) {
    if (screen->inboxInfo()[i].partnerName().size() > 1000) row = i;
  }
  ASSERT_GE(row, 0);
  screen->messagesTableView()->scrollToRowAtIndexPath({0, int(row)}, halvery::TableView::ScrollPosition::Top);
  auto* cell = qobject_cast<HVInboxCell*>(screen->messagesTableView()->cellForRowIfVisible(int(row)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->nameLabel()->text(), kShownName);
  EXPECT_LE(cell->nameLabel()->width(), 320);
  EXPECT_EQ(cell->lastMessageLabel()->text(), kShownBody);
  f->saveScreenshot(QStringLiteral("inbox-oversized-texts.png"));

  const int reloads = screen->reloadCount();
  for (int poll = 0; poll < 2; ++poll) {
    SCOPED_TRACE(poll);
    ASSERT_TRUE(reloadConversations());
    EXPECT_EQ(screen->reloadCount(), reloads);
    EXPECT_EQ(cell->nameLabel()->text(), kShownName);
  }
}

// Conversations with nobody the backend could name are no rows (a row would open a
// conversation with user 0), a partner named by several entries has one row, the
// newest, and a list longer than the backend's is refused whole.
TEST_F(MessagesHostileTest, OneRowPerPartnerTheBackendCouldNameAndNoListBeyondItsLimit) {
  HVInboxViewController* screen = f->openInbox();
  ASSERT_NE(screen, nullptr);
  const auto entry = [](const char* contents, int ts, int unread, const std::string& sender) {
    return std::string(R"({"last_message":{"contents":")") + contents + R"(","ts":)" + std::to_string(ts) +
           R"(},"unread_messages":)" + std::to_string(unread) + R"(,"sender":)" + sender + "}";
  };
  std::string mixed = "[";
  for (const char* id : {"0", "-5", "\"abc\"", "null", "1e308", "[7]", "{}", "7", "\"8\""})
    mixed += entry("hi", 1700000000, 1, std::string(R"({"id":)") + id + R"(,"name":"Partner"})") + ",";
  mixed += entry("hi", 1700000000, 1, R"({"name":"Nobody"})") + R"(,5,null,"text"])";
  answerConversationsWith(mixed);
  ASSERT_TRUE(reloadConversations());
  EXPECT_EQ(partners(screen), (QList<std::int32_t>{7, 8}));
  EXPECT_EQ(f->session->menuMessagesCount(), 2);

  // Partner 7 a hundred times, at ever later dates but one.
  std::string repeated = "[";
  for (int i = 0; i < 100; ++i)
    repeated += entry(i == 60 ? "newest" : "older", 1700000000 + (i == 60 ? 1000 : i), 1 + i % 3,
                      R"({"id":7,"name":"Partner"})") +
                ",";
  repeated += entry("hello", 1600000000, 4, R"({"id":8,"name":"Other"})") + "]";
  answerConversationsWith(repeated);
  ASSERT_TRUE(reloadConversations());
  ASSERT_EQ(partners(screen), (QList<std::int32_t>{7, 8}));
  ASSERT_TRUE(screen->inboxInfo().first().lastMessage);
  EXPECT_EQ(screen->inboxInfo().first().lastMessage->contents, QStringLiteral("newest"));
  EXPECT_EQ(f->session->menuMessagesCount(), 1 + 60 % 3 + 4);
  EXPECT_EQ(screen->messagesTableView()->numberOfRowsInSectionShown(0), 2);

  // Past the limit the list is refused as a whole, even of partners it could name:
  // the rows shown stay.
  for (int count : {int(kHVMaxConversations) + 1, 100000}) {
    SCOPED_TRACE(count);
    answerConversationsWith(listOf(entry("hi", 1700000000, 1, R"({"id":9,"name":"Many"})"), count));
    ASSERT_TRUE(reloadConversations());
    EXPECT_EQ(partners(screen), (QList<std::int32_t>{7, 8}));
    EXPECT_EQ(f->session->menuMessagesCount(), 1 + 60 % 3 + 4);
  }
  // Up to it, the list is taken.
  std::string most = "[";
  for (int id = 1; id <= kHVMaxConversations; ++id)
    most += entry("hi", 1700000000 + id, 0, R"({"id":)" + std::to_string(id) + R"(,"name":"Partner"})") + ",";
  most.back() = ']';
  answerConversationsWith(most);
  ASSERT_TRUE(reloadConversations());
  EXPECT_EQ(screen->inboxInfo().size(), kHVMaxConversations);
  EXPECT_EQ(screen->inboxInfo().first().partnerID(), kHVMaxConversations);
}

// A message and its sender's name of 10 MB each: the conversation shows them cut,
// its row as tall as the backend's longest message makes it, and each text is
// measured once however often the poll reloads the conversation.
TEST_F(MessagesHostileTest, AConversationShowsAnOversizedMessageCutAndMeasuresEachTextOnce) {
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
  ASSERT_TRUE(deliver(QStringLiteral("messages/conversation"), [&] {
    screen = f->openConversation(MessagesFixture::userWith(talent.id, talent.name));
  }));
  ASSERT_NE(screen, nullptr);
  const auto all = [screen] { return screen->messageHistory() + screen->todayMessages(); };
  ASSERT_FALSE(all().isEmpty());

  // The row of the long message.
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
  EXPECT_EQ(cell->contentTextView()->text(), kShownBody);
  EXPECT_EQ(cell->nameLabel()->text(), kShownName);
  EXPECT_EQ(cell->height(),
            HVConversationLogic::rowHeight(
                screen->testView()->sizeThatFits(kShownBody, HVConversationLogic::kTextWidth).height()));
  f->saveScreenshot(QStringLiteral("conversation-oversized-message.png"));

  // The poll finds unread messages and the conversation loads again, as often as it likes.
  const qsizetype measured = screen->textsMeasured();
  EXPECT_LE(measured, all().size());
  for (int poll = 0; poll < 3; ++poll) {
    SCOPED_TRACE(poll);
    const auto before = all();
    ASSERT_TRUE(deliver(QStringLiteral("messages/conversation"), [screen] { screen->updateMessages(); }));
    EXPECT_NE(all().first(), before.first());  // delivered anew
    EXPECT_EQ(screen->textsMeasured(), measured);
  }
}

// A conversation that does not load (more messages than the backend sends, a reply
// cut short, a server's error) says so where the messages would be, and loads when
// tried again.
TEST_F(MessagesHostileTest, AConversationThatDoesNotLoadSaysSoAndLoadsWhenTriedAgain) {
  const MessagesFixture::Party talent =
      f->signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
  ASSERT_GT(talent.id, 0);
  const std::string message = R"({"message":{"contents":"hi","id":1,"ts":1700000000},"receiver":{"id":)" +
                              std::to_string(f->session->loggedInUser()->userID) + R"(},"sender":{"id":)" +
                              std::to_string(talent.id) + "}}";
  struct Case {
    const char* what;
    HostileServer::Mode mode;
  };
  const Case cases[] = {
      {"too many", HostileServer::rewrite([&message](const std::string& body) {
         return HostileServer::withResponse(body, listOf(message, int(kHVMaxMessages) + 1));
       })},
      {"cut short",
       HostileServer::rewrite([](const std::string& body) { return body.substr(0, body.size() / 2); })},
      {"refused", HostileServer::rewrite([](const std::string&) {
         return std::string(
             R"({"status":"failed","errors":["The server could not read the conversation."]})");
       })},
      {"no list", HostileServer::rewrite(
                      [](const std::string& body) { return HostileServer::withResponse(body, "{}"); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proxy->set("/messages/conversation", c.mode);
    HVMessageViewController* screen = nullptr;
    ASSERT_TRUE(deliver(QStringLiteral("messages/conversation"), [&] {
      screen = f->openConversation(MessagesFixture::userWith(talent.id, talent.name));
    }));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->loadFailedView()->isVisibleTo(screen));
    EXPECT_EQ(screen->messagesTableView()->numberOfRowsInSectionShown(0), 0);
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
    if (c.what == std::string("too many")) f->saveScreenshot(QStringLiteral("conversation-not-loaded.png"));

    proxy->passOn("/messages/conversation");
    ASSERT_TRUE(deliver(QStringLiteral("messages/conversation"), [&] { screen->tryAgainButton()->click(); }));
    EXPECT_FALSE(screen->loadFailedView()->isVisibleTo(screen));
    EXPECT_FALSE((screen->messageHistory() + screen->todayMessages()).isEmpty());
    f->navigationController->popViewControllerAnimated(false);
  }
}

// A list of conversations that cannot be read is not "No Messages Yet": the rows shown
// stay, and an inbox with none says that the messages could not be loaded (also when the
// sign-in reply's list could not be read) until Try Again loads them.
TEST_F(MessagesHostileTest, AnInboxWhoseListCouldNotBeLoadedSaysSoAndKeepsItsRows) {
  HVInboxViewController* screen = f->openInbox();
  ASSERT_NE(screen, nullptr);
  const QList<std::int32_t> shown = partners(screen);
  ASSERT_FALSE(shown.isEmpty());
  struct Case {
    const char* what;
    HostileServer::Mode mode;
  };
  const Case reloads[] = {
      {"refused", HostileServer::rewrite([](const std::string&) {
         return std::string(R"({"status":"failed","errors":["The conversations could not be read."]})");
       })},
      {"no list", HostileServer::rewrite(
                      [](const std::string& body) { return HostileServer::withResponse(body, "{}"); })},
      {"cut short",
       HostileServer::rewrite([](const std::string& body) { return body.substr(0, body.size() / 2); })},
  };
  for (const Case& c : reloads) {
    SCOPED_TRACE(c.what);
    proxy->set("/messages/list", c.mode);
    ASSERT_TRUE(reloadConversations());
    EXPECT_TRUE(f->session->inboxLoadFailed());
    EXPECT_EQ(partners(screen), shown);
    EXPECT_FALSE(screen->loadFailedView()->isVisibleTo(screen));
    EXPECT_FALSE(screen->noResultsView()->isVisibleTo(screen));
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  }
  proxy->passOn("/messages/list");

  // The sign-in reply's "messages" in place of its list.
  const auto signInWithMessages = [](const std::string& messages) {
    return HostileServer::rewrite([messages](const std::string& body) {
      QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
      QJsonObject response = reply.value("response").toObject();
      const QByteArray wrapped = QByteArray::fromStdString(R"({"messages":)" + messages + "}");
      response.insert("messages", QJsonDocument::fromJson(wrapped).object().value("messages"));
      reply.insert("response", response);
      return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
    });
  };
  const std::string entry = R"({"sender":{"id":9,"name":"Many"},"unread_messages":1,"last_message":null})";
  const Case signIns[] = {
      {"no list", signInWithMessages("{}")},
      {"beyond the limit", signInWithMessages(listOf(entry, int(kHVMaxConversations) + 1))},
  };
  for (const Case& c : signIns) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(f->signOut());
    proxy->set("/user/signin", c.mode);
    ASSERT_TRUE(f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword));
    proxy->passOn("/user/signin");
    screen = f->openInbox();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->inboxInfo().isEmpty());
    EXPECT_TRUE(screen->loadFailedView()->isVisibleTo(screen));
    EXPECT_FALSE(screen->noResultsView()->isVisibleTo(screen));
    if (c.what == std::string("no list")) f->saveScreenshot(QStringLiteral("inbox-not-loaded.png"));

    ASSERT_TRUE(deliver(QStringLiteral("messages/list"), [&] { screen->tryAgainButton()->click(); }));
    EXPECT_EQ(partners(screen), shown);
    EXPECT_FALSE(screen->loadFailedView()->isVisibleTo(screen));
    EXPECT_FALSE(f->session->inboxLoadFailed());
  }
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
  std::string nobody = "[";
  for (const char* id : {"0", "-5", "\"abc\"", "null", "1e308"})
    nobody += envelope + R"("sender":{"id":)" + id + "}},";
  nobody += envelope + R"("sender":"7"},5,null])";
  const Case cases[] = {{"501 and more", listOf(envelope + R"("sender":{"id":7}})", 100000)},
                        {"from nobody", nobody}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proxy->set("/messages/get_unread", HostileServer::rewrite([&c](const std::string& body) {
                 return HostileServer::withResponse(body, c.list);
               }));
    const qsizetype reloads = f->transport->queriesTo(QStringLiteral("messages/list")).size();
    // A tick polls once the round before has ended.
    ASSERT_TRUE(deliver(QStringLiteral("messages/get_unread"), [&] {
      const qsizetype polls = f->transport->queriesTo(QStringLiteral("messages/get_unread")).size();
      waitUntil([&] {
        f->timers.fire(interval);
        return f->transport->queriesTo(QStringLiteral("messages/get_unread")).size() > polls;
      });
    }));
    EXPECT_EQ(f->transport->queriesTo(QStringLiteral("messages/list")).size(), reloads);
  }
}
