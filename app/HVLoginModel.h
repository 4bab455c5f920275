#pragma once
// The session: whether a user is signed in, the signed-in user and what belongs
// to them (favourites, conversation summaries, projects, LinkedIn contacts), the
// work categories, the menu counts and the upload flags. Screens learn of its
// changes through one registered listener per kind. This class is the one face
// of the session; each area's work is done by its class in app/session/.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/HVNetworkHandler.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVMessageRequests.h"

class HVBooking;
class HVContext;
class HVSessionAccount;
class HVSessionConversations;
class HVSessionFavourites;
class HVSessionLocation;
class HVSessionSignIn;
class HVSessionUploads;
class HVUser;
class HVMessage;
class HVWorkCategory;
class HVLoginModel;

namespace halvery {
class LocationManager;
class Timer;
struct GeoCoordinate;
}  // namespace halvery

// The stored credentials: "AccountType" ("HV" or "LI"), then "Email" and
// "Password", or "LinkedInUserToken". Empty means no stored account.
using HVLoginInfo = QMap<QString, QString>;

// A payout bank account as a person typed it.
struct HVBankDetails {
  QString accountType;  // as picked ("Individual", "Corporation"); sent in lower case
  QString routingNumber;
  QString accountNumber;
};

// Listeners are registered with the session, which never owns them. Each one
// unregisters itself from every session when it is destroyed, so a session
// never calls a listener that has gone away.
class HVSessionListener {
 public:
  HVSessionListener() = default;
  HVSessionListener(const HVSessionListener&) = delete;
  HVSessionListener& operator=(const HVSessionListener&) = delete;

 protected:
  virtual ~HVSessionListener();

 private:
  friend class HVLoginModel;
  QList<QPointer<HVLoginModel>> m_sessions;
};

class LoginUpdateDelegate : public HVSessionListener {
 public:
  virtual void userLoggedIn(const std::shared_ptr<HVUser>& user) = 0;
  virtual void userLoggedOut() = 0;
};

class FavouritesUpdateDelegate : public HVSessionListener {
 public:
  virtual void favouritesUpdated() = 0;
};

class InboxUpdateDelegate : public HVSessionListener {
 public:
  virtual void inboxUpdated(const QList<HVConversationSummary>& inboxInfo) = 0;
  // The summaries could not be loaded; those held stay as they were.
  virtual void inboxFailedToLoad(const QStringList& errors) = 0;
};

class HVMessageUpdateDelegate : public HVSessionListener {
 public:
  // The history asked for with retrieveMessageHistoryByUserID, newest first.
  virtual void processMessages(const QList<std::shared_ptr<HVMessage>>& messages) = 0;
  // The history asked for with retrieveMessageHistoryByUserID could not be loaded.
  virtual void messagesFailedToLoad(const QStringList& errors) = 0;
  // The poll found unread messages.
  virtual void updateMessages() = 0;
  // A message handed to sendMessage was not accepted by the backend.
  virtual void messageSendingFailed(const QString& message, std::int32_t receiverID,
                                    const QStringList& errors) = 0;
};

class HVLocationUpdateDelegate : public HVSessionListener {
 public:
  virtual void locationChanged(const std::shared_ptr<HVUser>& user) = 0;
};

class HVLoginModel : public QObject {
  Q_OBJECT

 public:
  static constexpr double kUnreadPollInterval = 5.0;  // seconds
  static inline const QString kLoginInfoKey = QStringLiteral("loginInfo");
  static inline const QString kHasLaunchedKey = QStringLiteral("hasLaunched");
  static inline const QString kCategoriesFileName = QStringLiteral("categories");
  // Said when a request answered without errors carries no "response".
  static inline const QString kUnreadableReply =
      QStringLiteral("The server's answer could not be read. Please try again.");
  static inline const QString& kUploadBoundary = kHVUploadBoundary;

  // The session works with the context's request sender, keychain, defaults,
  // location manager, geocoder, image cache and push device token.
  explicit HVLoginModel(HVContext& context, QObject* parent = nullptr);
  ~HVLoginModel() override;

  // --- sign-in, sign-out, stored credentials ---
  void attemptLoginWithCompletionHandler(std::function<void(bool loggedIn)> completion);
  void loggedInSuccessfullyWithUserInfo(const HVSignedIn& signedIn, const HVLoginInfo& loginInfo);
  void logoutWithCompletionHandler(HVRequestCompletion<HVUserLogout> completion = {});
  void writeToken(const QString& deviceToken, const std::shared_ptr<HVUser>& user);
  // Forgets the signed-in user, the stored credentials and the user's LinkedIn
  // contacts, and stops the unread poll; the other lists stay in memory until
  // the next sign-in.
  void resetState();
  // Replaces the signed-in user (a saved account); null is ignored.
  void setLoggedInUser(const std::shared_ptr<HVUser>& user);
  HVLoginInfo getCachedLoginInfo() const;
  void cacheLoginInfo(const HVLoginInfo& loginInfo);

  // --- location ---
  void updateUserLocation(const std::shared_ptr<HVUser>& user, const QString& locationMode);
  void writeLocationData(const halvery::GeoCoordinate& location, const QMap<QString, QString>& address,
                         const std::shared_ptr<HVUser>& user);
  // The location manager's listener operations.
  void locationManagerDidUpdateLocations(halvery::LocationManager* manager,
                                         const QList<halvery::GeoCoordinate>& locations);
  void locationManagerDidFailWithError(halvery::LocationManager* manager, const QString& error);

