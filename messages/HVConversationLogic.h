#pragma once
// The conversation's rules apart from its views: which delivered messages
// belong to it, the split into earlier days and today, row heights, the row
// to scroll to, the local copy of a sent message, and the confidentiality
// agreement's states with their texts and poll intervals.

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/widgets/TableView.h"

class HVMessage;
class HVNDA;
class HVUser;

namespace halvery {
class DateFormatter;
}

namespace HVConversationLogic {

// The input's text while nothing is typed; never sent.
inline const QString kPlaceholder = QStringLiteral("Message");
constexpr int kMinimumRowHeight = 70;
constexpr int kRowHeaderHeight = 30;
constexpr int kTextWidth = 290;

struct Split {
  QList<std::shared_ptr<HVMessage>> history;  // earlier days, oldest first: section 0
  QList<std::shared_ptr<HVMessage>> today;    // today, in delivered order: section 1
};

// Keeps the messages between `me` and `partner` (sender and receiver both
// checked, either way round) and splits them by the device's calendar day
// (`timeZoneId` empty) of `now`.
Split splitMessages(const QList<std::shared_ptr<HVMessage>>& delivered, std::int32_t me, std::int32_t partner,
                    const QDateTime& now, const QString& timeZoneId = {});

// A row's height for a body whose text needs `textHeight` at kTextWidth.
int rowHeight(int textHeight);

// The row to bring to the bottom after a conversation arrives; none while
// there is no history.
std::optional<halvery::IndexPath> scrollTarget(qsizetype historyCount, qsizetype todayCount);

// What a sent message shows until the next delivered conversation.
std::shared_ptr<HVMessage> localCopy(const HVUser& me, const HVUser& partner, const QString& body,
                                     const QDateTime& date);

// ----- the confidentiality agreement

enum class AgreementState {
  None,      // no agreement: the send button
  SentByMe,  // sent by the signed-in user, not yet accepted: a status line
  ToAccept,  // any other pending agreement: the sheet
  Accepted,  // both accepted: a status line, no more polling
};

constexpr int kNoAgreementPollMs = 1000;
constexpr int kPendingPollMs = 5000;

struct AgreementStatus {
  AgreementState state = AgreementState::None;
  QString text;        // the status line (SentByMe, Accepted)
  int nextPollMs = 0;  // 0: no further status request
};

// What a status answer shows; `agreement` null means none was found.
AgreementStatus agreementStatus(const HVNDA* agreement, std::int32_t me, const halvery::DateFormatter& dates);

// The sheet's parties: the agreement's sender discloses. With no agreement to
// accept the signed-in user is about to send one.
struct AgreementParties {
  QString sender;
  QString receiver;
};
AgreementParties agreementParties(const HVNDA* toAccept, const HVUser& me, const HVUser& partner);

}  // namespace HVConversationLogic
