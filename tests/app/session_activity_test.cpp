// Favourites, conversations and the unread poll, uploads, counters and payment
// identifiers of a signed-in session, against a real backend.

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>

#include "app/HVImageCache.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/HostileServer.h"
#include "common/MovieFiles.h"
#include "common/OpenDialogs.h"
#include "platform/networking/HttpTransport.h"
#include "platform/widgets/AlertView.h"
#include "session_backend.h"
#include "tests/app/network_test_server.h"

namespace {

// Counts delegate notifications so tests can tell immediate local updates apart from the reload
// after the backend answers.
struct FavouritesListener : FavouritesUpdateDelegate {
  int calls = 0;
  void favouritesUpdated() override { ++calls; }
};

// Counts inbox reloads. Tests use them as markers that a round of requests has finished; load
// failures are ignored.
struct InboxListener : InboxUpdateDelegate {
  int calls = 0;
  void inboxUpdated(const QList<HVConversationSummary>&) override { ++calls; }
  void inboxFailedToLoad(const QStringList&) override {}
};

// Records every history delivered, load failures, update notifications and the texts of messages
// the backend refused, so tests can check what reached this conversation.
struct ConversationListener : HVMessageUpdateDelegate {
  QList<QList<std::shared_ptr<HVMessage>>> histories;
  int updates = 0;
  QList<QStringList> loadFailures;
  QStringList failedMessages;
  void processMessages(const QList<std::shared_ptr<HVMessage>>& messages) override { histories << messages; }
  void messagesFailedToLoad(const QStringList& errors) override { loadFailures << errors; }
  void updateMessages() override { ++updates; }
  void messageSendingFailed(const QString& message, std::int32_t, const QStringList&) override {
    failedMessages << message;
  }
};

// Counts only alerts with the error title, so unrelated alerts do not affect the tests'
// expectations.
int errorAlerts() {
  int n = 0;
  for (const halvery::AlertView* alert : halvery_test::openAlerts()) {
    if (alert->title() == u"The Following Errors Occurred") ++n;
  }
  return n;
}

// Encodes an 8 by 8 red image as JPEG in memory, giving a small real image for uploads.
QByteArray jpeg() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return data;
}

// The smallest QuickTime file: one "ftyp" box.
QByteArray movie() {
  return QByteArray::fromHex("00000010667479707174202000000200");
}

}  // namespace

// Signs in the demo client and fetches the talent's id and token. Alerts are cleared before and
// after each test, so errorAlerts() counts only what the test itself caused.
class SessionActivityTest : public SessionBackendTest {
 protected:
  void SetUp() override {
    SessionBackendTest::SetUp();
    halvery_test::dismissAlerts();
    ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
    talent = otherUser(kTalentEmail, kTalentPassword);
  }
  void TearDown() override { halvery_test::dismissAlerts(); }

  // Asks the backend directly through the handler, bypassing the session's cached list, and
  // returns the provider ids stored for the signed-in user.
  QList<std::int32_t> backendFavourites() {
    const auto& me = *session().loggedInUser();
    const Reply r = call(f->handler, "favourites/list",
                         {{"token", me.userToken}, {"demander_id", QString::number(me.userID)}});
    QList<std::int32_t> ids;
    for (const QJsonValue& e : r.response().toArray())
      ids << e.toObject().value("provider").toObject().value("id").toInt();
    return ids;
  }

  // A provider of the demo data who is not yet a favourite.
  std::shared_ptr<HVUser> newFavourite() {
    // Returns null when every provider is already a favourite, which is why callers assert on the
    // result.
    const Reply r = call(f->handler, "users/search_users", {{"type", "provider"}});
    for (const QJsonValue& v : r.response().toArray()) {
      auto user = HVUser::initWithDictionary(v.toObject());
      if (!session().isUserInFavourites(*user)) return user;
    }
    return nullptr;
  }

