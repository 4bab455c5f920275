#include "app/session/HVSessionConversations.h"

#include <QPointer>

#include <cmath>

#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "platform/networking/HttpTransport.h"
#include "platform/networking/Json.h"
#include "platform/system/Log.h"
#include "platform/system/Timer.h"
#include "platform/widgets/AlertView.h"

namespace json = halvery::json;

HVSessionConversations::HVSessionConversations(HVLoginModel& session, HVContext& context)
    : HVSessionArea(session, context) {}

HVSessionConversations::~HVSessionConversations() = default;

void HVSessionConversations::setMessageDelegate(HVMessageUpdateDelegate* delegate) {
  if (delegate != m_messageDelegate) m_openConversationPartner.reset();
  m_messageDelegate = delegate;
}

void HVSessionConversations::forget(const HVSessionListener* listener) {
  if (m_inboxDelegate && static_cast<const HVSessionListener*>(m_inboxDelegate) == listener)
    m_inboxDelegate = nullptr;
  if (m_messageDelegate && static_cast<const HVSessionListener*>(m_messageDelegate) == listener) {
    m_messageDelegate = nullptr;
    m_openConversationPartner.reset();
  }
}

void HVSessionConversations::retrieveInboxInfo() {
  if (!m_session.loggedInUser()) return;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/list"),
      {{QStringLiteral("user_id"), integer(m_session.loggedInUser()->userID)},
       {QStringLiteral("token"), m_session.loggedInUser()->userToken}},
      [self, round = m_joiningRound](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors getting conversations: %1").arg(errorText(errors));
          return;
        }
        self->parseInboxInfo(reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray());
      });
}

void HVSessionConversations::parseInboxInfo(const QJsonArray& entries) {
  m_inboxInfo.clear();
  std::int64_t total = 0;
  for (const QJsonValue& value : entries) {
    const QJsonObject entry = value.toObject();
    HVConversationSummary summary;
    summary.userInfo = entry.value(QStringLiteral("sender")).toObject();
    // A conversation with nobody the backend could name is none: its row would
    // open a conversation with user 0.
    if (!hvHasIdentifier(summary.userInfo)) continue;
    summary.unreadMessages = json::int64Value(entry.value(QStringLiteral("unread_messages")));
    const QJsonValue last = entry.value(QStringLiteral("last_message"));
    if (last.isObject()) {
      const QJsonObject message = last.toObject();
      summary.lastMessage = HVConversationSummary::LastMessage{
          hvDateFromSeconds(json::number(message.value(QStringLiteral("ts")))),
          message.value(QStringLiteral("contents")).toString()};
    }
    total += summary.unreadMessages;
    m_inboxInfo.append(summary);
  }
  m_menuMessagesCount = total;
  if (m_inboxDelegate) m_inboxDelegate->inboxUpdated(m_inboxInfo);
}

namespace {

// The backend sends at most this many messages of a conversation, and of the unread ones.
constexpr qsizetype kMaxMessages = 500;

// The reply's list of messages; errors when it holds more than the backend sends.
QJsonArray messagesOf(const std::optional<QJsonObject>& reply, QStringList& errors) {
  const QJsonArray list = reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray();
  if (list.size() <= kMaxMessages) return list;
  errors << halvery::tooLargeText();
  return {};
}

}  // namespace

void HVSessionConversations::retrieveMessageHistoryByUserID(std::int32_t userID) {
  if (!m_session.loggedInUser() || !hvIsIdentifier(userID)) return;
  // The reply belongs to the conversation open now; it is dropped when another
  // one has been opened (or this one closed) by the time it arrives.
  m_openConversationPartner = userID;
  HVMessageUpdateDelegate* asker = m_messageDelegate;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/conversation"),
      {{QStringLiteral("user_id_1"), integer(m_session.loggedInUser()->userID)},
       {QStringLiteral("user_id_2"), integer(userID)},
       {QStringLiteral("token"), m_session.loggedInUser()->userToken}},
      [self, userID, asker, round = m_joiningRound](const std::optional<QJsonObject>& reply,
                                                    QStringList errors) {
        if (!self) return;
        const QJsonArray envelopes = messagesOf(reply, errors);
        if (!errors.isEmpty()) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors getting the conversation: %1").arg(errorText(errors));
          return;
        }
        if (!self->m_messageDelegate || self->m_messageDelegate != asker ||
            self->m_openConversationPartner != userID) {
          return;
        }
        QList<std::shared_ptr<HVMessage>> messages;
        for (const QJsonValue& envelope : envelopes) {
          messages.prepend(HVMessage::initWithDictionary(envelope.toObject()));
        }
        self->m_messageDelegate->processMessages(messages);
      });
}

