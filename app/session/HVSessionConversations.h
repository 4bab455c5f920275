#pragma once
// The session's conversations: the inbox summaries and the unread count of the
// menu, one conversation's history, sending, marking as read, the unread poll
// and the push payloads that are not messages.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/HVLoginModel.h"
#include "app/requests/HVMessageRequests.h"
#include "app/session/HVSessionArea.h"

namespace halvery {
class Timer;
}

class HVSessionConversations : public HVSessionArea {
 public:
  HVSessionConversations(HVLoginModel& session, HVContext& context);
  ~HVSessionConversations() override;

  void retrieveInboxInfo();
  void parseInboxInfo(const QList<HVConversationSummary>& summaries) { setInboxInfo(summaries); }
  // The sign-in reply's conversations, or why they could not be read.
  void parseSignInConversations(const HVOutcome<QList<HVConversationSummary>>& summaries);
  void retrieveMessageHistoryByUserID(std::int32_t userID);
  void markMessagesAsViewedForUser(std::int32_t userID);
  void sendMessage(const QString& message, std::int32_t receiverID, const QDateTime& date);
  void setUpdateInterval(double seconds);
  // No more polls until the next setUpdateInterval.
  void stopPolling();
  void getUnreadMessages();
  void receivedNotification(const QJsonObject& payload);
  // Blocks a partner; once the backend has, the summaries are reloaded before
  // the completion hears of it.
  void blockUser(std::int32_t partnerID, HVRequestCompletion<HVMessagesBlockUser> completion);

  const QList<HVConversationSummary>& inboxInfo() const { return m_inboxInfo; }
  bool inboxLoadFailed() const { return m_inboxLoadFailed; }
  std::int64_t menuMessagesCount() const { return m_menuMessagesCount; }
  void setMenuMessagesCount(std::int64_t count) { m_menuMessagesCount = count; }
  halvery::Timer* unreadPollTimer() const { return m_pollTimer; }

  HVMessageUpdateDelegate* messageDelegate() const { return m_messageDelegate; }
  void setMessageDelegate(HVMessageUpdateDelegate* delegate);
  InboxUpdateDelegate* inboxDelegate() const { return m_inboxDelegate; }
  void setInboxDelegate(InboxUpdateDelegate* delegate) { m_inboxDelegate = delegate; }
  void forget(const HVSessionListener* listener);

 private:
  // The summaries are these now: the unread count follows and the inbox listener hears of it.
  void setInboxInfo(QList<HVConversationSummary> summaries);
  // The summaries could not be loaded: the inbox listener hears of it.
  void inboxFailedToLoad(const QStringList& errors);

  QList<HVConversationSummary> m_inboxInfo;
  bool m_inboxLoadFailed = false;
  std::int64_t m_menuMessagesCount = 0;
  halvery::Timer* m_pollTimer = nullptr;
  HVMessageUpdateDelegate* m_messageDelegate = nullptr;
  InboxUpdateDelegate* m_inboxDelegate = nullptr;
  // The conversation whose history was asked for last by the message listener.
  std::optional<std::int32_t> m_openConversationPartner;
  // A poll round: the unread poll and the reloads its answer starts. Each of their
  // requests holds it until it has answered; no poll is sent while one is held, so
  // a slow server never gathers polls that fill the connections to it.
  std::weak_ptr<void> m_pollRound;
  // Set while a poll's answer is handled: the round that reloads sent now belong to.
  std::shared_ptr<void> m_joiningRound;
};
