#pragma once
// The inbox's rules apart from its views: the order of the conversation
// summaries, whether a new list changes what is shown, and finding a
// conversation by its partner.

#include <QList>

#include <cstdint>

#include "app/HVLoginModel.h"

namespace HVInboxLogic {

// Newest last message first. Summaries without a last message follow every
// dated one; equal dates (and undated summaries) keep their order.
void sortInboxInfo(QList<HVConversationSummary>& inboxInfo);

// Whether the list as received shows exactly the rows shown now (in their
// shown order): then the table need not reload.
bool showsSameRows(const QList<HVConversationSummary>& received, const QList<HVConversationSummary>& shown);

// The index of the conversation with that partner, or -1.
qsizetype indexOfPartner(const QList<HVConversationSummary>& inboxInfo, std::int32_t partnerID);

}  // namespace HVInboxLogic