  // Sends as the talent to the signed-in user, so the message arrives as unread in the session's
  // inbox. The date is seconds since the epoch with six decimal places.
  void talentSays(const QString& text) {
    const Reply r = call(f->handler, "message/create",
                         {{"token", talent.second},
                          {"sender_id", QString::number(talent.first)},
                          {"receiver_id", QString::number(session().loggedInUser()->userID)},
                          {"contents", text},
                          {"date", "1700000000.000000"}});
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join(", ").toStdString();
  }

  // first holds the talent's user id, second the talent's session token.
  std::pair<std::int32_t, QString> talent;
};

TEST_F(SessionActivityTest, FavouritesAddedAndRemoved) {
  FavouritesListener listener;
  session().setFavouritesDelegate(&listener);
  const std::shared_ptr<HVUser> user = newFavourite();
  ASSERT_TRUE(user);
  const qsizetype before = session().favourites().size();

  // The local list and the delegate update at once, before the backend answers.
  session().createFavouriteWithUser(user);
  EXPECT_EQ(session().favourites().size(), before + 1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(parametersSentTo(QStringLiteral("favourite/create")),
            (QStringList{"token", "demander_id", "provider_id"}));
  // A duplicate add changes neither the list nor the delegate count.
  session().createFavouriteWithUser(user);  // already there: nothing happens
  EXPECT_EQ(session().favourites().size(), before + 1);
  EXPECT_EQ(listener.calls, 1);
  // The second notification comes from the reload started by the backend's answer.
  ASSERT_TRUE(waitUntil([&] { return listener.calls == 2; }));  // the reload after the backend's answer
  EXPECT_TRUE(session().isUserInFavourites(*user));
  EXPECT_TRUE(backendFavourites().contains(user->userID));

  // Removal is also local first: the delegate is told at once (third call), and the backend
  // catches up later.
  session().removeUserFromFavourites(user);
  EXPECT_FALSE(session().isUserInFavourites(*user));
  EXPECT_EQ(listener.calls, 3);
  ASSERT_TRUE(waitUntil([&] { return !backendFavourites().contains(user->userID); }));
  EXPECT_EQ(errorAlerts(), 0);

  // Not in the list: nothing sent, nobody told.
  session().removeUserFromFavourites(user);
  EXPECT_EQ(listener.calls, 3);
}

TEST_F(SessionActivityTest, FailedFavouriteChangesAreTakenBackAndShown) {
  FavouritesListener listener;
  session().setFavouritesDelegate(&listener);
  const std::shared_ptr<HVUser> user = newFavourite();
  ASSERT_TRUE(user);
  const QList<std::shared_ptr<HVUser>> before = session().favourites();
  // Changes asked for in another account's name are refused.
  const std::int32_t me = session().loggedInUser()->userID;
  // A foreign user id makes the backend refuse each change, triggering the rollback path. The real
  // id is restored before the backend is queried directly.
  session().loggedInUser()->userID = 999999;

  session().createFavouriteWithUser(user);
  // The change shows locally at once and is undone only when the error arrives, giving two
  // notifications: the add and its rollback.
  EXPECT_TRUE(session().isUserInFavourites(*user));
  ASSERT_TRUE(waitUntil([&] { return errorAlerts() == 1; }));
  EXPECT_FALSE(session().isUserInFavourites(*user));
  EXPECT_EQ(listener.calls, 2);  // added, then taken back

  ASSERT_FALSE(before.isEmpty());
  const std::shared_ptr<HVUser> kept = before.first();
  session().removeUserFromFavourites(kept);
  EXPECT_FALSE(session().isUserInFavourites(*kept));
  ASSERT_TRUE(waitUntil([&] { return errorAlerts() == 2; }));
  // Back where it was.
  EXPECT_EQ(session().favourites(), before);
  EXPECT_EQ(listener.calls, 4);
  session().loggedInUser()->userID = me;
  EXPECT_TRUE(backendFavourites().contains(kept->userID));
}

TEST_F(SessionActivityTest, AConversationReadMarkedViewedAndSentTo) {
  talentSays(QStringLiteral("First"));
  talentSays(QStringLiteral("Second"));
  InboxListener inbox;
  session().setInboxUpdateDelegate(&inbox);
  session().retrieveInboxInfo();
  ASSERT_TRUE(waitUntil([&] { return inbox.calls == 1; }));
  // The menu count sums all unread messages. The talent's share is at least 2 from the two
  // messages sent above.
  const std::int64_t total = session().menuMessagesCount();
  std::int64_t fromTalent = 0;
  for (const auto& s : session().inboxInfo()) {
    if (s.userInfo.value("id").toInt() == talent.first) fromTalent = s.unreadMessages;
  }
  ASSERT_GE(fromTalent, 2);

  ConversationListener conversation;
  session().setMessageUpdateDelegate(&conversation);
  session().retrieveMessageHistoryByUserID(talent.first);
  ASSERT_TRUE(waitUntil([&] { return conversation.histories.size() == 1; }));
  EXPECT_TRUE(conversation.loadFailures.isEmpty());
  const auto& history = conversation.histories.first();
  ASSERT_GE(history.size(), 2);
  // Newest first: the reply's order reversed.
  const Reply raw = call(f->handler, "messages/conversation",
                         {{"user_id_1", QString::number(session().loggedInUser()->userID)},
                          {"user_id_2", QString::number(talent.first)},
                          {"token", session().loggedInUser()->userToken}});
  const QJsonArray replyOrder = raw.response().toArray();
  ASSERT_EQ(replyOrder.size(), history.size());
  // The session reverses the backend's order, so its first message is the reply's last.
  EXPECT_EQ(history.first()->messageBody,
            replyOrder.last().toObject().value("message").toObject().value("contents").toString());

  session().markMessagesAsViewedForUser(talent.first);
  // The session token goes too: the backend requires it for the user's own messages.
  EXPECT_EQ(parametersSentTo(QStringLiteral("messages/viewed")),
            (QStringList{"receiver_id", "sender_id", "ts", "token"}));
  // The count drops by exactly the talent's share: for example, a total of 5 with 2 from the
  // talent settles at 3. This update does not notify the inbox delegate.
  ASSERT_TRUE(waitUntil([&] { return session().menuMessagesCount() == total - fromTalent; }));
  EXPECT_EQ(inbox.calls, 1);  // not told
  for (const auto& s : session().inboxInfo()) {
    if (s.userInfo.value("id").toInt() == talent.first) {
      EXPECT_EQ(s.unreadMessages, 0);
    }
  }
  // The backend saw it too: nothing of the talent's is unread any more.
  const Reply unread = call(f->handler, "messages/get_unread",
                            {{"receiver_id", QString::number(session().loggedInUser()->userID)},
                             {"token", session().loggedInUser()->userToken}});
  for (const QJsonValue& e : unread.response().toArray()) {
    EXPECT_NE(e.toObject().value("sender").toObject().value("id").toInt(), talent.first);
  }

  // 1700000000250 ms becomes "1700000000.250000": whole seconds, then the 250 ms written as six
  // decimal digits.
  session().sendMessage(QStringLiteral("Thanks!"), talent.first,
                        QDateTime::fromMSecsSinceEpoch(1700000000250LL, Qt::UTC));
  const auto created = f->transport->sentTo(QStringLiteral("message/create"));
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(created.back().parameters(),
            (QList<QPair<QString, QString>>{{"token", session().loggedInUser()->userToken},
                                            {"sender_id", QString::number(session().loggedInUser()->userID)},
                                            {"receiver_id", QString::number(talent.first)},
                                            {"contents", "Thanks!"},
                                            {"date", "1700000000.250000"}}));
  // A sent message triggers a reload of the inbox summaries, which is the second inbox
  // notification.
  ASSERT_TRUE(waitUntil([&] { return inbox.calls == 2; }));  // the summaries reloaded
  EXPECT_TRUE(conversation.failedMessages.isEmpty());
}

TEST_F(SessionActivityTest, AHistoryReachesOnlyTheConversationItWasAskedFor) {
  talentSays(QStringLiteral("Hello"));
  ConversationListener conversation;
  session().setMessageUpdateDelegate(&conversation);
  const std::int32_t other = session().inboxInfo().first().userInfo.value("id").toInt() == talent.first
                                 ? session().inboxInfo().last().userInfo.value("id").toInt()
                                 : session().inboxInfo().first().userInfo.value("id").toInt();
  ASSERT_NE(other, talent.first);
  session().retrieveMessageHistoryByUserID(talent.first);
  // The newer request supersedes the first, so only the latest partner's history may be delivered.
  session().retrieveMessageHistoryByUserID(other);  // the screen now shows another partner
  ASSERT_TRUE(waitUntil([&] { return !conversation.histories.isEmpty(); }));
  // Let the talent's answer arrive too, then look.
  session().retrieveInboxInfo();
  InboxListener inbox;
  session().setInboxUpdateDelegate(&inbox);
  ASSERT_TRUE(waitUntil([&] { return inbox.calls == 1; }));
  ASSERT_EQ(conversation.histories.size(), 1);
  for (const auto& m : conversation.histories.first()) {
    const int sender = m->senderInfo.value("id").toInt();
    const int receiver = m->receiverInfo.value("id").toInt();
    EXPECT_TRUE(sender == other || receiver == other);
  }

  // Closed conversations get nothing.
  session().retrieveMessageHistoryByUserID(talent.first);
  // With no delegate, a history that arrives later is delivered to no one, so the count stays at
  // one.
  session().setMessageUpdateDelegate(nullptr);
  session().retrieveInboxInfo();
  ASSERT_TRUE(waitUntil([&] { return inbox.calls == 2; }));
  EXPECT_EQ(conversation.histories.size(), 1);
}

TEST_F(SessionActivityTest, AMessageTheBackendRefusesIsReportedToItsConversation) {
  ConversationListener conversation;
  session().setMessageUpdateDelegate(&conversation);
  // A message to oneself is refused.
  session().sendMessage(QStringLiteral("Lost?"), session().loggedInUser()->userID,
                        QDateTime::currentDateTimeUtc());
  ASSERT_TRUE(waitUntil([&] { return !conversation.failedMessages.isEmpty(); }));
  EXPECT_EQ(conversation.failedMessages, QStringList{QStringLiteral("Lost?")});
}

// A long message in a script beyond Latin (9,000 characters, some 70 KB once encoded, far past what an
// address holds) is sent and stored whole.
TEST_F(SessionActivityTest, ALongMessageInAnyScriptIsStoredWhole) {
  ConversationListener conversation;
  InboxListener inbox;
  session().setMessageUpdateDelegate(&conversation);
  session().setInboxUpdateDelegate(&inbox);
  // Six characters repeated 1500 times gives 9000. Five of them take 3 UTF-8 bytes each, and
  // percent-encoded every byte becomes 3 characters, so one repeat is about 48 characters and the
  // whole text about 72000.
  const QString text = QStringLiteral("\u3053\u3093\u306B\u3061\u306F ").repeated(1500);
  session().sendMessage(text, talent.first, QDateTime::currentDateTimeUtc());
  // Waits for whichever comes first: the inbox reload that follows a send, or a reported failure.
  ASSERT_TRUE(waitUntil([&] { return inbox.calls == 1 || !conversation.failedMessages.isEmpty(); }));
  EXPECT_TRUE(conversation.failedMessages.isEmpty());
  const Reply stored = call(f->handler, "messages/conversation",
                            {{"user_id_1", QString::number(session().loggedInUser()->userID)},
                             {"user_id_2", QString::number(talent.first)},
                             {"token", session().loggedInUser()->userToken}});
  ASSERT_FALSE(stored.response().toArray().isEmpty());
  EXPECT_TRUE(stored.response()
                  .toArray()
                  .first()
                  .toObject()
                  .value("message")
                  .toObject()
                  .value("contents")
                  .toString() == text);
}

TEST_F(SessionActivityTest, ThePollSeesANewMessage) {
  ConversationListener conversation;
  InboxListener inbox;
  session().setMessageUpdateDelegate(&conversation);
  session().setInboxUpdateDelegate(&inbox);
  // Read everything first, so the poll finds nothing.
  for (const auto& s : session().inboxInfo())
    session().markMessagesAsViewedForUser(s.userInfo.value("id").toInt());
  ASSERT_TRUE(waitUntil([&] { return session().menuMessagesCount() == 0; }));
  session().getUnreadMessages();
  session().retrieveInboxInfo();  // a marker: its answer comes after the poll's
  ASSERT_TRUE(waitUntil([&] { return inbox.calls == 1; }));
  EXPECT_EQ(conversation.updates, 0);

  talentSays(QStringLiteral("Are you there?"));
  // The poll's own timer ticks.
  ASSERT_EQ(timers.fire(int(HVLoginModel::kUnreadPollInterval * 1000)), 1);
  // The poll finds the new message, so the conversation is told to update and the inbox reloads,
  // leaving one unread.
  ASSERT_TRUE(waitUntil([&] { return conversation.updates == 1 && inbox.calls == 2; }));
  EXPECT_EQ(session().menuMessagesCount(), 1);
}

// A slow server never gathers polls: no poll goes out while the previous one, or a
// reload that its answer started, waits for its answer; once they have all ended
// (here at their deadline) the next tick polls again.
TEST_F(SessionActivityTest, APollWaitsForThePreviousRoundToEnd) {
  halvery_test::HostileServer proxy(backend.baseUrl());
  HVNetworkHandler slow(QUrl(proxy.baseURL()), f->transport);
  // A 1000 ms deadline makes the hung requests end quickly, so the test does not wait on the
  // proxy.
  slow.setTimeout(std::chrono::milliseconds(1000));
  // It speaks for the same signed-in user.
  slow.setCredentialsSource([this] { return f->handler.credentials(); });
  f->context.handler = &slow;
  const int interval = int(HVLoginModel::kUnreadPollInterval * 1000);
  const auto sent = [this](const char* path) {
    return f->transport->sentTo(QString::fromLatin1(path)).size();
  };
  const auto answered = [this](const char* path) {
    return f->transport->answeredTo(QString::fromLatin1(path));
  };

  // The poll itself hangs.
  proxy.set("/messages/get_unread", halvery_test::HostileServer::hang());
  // Three ticks while the first poll hangs still send only one poll.
  for (int tick = 0; tick < 3; ++tick) ASSERT_EQ(timers.fire(interval), 1);
  EXPECT_EQ(sent("messages/get_unread"), 1u);
  // The hung poll ends at the deadline; only after that does the next tick send a second one.
  ASSERT_TRUE(waitUntil([&] { return answered("messages/get_unread") == 1; }));
  ASSERT_EQ(timers.fire(interval), 1);
  EXPECT_EQ(sent("messages/get_unread"), 2u);
  ASSERT_TRUE(waitUntil([&] { return answered("messages/get_unread") == 2; }));

  // The poll answers at once with a new message; the reload of the conversations it starts hangs.
  proxy.passOn("/messages/get_unread");
  proxy.set("/messages/list", halvery_test::HostileServer::hang());
  talentSays(QStringLiteral("Still there?"));
  ASSERT_EQ(timers.fire(interval), 1);
  // The poll's answer reports a new message and starts one reload of the conversations, which then
  // hangs.
  ASSERT_TRUE(waitUntil([&] { return answered("messages/get_unread") == 3 && sent("messages/list") == 1; }));
  // While that reload is outstanding, ticks send neither another poll nor another reload.
  for (int tick = 0; tick < 3; ++tick) ASSERT_EQ(timers.fire(interval), 1);
  EXPECT_EQ(sent("messages/get_unread"), 3u);
  EXPECT_EQ(sent("messages/list"), 1u);
  ASSERT_TRUE(waitUntil([&] { return answered("messages/list") == 1; }));
  // Ticks keep firing until the reload's deadline has passed and a fourth poll goes out.
  ASSERT_TRUE(waitUntil([&] {
    timers.fire(interval);
    return sent("messages/get_unread") == 4;
  }));
  // Puts the fixture's own handler back so later calls go straight to the backend.
  f->context.handler = &f->handler;
}

TEST_F(SessionActivityTest, BothUploads) {
  HVImageCache& cache = f->imageCache;
  const std::shared_ptr<HVUser> me = session().loggedInUser();
  QSignalSpy photoDone(f->session.get(), &HVLoginModel::photoUploadFinished);
  QSignalSpy videoDone(f->session.get(), &HVLoginModel::videoUploadFinished);

  // Whether a photo upload still runs as each one ends.
  QList<bool> stillUploading;
  QObject::connect(f->session.get(), &HVLoginModel::photoUploadFinished,
                   [&] { stillUploading << session().isUploadingPhoto(); });
  session().uploadPhotoWithDataToPost(jpeg());
  session().uploadPhotoWithDataToPost(jpeg());  // a second one at the same time
  EXPECT_TRUE(session().isUploadingPhoto());
  // Before the backend answers, the user already has a local photo address, and the cache serves
  // the chosen image under it synchronously.
  EXPECT_EQ(me->photoURL.size(), 36);
  std::optional<QImage> shown;
  cache.getImageWithURL(QUrl(me->photoURL), [&](const QImage& image) { shown = image; });
  ASSERT_TRUE(shown.has_value());
  EXPECT_FALSE(shown->isNull());

  session().uploadVideoWithDataToPost(movie());
  EXPECT_TRUE(session().isUploadingVideo());
  ASSERT_TRUE(waitUntil([&] { return photoDone.count() == 2 && videoDone.count() == 1; }));
  EXPECT_EQ(stillUploading, (QList<bool>{true, false}));  // the flag stays up until both have ended
  EXPECT_FALSE(session().isUploadingPhoto());
  EXPECT_FALSE(session().isUploadingVideo());
  // Each signal's first argument reports success.
  EXPECT_TRUE(photoDone.at(0).at(0).toBool() && photoDone.at(1).at(0).toBool());
  EXPECT_TRUE(videoDone.at(0).at(0).toBool());
  // After the uploads finish, both addresses are the backend's http ones.
  EXPECT_TRUE(me->photoURL.startsWith("http")) << me->photoURL.toStdString();
  EXPECT_TRUE(me->videoURL.startsWith("http")) << me->videoURL.toStdString();
  shown.reset();
  cache.getImageWithURL(QUrl(me->photoURL), [&](const QImage& image) { shown = image; });
  // The image is already cached under the backend's address, so the callback runs without a
  // download.
  ASSERT_TRUE(shown.has_value());  // in the cache, not downloaded
  EXPECT_EQ(errorAlerts(), 0);
}

// What the backend stored is the file that was chosen, to the byte: files that end in line breaks or
// hold text much like a delimiter included.
TEST_F(SessionActivityTest, UploadsAreStoredByteForByte) {
  // CRLF, two dashes, the upload boundary minus its last character, then CRLF and a dash: text
  // that almost matches a multipart delimiter but is not one.
  const QByteArray nearDelimiter = "\r\n--" + HVLoginModel::kUploadBoundary.toUtf8().chopped(1) + "\r\n-";
  const QByteArray framedMovie =
      halvery_test::quickTimeMovie(12) + halvery_test::movieBox("free", nearDelimiter + "\r\n\r\n");
  struct Case {
    const char* what;
    bool photo;
    QByteArray data;
  };
  const Case cases[] = {
      {"photo", true, jpeg()},
      {"photo ending in a line break", true, jpeg() + "\r\n"},
      {"movie", false, movie()},
      {"movie with a near delimiter, ending in line breaks", false, framedMovie},
  };
  const std::shared_ptr<HVUser> me = session().loggedInUser();
  QSignalSpy photoDone(f->session.get(), &HVLoginModel::photoUploadFinished);
  QSignalSpy videoDone(f->session.get(), &HVLoginModel::videoUploadFinished);
  // A separate transport fetches the stored file straight from its address, independent of the
  // session.
  halvery::NetworkTransport web;
  for (const Case& c : cases) {
    photoDone.clear();
    videoDone.clear();
    c.photo ? session().uploadPhotoWithDataToPost(c.data) : session().uploadVideoWithDataToPost(c.data);
    QSignalSpy& done = c.photo ? photoDone : videoDone;
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; })) << c.what;
    ASSERT_TRUE(done.at(0).at(0).toBool()) << c.what;
    const QString url = c.photo ? me->photoURL : me->videoURL;
    std::optional<halvery::HttpResult> served;
    web.send(QNetworkRequest(QUrl(url)), "GET", {}, [&](const halvery::HttpResult& r) { served = r; });
    ASSERT_TRUE(waitUntil([&] { return served.has_value(); })) << c.what;
    EXPECT_EQ(served->statusCode, 200) << c.what;
    // The bytes served back must equal the chosen bytes exactly; the sizes are printed to show any
    // trimmed or added bytes.
    EXPECT_EQ(served->body, c.data) << c.what << ": " << served->body.size() << " bytes stored for "
                                    << c.data.size();
  }
  EXPECT_EQ(errorAlerts(), 0);
}

