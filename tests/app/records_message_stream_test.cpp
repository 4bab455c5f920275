// The conversation, the unread poll and the inbox's list read from the raw body
// in one streaming pass: the same records as the tree gives for every reply, and
// a list past its limit refused at its first entry too many.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <optional>
#include <string>

#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/requests/HVMessageRequests.h"
#include "common/RecordText.h"
#include "platform/networking/HttpTransport.h"

using halvery_test::answer;
using halvery_test::compact;

namespace {

// A null text prints as "(null)" so a decoder that leaves the body null and one that gives an
// empty string produce different lines; an empty string stays empty.
QString shownText(const QString& text) {
  return text.isNull() ? QStringLiteral("(null)") : text;
}

// One line per message, with its fields joined by " | ". The creation date is printed as
// milliseconds since the epoch so two decoders must agree to the millisecond. Only the fields
// printed here are compared by the tests below.
QStringList shown(const QList<std::shared_ptr<HVMessage>>& messages) {
  QStringList lines;
  for (const auto& m : messages) {
    lines << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                 .arg(m->messageID)
                 .arg(m->creationDate.toMSecsSinceEpoch())
                 .arg(shownText(m->messageBody), compact(m->senderInfo), compact(m->receiverInfo));
  }
  return lines;
}

// One line per conversation summary: the partner through compact, the unread count, then the last
// message's date and contents, or "no last message" when the summary holds none.
QStringList shown(const QList<HVConversationSummary>& summaries) {
  QStringList lines;
  for (const HVConversationSummary& s : summaries) {
    lines << QStringLiteral("%1 | %2 | %3")
                 .arg(compact(s.userInfo))
                 .arg(s.unreadMessages)
                 .arg(s.lastMessage ? QStringLiteral("%1 %2")
                                          .arg(s.lastMessage->date.toMSecsSinceEpoch())
                                          .arg(shownText(s.lastMessage->contents))
                                    : QStringLiteral("no last message"));
  }
  return lines;
}

// Gives a single line holding the count. This is why the unread poll's largest list is expected to
// show one line further down, however many entries it holds.
QStringList shown(qsizetype count) {
  return {QString::number(count)};
}

// A failed outcome prints "errors:" followed by its texts, so two failures match only when their
// texts match in order. A successful one goes to the overload for the value it holds.
template <class T>
QStringList shown(const HVOutcome<T>& outcome) {
  if (!outcome) return QStringList{QStringLiteral("errors:")} + outcome.errors();
  return shown(*outcome);
}

// What the request type makes of a reply read whole as a tree.
template <class R>
QStringList treeOutcome(const halvery::HttpResult& result) {
  // The whole reply is parsed as a JSON tree first. When that gives no object, the envelope's
  // error texts get the same "errors:" header that shown gives a failed outcome, so a tree failure
  // and a streaming failure can compare equal.
  const HVReply reply = HVNetworkHandler::replyOf(result);
  if (!reply.object) return QStringList{QStringLiteral("errors:")} + reply.error.texts;
  return shown(R::decode(*reply.object));
}

// One reply body under test. `what` labels the failure message, and `streamed` is what the pass's
// optional result must say.
struct Case {
  const char* what;
  const char* body;
  bool streamed;  // taken by the streaming pass, not handed to the tree
};

// Failures and documents that are not a good envelope, for every list alike.
const Case kEnvelopeCases[] = {
    // Left to the tree, which refuses them: an empty list would say there is nothing.
    {"no list", R"({"response":{"id":1}})", false},
    {"no response", R"({})", false},
    {"an empty list", R"({"response":[]})", true},
    {"another status", R"({"status":"ok","response":[]})", true},
    {"a failed envelope", R"({"status":"failed","errors":["Bad things","Worse"]})", false},
    {"a list for a document", R"([1,2])", false},
    {"response given twice", R"({"response":[],"response":[5]})", false},
    {"trailing garbage", R"({"response":[]} x)", false},
    {"cut short", R"({"response":[{"sender":{"id":8}})", false},
    {"nothing", "", false},
};

// Entries that are odd or lack fields are still taken by the pass. A key given twice inside a
// party is also taken, but a key given twice in the message or the entry is left to the tree. So
// is any syntax fault inside an entry.
const Case kMessageCases[] = {
    {"every field", R"({"response":[{"sender":{"id":8,"name":"Ann","avatar_url":null},
      "receiver":{"id":42,"name":"Bo"},"message":{"id":3,"ts":1700000000.25,"contents":"hi & bye"}}]})",
     true},
    {"values of other kinds", R"({"response":[
      {"sender":{"id":"8x"},"receiver":"someone","message":{"id":"12abc","ts":"1700000000.5 s","contents":7}},
      {"sender":[1],"message":{"id":true,"ts":true,"contents":null}},
      {"message":{"id":1.9e300,"ts":-1e30,"contents":""}},
      {"message":{"id":12345678901234567890,"ts":18446744073709551615}}]})",
     true},
    {"no message, or none that is an object",
     R"({"response":[{"sender":{"id":8}},{"message":[1,2]},{"message":"text"}]})", true},
    {"entries that are no object", R"({"response":[5,null,"text",[1],true,{}]})", true},
    {"escapes and other scripts", R"({"response":[{"sender":{"id":8,"n\u0061me":"Zo\u00eb \ud83d\ude00"},
      "message":{"c\u006fntents":"line\nbreak \"quoted\" \u00e5","id":1,"ts":1}}]})",
     true},
    {"keys no field takes", R"({"response":[{"extra":{"a":[1,{"b":null}]},"message":{"x":[true],"id":2,
      "ts":3,"contents":"c"},"sender":{"id":9}}],"more":{"k":[]}})",
     true},
    {"the same parties in every message", R"({"response":[
      {"sender":{"id":8,"name":"Ann"},"receiver":{"id":9,"name":"Bo"},"message":{"id":1,"ts":1,"contents":"a"}},
      {"sender":{"id":9,"name":"Bo"},"receiver":{"id":8,"name":"Ann"},"message":{"id":2,"ts":2,"contents":"b"}},
      {"sender":{"id":8,"name":"Ann"},"receiver":{"id":9,"name":"Bo"},"message":{"id":3,"ts":3,"contents":"c"}}]})",
     true},
    {"a party with a key given twice", R"({"response":[{"sender":{"id":1,"id":2},"message":{"id":1}}]})",
     true},
    {"a key of the message given twice", R"({"response":[{"message":{"id":1,"id":2,"ts":1}}]})", false},
    {"a party given twice", R"({"response":[{"sender":{"id":1},"sender":{"id":2}}]})", false},
    {"a fault inside a party", R"({"response":[{"sender":{"id":01},"message":{"id":1}}]})", false},
    {"a broken literal in a message", R"({"response":[{"message":{"id":1,"x":[tru]}}]})", false},
};

