/*
 * Builds the parameters of the conversation requests and decodes the inbox, conversation and
 * unread replies. Each list can be decoded from a parsed tree (decode, which checks the list
 * through listOf) or from the raw body (decodeBody). decodeBody hands hvDecodeStreamed a streaming
 * reader capped at the same limit, plus decode. Inbox entries become HVConversationDraft values
 * whose make() builds summaries, and onePerPartner collapses them to one row per named partner.
 * The unread poll reuses the conversation decoding and counts the named senders.
 */
#include "app/requests/HVMessageRequests.h"

#include <QHash>
#include <QJsonArray>

#include "app/HVLoginModel.h"
#include "app/HVRecordFields.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVStreamedReply.h"
#include "platform/json/Json.h"
#include "platform/networking/HttpTransport.h"

namespace json = halvery::json;

namespace {

QString seconds(const QDateTime& date) {
  // Milliseconds are divided by 1000.0, so fractions survive: 1500 ms gives 1.5 seconds before
  // hvDecimal formats it.
  return hvDecimal(date.toMSecsSinceEpoch() / 1000.0);
}

// The reply's list; refused when it is none (an empty list would say there is
// nothing) or holds more entries than the backend sends.
HVOutcome<QJsonArray> listOf(const QJsonObject& reply, qsizetype limit) {
  const QJsonValue response = reply.value(QStringLiteral("response"));
  // A missing or non-array "response" is an unreadable reply, not an empty list.
  if (!response.isArray()) return HVRequestError{{HVLoginModel::kUnreadableReply}, HVFailure::Unreadable};
  QJsonArray list = response.toArray();
  // Checked before any entry is read. With a limit of 500, a list of 501 fails as too large.
  if (list.size() > limit) return HVRequestError::tooLarge();
  return list;
}

// Whether `a` is a newer state of a conversation than `b`: a later last message.
// One without a last message is older than any with one.
bool isNewer(const HVConversationSummary& a, const HVConversationSummary& b) {
  // This also makes two summaries without a last message never newer than each other, so
  // onePerPartner keeps the first of them.
  if (!a.lastMessage) return false;
  return !b.lastMessage || a.lastMessage->date > b.lastMessage->date;
}

// How many of the messages came from somebody the backend could name.
qsizetype namedSenders(const QList<std::shared_ptr<HVMessage>>& messages) {
  qsizetype count = 0;
  for (const std::shared_ptr<HVMessage>& message : messages) {
    // Messages whose senderID hvIsIdentifier rejects are left out of the count.
    if (hvIsIdentifier(message->senderID())) ++count;
  }
  return count;
}

}  // namespace

HVConversationSummary HVConversationDraft::make() const {
  HVConversationSummary summary;
  summary.userInfo = sender;
  summary.unreadMessages = unread.int64();
  // Without a last message the optional stays empty. Otherwise "ts" is read as a number of seconds
  // and converted by hvDateFromSeconds.
  if (hasLastMessage)
    summary.lastMessage =
        HVConversationSummary::LastMessage{hvDateFromSeconds(lastTs.number()), lastContents.text()};
  return summary;
}

std::int32_t HVConversationSummary::partnerID() const {
  return json::anyInt32(userInfo.value(QStringLiteral("id")));
}

QString HVConversationSummary::partnerName() const {
  return userInfo.value(QStringLiteral("name")).toString();
}

QString HVConversationSummary::partnerPhotoURL() const {
  return userInfo.value(QStringLiteral("avatar_url")).toString();
}

std::shared_ptr<HVUser> HVConversationSummary::partner() const {
  // A new user record is built from the stored dictionary on every call.
  return HVUser::initWithDictionary(userInfo);
}

HVParameters HVMessagesList::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id"), hvInteger(me.userID)}, {QStringLiteral("token"), me.token}};
}

HVOutcome<HVMessagesList::Result> HVMessagesList::decode(const QJsonObject& reply) {
  const HVOutcome<QJsonArray> entries = listOf(reply, kHVMaxConversations);
  // A refused list passes its error through unchanged.
  if (!entries) return entries.error();
  return decodeEntries(*entries);
}

HVOutcome<HVMessagesList::Result> HVMessagesList::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeStreamed<Result>(
      result,
      [](const QByteArray& body, bool* tooMany) -> std::optional<Result> {
        // The reader enforces kHVMaxConversations and reports an overflow through tooMany. Its
        // summaries then pass through the same onePerPartner as the tree path, so both paths give
        // the same rows.
        const std::optional<Result> all =
            HVRecordStream::conversationsOfReply(body, kHVMaxConversations, tooMany);
        // nullopt tells hvDecodeStreamed this body could not be read by the streaming pass.
        if (!all) return std::nullopt;
        return onePerPartner(*all);
      },
      &decode);
}

