/*
 * Helpers the inbox screen uses on its conversation summary lists: ordering them, telling whether
 * a new list changes anything, and finding a partner's row.
 */
#include "messages/HVInboxLogic.h"

#include <algorithm>

namespace HVInboxLogic {

void sortInboxInfo(QList<HVConversationSummary>& inboxInfo) {
  std::stable_sort(inboxInfo.begin(), inboxInfo.end(),
                   [](const HVConversationSummary& a, const HVConversationSummary& b) {
                     // With one side undated, a goes first only when it alone has a last message;
                     // two undated summaries compare equal, so stable_sort keeps their order.
                     if (!a.lastMessage || !b.lastMessage) return a.lastMessage && !b.lastMessage;
                     return a.lastMessage->date > b.lastMessage->date;
                   });
}

bool showsSameRows(const QList<HVConversationSummary>& received, const QList<HVConversationSummary>& shown) {
  return received == shown;
}

qsizetype indexOfPartner(const QList<HVConversationSummary>& inboxInfo, std::int32_t id) {
  for (qsizetype i = 0; i < inboxInfo.size(); ++i) {
    if (inboxInfo[i].partnerID() == id) return i;
  }
  return -1;
}

}  // namespace HVInboxLogic