// The pass takes values of the wrong kind and partners with a zero, negative, text or huge id. It
// leaves to the tree any key given twice, in the entry or in its last message, and any broken
// literal inside a partner.
const Case kConversationCases[] = {
    {"every field", R"({"response":[{"last_message":{"contents":"hi","ts":1700000000.5},
      "sender":{"id":8,"name":"Ann","avatar_url":null},"unread_messages":2}]})",
     true},
    {"values of other kinds", R"({"response":[
      {"last_message":{"contents":5,"ts":"1700000000"},"sender":{"id":"9"},"unread_messages":"3"},
      {"last_message":null,"sender":{"id":10},"unread_messages":true},
      {"last_message":[1],"sender":{"id":11},"unread_messages":2.9},
      {"last_message":{},"sender":{"id":12},"unread_messages":1e300}]})",
     true},
    {"partners it could not name", R"({"response":[{"sender":{"id":0}},{"sender":"7"},{"unread_messages":1},
      {"sender":{"id":-5}},{"sender":{"id":1e308}},5,null,"text"]})",
     true},
    {"one partner in several entries", R"({"response":[
      {"last_message":{"contents":"b","ts":2},"sender":{"id":7},"unread_messages":1},
      {"last_message":null,"sender":{"id":8},"unread_messages":4},
      {"last_message":{"contents":"c","ts":3},"sender":{"id":7,"name":"Newer"},"unread_messages":2},
      {"last_message":{"contents":"a","ts":1},"sender":{"id":"7"},"unread_messages":3},
      {"last_message":{"contents":"d","ts":3},"sender":{"id":7},"unread_messages":5},
      {"last_message":{"contents":"e","ts":9},"sender":{"id":8},"unread_messages":6}]})",
     true},
    {"escapes and other scripts", R"({"response":[{"l\u0061st_message":{"contents":"\u00e5 \"q\"","ts":1},
      "sender":{"id":8,"name":"\ud83d\ude00"}}]})",
     true},
    {"a key given twice", R"({"response":[{"sender":{"id":8},"unread_messages":1,"unread_messages":2}]})",
     false},
    {"a key of the last message given twice",
     R"({"response":[{"sender":{"id":8},"last_message":{"ts":1,"ts":2}}]})", false},
    {"a fault inside a partner", R"({"response":[{"sender":{"id":8,"x":[tru]}}]})", false},
};

}  // namespace

