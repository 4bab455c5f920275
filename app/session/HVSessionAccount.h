#pragma once
// The session's account data: the work categories (kept in the documents
// folder between runs), the LinkedIn contacts, the view counters, the payment
// identifiers and the projects that make the menu's projects badge.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/HVLoginModel.h"
#include "app/requests/HVAccountRequests.h"
#include "app/session/HVSessionArea.h"

class HVBooking;
class HVUser;
class HVWorkCategory;

class HVSessionAccount : public HVSessionArea {
 public:
  HVSessionAccount(HVLoginModel& session, HVContext& context);

  QList<std::shared_ptr<HVWorkCategory>> getWorkCategoriesWithInfo(
      const std::optional<HVWorkCategoryList>& categories);
  void setWorkCategoriesWithCachedInfo();
  std::shared_ptr<HVWorkCategory> getCategoryWithID(std::int32_t categoryID) const;
  const std::optional<QList<std::shared_ptr<HVWorkCategory>>>& workCategories() const {
    return m_workCategories;
  }
  void setWorkCategories(std::optional<QList<std::shared_ptr<HVWorkCategory>>> categories);
  QString categoriesFilePath() const;

  // The answer is taken only while `user` is still the one signed in.
  void getLinkedInConnectionsWithUser(const std::shared_ptr<HVUser>& user, const QString& accessToken);
  bool isUserConnectedOnLinkedIn(const HVUser& user) const;
  void forgetLinkedInConnections() { m_linkedInConnections.clear(); }
  void incrementUserProfileViews(const HVUser& user);
  void incrementUserVideoViews(const HVUser& user);
  void updateBankAndCCInfo();
  // Saved only when the reply carries a "response": a success always holds true.
  void setBankDetails(const HVBankDetails& details, HVRequestCompletion<HVUserSetBankAccount> completion);
  void setCreditCardWithToken(const QString& cardToken, HVRequestCompletion<HVUserSetCreditCard> completion);
  static HVUserSetBankAccount bankAccountRequest(const HVUser& user, const HVBankDetails& details);

  // Keeps the projects of the sign-in and counts the badge from them.
  void setBookings(const QList<std::shared_ptr<HVBooking>>& bookings);
  // The same count over the records a screen holds, after it changed them.
  void recountBookings(const QList<std::shared_ptr<HVBooking>>& bookings);
  // Whether the project is one of mine still to be dealt with: not rejected,
  // and waiting for acceptance, for the work or for the other party's review.
  static bool countsTowardsBadge(const HVBooking& booking, const HVUser* me);
  const QList<std::shared_ptr<HVBooking>>& bookings() const { return m_bookings; }
  std::int64_t menuBookingsCount() const { return m_menuBookingsCount; }
  void setMenuBookingsCount(std::int64_t count) { m_menuBookingsCount = count; }

 private:
  QString m_documentsFolder;
  std::optional<QList<std::shared_ptr<HVWorkCategory>>> m_workCategories;
  QList<std::int32_t> m_linkedInConnections;  // user identifiers
  // The projects of the last sign-in.
  QList<std::shared_ptr<HVBooking>> m_bookings;
  std::int64_t m_menuBookingsCount = 0;

  // Sends a payment request and refreshes the identifiers once it was saved.
  template <class Request>
  void sendPaymentRequest(const Request& request, HVRequestCompletion<Request> completion);
};
