#pragma once
// The session: whether a user is signed in, the signed-in user and what belongs
// to them (favourites, conversation summaries, projects, LinkedIn contacts), the
// work categories, the menu counts and the upload flags. Screens learn of its
// changes through one registered listener per kind.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/HVNetworkHandler.h"

class HVContext;
class HVUser;
class HVMessage;
class HVWorkCategory;
class HVLoginModel;
class QImage;
class QTimer;

namespace halvery {
class HttpTransport;
class KeychainStore;
class UserDefaults;
class LocationManager;
class Geocoder;
struct GeoCoordinate;
struct HttpResult;
}  // namespace halvery

// The stored credentials: "AccountType" ("HV" or "LI"), then "Email" and
// "Password", or "LinkedInUserToken". Empty means no stored account.
using HVLoginInfo = QMap<QString, QString>;

// One conversation of the signed-in user (the inbox's row).
struct HVConversationSummary {
  QJsonObject userInfo;             // "UserInfo": the partner's user dictionary as received
  std::int64_t unreadMessages = 0;  // "UnreadMessages"
  struct LastMessage {
    QDateTime date;    // "Date"
    QString contents;  // "Contents"
  };
  std::optional<LastMessage> lastMessage;  // "LastMessage"; absent is the null marker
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
};

class HVMessageUpdateDelegate : public HVSessionListener {
 public:
  // The history asked for with retrieveMessageHistoryByUserID, newest first.
  virtual void processMessages(const QList<std::shared_ptr<HVMessage>>& messages) = 0;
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
  static inline const QString kUploadBoundary =
      QStringLiteral("---------------------------14737809831466499882746641449");

  // The session works with the context's request sender, keychain, defaults,
  // location manager, geocoder, image cache and push device token.
  explicit HVLoginModel(HVContext& context, QObject* parent = nullptr);
  ~HVLoginModel() override;

  // The one context's session, or null.
  static HVLoginModel* getLoginModel();

  // --- sign-in, sign-out, stored credentials ---
  void attemptLoginWithCompletionHandler(std::function<void(bool loggedIn)> completion);
  void loggedInSuccessfullyWithUserInfo(const QJsonObject& userInfo, const HVLoginInfo& loginInfo);
  void logoutWithCompletionHandler(HVCompletion completion = {});
  void writeToken(const QString& deviceToken, const std::shared_ptr<HVUser>& user);
  void resetState();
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
  void parseFavourites(const QJsonArray& entries);
  void reloadFavourites();
  bool isUserInFavourites(const HVUser& user) const;
  void createFavouriteWithUser(const std::shared_ptr<HVUser>& user);
  void removeUserFromFavourites(const std::shared_ptr<HVUser>& user);

  // --- conversations and the unread poll ---
  void retrieveInboxInfo();
  void parseInboxInfo(const QJsonArray& entries);
  void retrieveMessageHistoryByUserID(std::int32_t userID);
  void markMessagesAsViewedForUser(std::int32_t userID);
  void sendMessage(const QString& message, std::int32_t receiverID, const QDateTime& date);
  void setUpdateInterval(double seconds);
  void getUnreadMessages();
  void receivedNotification(const QJsonObject& payload);

  // --- uploads, categories, contacts, counters, payment identifiers, projects badge ---
  void uploadPhotoWithDataToPost(const QByteArray& data);
  void uploadVideoWithDataToPost(const QByteArray& data);
  // The two upload bodies, byte for byte (empty data: no file part).
  static QByteArray photoUploadBody(std::int32_t userID, const QString& userToken, const QByteArray& data);
  static QByteArray videoUploadBody(std::int32_t userID, const QString& userToken, const QByteArray& data);

  QList<std::shared_ptr<HVWorkCategory>> getWorkCategoriesWithInfo(
      const std::optional<QJsonArray>& categories);
  void setWorkCategoriesWithCachedInfo();
  std::shared_ptr<HVWorkCategory> getCategoryWithID(std::int32_t categoryID) const;
  void getLinkedInConnectionsWithUser(const std::shared_ptr<HVUser>& user, const QString& accessToken);
  bool isUserConnectedOnLinkedIn(const HVUser& user) const;
  void incrementUserProfileViews(const HVUser& user);
  void incrementUserVideoViews(const HVUser& user);
  void updateBankAndCCInfo();
  void parseBookings(const QJsonArray& envelopes);