TEST(MessageStream, AConversationAndTheUnreadPollReadAsTheTreeReadsThem) {
  // Both message decoders must print exactly the tree's lines for every case. Separately, the pass
  // must give a value exactly when the case says it reads the body itself.
  const auto check = [](const Case& c) {
    const halvery::HttpResult result = answer(QByteArray(c.body));
    EXPECT_EQ(shown(HVMessagesConversation::decodeBody(result)), treeOutcome<HVMessagesConversation>(result))
        << c.what;
    EXPECT_EQ(shown(HVMessagesGetUnread::decodeBody(result)), treeOutcome<HVMessagesGetUnread>(result))
        << c.what;
    EXPECT_EQ(HVRecordStream::messagesOfReply(result.body, kHVMaxMessages).has_value(), c.streamed) << c.what;
  };
  // The envelope cases run too, so a malformed or failed document must give the same errors from
  // both routes.
  for (const Case& c : kMessageCases) check(c);
  for (const Case& c : kEnvelopeCases) check(c);
}

TEST(MessageStream, TheInboxsListReadsAsTheTreeReadsIt) {
  const auto check = [](const Case& c) {
    const halvery::HttpResult result = answer(QByteArray(c.body));
    // The inbox's decoder is checked against the tree for its own cases and the shared envelope
    // cases, and the pass's optional against the `streamed` flag.
    EXPECT_EQ(shown(HVMessagesList::decodeBody(result)), treeOutcome<HVMessagesList>(result)) << c.what;
    EXPECT_EQ(HVRecordStream::conversationsOfReply(result.body, kHVMaxConversations).has_value(), c.streamed)
        << c.what;
  };
  for (const Case& c : kConversationCases) check(c);
  for (const Case& c : kEnvelopeCases) check(c);

  // One row per partner the backend could name, the newest where its first entry stood.
  const auto read = HVMessagesList::decodeBody(answer(kConversationCases[3].body));
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->size(), 2);
  // Row 0 is partner 7, at the place of its first entry. It takes the name, contents "c" and
  // unread count 2 of the earlier of its two ts 3 entries; the later ts 3 entry, "d", does not
  // replace it.
  EXPECT_EQ(read->at(0).userInfo.value("name"), QStringLiteral("Newer"));
  EXPECT_EQ(read->at(0).lastMessage->contents, QStringLiteral("c"));
  EXPECT_EQ(read->at(0).unreadMessages, 2);
  // Row 1 is partner 8, whose "e" at ts 9 is kept over the entry with a null last message.
  EXPECT_EQ(read->at(1).lastMessage->contents, QStringLiteral("e"));
}