// One summary per partner the backend could name: that partner's newest (of equal
// ones the first), where their first entry stood. The backend sends one entry per
// partner; two rows of one partner would open the same conversation and count its
// unread messages twice.
HVMessagesList::Result HVMessagesList::onePerPartner(const Result& all) {
  // Example: entries A(ts 5), B, A(ts 9) give [A(ts 9), B]. A takes row 0 and B row 1, and the
  // later A replaces row 0 in place.
  Result kept;
  QHash<std::int32_t, qsizetype> rowOfPartner;
  for (const HVConversationSummary& summary : all) {
    const std::int32_t partner = summary.partnerID();
    if (!hvIsIdentifier(partner)) continue;  // its row would open a conversation with user 0
    // rowOfPartner maps each kept partner identifier to its index in kept.
    const auto row = rowOfPartner.constFind(partner);
    if (row == rowOfPartner.cend()) {
      rowOfPartner.insert(partner, kept.size());
      kept.append(summary);
    } else if (isNewer(summary, kept[*row])) {
      kept[*row] = summary;
    }
  }
  return kept;
}

HVOutcome<HVMessagesList::Result> HVMessagesList::decodeEntries(const QJsonArray& entries) {
  // Checked here too, so callers that pass entries directly, such as the sign-in reply's, are
  // capped as well.
  if (entries.size() > kHVMaxConversations) return HVRequestError::tooLarge();
  Result all;
  all.reserve(entries.size());
  for (const QJsonValue& value : entries) {
    // A non-object entry reads as an empty dictionary, giving a draft with an empty sender and no
    // last message.
    const QJsonObject entry = value.toObject();
    HVConversationDraft draft;
    draft.sender = entry.value(QStringLiteral("sender")).toObject();
    draft.unread = json::Value(entry.value(QStringLiteral("unread_messages")));
    const QJsonValue last = entry.value(QStringLiteral("last_message"));
    // Only an object counts as a last message. Null, missing or any other type leaves the summary
    // without one.
    draft.hasLastMessage = last.isObject();
    if (draft.hasLastMessage) {
      const QJsonObject message = last.toObject();
      draft.lastTs = json::Value(message.value(QStringLiteral("ts")));
      draft.lastContents = json::Value(message.value(QStringLiteral("contents")));
    }
    // Every entry yields a summary here. Dropping and deduplicating happen only in onePerPartner.
    all.append(draft.make());
  }
  return onePerPartner(all);
}

HVParameters HVMessagesConversation::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id_1"), hvInteger(me.userID)},
          {QStringLiteral("user_id_2"), hvInteger(partnerID)},
          {QStringLiteral("token"), me.token}};
}

HVOutcome<HVMessagesConversation::Result> HVMessagesConversation::decode(const QJsonObject& reply) {
  const HVOutcome<QJsonArray> envelopes = listOf(reply, kHVMaxMessages);
  if (!envelopes) return envelopes.error();
  Result messages;
  // Every element becomes a message record, in reply order, with no sender filtering here.
  for (const QJsonValue& envelope : *envelopes)
    messages.append(HVMessage::initWithDictionary(envelope.toObject()));
  return messages;
}

HVOutcome<HVMessagesConversation::Result> HVMessagesConversation::decodeBody(
    const halvery::HttpResult& result) {
  return hvDecodeStreamed<Result>(
      result,
      [](const QByteArray& body, bool* tooMany) {
        // The streaming reader returns the messages as they are, capped at kHVMaxMessages as
        // decode caps them.
        return HVRecordStream::messagesOfReply(body, kHVMaxMessages, tooMany);
      },
      &decode);
}

HVParameters HVMessagesViewed::parameters(const HVCredentials& me) const {
  // The signed-in user is the receiver and the partner the sender. "ts" is `at` in epoch seconds.
  return {{QStringLiteral("receiver_id"), hvInteger(me.userID)},
          {QStringLiteral("sender_id"), hvInteger(partnerID)},
          {QStringLiteral("ts"), seconds(at)},
          {QStringLiteral("token"), me.token}};
}

HVParameters HVMessageCreate::parameters(const HVCredentials& me) const {
  // Sent as a POST body, with the date in epoch seconds like the viewed marker's "ts".
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("sender_id"), hvInteger(me.userID)},
          {QStringLiteral("receiver_id"), hvInteger(receiverID)},
          {QStringLiteral("contents"), contents},
          {QStringLiteral("date"), seconds(date)}};
}

HVParameters HVMessagesGetUnread::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("receiver_id"), hvInteger(me.userID)}, {QStringLiteral("token"), me.token}};
}

HVOutcome<HVMessagesGetUnread::Result> HVMessagesGetUnread::decode(const QJsonObject& reply) {
  // Reusing the conversation decoding applies the same response checks and kHVMaxMessages cap
  // before counting.
  const HVOutcome<HVMessagesConversation::Result> messages = HVMessagesConversation::decode(reply);
  if (!messages) return messages.error();
  return namedSenders(*messages);
}

HVOutcome<HVMessagesGetUnread::Result> HVMessagesGetUnread::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeStreamed<Result>(
      result,
      [](const QByteArray& body, bool* tooMany) -> std::optional<Result> {
        // Both paths count with namedSenders, so the tree and the stream give the same number.
        const auto messages = HVRecordStream::messagesOfReply(body, kHVMaxMessages, tooMany);
        if (!messages) return std::nullopt;
        return namedSenders(*messages);
      },
      &decode);
}

HVParameters HVMessagesBlockUser::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id"), hvInteger(me.userID)},
          {QStringLiteral("token"), me.token},
          {QStringLiteral("blocked_user_id"), hvInteger(blockedUserID)}};
}
