/*
 * Tests the pure inbox and conversation helpers of HVInboxLogic and HVConversationLogic on
 * hand-built summaries, messages, users and agreements, with no widgets or network involved. Every
 * date is an offset from one fixed UTC noon, so "today", "earlier days" and "minutes ago" come out
 * the same on every run. The builders summary, message and agreement fill only the fields these
 * helpers read. Table-driven tests stream each case's name into the assertion so a failure says
 * which case broke.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "messages/HVConversationLogic.h"
#include "messages/HVInboxLogic.h"
#include "platform/system/DateFunctions.h"

namespace {

namespace logic = HVConversationLogic;

// Reference instant in UTC; splitMessages receives it as "now" together with the "UTC" zone, so
// the day boundary falls at midnight of this same date.
const QDateTime kNoon = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// The partner id comes from userInfo; a nullopt minutesAgo leaves lastMessage unset, giving an
// undated row. For example, summary(2, 5) has its last message five minutes before kNoon.
HVConversationSummary summary(int id, std::optional<int> minutesAgo, int unread = 0) {
  HVConversationSummary s;
  s.userInfo = {{"id", id}, {"name", QStringLiteral("User %1").arg(id)}};
  s.unreadMessages = unread;
  // addSecs takes seconds, hence -60 times the minutes.
  if (minutesAgo) s.lastMessage = HVConversationSummary::LastMessage{kNoon.addSecs(-60 * *minutesAgo), "hi"};
  return s;
}

// Reduces a list to partner ids so sort and comparison results read as plain numbers.
QList<int> ids(const QList<HVConversationSummary>& list) {
  QList<int> out;
  for (const auto& s : list) out << s.partnerID();
  return out;
}

// The cases pin the ordering rule: newest last message first, equal dates kept in their given
// order, and undated rows placed after every dated one in their given order.
TEST(InboxLogic, NewestFirstWithUndatedAfterEveryDatedOneInTheirOrder) {
  struct Case {
    const char* what;
    QList<HVConversationSummary> given;
    QList<int> expected;
  };
  // In the second case 1 and 2 are both ten minutes old and 3 is one minute old, so 3 leads and 1
  // stays ahead of 2.
  const Case cases[] = {
      {"dated", {summary(1, 30), summary(2, 5), summary(3, 60)}, {2, 1, 3}},
      {"equal dates keep their order", {summary(1, 10), summary(2, 10), summary(3, 1)}, {3, 1, 2}},
      {"undated last, stably",
       {summary(1, std::nullopt), summary(2, 50), summary(3, std::nullopt), summary(4, 5)},
       {4, 2, 1, 3}},
      {"only undated", {summary(5, std::nullopt), summary(6, std::nullopt)}, {5, 6}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    // The table is const, so each case sorts its own copy in place.
    QList<HVConversationSummary> list = c.given;
    HVInboxLogic::sortInboxInfo(list);
    EXPECT_EQ(ids(list), c.expected) << c.what;
  }
}

// A list with a swapped order, a changed unread count (2 to 3), a changed date (30 to 29 minutes
// ago) or a different length must all count as a change.
TEST(InboxLogic, ARowChangeOrAnotherOrderIsARealChange) {
  const QList<HVConversationSummary> shown{summary(2, 5), summary(1, 30, 2)};
  EXPECT_TRUE(HVInboxLogic::showsSameRows(shown, shown));
  EXPECT_TRUE(HVInboxLogic::showsSameRows({}, {}));
  EXPECT_FALSE(HVInboxLogic::showsSameRows({summary(1, 30, 2), summary(2, 5)}, shown));
  EXPECT_FALSE(HVInboxLogic::showsSameRows({summary(2, 5), summary(1, 30, 3)}, shown));
  EXPECT_FALSE(HVInboxLogic::showsSameRows({summary(2, 5), summary(1, 29, 2)}, shown));
  EXPECT_FALSE(HVInboxLogic::showsSameRows({summary(2, 5)}, shown));
  // indexOfPartner gives the row position by partner id, or -1 when no row has that partner.
  EXPECT_EQ(HVInboxLogic::indexOfPartner(shown, 1), 1);
  EXPECT_EQ(HVInboxLogic::indexOfPartner(shown, 9), -1);
}

// Sender and receiver are JSON objects with an id, which is what the pair filter compares.
std::shared_ptr<HVMessage> message(int from, int to, const QDateTime& date, const QString& body = "x") {
  auto m = std::make_shared<HVMessage>();
  m->senderInfo = {{"id", from}, {"name", "n"}};
  m->receiverInfo = {{"id", to}, {"name", "n"}};
  m->creationDate = date;
  m->messageBody = body;
  return m;
}

// Of the seven messages, only the four between me and partner, in either direction, are kept.
// Those on kNoon's UTC date go to today in delivery order (11:50 before 11:00, not sorted); the
// rest go to history sorted oldest first.
TEST(ConversationLogic, KeepsOnlyThePairAndSplitsTodayFromEarlierDays) {
  const int me = 1, partner = 2, other = 3;
  const QList<std::shared_ptr<HVMessage>> delivered{
      message(partner, me, kNoon.addSecs(-600), "today b"),
      message(me, partner, kNoon.addDays(-1), "yesterday"),
      message(other, me, kNoon, "third party to me"),
      message(partner, other, kNoon, "partner to a third party"),
      message(me, other, kNoon, "me to a third party"),
      message(me, partner, kNoon.addSecs(-3600), "today a"),
      message(partner, me, kNoon.addDays(-3), "three days ago"),
  };
  const logic::Split split = logic::splitMessages(delivered, me, partner, kNoon, QStringLiteral("UTC"));
  QStringList history, today;
  for (const auto& m : split.history) history << m->messageBody;
  for (const auto& m : split.today) today << m->messageBody;
  EXPECT_EQ(history, QStringList({"three days ago", "yesterday"}));  // oldest first
  EXPECT_EQ(today, QStringList({"today b", "today a"}));             // as delivered

  // Messages that involve only one of the pair produce empty halves.
  const logic::Split strangers = logic::splitMessages(
      {message(other, me, kNoon), message(other, partner, kNoon)}, me, partner, kNoon, QStringLiteral("UTC"));
  EXPECT_TRUE(strangers.history.isEmpty());
  EXPECT_TRUE(strangers.today.isEmpty());
}

TEST(ConversationLogic, RowHeightsAndTheRowToScrollTo) {
  // Heights up to 40 give a floor of 70; above that the result is the input plus 30, so 41 gives
  // 71 and 120 gives 150.
  EXPECT_EQ(logic::rowHeight(20), 70);
  EXPECT_EQ(logic::rowHeight(40), 70);
  EXPECT_EQ(logic::rowHeight(41), 71);
  EXPECT_EQ(logic::rowHeight(120), 150);

  struct Case {
    qsizetype history, today;
    std::optional<halvery::IndexPath> target;
  };
  // Section 0 holds history and section 1 holds today: with three history rows and none today the
  // target is the last history row {0, 2}; with two today rows it is the last today row {1, 1}.
  const Case cases[] = {{0, 0, std::nullopt},
                        {0, 4, std::nullopt},
                        {3, 0, halvery::IndexPath{0, 2}},
                        {3, 2, halvery::IndexPath{1, 1}}};
  for (const Case& c : cases)
    EXPECT_EQ(logic::scrollTarget(c.history, c.today), c.target) << c.history << " " << c.today;
}

// localCopy builds a message from the two users: sender and receiver info each carry id, name and
// avatar_url, with a JSON null where the user has no picture.
TEST(ConversationLogic, TheLocalCopyCarriesBothPartiesWithNullForNoPicture) {
  auto me = HVUser::initWithDictionary({{"id", 7}, {"name", "Dana Me"}, {"avatar_url", "http://x/me.jpg"}});
  auto partner =
      HVUser::initWithDictionary({{"id", 9}, {"name", "Pat Partner"}, {"avatar_url", QJsonValue()}});
  const auto copy = logic::localCopy(*me, *partner, "hello", kNoon);
  EXPECT_EQ(copy->messageBody, "hello");
  EXPECT_EQ(copy->creationDate, kNoon);
  EXPECT_EQ(copy->senderInfo,
            QJsonObject({{"id", 7}, {"name", "Dana Me"}, {"avatar_url", "http://x/me.jpg"}}));
  EXPECT_EQ(copy->receiverInfo,
            QJsonObject({{"id", 9}, {"name", "Pat Partner"}, {"avatar_url", QJsonValue()}}));
  EXPECT_EQ(copy->senderID(), 7);
  EXPECT_EQ(copy->receiverID(), 9);
}

// userTwo is whichever of ids 1 and 2 is not userOne; the fixed creation date is what the "NDA
// sent on" text formats.
std::shared_ptr<HVNDA> agreement(int userOne, bool oneAccepted, bool twoAccepted,
                                 std::optional<QDateTime> accepted) {
  auto nda = std::make_shared<HVNDA>();
  nda->ndaID = 5;
  nda->userOneID = userOne;
  nda->userTwoID = userOne == 1 ? 2 : 1;
  nda->userOneAccepted = oneAccepted;
  nda->userTwoAccepted = twoAccepted;
  nda->creationDate = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
  nda->acceptedDate = accepted;
  return nda;
}

TEST(ConversationLogic, AgreementStatesTextsAndPolls) {
  // Format pattern, time zone and locale used for every date in the status texts.
  const halvery::DateFormatter dates(QStringLiteral("MM/dd/YY"), QStringLiteral("UTC"),
                                     QStringLiteral("en_US"));
  const QDateTime acceptedOn(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC);
  using S = logic::AgreementState;
  struct Case {
    const char* what;
    std::shared_ptr<HVNDA> nda;
    S state;
    QString text;
    int next;
  };
  // With the viewer as user 1: no agreement gives None and a 1000 ms poll; user 1 sent it (user
  // one accepted) gives SentByMe and a 5000 ms poll; any other case without both acceptances gives
  // ToAccept with no text; both accepted gives Accepted and nextPollMs 0, with the lines joined by
  // \r and "and accepted" when there is no accepted date.
  const Case cases[] = {
      {"none", nullptr, S::None, "", 1000},
      {"sent by me", agreement(1, true, false, std::nullopt), S::SentByMe, "NDA sent on 03/02/26", 5000},
      {"sent by the partner", agreement(2, true, false, std::nullopt), S::ToAccept, "", 5000},
      {"nobody accepted", agreement(1, false, false, std::nullopt), S::ToAccept, "", 5000},
      {"only user two accepted", agreement(1, false, true, std::nullopt), S::ToAccept, "", 5000},
      {"accepted on a date", agreement(2, true, true, acceptedOn), S::Accepted,
       "NDA sent on 03/02/26\raccepted on 03/04/26", 0},
      {"accepted without a date", agreement(1, true, true, std::nullopt), S::Accepted,
       "NDA sent on 03/02/26\rand accepted", 0},
  };
  for (const Case& c : cases) {
    const logic::AgreementStatus status = logic::agreementStatus(c.nda.get(), 1, dates);
    EXPECT_EQ(status.state, c.state) << c.what;
    EXPECT_EQ(status.text, c.text) << c.what;
    EXPECT_EQ(status.nextPollMs, c.next) << c.what;
  }
}

// With no agreement the viewer is the sender; with one whose userOne is the partner, the partner
// is the sender and the viewer the receiver.
TEST(ConversationLogic, TheSenderOfTheAgreementIsTheDisclosingPartyOnBothSides) {
  auto me = HVUser::initWithDictionary({{"id", 1}, {"name", "Dana Me"}});
  auto partner = HVUser::initWithDictionary({{"id", 2}, {"name", "Pat Partner"}});
  const auto toSend = logic::agreementParties(nullptr, *me, *partner);
  EXPECT_EQ(toSend.sender, "Dana Me");
  EXPECT_EQ(toSend.receiver, "Pat Partner");
  const auto fromPartner = agreement(2, true, false, std::nullopt);
  const auto toAccept = logic::agreementParties(fromPartner.get(), *me, *partner);
  EXPECT_EQ(toAccept.sender, "Pat Partner");
  EXPECT_EQ(toAccept.receiver, "Dana Me");
}

}  // namespace
