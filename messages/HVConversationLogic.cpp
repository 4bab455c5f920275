/*
 * Works out the conversation screen's rules from messages, counts and agreement records without
 * touching any view. splitMessages fills the two table sections, and scrollTarget picks a row in
 * them. agreementStatus and agreementParties turn an agreement record into a state, a status text,
 * the next poll delay and the sheet's names.
 */
#include "messages/HVConversationLogic.h"

#include <algorithm>

#include "app/HVRecords.h"
#include "app/HVTextLimits.h"
#include "app/HVUser.h"
#include "platform/system/DateFunctions.h"

namespace HVConversationLogic {

Split splitMessages(const QList<std::shared_ptr<HVMessage>>& delivered, std::int32_t me, std::int32_t partner,
                    const QDateTime& now, const QString& timeZoneId) {
  Split split;
  const double nowSeconds = halvery::DateFunctions::secondsSince1970(now);
  for (const std::shared_ptr<HVMessage>& message : delivered) {
    if (!message) continue;
    const std::int32_t from = message->senderID();
    const std::int32_t to = message->receiverID();
    if (!((from == partner && to == me) || (from == me && to == partner))) continue;
    const double sent = halvery::DateFunctions::secondsSince1970(message->creationDate);
    // A message with no valid creation date cannot be placed on a day, so it goes to history.
    if (message->creationDate.isValid() && halvery::DateFunctions::isSameDay(sent, nowSeconds, timeZoneId)) {
      split.today.append(message);
    } else {
      split.history.append(message);
    }
  }
  // Only history is sorted, and stably, so equal dates keep delivered order.
  std::stable_sort(split.history.begin(), split.history.end(),
                   [](const std::shared_ptr<HVMessage>& a, const std::shared_ptr<HVMessage>& b) {
                     return a->creationDate < b->creationDate;
                   });
  return split;
}

int rowHeight(int textHeight) {
  // Text 20 high gives max(70, 50) = 70; text 60 high gives 90.
  return std::max(kMinimumRowHeight, textHeight + kRowHeaderHeight);
}

std::optional<halvery::IndexPath> scrollTarget(qsizetype historyCount, qsizetype todayCount) {
  // With no history no row is chosen, even when today has messages.
  if (historyCount <= 0) return std::nullopt;
  // Otherwise the last row of the last non-empty section: 4 earlier and 2 today give section 1,
  // row 1.
  if (todayCount > 0) return halvery::IndexPath{1, static_cast<int>(todayCount - 1)};
  return halvery::IndexPath{0, static_cast<int>(historyCount - 1)};
}

std::shared_ptr<HVMessage> localCopy(const HVUser& me, const HVUser& partner, const QString& body,
                                     const QDateTime& date) {
  auto message = std::make_shared<HVMessage>();
  message->messageBody = body;
  message->setParties(me, partner);
  message->creationDate = date.toUTC();
  return message;
}

AgreementStatus agreementStatus(const HVNDA* agreement, std::int32_t me,
                                const halvery::DateFormatter& dates) {
  if (!agreement) return {AgreementState::None, QString(), kNoAgreementPollMs};
  const QString sent = dates.stringFromDate(agreement->creationDate);
  // Both accepted stops polling; the acceptance date is named only when the record has one, and \r
  // breaks the line.
  if (agreement->userOneAccepted && agreement->userTwoAccepted) {
    const QString text = agreement->acceptedDate
                             ? QStringLiteral("NDA sent on %1\raccepted on %2")
                                   .arg(sent, dates.stringFromDate(*agreement->acceptedDate))
                             : QStringLiteral("NDA sent on %1\rand accepted").arg(sent);
    return {AgreementState::Accepted, text, 0};
  }
  // Only user one's acceptance counts as sending, so anything else pending falls to ToAccept and
  // keeps polling.
  if (agreement->userOneAccepted && agreement->userOneID == me)
    return {AgreementState::SentByMe, QStringLiteral("NDA sent on %1").arg(sent), kPendingPollMs};
  return {AgreementState::ToAccept, QString(), kPendingPollMs};
}

AgreementParties agreementParties(const HVNDA* toAccept, const HVUser& me, const HVUser& partner) {
  // The names go into the sheet's text, which is laid out whole.
  const QString mine = HVTextLimits::shown(me.fullName, HVTextLimits::kShortText);
  const QString theirs = HVTextLimits::shown(partner.fullName, HVTextLimits::kShortText);
  // When the partner sent the pending agreement they are the sender; otherwise, including with
  // none, the signed-in user is.
  if (toAccept && toAccept->userOneID != me.userID) return {theirs, mine};
  return {mine, theirs};
}

}  // namespace HVConversationLogic
