#include "app/requests/HVMessageRequests.h"

#include <QJsonArray>

#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "platform/networking/HttpTransport.h"
#include "platform/networking/Json.h"

namespace json = halvery::json;

namespace {

QString seconds(const QDateTime& date) {
  return hvDecimal(date.toMSecsSinceEpoch() / 1000.0);
}

// The reply's list of messages; refused when it holds more than the backend sends.
HVOutcome<QJsonArray> messagesOf(const QJsonObject& reply) {
  QJsonArray list = reply.value(QStringLiteral("response")).toArray();
  if (list.size() > kHVMaxMessages) return HVRequestError{{halvery::tooLargeText()}};
  return list;
}

}  // namespace

HVParameters HVMessagesList::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id"), hvInteger(me.userID)}, {QStringLiteral("token"), me.token}};
}

HVMessagesList::Result HVMessagesList::decode(const QJsonObject& reply) {
  return decodeEntries(reply.value(QStringLiteral("response")).toArray());
}

HVMessagesList::Result HVMessagesList::decodeEntries(const QJsonArray& entries) {
  Result summaries;
  for (const QJsonValue& value : entries) {
    const QJsonObject entry = value.toObject();
    HVConversationSummary summary;
    summary.userInfo = entry.value(QStringLiteral("sender")).toObject();
    // Its row would open a conversation with user 0.
    if (!hvHasIdentifier(summary.userInfo)) continue;
    summary.unreadMessages = json::int64Value(entry.value(QStringLiteral("unread_messages")));
    const QJsonValue last = entry.value(QStringLiteral("last_message"));
    if (last.isObject()) {
      const QJsonObject message = last.toObject();
      summary.lastMessage = HVConversationSummary::LastMessage{
          hvDateFromSeconds(json::number(message.value(QStringLiteral("ts")))),
          message.value(QStringLiteral("contents")).toString()};
    }
    summaries.append(summary);
  }
  return summaries;
}

HVParameters HVMessagesConversation::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id_1"), hvInteger(me.userID)},
          {QStringLiteral("user_id_2"), hvInteger(partnerID)},
          {QStringLiteral("token"), me.token}};
}

HVOutcome<HVMessagesConversation::Result> HVMessagesConversation::decode(const QJsonObject& reply) {
  const HVOutcome<QJsonArray> envelopes = messagesOf(reply);
  if (!envelopes) return envelopes.error();
  Result messages;
  for (const QJsonValue& envelope : *envelopes)
    messages.append(HVMessage::initWithDictionary(envelope.toObject()));
  return messages;
}

HVParameters HVMessagesViewed::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("receiver_id"), hvInteger(me.userID)},
          {QStringLiteral("sender_id"), hvInteger(partnerID)},
          {QStringLiteral("ts"), seconds(at)},
          {QStringLiteral("token"), me.token}};
}

HVParameters HVMessageCreate::parameters(const HVCredentials& me) const {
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
  const HVOutcome<QJsonArray> envelopes = messagesOf(reply);
  if (!envelopes) return envelopes.error();
  qsizetype count = 0;
  for (const QJsonValue& envelope : *envelopes) {
    if (hvHasIdentifier(envelope.toObject().value(QStringLiteral("sender")).toObject())) ++count;
  }
  return count;
}

HVParameters HVMessagesBlockUser::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id"), hvInteger(me.userID)},
          {QStringLiteral("token"), me.token},
          {QStringLiteral("blocked_user_id"), hvInteger(blockedUserID)}};
}