  // --- fields ---
  HVMessageUpdateDelegate* messageUpdateDelegate() const { return m_messageUpdateDelegate; }
  void setMessageUpdateDelegate(HVMessageUpdateDelegate* delegate);
  InboxUpdateDelegate* inboxUpdateDelegate() const { return m_inboxUpdateDelegate; }
  void setInboxUpdateDelegate(InboxUpdateDelegate* delegate);
  const QList<HVConversationSummary>& inboxInfo() const { return m_inboxInfo; }
  std::int64_t menuBookingsCount() const { return m_menuBookingsCount; }
  void setMenuBookingsCount(std::int64_t count) { m_menuBookingsCount = count; }
  std::int64_t menuMessagesCount() const { return m_menuMessagesCount; }
  void setMenuMessagesCount(std::int64_t count) { m_menuMessagesCount = count; }
  LoginUpdateDelegate* loginDelegate() const { return m_loginDelegate; }
  void setLoginDelegate(LoginUpdateDelegate* delegate);
  const std::shared_ptr<HVUser>& loggedInUser() const { return m_loggedInUser; }
  bool loggedIn() const { return m_loggedIn; }
  bool loggingIn() const { return m_loggingIn; }
  bool isUploadingVideo() const { return m_videoUploads > 0; }
  bool isUploadingPhoto() const { return m_photoUploads > 0; }
  HVLocationUpdateDelegate* locationUpdateDelegate() const { return m_locationUpdateDelegate; }
  void setLocationUpdateDelegate(HVLocationUpdateDelegate* delegate);
  const std::optional<QList<std::shared_ptr<HVWorkCategory>>>& workCategories() const {
    return m_workCategories;
  }
  void setWorkCategories(std::optional<QList<std::shared_ptr<HVWorkCategory>>> categories);
  const QJsonArray& bookings() const { return m_bookings; }
  FavouritesUpdateDelegate* favouritesDelegate() const { return m_favouritesDelegate; }
  void setFavouritesDelegate(FavouritesUpdateDelegate* delegate);
  const QList<std::shared_ptr<HVUser>>& favourites() const { return m_favourites; }
  const QJsonArray& linkedInConnections() const { return m_linkedInConnections; }

  QString documentsFolder() const { return m_documentsFolder; }
  QString categoriesFilePath() const;
  QTimer* unreadPollTimer() const { return m_pollTimer; }

 signals:
  // An upload has ended (`ok` false: it failed and the user was told).
  void photoUploadFinished(bool ok);
  void videoUploadFinished(bool ok);

 private:
  friend class HVSessionListener;
  void listenerGone(HVSessionListener* listener);
  void attach(HVSessionListener* listener);

  void handleStartupSignInReply(const std::optional<QJsonObject>& reply, const QStringList& errors,
                                const HVLoginInfo& stored, const std::function<void(bool)>& completion);
  void storeCategoriesOfReply(const std::optional<QJsonObject>& reply);
  halvery::LocationManager* locationManager();
  void geocodeZIPOfUser(const std::shared_ptr<HVUser>& user);
  enum class UploadKind { Photo, Video };
  void upload(UploadKind kind, const QByteArray& data);
  void finishUpload(UploadKind kind, const halvery::HttpResult& result, const std::shared_ptr<HVUser>& user,
                    const QString& previousURL, const QString& temporaryURL, const QByteArray& data);
  void cacheImageData(const QByteArray& data, const QString& url);

  HVContext& m_context;
  HVMessageUpdateDelegate* m_messageUpdateDelegate = nullptr;
  InboxUpdateDelegate* m_inboxUpdateDelegate = nullptr;
  QList<HVConversationSummary> m_inboxInfo;
  std::int64_t m_menuBookingsCount = 0;
  std::int64_t m_menuMessagesCount = 0;
  LoginUpdateDelegate* m_loginDelegate = nullptr;
  std::shared_ptr<HVUser> m_loggedInUser;
  bool m_loggedIn = false;
  bool m_loggingIn = false;
  int m_videoUploads = 0;  // running uploads of each kind
  int m_photoUploads = 0;
  HVLocationUpdateDelegate* m_locationUpdateDelegate = nullptr;
  std::optional<QList<std::shared_ptr<HVWorkCategory>>> m_workCategories;
  QJsonArray m_bookings;
  FavouritesUpdateDelegate* m_favouritesDelegate = nullptr;
  QList<std::shared_ptr<HVUser>> m_favourites;

  bool m_locationManagerReady = false;
  QTimer* m_pollTimer = nullptr;
  QJsonArray m_linkedInConnections;
  QString m_documentsFolder;
  std::shared_ptr<halvery::HttpTransport> m_uploadTransport;
  // The conversation whose history was asked for last by the message listener.
  std::optional<std::int32_t> m_openConversationPartner;
  // Only the newest lookup writes: each choice of mode makes earlier ZIP lookups
  // stale, each position earlier reverse lookups (a mode chosen again while the
  // position's lookup runs must not lose it: no new position comes until the
  // device moves).
  std::uint64_t m_modeChoices = 0;
  std::uint64_t m_positions = 0;
};
