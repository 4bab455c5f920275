/*
 * Sorts projects for the signed-in user and builds their rows, with no widgets involved.
 * segmentForBooking decides which of the three lists a project goes in. rowContentForBooking
 * decides how its row looks, and rowAsksForRating serves both the row type and the row height.
 * HVBookingLists holds the three lists as shared records. rebuild fills them through
 * segmentForBooking, and segmentOf, remove and move then find a record by pointer identity rather
 * than by row.
 */
#include "projects/HVBookingsLogic.h"

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "platform/system/DateFunctions.h"

namespace HVBookingsLogic {

namespace {

// False when nobody is signed in or the party is absent, so a project with no provider yet never
// makes me its provider.
bool isMe(const std::shared_ptr<HVUser>& party, const HVUser* me) {
  return me && party && party->userID == me->userID;
}

}  // namespace

bool isDemander(const HVBooking& booking, const HVUser* me) {
  return isMe(booking.demander(), me);
}

bool isProvider(const HVBooking& booking, const HVUser* me) {
  return isMe(booking.provider, me);
}

std::shared_ptr<HVUser> otherParty(const HVBooking& booking, const HVUser* me) {
  return isDemander(booking, me) ? booking.provider : booking.demander();
}

HVBookingSegment segmentForBooking(const HVBooking& b, const HVUser* me) {
  if (!me || b.rejected) return HVBookingSegment::None;
  if (isProvider(b, me)) {
    if (!b.completed) return b.accepted ? HVBookingSegment::Current : HVBookingSegment::Pending;
    // Done, but it stays current until I have rated the demander.
    return b.dateDemanderReviewed ? HVBookingSegment::Completed : HVBookingSegment::Current;
  }
  if (isDemander(b, me)) {
    if (!b.completed) {
      // A project with no provider, or one not yet accepted, is still Pending for its demander.
      return b.provider && b.accepted ? HVBookingSegment::Current : HVBookingSegment::Pending;
    }
    return b.dateProviderReviewed ? HVBookingSegment::Completed : HVBookingSegment::Current;
  }
  if (b.userHasAppliedToBooking(*me) && !b.userDidRejectBooking(*me)) return HVBookingSegment::Pending;
  return HVBookingSegment::None;
}

QString segmentName(HVBookingSegment segment) {
  switch (segment) {
    case HVBookingSegment::Current:
      return QStringLiteral("CURRENT");
    case HVBookingSegment::Pending:
      return QStringLiteral("PENDING");
    case HVBookingSegment::Completed:
      return QStringLiteral("COMPLETED");
    case HVBookingSegment::None:
      break;
  }
  return {};
}

bool rowAsksForRating(const HVBooking& b, const HVUser* me) {
  if (!b.completed) return false;
  // The demander is asked while rateProvider is still 0.
  if (isDemander(b, me)) return b.rateProvider == 0;
  // A rating is 1 to 5, so 0 means the provider has not rated the demander yet
  // (the review text may well be empty after a rating).
  if (isProvider(b, me)) return b.rateDemander == 0;
  return false;
}

int rowHeightForBooking(const HVBooking& booking, const HVUser* me) {
  return rowAsksForRating(booking, me) ? kReviewRowHeight : kRowHeight;
}

// For the demander, the branches are tried in this order: rating, at work, awaiting acceptance
// with a provider, paid, and finally posted, which is the case of no provider and nothing
// accepted. A provider's last branch is reached only when the project is completed.
RowContent rowContentForBooking(const HVBooking& b, const HVUser* me, const halvery::DateFormatter& dates) {
  RowContent row;
  const auto paidLine = [&](const char* verb) {
    // With budget 150 and a payment date, this gives "$150 paid on 03/05/14". With no payment
    // date, `on` is empty and the line ends in a space after the verb.
    const QString on = b.datePaid ? QStringLiteral("on ") + dates.stringFromDate(*b.datePaid) : QString();
    return QStringLiteral("$%1 %2 %3").arg(b.budget).arg(QLatin1StringView(verb), on);
  };
  const auto rateTitle = [](const std::shared_ptr<HVUser>& party) {
    return QStringLiteral("Rate %1!").arg(party ? party->fullName : QString());
  };
  if (isDemander(b, me)) {
    row.showsBudget = true;
    if (rowAsksForRating(b, me)) {
      row.type = HVBookingRowType::RateOtherParty;
      row.reviewTitle = rateTitle(b.provider);
    } else if (b.accepted && !b.completed) {
      row.type = HVBookingRowType::DemanderAtWork;
    } else if (!b.accepted && !b.completed && b.provider) {
      row.type = HVBookingRowType::DemanderAwaitingAcceptance;
    } else if (b.completed) {
      row.type = HVBookingRowType::DemanderPaid;
      row.completionText = paidLine("paid");
    } else {
      row.type = HVBookingRowType::DemanderPosted;
    }
  } else if (isProvider(b, me)) {
    row.showsBudget = true;
    if (rowAsksForRating(b, me)) {
      row.type = HVBookingRowType::RateOtherParty;
      row.reviewTitle = rateTitle(b.demander());
    } else if (b.accepted && !b.completed) {
      row.type = HVBookingRowType::ProviderAtWork;
    } else if (!b.accepted && !b.completed) {
      row.type = HVBookingRowType::ProviderAsked;
    } else {
      row.type = HVBookingRowType::ProviderEarned;
      row.completionText = paidLine("earned");
    }
  } else if (me && b.userHasAppliedToBooking(*me)) {
    const bool hired = b.userWasAcceptedByDemander(*me);
    row.type = hired ? HVBookingRowType::ProviderAsked : HVBookingRowType::ApplicantWaiting;
    row.showsBudget = !hired;
  }
  return row;
}

// For example, count 3 and "PENDING" give "Projects\r3 PENDING".
QString titleText(std::int64_t count, const QString& trailing) {
  return QStringLiteral("Projects\r%1 %2").arg(count).arg(trailing);
}

QString accountTypeTitleForRow(int row) {
  // Every row other than 0 answers "Corporation".
  return row == 0 ? QStringLiteral("Individual") : QStringLiteral("Corporation");
}

QStringList missingBankFields(const QString& accountType, const QString& routingNumber,
                              const QString& accountNumber) {
  // An empty list means all three fields are filled.
  QStringList messages;
  if (accountType.isEmpty()) messages << QStringLiteral("Please enter your account type");
  if (routingNumber.isEmpty()) messages << QStringLiteral("Please enter your routing number");
  if (accountNumber.isEmpty()) messages << QStringLiteral("Please enter your account number");
  return messages;
}

}  // namespace HVBookingsLogic