// A list past its limit fails as too large, and the pass stops at its first entry
// too many: what follows is never read, here not even JSON.
TEST(MessageStream, AListPastItsLimitIsRefusedWithoutReadingFurther) {
  const std::string message =
      R"({"sender":{"id":8},"receiver":{"id":9},"message":{"id":1,"ts":1,"contents":"a"}})";
  const std::string conversation =
      R"({"sender":{"id":8},"unread_messages":1,"last_message":{"ts":1,"contents":"a"}})";
  // Builds `count` copies of `entry` joined by commas. The chop drops the last comma, then `tail`
  // is appended before the list closes, so a tail that opens with a comma adds one more entry
  // after them.
  const auto body = [](const std::string& entry, qsizetype count, const char* tail) {
    QByteArray text = R"({"response":[)";
    for (qsizetype i = 0; i < count; ++i) text += QByteArray::fromStdString(entry) + ',';
    text.chop(1);
    return text + tail + "]}";
  };
  // One more entry whose literal `tru` is not JSON, so any reader that reaches it must fail.
  const char* kBrokenTail = R"(,{"sender":{"id":tru}})";
  using Decode = std::function<QStringList(const halvery::HttpResult&)>;
  // One list reply to test: its entry text, its limit, the decoder under test, the lines its
  // fullest accepted list prints, and a member used to make a duplicate key.
  struct List {
    const char* what;
    std::string entry;
    qsizetype limit;
    Decode decode;
    qsizetype lines;  // what the largest list it takes shows
    QByteArray key;   // a member that the pass reads itself
  };
  // The conversation and the unread poll share the message entry and kHVMaxMessages. The inbox
  // uses the conversation entry and kHVMaxConversations, and since every entry names partner 8 its
  // full list prints one row.
  const List lists[] = {
      {"a conversation", message, kHVMaxMessages,
       [](const halvery::HttpResult& r) { return shown(HVMessagesConversation::decodeBody(r)); },
       kHVMaxMessages, R"("ts":1)"},
      {"the unread messages", message, kHVMaxMessages,
       [](const halvery::HttpResult& r) { return shown(HVMessagesGetUnread::decodeBody(r)); }, 1,
       R"("ts":1)"},
      // One partner, however many entries name them.
      {"the conversations", conversation, kHVMaxConversations,
       [](const halvery::HttpResult& r) { return shown(HVMessagesList::decodeBody(r)); }, 1,
       R"("unread_messages":1)"},
  };
  // The exact outcome expected for any list past its limit: the error header and the single
  // too-large text.
  const QStringList tooLarge{QStringLiteral("errors:"), halvery::tooLargeText()};
  for (const List& list : lists) {
    SCOPED_TRACE(list.what);
    // At exactly the limit the reply must decode without errors and print `lines` lines.
    const QStringList largest = list.decode(answer(body(list.entry, list.limit, "")));
    ASSERT_FALSE(largest.startsWith(QStringLiteral("errors:"))) << largest.join(u'\n').toStdString();
    EXPECT_EQ(largest.size(), list.lines);
    // One entry more must give only the too-large error.
    EXPECT_EQ(list.decode(answer(body(list.entry, list.limit + 1, ""))), tooLarge);

    // Past the limit the broken entry is never read; within it, it is.
    const halvery::HttpResult pastTheLimit = answer(body(list.entry, list.limit + 1, kBrokenTail));
    // With the broken entry after limit + 1 good ones, the outcome is still too large rather than
    // a parse error.
    EXPECT_EQ(list.decode(pastTheLimit), tooLarge);
    // replyOf finds no object in this body, so the tree cannot read it. The too-large answer must
    // come from the pass stopping before the broken entry.
    EXPECT_FALSE(HVNetworkHandler::replyOf(pastTheLimit).object.has_value());
    // With one entry fewer than the limit, the broken entry is within reach. It is read and gives
    // a different error, which proves the earlier result came from stopping at the limit.
    const QStringList withinIt = list.decode(answer(body(list.entry, list.limit - 1, kBrokenTail)));
    ASSERT_FALSE(withinIt.isEmpty());
    EXPECT_EQ(withinIt.first(), QStringLiteral("errors:"));
    EXPECT_NE(withinIt, tooLarge);

    // A reply the pass leaves to the tree (a key given twice) is not read whole either;
    // a failed envelope still gives its own texts.
    const QByteArray twice =
        body(list.entry, list.limit + 1, kBrokenTail).replace(list.key, list.key + ',' + list.key);
    EXPECT_EQ(list.decode(answer(twice)), tooLarge);
    QByteArray failed = body(list.entry, list.limit + 1, "");
    // Inserted right after the opening brace, this makes the envelope a failed one. Its own "No."
    // text must win over the too-large list.
    failed.insert(1, R"("status":"failed","errors":["No."],)");
    EXPECT_EQ(list.decode(answer(failed)), (QStringList{QStringLiteral("errors:"), QStringLiteral("No.")}));
  }
}
