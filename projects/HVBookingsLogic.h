#pragma once
// The rules of the projects lists, without widgets: which of the three lists
// a project belongs in for the signed-in user, the lists themselves with the
// moves the actions make, and the row each project gets (type, texts, height).
// "Me" is the signed-in user; null means nobody is signed in, and then no
// party is me.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "projects/HVBookingRowType.h"

class HVBooking;
class HVUser;

namespace halvery {
class DateFormatter;
}

enum class HVBookingSegment { None, Current, Pending, Completed };

namespace HVBookingsLogic {

// The first that fits of the eleven rules; None for a rejected project, for
// one where I am nobody, and for everything while nobody is signed in.
HVBookingSegment segmentForBooking(const HVBooking& booking, const HVUser* me);
// "CURRENT", "PENDING", "COMPLETED" (empty for None).
QString segmentName(HVBookingSegment segment);

bool isDemander(const HVBooking& booking, const HVUser* me);
bool isProvider(const HVBooking& booking, const HVUser* me);
// The party a message goes to: the provider when I am the demander, else the demander.
std::shared_ptr<HVUser> otherParty(const HVBooking& booking, const HVUser* me);

// The row of a project: one of nine types, with the review panel's title or
// the completion line where the type has one.
struct RowContent {
  std::optional<HVBookingRowType> type;  // absent: I am no party and no applicant
  QString reviewTitle;                   // RateOtherParty: "Rate <name>!"
  QString completionText;                // DemanderPaid, ProviderEarned: "$150 paid on 03/05/14"
  bool showsBudget = false;              // the budget line ("$%i") is filled
};
// `dates` formats the payment date ("MM/dd/YY").
RowContent rowContentForBooking(const HVBooking& booking, const HVUser* me,
                                const halvery::DateFormatter& dates);

// The row asks me to rate the other party: the test behind both RateOtherParty
// and the tall row, so the review panel always fits.
bool rowAsksForRating(const HVBooking& booking, const HVUser* me);
constexpr int kRowHeight = 140;
constexpr int kReviewRowHeight = 235;
int rowHeightForBooking(const HVBooking& booking, const HVUser* me);

// The project list's title: "Projects\r<count> <name>".
QString titleText(std::int64_t count, const QString& trailing);

// The payout popup's account type wheel: "Individual" (row 0), "Corporation".
constexpr int kAccountTypeRows = 2;
QString accountTypeTitleForRow(int row);
// A message for each empty field, in the order account type, routing number, account number.
QStringList missingBankFields(const QString& accountType, const QString& routingNumber,
                              const QString& accountNumber);

}  // namespace HVBookingsLogic

// The three lists of the projects screen, each a list of shared records, so an
// action finds its project again by identity, wherever it now sits.
class HVBookingLists {
 public:
  using List = QList<std::shared_ptr<HVBooking>>;

  // Empties the lists and sorts the projects into them, in order.
  void rebuild(const List& bookings, const HVUser* me);
  void clear();

  List& list(HVBookingSegment segment);
  const List& list(HVBookingSegment segment) const;
  std::int64_t count(HVBookingSegment segment) const { return list(segment).size(); }
  // Every project of the three lists.
  List all() const;

  // Which list holds this very record (None when it is in none).
  HVBookingSegment segmentOf(const std::shared_ptr<HVBooking>& booking) const;
  // Takes the record out of whichever list holds it; the list it left, or None.
  HVBookingSegment remove(const std::shared_ptr<HVBooking>& booking);
  // Moves the record from `from` to the end of `to`; false (and nothing
  // changes) when `from` does not hold it.
  bool move(const std::shared_ptr<HVBooking>& booking, HVBookingSegment from, HVBookingSegment to);

  // My open projects: those of PENDING that are not accepted and whose demander I am, in list order.
  List openBookingsOf(const HVUser& me) const;

 private:
  List m_current;
  List m_pending;
  List m_completed;
  List m_none;  // never filled: what list(None) answers
};