// An upload's body carries the session token: sent on to another address, it is not
// posted there, and the failure says why.
TEST_F(SessionActivityTest, AnUploadSentOnElsewhereFailsAndSaysWhy) {
  halvery_test::HostileServer proxy(backend.baseUrl());
  halvery_test::HostileServer elsewhere(backend.baseUrl());
  // The proxy answers the avatar upload with a 307 redirect to the second server.
  proxy.set("/user/set_avatar", halvery_test::HostileServer::redirectTo(elsewhere.baseURL(), 307));
  HVNetworkHandler throughProxy(QUrl(proxy.baseURL()), f->transport);
  throughProxy.setCredentialsSource([this] { return f->handler.credentials(); });
  f->context.handler = &throughProxy;
  QSignalSpy photoDone(f->session.get(), &HVLoginModel::photoUploadFinished);
  session().uploadPhotoWithDataToPost(jpeg());
  ASSERT_TRUE(waitUntil([&] { return photoDone.count() == 1; }));
  f->context.handler = &f->handler;
  EXPECT_FALSE(photoDone.at(0).at(0).toBool());
  ASSERT_EQ(errorAlerts(), 1);
  EXPECT_TRUE(halvery_test::openAlerts().first()->message().contains(
      QStringLiteral("The server sent the request on to another address; it was not followed.")));
  // The proxy saw exactly one upload and the other server saw nothing, so the redirect was not
  // followed.
  EXPECT_EQ(proxy.count("/user/set_avatar"), 1u);
  EXPECT_TRUE(elsewhere.received().empty());
}

