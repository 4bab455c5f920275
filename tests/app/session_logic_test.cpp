// The session's rules that need no backend: the categories file, conversation
// summaries, the projects badge, listeners and push alerts.

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>

#include "app/HVBooking.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVFavouriteRequests.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/AlertView.h"
#include "session_fixture.h"

namespace {

QJsonArray array(const char* text) {
  return QJsonDocument::fromJson(text).array();
}

// The summaries of a sign-in's or a reload's entries, as the request types read them.
QList<HVConversationSummary> summaries(const char* entries) {
  return HVMessagesList::decodeEntries(array(entries)).value();
}

// Work categories as a reply gives them.
HVWorkCategoryList categories(const char* text) {
  return HVWorkCategoryList::decode(array(text));
}

QString categoriesFile(const HVContext& context) {
  return context.documentsFolder + u'/' + HVLoginModel::kCategoriesFileName;
}

}  // namespace

// The expected order shows a plain code-unit comparison: every uppercase letter sorts before every
// lowercase one, so "Design" and "Zoology" come before "accounting".
TEST(SessionCategories, SortedCaseSensitivelyAndKeptInTheFile) {
  SessionFixture f;
  HVLoginModel& s = *f.session;
  const auto sorted = s.getWorkCategoriesWithInfo(
      categories(R"([{"id":1,"name":"Zoology"},{"id":2,"name":"accounting"},{"id":3,"name":"Design"}])"));
  QStringList names;
  for (const auto& c : sorted) names << c->categoryName;
  EXPECT_EQ(names, (QStringList{"Design", "Zoology", "accounting"}));

  // The session writes the list to this file as an XML property list. The checks look for the
  // property-list header, an id stored as an integer and a name stored as a string.
  QFile file(categoriesFile(f.context));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray plist = file.readAll();
  EXPECT_TRUE(plist.contains("<plist version=\"1.0\">"));
  EXPECT_TRUE(plist.contains("<integer>1</integer>"));
  EXPECT_TRUE(plist.contains("<string>Zoology</string>"));

  // A fresh process reads the same list back.
  f.makeSession();
  // A new session has no category list at all, not an empty one, until the cached file is read.
  EXPECT_FALSE(f.session->workCategories().has_value());
  f.session->setWorkCategoriesWithCachedInfo();
  ASSERT_TRUE(f.session->workCategories().has_value());
  ASSERT_EQ(f.session->workCategories()->size(), 3);
  EXPECT_EQ(f.session->workCategories()->at(0)->categoryName, QStringLiteral("Design"));
  // A lookup by id finds the lowercase entry wherever sorting has placed it.
  EXPECT_EQ(f.session->getCategoryWithID(2)->categoryName, QStringLiteral("accounting"));
  // An id that is in no entry gives nullptr rather than an error.
  EXPECT_EQ(f.session->getCategoryWithID(99), nullptr);
}

// The first call stores the single category with id 5. Neither the absent list nor the null-named
// list may replace the stored file.
TEST(SessionCategories, AbsentOrUnstorableListsLeaveTheOldFile) {
  SessionFixture f;
  HVLoginModel& s = *f.session;
  s.getWorkCategoriesWithInfo(categories(R"([{"id":5,"name":"Law"}])"));
  // An absent list gives an empty result.
  EXPECT_TRUE(s.getWorkCategoriesWithInfo(std::nullopt).isEmpty());
  // A null has no property-list form: the file is not touched.
  EXPECT_EQ(s.getWorkCategoriesWithInfo(categories(R"([{"id":6,"name":null}])")).size(), 1);
  // Reading the file back still gives only id 5. This shows that neither later call rewrote the
  // file, although the null-named list came back with one entry in memory.
  s.setWorkCategoriesWithCachedInfo();
  ASSERT_EQ(s.workCategories()->size(), 1);
  EXPECT_EQ(s.workCategories()->at(0)->categoryID, 5);
}

TEST(SessionCategories, NoFileGivesAnEmptyListAndTheLaterDuplicateWins) {
  SessionFixture f;
  // When no file exists yet, reading the cache gives a list that is present but empty.
  f.session->setWorkCategoriesWithCachedInfo();
  ASSERT_TRUE(f.session->workCategories().has_value());
  EXPECT_TRUE(f.session->workCategories()->isEmpty());

  // Two entries share id 4. Sorting puts "A" before "B", and the lookup returns "B", the later of
  // the two in the sorted list.
  f.session->setWorkCategories(
      f.session->getWorkCategoriesWithInfo(categories(R"([{"id":4,"name":"B"},{"id":4,"name":"A"}])")));
  EXPECT_EQ(f.session->getCategoryWithID(4)->categoryName, QStringLiteral("B"));
}

