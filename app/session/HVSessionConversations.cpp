/*
 * Keeps the signed-in user's conversations: the inbox summaries with the menu's unread total, the
 * history of the conversation the message listener has open, sending, marking as read, and a
 * timer-driven unread poll. Requests go through the context's handler. Each callback first checks
 * through a QPointer that this area still exists, then where it matters whether the listener that
 * asked is still the current one. The inbox listener hears of each new list or failure through
 * setInboxInfo and inboxFailedToLoad. A poll round is a shared token held by every request the
 * poll's answer starts, and a new poll is sent only after all of them have let go of it.
 */
#include "app/session/HVSessionConversations.h"

#include <QPointer>

#include <cmath>

#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "platform/system/Log.h"
#include "platform/system/Timer.h"
#include "platform/widgets/AlertView.h"

HVSessionConversations::HVSessionConversations(HVLoginModel& session, HVContext& context)
    : HVSessionArea(session, context) {}

HVSessionConversations::~HVSessionConversations() = default;

// Switching to another message listener forgets the open conversation, so a history reply asked
// for by the old listener is dropped.
void HVSessionConversations::setMessageDelegate(HVMessageUpdateDelegate* delegate) {
  if (delegate != m_messageDelegate) m_openConversationPartner.reset();
  m_messageDelegate = delegate;
}

// Whichever delegate matches the departing listener is cleared, so no later reply calls into it.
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
  m_context.handler->send(
      HVMessagesList{}, [self, round = m_joiningRound](const HVOutcome<HVMessagesList::Result>& outcome) {
        if (!self) return;
        if (!outcome) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors getting conversations: %1").arg(errorText(outcome.errors()));
          // A session that ended is said once, by the session.
          if (outcome.error().failure != HVFailure::SessionEnded) self->inboxFailedToLoad(outcome.errors());
          return;
        }
        // A successful reply replaces the summaries and clears any earlier load failure.
        self->setInboxInfo(*outcome);
      });
}

void HVSessionConversations::parseSignInConversations(
    const HVOutcome<QList<HVConversationSummary>>& summaries) {
  if (summaries) return setInboxInfo(*summaries);
  qCWarning(halvery::lcSession).noquote()
      << QStringLiteral("errors reading conversations: %1").arg(errorText(summaries.errors()));
  // These are a new sign-in's: what the last account had is none of them.
  setInboxInfo({});
  inboxFailedToLoad(summaries.errors());
}

// The menu count is the sum of the unread messages; e.g. summaries with 2, 0 and 5 unread give 7.
void HVSessionConversations::setInboxInfo(QList<HVConversationSummary> summaries) {
  m_inboxInfo = std::move(summaries);
  m_inboxLoadFailed = false;
  std::int64_t total = 0;
  for (const HVConversationSummary& summary : std::as_const(m_inboxInfo)) total += summary.unreadMessages;
  m_menuMessagesCount = total;
  if (m_inboxDelegate) m_inboxDelegate->inboxUpdated(m_inboxInfo);
}

void HVSessionConversations::inboxFailedToLoad(const QStringList& errors) {
  m_inboxLoadFailed = true;
  if (m_inboxDelegate) m_inboxDelegate->inboxFailedToLoad(errors);
}

void HVSessionConversations::retrieveMessageHistoryByUserID(std::int32_t userID) {
  if (!m_session.loggedInUser() || !hvIsIdentifier(userID)) return;
  // The reply belongs to the conversation open now; it is dropped when another
  // one has been opened (or this one closed) by the time it arrives.
  m_openConversationPartner = userID;
  // The listener asking now is remembered, so a reply that arrives after another listener took
  // over is dropped.
  HVMessageUpdateDelegate* asker = m_messageDelegate;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->send(
      HVMessagesConversation{userID}, [self, userID, asker, round = m_joiningRound](
                                          const HVOutcome<HVMessagesConversation::Result>& outcome) {
        if (!self) return;
        if (!outcome) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors getting the conversation: %1").arg(errorText(outcome.errors()));
        }
        // The failure is logged above even when the reply is dropped here.
        if (!self->m_messageDelegate || self->m_messageDelegate != asker ||
            self->m_openConversationPartner != userID) {
          return;
        }
        // A session that ended is said once, by the session.
        if (!outcome && outcome.error().failure == HVFailure::SessionEnded) return;
        if (!outcome) {
          // Otherwise a conversation that never loaded would look like one with no messages.
          self->m_messageDelegate->messagesFailedToLoad(outcome.errors());
          return;
        }
        // The listener takes them newest first.
        QList<std::shared_ptr<HVMessage>> messages;
        // Prepending reverses the server's order, e.g. messages A, B, C are handed over as C, B,
        // A.
        for (const std::shared_ptr<HVMessage>& message : *outcome) messages.prepend(message);
        self->m_messageDelegate->processMessages(messages);
      });
}