TEST_F(SessionActivityTest, AFailedUploadIsShownAndThePhotoGoesBack) {
  const std::shared_ptr<HVUser> me = session().loggedInUser();
  const QString photo = me->photoURL;
  const QString video = me->videoURL;
  QSignalSpy photoDone(f->session.get(), &HVLoginModel::photoUploadFinished);
  QSignalSpy videoDone(f->session.get(), &HVLoginModel::videoUploadFinished);
  // Data that is not a real image or movie makes both uploads fail.
  session().uploadPhotoWithDataToPost(QByteArray("not an image"));
  session().uploadVideoWithDataToPost(QByteArray("not a movie"));
  ASSERT_TRUE(waitUntil([&] { return photoDone.count() == 1 && videoDone.count() == 1; }));
  EXPECT_FALSE(photoDone.at(0).at(0).toBool());
  EXPECT_FALSE(videoDone.at(0).at(0).toBool());
  EXPECT_FALSE(session().isUploadingPhoto());
  // On failure both addresses return to their earlier values, and each upload raises its own
  // alert.
  EXPECT_EQ(me->photoURL, photo);
  EXPECT_EQ(me->videoURL, video);
  EXPECT_EQ(errorAlerts(), 2);
}

// A failed upload's alert gives, under its own first line, what the sender read from the answer.
TEST_F(SessionActivityTest, AFailedUploadSaysWhatTheAnswerSaid) {
  halvery_test::LoopbackServer server;
  halvery_test::LoopbackServer gone;
  // The server is stopped after its address is taken, so connections to that address fail.
  const QString closed = gone.baseURL();
  gone.stop();
  struct Case {
    const char* what;
    QString base;
    std::string body;
    QStringList shown;  // after the first line; empty: only that the reply could not be read
  };
  const Case cases[] = {
      {"the backend's texts",
       server.baseURL(),
       R"({"status":"failed","errors":["Too large","Try again"]})",
       {"Too large", "Try again"}},
      {"one text as errors", server.baseURL(), R"({"status":"failed","errors":"Too large"})", {"Too large"}},
      {"no texts", server.baseURL(), R"({"status":"failed","errors":[]})", {"The request failed."}},
      {"not JSON", server.baseURL(), "<html>Bad gateway</html>", {}},
      {"no answer", closed, "", {"Could not connect to the server."}},
  };
  QSignalSpy photoDone(f->session.get(), &HVLoginModel::photoUploadFinished);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    halvery_test::dismissAlerts();
    photoDone.clear();
    server.answer("/user/set_avatar", {200, c.body});
    // The handler is created per case and closes its connections when it goes out of scope.
    HVNetworkHandler handler{QUrl(c.base)};  // its own connections, closed with it
    handler.setCredentialsSource([this] { return f->handler.credentials(); });
    f->context.handler = &handler;
    session().uploadPhotoWithDataToPost(jpeg());
    const bool ended = waitUntil([&] { return photoDone.count() == 1; });
    f->context.handler = &f->handler;
    ASSERT_TRUE(ended);
    EXPECT_FALSE(photoDone.at(0).at(0).toBool());
    ASSERT_EQ(errorAlerts(), 1);
    // The alert's lines are separated by carriage returns.
    const QStringList lines = halvery_test::openAlerts().first()->message().split(u'\r');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), "Your photo could not be uploaded.");
    // A body that is not JSON gives exactly two lines: the first line and a note that the reply
    // could not be read.
    if (c.shown.isEmpty()) {
      EXPECT_EQ(lines.size(), 2);
      EXPECT_TRUE(lines[1].startsWith("The reply could not be read")) << lines[1].toStdString();
    } else {
      EXPECT_EQ(lines.mid(1), c.shown);
    }
  }
}

