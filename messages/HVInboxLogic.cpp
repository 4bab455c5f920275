#include "messages/HVInboxLogic.h"

#include <algorithm>

#include "app/HVUser.h"
#include "platform/networking/Json.h"

namespace HVInboxLogic {

void sortInboxInfo(QList<HVConversationSummary>& inboxInfo) {
  std::stable_sort(inboxInfo.begin(), inboxInfo.end(),
                   [](const HVConversationSummary& a, const HVConversationSummary& b) {
                     if (!a.lastMessage || !b.lastMessage) return a.lastMessage && !b.lastMessage;
                     return a.lastMessage->date > b.lastMessage->date;
                   });
}

bool showsSameRows(const QList<HVConversationSummary>& received, const QList<HVConversationSummary>& shown) {
  return received == shown;
}

std::int32_t partnerID(const HVConversationSummary& summary) {
  return halvery::json::anyInt32(summary.userInfo.value(QStringLiteral("id")));
}

QString partnerName(const HVConversationSummary& summary) {
  return summary.userInfo.value(QStringLiteral("name")).toString();
}

QString partnerPhotoURL(const HVConversationSummary& summary) {
  return summary.userInfo.value(QStringLiteral("avatar_url")).toString();
}

std::shared_ptr<HVUser> partner(const HVConversationSummary& summary) {
  return HVUser::initWithDictionary(summary.userInfo);
}

qsizetype indexOfPartner(const QList<HVConversationSummary>& inboxInfo, std::int32_t id) {
  for (qsizetype i = 0; i < inboxInfo.size(); ++i) {
    if (partnerID(inboxInfo[i]) == id) return i;
  }
  return -1;
}

}  // namespace HVInboxLogic
