/*
 * Holds the account side of a signed-in session: the work categories, the LinkedIn contacts of the
 * signed-in user, the profile and video view counters, the payment identifiers and the projects
 * badge count. Categories from the backend are written as a property-list array to a file in the
 * documents folder. setWorkCategoriesWithCachedInfo reads them back from that file, and both paths
 * hand them out sorted by name. Every backend call goes through the context's handler, and its
 * callback first checks through a QPointer that this area still exists. Payment changes refresh
 * the stored identifiers only after the backend confirms the new details.
 */
#include "app/session/HVSessionAccount.h"

#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

#include "app/HVBooking.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVProfileRequests.h"
#include "platform/storage/PropertyList.h"
#include "platform/system/Log.h"

namespace {

// The categories ordered by name with the plain case-sensitive comparison
// (capitals before small letters).
QList<std::shared_ptr<HVWorkCategory>> sortedCategories(QList<std::shared_ptr<HVWorkCategory>> result) {
  // stable_sort keeps categories with equal names in the order the backend or the file gave them.
  // For example "Zeta" sorts before "alpha" because the comparison goes by character code.
  std::stable_sort(result.begin(), result.end(),
                   [](const std::shared_ptr<HVWorkCategory>& a, const std::shared_ptr<HVWorkCategory>& b) {
                     return QString::compare(a->categoryName, b->categoryName, Qt::CaseSensitive) < 0;
                   });
  return result;
}

}  // namespace

// The folder comes from the context. When that is empty, a "Documents" subfolder of the
// application's writable data location is used, so the categories file always has a directory to
// name.
HVSessionAccount::HVSessionAccount(HVLoginModel& session, HVContext& context)
    : HVSessionArea(session, context), m_documentsFolder(context.documentsFolder) {
  if (m_documentsFolder.isEmpty()) {
    m_documentsFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Documents");
  }
}

QString HVSessionAccount::categoriesFilePath() const {
  // For example, a folder "/data/Documents" gives "/data/Documents/" followed by the login model's
  // file name.
  return m_documentsFolder + u'/' + HVLoginModel::kCategoriesFileName;
}

void HVSessionAccount::setWorkCategories(std::optional<QList<std::shared_ptr<HVWorkCategory>>> categories) {
  m_workCategories = std::move(categories);
}

void HVSessionAccount::setBookings(const QList<std::shared_ptr<HVBooking>>& bookings) {
  m_bookings = bookings;
  recountBookings(m_bookings);
}

QList<std::shared_ptr<HVWorkCategory>> HVSessionAccount::getWorkCategoriesWithInfo(
    const std::optional<HVWorkCategoryList>& categories) {
  // An absent list returns an empty one and leaves the file as it was.
  if (!categories) return {};
  // Replaced whole or not at all; a list a property list cannot hold leaves the old file.
  (void)halvery::writePropertyListArray(categoriesFilePath(), categories->dictionaries);
  // The file keeps the raw dictionaries so that decode can rebuild the categories on a later run,
  // while the caller gets the decoded categories, sorted.
  return sortedCategories(categories->categories);
}

void HVSessionAccount::setWorkCategoriesWithCachedInfo() {
  // A missing or unreadable file reads as an empty array, so the categories become an empty list
  // rather than staying absent.
  m_workCategories = sortedCategories(
      HVWorkCategoryList::decode(halvery::readPropertyListArray(categoriesFilePath()).value_or(QJsonArray()))
          .categories);
}

// The loop scans every category without stopping at a hit, so with duplicate identifiers the last
// one in sorted order is returned. Having no categories, or no match, gives a null pointer.
std::shared_ptr<HVWorkCategory> HVSessionAccount::getCategoryWithID(std::int32_t categoryID) const {
  std::shared_ptr<HVWorkCategory> found;
  if (!m_workCategories) return found;
  for (const auto& category : *m_workCategories) {
    if (category && category->categoryID == categoryID) found = category;
  }
  return found;
}

// --- LinkedIn contacts, counters, payment identifiers ---

void HVSessionAccount::getLinkedInConnectionsWithUser(const std::shared_ptr<HVUser>& user,
                                                      const QString& accessToken) {
  if (!user || accessToken.isEmpty()) return;  // an e-mail account has no LinkedIn contacts to ask for
  // The QPointer lets the reply be dropped when this area was destroyed before the backend
  // answered.
  QPointer<HVSessionAccount> self(this);
  m_context.handler->send(
      HVUserFindLinkedInConnections{accessToken},
      [self, askedFor = user->userID](const HVOutcome<HVUserFindLinkedInConnections::Result>& outcome) {
        if (!self) return;
        // Another account's contacts would mark talent the signed-in user does not know.
        const std::shared_ptr<HVUser> me = self->m_session.loggedInUser();
        if (!me || me->userID != askedFor) return;
        if (!outcome) {
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors getting LinkedIn connections: %1").arg(errorText(outcome.errors()));
          return;
        }
        // A successful reply replaces the whole identifier list; isUserConnectedOnLinkedIn looks
        // users up in it by identifier.
        self->m_linkedInConnections = *outcome;
      });
}