void HVSessionConversations::markMessagesAsViewedForUser(std::int32_t userID) {
  if (!m_session.loggedInUser() || !hvIsIdentifier(userID)) return;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->send(
      HVMessagesViewed{userID, QDateTime::currentDateTimeUtc()},
      [self, userID](const HVOutcome<HVNoResult>& outcome) {
        if (!self) return;
        if (!outcome) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors marking messages viewed: %1").arg(errorText(outcome.errors()));
          return;
        }
        // On success the partner's summary goes to zero unread, and the menu count is lowered by
        // what it held, without reloading the inbox.
        std::int64_t lowered = 0;
        for (HVConversationSummary& summary : self->m_inboxInfo) {
          if (summary.partnerID() != userID) continue;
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
  m_context.handler->send(HVMessageCreate{receiverID, message, date},
                          [self, message, receiverID, sender](const HVOutcome<HVNoResult>& outcome) {
                            if (!self) return;
                            if (outcome) {
                              // A sent message changes the inbox summaries, so they are reloaded.
                              self->retrieveInboxInfo();
                              return;
                            }
                            const QStringList errors = outcome.errors();
                            qCWarning(halvery::lcSession).noquote()
                                << QStringLiteral("errors sending a message: %1").arg(errorText(errors));
                            // Told only to the conversation that sent it, while it is still open, and
                            // not of a session that ended: the session says that once.
                            if (self->m_messageDelegate && self->m_messageDelegate == sender &&
                                outcome.error().failure != HVFailure::SessionEnded) {
                              self->m_messageDelegate->messageSendingFailed(message, receiverID, errors);
                            }
                          });
}

void HVSessionConversations::setUpdateInterval(double seconds) {
  // Deleting the old timer first leaves only one timer polling; deleting a null pointer does
  // nothing.
  delete m_pollTimer;
  m_pollTimer = halvery::makeTimer(m_context.timers, this);
  connect(m_pollTimer, &halvery::Timer::timeout, this, &HVSessionConversations::getUnreadMessages);
  // For example, 2.5 seconds gives 2500 ms. Anything under half a millisecond would round to 0, so
  // it is raised to 1.
  m_pollTimer->start(std::max(1, int(std::lround(seconds * 1000))), true);
}

void HVSessionConversations::stopPolling() {
  delete m_pollTimer;
  m_pollTimer = nullptr;
}

void HVSessionConversations::getUnreadMessages() {
  if (!m_session.loggedIn() || !m_session.loggedInUser()) return;
  if (!m_pollRound.expired()) return;  // the previous round has not answered yet
  // The token is a fresh shared object that m_pollRound only watches, so it expires once the last
  // request holding it has answered.
  auto round = std::make_shared<bool>();
  m_pollRound = round;
  QPointer<HVSessionConversations> self(this);
  m_context.handler->send(HVMessagesGetUnread{}, [self, round](const HVOutcome<qsizetype>& outcome) {
    if (!self) return;
    if (!outcome) {
      qCWarning(halvery::lcSession).noquote()
          << QStringLiteral("errors getting unread messages: %1").arg(errorText(outcome.errors()));
      return;
    }
    // Zero unread means nothing changed, so no reloads are started.
    if (*outcome == 0) return;
    // While this is set, every reload started from here captures the same token and joins this
    // round.
    self->m_joiningRound = round;
    if (self->m_messageDelegate) self->m_messageDelegate->updateMessages();
    // The listener's call may have destroyed this area, so self is checked again before each
    // further step.
    if (self) self->retrieveInboxInfo();
    // The reset keeps requests sent later, outside this answer, out of the round.
    if (self) self->m_joiningRound.reset();
  });
}

void HVSessionConversations::receivedNotification(const QJsonObject& payload) {
  // Reads payload["aps"]["alert"]. A missing alert, or one that is not a plain string, is ignored.
  const QJsonValue alert = payload.value(QStringLiteral("aps")).toObject().value(QStringLiteral("alert"));
  if (!alert.isString()) return;
  const QString text = alert.toString();
  if (text.contains(QStringLiteral("sent you a message"))) return;  // the poll picks it up
  // Other notifications are shown in an alert with an empty title and a single OK button.
  auto* view = new halvery::AlertView(QString(), text, nullptr, QStringLiteral("OK"), {});
  view->show();
}

void HVSessionConversations::blockUser(std::int32_t partnerID,
                                       HVRequestCompletion<HVMessagesBlockUser> completion) {
  QPointer<HVSessionConversations> self(this);
  m_context.handler->send(HVMessagesBlockUser{partnerID},
                          [self, completion = std::move(completion)](const HVOutcome<HVNoResult>& outcome) {
                            // The blocked partner's conversation leaves the backend's list.
                            if (self && outcome) self->retrieveInboxInfo();
                            // The completion hears of the outcome even when this area is gone.
                            if (completion) completion(outcome);
                          });
}