TEST_F(SessionActivityTest, CountersAndPaymentIdentifiers) {
  // Sums one counter over the days that stats/show returns for a seven-day timeframe, read as the
  // talent.
  auto views = [&](const char* key) {
    const Reply r =
        call(f->handler, "stats/show",
             {{"user_id", QString::number(talent.first)}, {"token", talent.second}, {"timeframe", "7"}});
    int sum = 0;
    for (const QJsonValue& day : r.response().toObject().value("stats").toArray()) {
      sum += day.toObject().value(key).toInt();
    }
    return sum;
  };
  HVUser viewed;
  viewed.userID = talent.first;
  const int profileViews = views("profile_views");
  const int videoViews = views("video_views");
  session().incrementUserProfileViews(viewed);
  session().incrementUserVideoViews(viewed);
  // Each increment shows up as exactly one more in its counter, checked by polling the backend.
  ASSERT_TRUE(waitUntil([&] { return views("profile_views") == profileViews + 1; }));
  ASSERT_TRUE(waitUntil([&] { return views("video_views") == videoViews + 1; }));

  const std::shared_ptr<HVUser> me = session().loggedInUser();
  const QString customer = me->stripeCustomerID;
  ASSERT_FALSE(customer.isEmpty());  // the demo client has a card on file
  // With the customer id cleared, updateBankAndCCInfo must fetch it again through user/show,
  // sending only user_id and token.
  me->stripeCustomerID.clear();
  session().updateBankAndCCInfo();
  EXPECT_EQ(parametersSentTo(QStringLiteral("user/show")), (QStringList{"user_id", "token"}));
  ASSERT_TRUE(waitUntil([&] { return me->stripeCustomerID == customer; }));
}