  // --- favourites ---
  void parseFavourites(const QList<std::shared_ptr<HVUser>>& favourites);
  void reloadFavourites();
  bool isUserInFavourites(const HVUser& user) const;
  void createFavouriteWithUser(const std::shared_ptr<HVUser>& user);
  void removeUserFromFavourites(const std::shared_ptr<HVUser>& user);
  // Orders the favourites in place, keeping equal ones in their order: a screen
  // that sorts them leaves that order in the session's own list.
  void sortFavourites(const std::function<bool(const HVUser& a, const HVUser& b)>& lessThan);

  // --- conversations and the unread poll ---
  void retrieveInboxInfo();
  void parseInboxInfo(const QList<HVConversationSummary>& summaries);
  void retrieveMessageHistoryByUserID(std::int32_t userID);
  void markMessagesAsViewedForUser(std::int32_t userID);
  void sendMessage(const QString& message, std::int32_t receiverID, const QDateTime& date);
  void setUpdateInterval(double seconds);
  void getUnreadMessages();
  void receivedNotification(const QJsonObject& payload);
  // Blocks a partner; the summaries are reloaded once the backend has.
  void blockUser(std::int32_t partnerID, HVRequestCompletion<HVMessagesBlockUser> completion);

  // --- uploads, categories, contacts, counters, payment identifiers, projects badge ---
  void uploadPhotoWithDataToPost(const QByteArray& data);
  void uploadVideoWithDataToPost(const QByteArray& data);

  QList<std::shared_ptr<HVWorkCategory>> getWorkCategoriesWithInfo(
      const std::optional<HVWorkCategoryList>& categories);
  void setWorkCategoriesWithCachedInfo();
  std::shared_ptr<HVWorkCategory> getCategoryWithID(std::int32_t categoryID) const;
  void getLinkedInConnectionsWithUser(const std::shared_ptr<HVUser>& user, const QString& accessToken);
  bool isUserConnectedOnLinkedIn(const HVUser& user) const;
  void incrementUserProfileViews(const HVUser& user);
  void incrementUserVideoViews(const HVUser& user);
  void updateBankAndCCInfo();
  // "user/set_bank_account" and "user/set_credit_card" for the signed-in
  // user, sent in a POST body. Only a reply that carries a "response" counts
  // as saved (a success always holds true); then the payment identifiers are
  // refreshed. Anything else reaches the completion as errors. Neither the
  // numbers nor the token are ever written to the log.
  void setBankDetails(const HVBankDetails& details, HVRequestCompletion<HVUserSetBankAccount> completion);
  void setCreditCardWithToken(const QString& cardToken, HVRequestCompletion<HVUserSetCreditCard> completion);
  // Counts the projects badge over the projects of the sign-in, or of the projects lists after a change.
  void recountBookings(const QList<std::shared_ptr<HVBooking>>& bookings);

  // --- fields ---
  HVMessageUpdateDelegate* messageUpdateDelegate() const;
  void setMessageUpdateDelegate(HVMessageUpdateDelegate* delegate);
  InboxUpdateDelegate* inboxUpdateDelegate() const;
  void setInboxUpdateDelegate(InboxUpdateDelegate* delegate);
  const QList<HVConversationSummary>& inboxInfo() const;
  // The last load of the summaries (at sign-in or since) failed: the list held is not the backend's.
  bool inboxLoadFailed() const;
  std::int64_t menuBookingsCount() const;
  void setMenuBookingsCount(std::int64_t count);
  std::int64_t menuMessagesCount() const;
  void setMenuMessagesCount(std::int64_t count);
  LoginUpdateDelegate* loginDelegate() const;
  void setLoginDelegate(LoginUpdateDelegate* delegate);
  const std::shared_ptr<HVUser>& loggedInUser() const;
  bool loggedIn() const;
  bool loggingIn() const;
  // The start-up sign-in got no answer (the backend could not be reached).
  bool startupSignInUnanswered() const;
  bool isUploadingVideo() const;
  bool isUploadingPhoto() const;
  HVLocationUpdateDelegate* locationUpdateDelegate() const;
  void setLocationUpdateDelegate(HVLocationUpdateDelegate* delegate);
  const std::optional<QList<std::shared_ptr<HVWorkCategory>>>& workCategories() const;
  void setWorkCategories(std::optional<QList<std::shared_ptr<HVWorkCategory>>> categories);
  const QList<std::shared_ptr<HVBooking>>& bookings() const;
  FavouritesUpdateDelegate* favouritesDelegate() const;
  void setFavouritesDelegate(FavouritesUpdateDelegate* delegate);
  const QList<std::shared_ptr<HVUser>>& favourites() const;
  halvery::Timer* unreadPollTimer() const;

 signals:
  // An upload has ended (`ok` false: it failed and the user was told).
  void photoUploadFinished(bool ok);
  void videoUploadFinished(bool ok);

 private:
  friend class HVSessionListener;
  void listenerGone(HVSessionListener* listener);
  void attach(HVSessionListener* listener);

  HVContext& m_context;
  // Each area in its own class; they reach one another through this session.
  std::unique_ptr<HVSessionSignIn> m_signIn;
  std::unique_ptr<HVSessionLocation> m_location;
  std::unique_ptr<HVSessionFavourites> m_favourites;
  std::unique_ptr<HVSessionConversations> m_conversations;
  std::unique_ptr<HVSessionUploads> m_uploads;
  std::unique_ptr<HVSessionAccount> m_account;
};