void HVSessionConversations::markMessagesAsViewedForUser(std::int32_t userID) {
  if (!m_session.loggedInUser() || !hvIsIdentifier(userID)) return;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/viewed"),
      {{QStringLiteral("receiver_id"), integer(m_session.loggedInUser()->userID)},
       {QStringLiteral("sender_id"), integer(userID)},
       {QStringLiteral("ts"), decimal(QDateTime::currentMSecsSinceEpoch() / 1000.0)},
       {QStringLiteral("token"), m_session.loggedInUser()->userToken}},
      [self, userID](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors marking messages viewed: %1").arg(errorText(errors));
          return;
        }
        std::int64_t lowered = 0;
        for (HVConversationSummary& summary : self->m_inboxInfo) {
          if (json::anyInt32(summary.userInfo.value(QStringLiteral("id"))) != userID) continue;
          lowered = summary.unreadMessages;
          summary.unreadMessages = 0;
        }
        self->m_menuMessagesCount -= lowered;
      });
}

void HVSessionConversations::sendMessage(const QString& message, std::int32_t receiverID,
                                         const QDateTime& date) {
  if (!m_session.loggedInUser() || !hvIsIdentifier(receiverID)) return;
  HVMessageUpdateDelegate* sender = m_messageDelegate;
  QPointer<HVSessionConversations> self(this);
  // In a form body: an address holds at most 8 KB, a few hundred characters of a script beyond Latin.
  m_context.handler->sendHVPostRequestWithTrailingURL(
      QStringLiteral("message/create"),
      {{QStringLiteral("token"), m_session.loggedInUser()->userToken},
       {QStringLiteral("sender_id"), integer(m_session.loggedInUser()->userID)},
       {QStringLiteral("receiver_id"), integer(receiverID)},
       {QStringLiteral("contents"), message},
       {QStringLiteral("date"), decimal(date.toMSecsSinceEpoch() / 1000.0)}},
      [self, message, receiverID, sender](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self) return;
        if (errors.isEmpty()) {
          self->retrieveInboxInfo();
          return;
        }
        qCWarning(halvery::lcSession).noquote()
            << QStringLiteral("errors sending a message: %1").arg(errorText(errors));
        // Told only to the conversation that sent it, while it is still open.
        if (self->m_messageDelegate && self->m_messageDelegate == sender) {
          self->m_messageDelegate->messageSendingFailed(message, receiverID, errors);
        }
      });
}

void HVSessionConversations::setUpdateInterval(double seconds) {
  delete m_pollTimer;
  m_pollTimer = halvery::makeTimer(m_context.timers, this);
  connect(m_pollTimer, &halvery::Timer::timeout, this, &HVSessionConversations::getUnreadMessages);
  m_pollTimer->start(std::max(1, int(std::lround(seconds * 1000))), true);
}

void HVSessionConversations::getUnreadMessages() {
  if (!m_session.loggedIn() || !m_session.loggedInUser()) return;
  if (!m_pollRound.expired()) return;  // the previous round has not answered yet
  auto round = std::make_shared<bool>();
  m_pollRound = round;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/get_unread"),
      {{QStringLiteral("receiver_id"), integer(m_session.loggedInUser()->userID)},
       {QStringLiteral("token"), m_session.loggedInUser()->userToken}},
      [self, round](const std::optional<QJsonObject>& reply, QStringList errors) {
        if (!self) return;
        const QJsonArray envelopes = messagesOf(reply, errors);
        if (!errors.isEmpty()) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors getting unread messages: %1").arg(errorText(errors));
          return;
        }
        // Messages from somebody the backend could name.
        qsizetype count = 0;
        for (const QJsonValue& envelope : envelopes) {
          if (hvHasIdentifier(envelope.toObject().value(QStringLiteral("sender")).toObject())) ++count;
        }
        if (count == 0) return;
        self->m_joiningRound = round;
        if (self->m_messageDelegate) self->m_messageDelegate->updateMessages();
        if (self) self->retrieveInboxInfo();
        if (self) self->m_joiningRound.reset();
      });
}

void HVSessionConversations::receivedNotification(const QJsonObject& payload) {
  const QJsonValue alert = payload.value(QStringLiteral("aps")).toObject().value(QStringLiteral("alert"));
  if (!alert.isString()) return;
  const QString text = alert.toString();
  if (text.contains(QStringLiteral("sent you a message"))) return;  // the poll picks it up
  auto* view = new halvery::AlertView(QString(), text, nullptr, QStringLiteral("OK"), {});
  view->show();
}