// ----- the three lists

void HVBookingLists::clear() {
  m_current.clear();
  m_pending.clear();
  m_completed.clear();
}

void HVBookingLists::rebuild(const List& bookings, const HVUser* me) {
  // Projects keep their input order inside each list. Null records, and projects that belong in no
  // list, are dropped.
  clear();
  for (const std::shared_ptr<HVBooking>& booking : bookings) {
    if (!booking) continue;
    const HVBookingSegment segment = HVBookingsLogic::segmentForBooking(*booking, me);
    if (segment != HVBookingSegment::None) list(segment).append(booking);
  }
}

HVBookingLists::List& HVBookingLists::list(HVBookingSegment segment) {
  switch (segment) {
    case HVBookingSegment::Current:
      return m_current;
    case HVBookingSegment::Pending:
      return m_pending;
    case HVBookingSegment::Completed:
      return m_completed;
    case HVBookingSegment::None:
      break;
  }
  // list(None) answers the spare list, emptied on every call, so anything appended to it is lost
  // by the next call.
  m_none.clear();
  return m_none;
}

const HVBookingLists::List& HVBookingLists::list(HVBookingSegment segment) const {
  // The const version shares the body above, so for None it too empties the spare list.
  return const_cast<HVBookingLists*>(this)->list(segment);
}

HVBookingLists::List HVBookingLists::all() const {
  // The lists are joined in the order current, pending, completed.
  return m_current + m_pending + m_completed;
}

HVBookingSegment HVBookingLists::segmentOf(const std::shared_ptr<HVBooking>& booking) const {
  if (!booking) return HVBookingSegment::None;
  // The comparison is by pointer, so an equal copy fetched later is not found. The first list
  // holding the record wins.
  for (HVBookingSegment segment :
       {HVBookingSegment::Current, HVBookingSegment::Pending, HVBookingSegment::Completed}) {
    if (list(segment).contains(booking)) return segment;
  }
  return HVBookingSegment::None;
}

HVBookingSegment HVBookingLists::remove(const std::shared_ptr<HVBooking>& booking) {
  const HVBookingSegment segment = segmentOf(booking);
  // removeOne takes out only the first occurrence.
  if (segment != HVBookingSegment::None) list(segment).removeOne(booking);
  return segment;
}

bool HVBookingLists::move(const std::shared_ptr<HVBooking>& booking, HVBookingSegment from,
                          HVBookingSegment to) {
  // A None at either end, or a `from` list that does not hold the record, leaves all lists
  // untouched.
  if (from == HVBookingSegment::None || to == HVBookingSegment::None || !list(from).removeOne(booking))
    return false;
  list(to).append(booking);
  return true;
}

HVBookingLists::List HVBookingLists::openBookingsOf(const HVUser& me) const {
  List open;
  // Only PENDING is scanned, so accepted or completed projects are never counted here.
  for (const auto& booking : m_pending) {
    if (!booking->accepted && HVBookingsLogic::isDemander(*booking, &me)) open.append(booking);
  }
  return open;
}