namespace {
// This listener records how many times each callback fires and keeps the summaries from the most
// recent update.
struct InboxListener : InboxUpdateDelegate {
  int calls = 0;
  QList<HVConversationSummary> last;
  void inboxUpdated(const QList<HVConversationSummary>& info) override {
    ++calls;
    last = info;
  }
  void inboxFailedToLoad(const QStringList&) override { ++failures; }
  int failures = 0;
};
}  // namespace

TEST(SessionConversations, SummariesAndTheUnreadCount) {
  SessionFixture f;
  InboxListener listener;
  f.session->setInboxUpdateDelegate(&listener);
  f.session->parseInboxInfo(summaries(R"([
    {"sender":{"id":7,"name":"Ann"},"unread_messages":2,"last_message":{"ts":100,"contents":"Hi"}},
    {"sender":{"id":8,"name":"Bo"},"unread_messages":3,"last_message":null}])"));
  // The unread count is the sum over all entries: 2 + 3 = 5.
  EXPECT_EQ(f.session->menuMessagesCount(), 5);
  ASSERT_EQ(listener.calls, 1);
  ASSERT_EQ(listener.last.size(), 2);
  EXPECT_EQ(listener.last[0].userInfo.value("name").toString(), QStringLiteral("Ann"));
  ASSERT_TRUE(listener.last[0].lastMessage.has_value());
  EXPECT_EQ(listener.last[0].lastMessage->date.toSecsSinceEpoch(), 100);
  EXPECT_EQ(listener.last[0].lastMessage->contents, QStringLiteral("Hi"));
  // A null last_message decodes to no message, not to an empty one.
  EXPECT_FALSE(listener.last[1].lastMessage.has_value());

  EXPECT_FALSE(f.session->inboxLoadFailed());

  // A sign-in's list longer than the backend sends is none of the new account's: no
  // conversations, not those of the account before, and they could not be loaded.
  QJsonArray tooMany;
  // This builds one entry more than the limit, each with a distinct sender id and one unread
  // message.
  for (int id = 1; id <= kHVMaxConversations + 1; ++id)
    tooMany.append(QJsonObject{{"sender", QJsonObject{{"id", id}}}, {"unread_messages", 1}});
  // This sign-in empties the inbox. It tells the listener twice: once through inboxUpdated, so
  // calls reaches 2, and once through inboxFailedToLoad.
  f.session->loggedInSuccessfullyWithUserInfo(
      HVSignedIn{
          HVUser::initWithDictionary(QJsonObject{{"id", 10}}), {}, HVMessagesList::decodeEntries(tooMany)},
      {});
  EXPECT_TRUE(f.session->inboxInfo().isEmpty());
  EXPECT_EQ(f.session->menuMessagesCount(), 0);
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(listener.failures, 1);
  EXPECT_TRUE(f.session->inboxLoadFailed());

  // A later good reload clears the failure flag.
  f.session->parseInboxInfo(summaries(R"([{"sender":{"id":7},"unread_messages":2}])"));
  EXPECT_FALSE(f.session->inboxLoadFailed());
  // An empty reload gives zero unread messages and is not counted as a failure.
  f.session->parseInboxInfo({});
  EXPECT_EQ(f.session->menuMessagesCount(), 0);
  EXPECT_EQ(listener.failures, 1);
}