bool HVSessionAccount::isUserConnectedOnLinkedIn(const HVUser& user) const {
  return m_linkedInConnections.contains(user.userID);
}

void HVSessionAccount::incrementUserProfileViews(const HVUser& user) {
  // The counter request changes no local state, and a failure is only logged.
  m_context.handler->send(HVIncrementProfileViews{user.userID}, [](const HVOutcome<HVNoResult>& outcome) {
    if (!outcome)
      qCWarning(halvery::lcSession).noquote()
          << QStringLiteral("errors counting a profile view: %1").arg(errorText(outcome.errors()));
  });
}

void HVSessionAccount::incrementUserVideoViews(const HVUser& user) {
  m_context.handler->send(HVIncrementVideoViews{user.userID}, [](const HVOutcome<HVNoResult>& outcome) {
    if (!outcome)
      qCWarning(halvery::lcSession).noquote()
          << QStringLiteral("errors counting a video view: %1").arg(errorText(outcome.errors()));
  });
}

// Asks for the signed-in user's payment identifiers and writes each one the reply carries onto
// that same user object. An identifier missing from the reply keeps its old value, and a failed
// request changes nothing.
void HVSessionAccount::updateBankAndCCInfo() {
  const std::shared_ptr<HVUser> user = m_session.loggedInUser();
  if (!user) return;
  m_context.handler->send(HVUserShow{}, [user](const HVOutcome<HVPaymentIdentifiers>& outcome) {
    if (!outcome) return;
    if (outcome->customerID) user->stripeCustomerID = *outcome->customerID;
    if (outcome->recipientID) user->stripeRecipientID = *outcome->recipientID;
  });
}

HVUserSetBankAccount HVSessionAccount::bankAccountRequest(const HVUser& user, const HVBankDetails& details) {
  // The account type is sent in lower case, e.g. "Checking" becomes "checking", with the user's
  // full name as the holder.
  return {user.fullName, details.accountType.toLower(), details.routingNumber, details.accountNumber};
}

void HVSessionAccount::setBankDetails(const HVBankDetails& details,
                                      HVRequestCompletion<HVUserSetBankAccount> completion) {
  const std::shared_ptr<HVUser> user = m_session.loggedInUser();
  // With nobody signed in nothing is sent and the completion is never called.
  if (!user) return;
  sendPaymentRequest(bankAccountRequest(*user, details), std::move(completion));
}

void HVSessionAccount::setCreditCardWithToken(const QString& cardToken,
                                              HVRequestCompletion<HVUserSetCreditCard> completion) {
  const std::shared_ptr<HVUser> user = m_session.loggedInUser();
  if (!user) return;
  sendPaymentRequest(HVUserSetCreditCard{cardToken}, std::move(completion));
}

template <class Request>
void HVSessionAccount::sendPaymentRequest(const Request& request, HVRequestCompletion<Request> completion) {
  QPointer<HVSessionAccount> self(this);
  m_context.handler->send(
      request, [self, completion = std::move(completion)](const HVOutcome<bool>& outcome) {
        // A reply that parses but holds false reaches the completion as an unreadable-reply error,
        // not as a success.
        if (outcome && !*outcome) {
          if (completion) completion(HVRequestError{{HVLoginModel::kUnreadableReply}, HVFailure::Unreadable});
          return;
        }
        // The identifiers are asked for only once the backend holds the new details.
        if (outcome && self) self->updateBankAndCCInfo();
        if (completion) completion(outcome);
      });
}

// --- projects badge ---

bool HVSessionAccount::countsTowardsBadge(const HVBooking& booking, const HVUser* me) {
  // Without a user, and for a rejected project, nothing counts.
  if (!me || booking.rejected) return false;
  const std::shared_ptr<HVUser> demander = booking.demander();
  // As provider, a project counts until it is both completed and reviewed by the demander. For
  // example, a completed project with no dateDemanderReviewed still counts, and a completed and
  // reviewed one does not.
  if (booking.provider && booking.provider->userID == me->userID)
    return !booking.completed || !booking.dateDemanderReviewed;
  if (demander && demander->userID == me->userID) return !booking.completed || !booking.dateProviderReviewed;
  return booking.userHasAppliedToBooking(*me) && !booking.userDidRejectBooking(*me);
}

void HVSessionAccount::recountBookings(const QList<std::shared_ptr<HVBooking>>& bookings) {
  const std::shared_ptr<HVUser> me = m_session.loggedInUser();
  // Null entries are skipped. With nobody signed in, every project fails the test, so the count
  // becomes 0.
  m_menuBookingsCount = std::count_if(bookings.begin(), bookings.end(), [&](const auto& booking) {
    return booking && countsTowardsBadge(*booking, me.get());
  });
}