// Entries with nobody the backend could name are no conversations and no favourites:
// their rows would send user 0, or a negative number, back.
TEST(SessionLists, EntriesWithoutAnIdentifierAreLeftOut) {
  // Of the eight entries only Ann survives, because she has a positive numeric id. The entries
  // with a zero, negative or absent id, a string sender, no sender, a bare number and a null are
  // all dropped.
  SessionFixture f;
  f.session->parseInboxInfo(summaries(R"([
    {"sender":{"id":7,"name":"Ann"},"unread_messages":2},
    {"sender":{"id":0,"name":"Zero"},"unread_messages":4},
    {"sender":{"id":-5,"name":"Negative"},"unread_messages":4},
    {"sender":{"name":"Absent"},"unread_messages":4},
    {"sender":"7","unread_messages":4},
    {"unread_messages":4}, 5, null])"));
  ASSERT_EQ(f.session->inboxInfo().size(), 1);
  EXPECT_EQ(f.session->inboxInfo()[0].userInfo.value("name").toString(), QStringLiteral("Ann"));
  // Only kept entries count toward the unread total, so it is 2. The dropped entries add none of
  // their 4s.
  EXPECT_EQ(f.session->menuMessagesCount(), 2);

  // Favourites follow the same rule. Only provider 3 is kept; id 0, a text id, a null provider, an
  // empty object and a bare number are dropped.
  f.session->parseFavourites(HVFavouritesList::decodeEntries(
      array(R"([{"provider":{"id":3,"name":"Pat"}}, {"provider":{"id":0,"name":"Zero"}},
    {"provider":{"id":"x","name":"Text"}}, {"provider":null}, {}, 4])")));
  ASSERT_EQ(f.session->favourites().size(), 1);
  EXPECT_EQ(f.session->favourites()[0]->userID, 3);
}

TEST(SessionListeners, AListenerThatGoesAwayIsNeverCalled) {
  SessionFixture f;
  {
    InboxListener gone;
    f.session->setInboxUpdateDelegate(&gone);
    EXPECT_EQ(f.session->inboxUpdateDelegate(), &gone);
  }
  // Once the listener's scope ends, the session reports no delegate, so destroying the listener
  // cleared its registration.
  EXPECT_EQ(f.session->inboxUpdateDelegate(), nullptr);
  f.session->parseInboxInfo(summaries(R"([{"sender":{"id":1},"unread_messages":1}])"));  // nothing to call

  // A listener that outlives its session is no trouble either.
  InboxListener survivor;
  f.session->setInboxUpdateDelegate(&survivor);
  // The session is destroyed while the survivor is still registered. The test passes if the
  // survivor's own destruction afterwards does nothing harmful.
  f.session.reset();
}

TEST(SessionProjectsBadge, CountsWhatStillNeedsTheUser) {
  SessionFixture f;
  HVLoginModel& s = *f.session;
  // Sign the provider 10 in without a backend: only the record matters here.
  s.loggedInSuccessfullyWithUserInfo(
      HVSignedIn{HVUser::initWithDictionary(
          QJsonDocument::fromJson(R"({"id":10,"name":"Pat","is_provider":1,"location_mode":"address"})")
              .object())},
      {});
  // Each case holds a label, one booking envelope and the badge count expected for it.
  struct Case {
    const char* name;
    const char* envelope;
    int count;
  } cases[] = {
      {"accepted, not completed",
       R"({"provider":{"id":10},"demander":{"id":20},"booking":{"id":1,"accepted":1}})", 1},
      {"completed, demander reviewed",
       R"({"provider":{"id":10},"demander":{"id":20},"booking":{"id":2,"completed":1,"date_reviewed_demander":5}})",
       0},
      {"completed, not yet reviewed",
       R"({"provider":{"id":10},"demander":{"id":20},"booking":{"id":3,"completed":1,"date_reviewed_demander":null}})",
       1},
      {"rejected", R"({"provider":{"id":10},"demander":{"id":20},"booking":{"id":4,"rejected":1}})", 0},
      {"applied, not turned down",
       R"({"provider":null,"demander":{"id":20},"booking":{"id":5},"applicants":[{"applicant":{"id":10}}]})",
       1},
      {"someone else's", R"({"provider":{"id":11},"demander":{"id":20},"booking":{"id":6}})", 0},
      {"my own as demander", R"({"provider":{"id":11},"demander":{"id":10},"booking":{"id":7}})", 1},
  };
  // Each call gets a list with a single booking, and the expected counts are 0 or 1. So the badge
  // is recomputed from the given list each time, not added to the previous count.
  for (const Case& c : cases) {
    s.recountBookings({HVBooking::initWithDictionary(QJsonDocument::fromJson(c.envelope).object())});
    EXPECT_EQ(s.menuBookingsCount(), c.count) << c.name;
  }
}

TEST(SessionPush, AlertsExceptForNewMessages) {
  SessionFixture f;
  // Leftover alerts are cleared first so that the count starts at zero.
  halvery_test::dismissAlerts();
  // A new-message notification, and a notification whose aps has no alert, must open no alert.
  f.session->receivedNotification(
      QJsonDocument::fromJson(R"({"aps":{"alert":"Ann Lee sent you a message"}})").object());
  f.session->receivedNotification(QJsonDocument::fromJson(R"({"aps":{}})").object());
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

  // Any other alert text opens exactly one alert. It has an empty title, the text as its message
  // and a single OK button.
  f.session->receivedNotification(QJsonDocument::fromJson(R"({"aps":{"alert":"You were hired"}})").object());
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  const halvery::AlertView* alert = halvery_test::openAlerts().first();
  EXPECT_TRUE(alert->title().isEmpty());
  EXPECT_EQ(alert->message(), QStringLiteral("You were hired"));
  EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
  // The alert is dismissed so that it does not outlive the test.
  halvery_test::dismissAlerts();
}
