#include "app/HVLoginModel.h"

#include <QImage>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include "app/Extensions.h"
#include "app/HVBooking.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "platform/AlertView.h"
#include "platform/Geocoder.h"
#include "platform/HttpTransport.h"
#include "platform/Json.h"
#include "platform/KeychainStore.h"
#include "platform/LocationManager.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

using halvery::hvLog;
namespace json = halvery::json;

namespace {

const QString kAccountType = QStringLiteral("AccountType");
const QString kEmail = QStringLiteral("Email");
const QString kPassword = QStringLiteral("Password");
const QString kLinkedInUserToken = QStringLiteral("LinkedInUserToken");
const QString kCurrentLocation = QStringLiteral("current_location");
const QString kAddress = QStringLiteral("address");

QString integer(std::int64_t value) {
  return QString::number(value);
}
QString decimal(double value) {
  return QString::asprintf("%f", value);
}

// The log form of an error list: the texts joined, never a request.
QString errorText(const QStringList& errors) {
  return QStringLiteral("(%1)").arg(errors.join(QStringLiteral(", ")));
}

// --- uploads ---

void appendText(QByteArray& body, const QString& text) {
  body.append(text.toUtf8());
}

QByteArray uploadBody(const QList<QPair<QString, QString>>& fields, const QString& fileField,
                      const QString& fileName, const QByteArray& data) {
  const QString& boundary = HVLoginModel::kUploadBoundary;
  QByteArray body;
  for (const auto& [name, value] : fields) {
    appendText(body, QStringLiteral("--%1\r\n").arg(boundary));
    appendText(body, QStringLiteral("Content-Disposition: form-data; name=\"%1\"\r\n\r\n").arg(name));
    appendText(body, value + QStringLiteral("\r\n"));
  }
  if (!data.isEmpty()) {
    appendText(body, QStringLiteral("--%1\r\n").arg(boundary));
    appendText(body, QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n")
                         .arg(fileField, fileName));
    appendText(body, QStringLiteral("Content-Type: image/jpeg\r\n\r\n"));
    body.append(data);
    appendText(body, QStringLiteral("\r\n"));
  }
  appendText(body, QStringLiteral("\r\n--%1--\r\n").arg(boundary));
  return body;
}

// The categories built from their dictionaries, ordered by name with the plain
// case-sensitive comparison (capitals before small letters).
QList<std::shared_ptr<HVWorkCategory>> sortedCategories(const QJsonArray& dictionaries) {
  QList<std::shared_ptr<HVWorkCategory>> result;
  for (const QJsonValue& value : dictionaries)
    result.append(HVWorkCategory::initWithDictionary(value.toObject()));
  std::stable_sort(result.begin(), result.end(),
                   [](const std::shared_ptr<HVWorkCategory>& a, const std::shared_ptr<HVWorkCategory>& b) {
                     return QString::compare(a->categoryName, b->categoryName, Qt::CaseSensitive) < 0;
                   });
  return result;
}

}  // namespace

// --- listeners ---

HVSessionListener::~HVSessionListener() {
  for (const QPointer<HVLoginModel>& session : std::as_const(m_sessions)) {
    if (session) session->listenerGone(this);
  }
}

void HVLoginModel::attach(HVSessionListener* listener) {
  if (listener && !listener->m_sessions.contains(this)) listener->m_sessions.append(this);
}

void HVLoginModel::listenerGone(HVSessionListener* listener) {
  auto is = [listener](HVSessionListener* held) { return held && held == listener; };
  if (is(m_loginDelegate)) m_loginDelegate = nullptr;
  if (is(m_favouritesDelegate)) m_favouritesDelegate = nullptr;
  if (is(m_inboxUpdateDelegate)) m_inboxUpdateDelegate = nullptr;
  if (is(m_locationUpdateDelegate)) m_locationUpdateDelegate = nullptr;
  if (is(m_messageUpdateDelegate)) {
    m_messageUpdateDelegate = nullptr;
    m_openConversationPartner.reset();
  }
}

void HVLoginModel::setMessageUpdateDelegate(HVMessageUpdateDelegate* delegate) {
  if (delegate != m_messageUpdateDelegate) m_openConversationPartner.reset();
  m_messageUpdateDelegate = delegate;
  attach(delegate);
}

void HVLoginModel::setInboxUpdateDelegate(InboxUpdateDelegate* delegate) {
  m_inboxUpdateDelegate = delegate;
  attach(delegate);
}

void HVLoginModel::setLoginDelegate(LoginUpdateDelegate* delegate) {
  m_loginDelegate = delegate;
  attach(delegate);
}

void HVLoginModel::setLocationUpdateDelegate(HVLocationUpdateDelegate* delegate) {
  m_locationUpdateDelegate = delegate;
  attach(delegate);
}

void HVLoginModel::setFavouritesDelegate(FavouritesUpdateDelegate* delegate) {
  m_favouritesDelegate = delegate;
  attach(delegate);
}

// --- life ---

HVLoginModel::HVLoginModel(HVContext& context, QObject* parent) : QObject(parent), m_context(context) {
  m_documentsFolder = m_context.documentsFolder;
  if (m_documentsFolder.isEmpty()) {
    m_documentsFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Documents");
  }
  m_uploadTransport = m_context.transport;
  if (!m_uploadTransport) m_uploadTransport = std::make_shared<halvery::NetworkTransport>();
}

HVLoginModel::~HVLoginModel() = default;

HVLoginModel* HVLoginModel::getLoginModel() {
  HVContext* context = HVContext::current();
  return context ? context->session : nullptr;
}

QString HVLoginModel::categoriesFilePath() const {
  return m_documentsFolder + u'/' + kCategoriesFileName;
}

void HVLoginModel::setWorkCategories(std::optional<QList<std::shared_ptr<HVWorkCategory>>> categories) {
  m_workCategories = std::move(categories);
}

// --- sign-in, sign-out, stored credentials ---

void HVLoginModel::attemptLoginWithCompletionHandler(std::function<void(bool loggedIn)> completion) {
  HVLoginInfo loginInfo = getCachedLoginInfo();
  if (m_context.defaults && !m_context.defaults->boolForKey(kHasLaunchedKey)) {
    // Credentials left behind by an earlier installation are not used.
    cacheLoginInfo({});
    m_context.defaults->setBool(kHasLaunchedKey, true);
    m_context.defaults->sync();
    loginInfo.clear();
  }

  QPointer<HVLoginModel> self(this);
  const QString accountType = loginInfo.value(kAccountType);
  auto onSignIn = [self, loginInfo, completion](const std::optional<QJsonObject>& reply,
                                                const QStringList& errors) {
    if (self) self->handleStartupSignInReply(reply, errors, loginInfo, completion);
  };
  if (accountType == u"HV") {
    m_loggingIn = true;
    // The password goes in the form body, never in the address.
    m_context.handler->sendHVPostRequestWithTrailingURL(
        QStringLiteral("user/signin"),
        {{QStringLiteral("email"), loginInfo.value(kEmail)},
         {QStringLiteral("password"), loginInfo.value(kPassword)}},
        onSignIn);
  } else if (accountType == u"LI") {
    m_loggingIn = true;
    m_context.handler->sendHVRequestWithTrailingURL(
        QStringLiteral("user/linkedin_signin"),
        {{QStringLiteral("access_token"), loginInfo.value(kLinkedInUserToken)}}, onSignIn);
  } else {
    m_context.handler->sendHVRequestWithTrailingURL(
        QStringLiteral("get_info"), {},
        [self, completion](const std::optional<QJsonObject>& reply, const QStringList& errors) {
          if (!self) return;
          self->m_loggingIn = false;
          if (completion) completion(self->m_loggedIn);
          if (!self) return;
          if (!errors.isEmpty()) {
            hvLog(QStringLiteral("errors getting info: %1").arg(errorText(errors)));
          } else if (reply) {
            self->storeCategoriesOfReply(reply);
          }
        });
  }
}

void HVLoginModel::handleStartupSignInReply(const std::optional<QJsonObject>& reply,
                                            const QStringList& errors, const HVLoginInfo& stored,
                                            const std::function<void(bool)>& completion) {
  m_loggingIn = false;
  if (!errors.isEmpty()) {
    hvLog(QStringLiteral("errors signing in: %1").arg(errorText(errors)));
    if (completion) completion(m_loggedIn);
    return;
  }
  HVLoginInfo loginInfo;
  if (stored.value(kAccountType) == u"HV") {
    loginInfo = {{kAccountType, QStringLiteral("HV")},
                 {kEmail, stored.value(kEmail)},
                 {kPassword, stored.value(kPassword)}};
  } else {
    loginInfo = {{kAccountType, QStringLiteral("LI")},
                 {kLinkedInUserToken, stored.value(kLinkedInUserToken)}};
  }
  const QJsonObject response = reply ? reply->value(QStringLiteral("response")).toObject() : QJsonObject();
  loggedInSuccessfullyWithUserInfo(response, loginInfo);
  QPointer<HVLoginModel> self(this);
  if (completion) completion(m_loggedIn);
  if (self) storeCategoriesOfReply(reply);
}

void HVLoginModel::storeCategoriesOfReply(const std::optional<QJsonObject>& reply) {
  const QJsonValue categories =
      reply ? reply->value(QStringLiteral("response")).toObject().value(QStringLiteral("categories"))
            : QJsonValue();
  m_workCategories = getWorkCategoriesWithInfo(
      categories.isArray() ? std::optional<QJsonArray>(categories.toArray()) : std::nullopt);
}

void HVLoginModel::loggedInSuccessfullyWithUserInfo(const QJsonObject& userInfo,
                                                    const HVLoginInfo& loginInfo) {
  // The session is complete (place asked for, credentials kept, lists filled)
  // before the listener hears of the sign-in.
  std::shared_ptr<HVUser> user =
      HVUser::initWithDictionary(userInfo.value(QStringLiteral("user")).toObject());
  writeToken(m_context.deviceToken ? m_context.deviceToken() : QString(), user);
  updateUserLocation(user, user->locationMode);
  m_loggedInUser = user;
  m_loggedIn = true;
  cacheLoginInfo(loginInfo);
  m_bookings = userInfo.value(QStringLiteral("bookings")).toArray();
  parseBookings(m_bookings);
  parseInboxInfo(userInfo.value(QStringLiteral("messages")).toArray());
  setUpdateInterval(kUnreadPollInterval);
  parseFavourites(userInfo.value(QStringLiteral("favourites")).toArray());
  getLinkedInConnectionsWithUser(user, loginInfo.value(kLinkedInUserToken));
  if (m_loginDelegate) m_loginDelegate->userLoggedIn(user);
}

void HVLoginModel::writeToken(const QString& deviceToken, const std::shared_ptr<HVUser>& user) {
  if (!user || deviceToken.isEmpty() || deviceToken == user->deviceToken) return;
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/set_device_token"),
      {{QStringLiteral("user_id"), integer(user->userID)},
       {QStringLiteral("token"), user->userToken},
       {QStringLiteral("device_token"), deviceToken}},
      [](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!errors.isEmpty())
          hvLog(QStringLiteral("errors setting the device token: %1").arg(errorText(errors)));
      });
}

void HVLoginModel::logoutWithCompletionHandler(HVCompletion completion) {
  if (!m_loggedInUser) return;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/logout"),
      {{QStringLiteral("user_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("token"), m_loggedInUser->userToken}},
      [self, completion](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (completion) completion(reply, errors);
        if (!self || !errors.isEmpty()) return;
        self->resetState();
        if (self->m_loginDelegate) self->m_loginDelegate->userLoggedOut();
      });
}

void HVLoginModel::resetState() {
  m_loggedIn = false;
  m_loggedInUser.reset();
  m_menuMessagesCount = 0;
  m_menuBookingsCount = 0;
  cacheLoginInfo({});
}

HVLoginInfo HVLoginModel::getCachedLoginInfo() const {
  if (!m_context.keychain) return {};
  const std::optional<QByteArray> data = m_context.keychain->data(kLoginInfoKey);
  if (!data) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(*data);
  if (!doc.isObject()) return {};
  HVLoginInfo info;
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.value().isString()) info.insert(it.key(), it.value().toString());
  }
  return info;
}

void HVLoginModel::cacheLoginInfo(const HVLoginInfo& loginInfo) {
  if (!m_context.keychain) return;
  QJsonObject object;
  for (auto it = loginInfo.begin(); it != loginInfo.end(); ++it) object.insert(it.key(), it.value());
  if (!m_context.keychain->setData(kLoginInfoKey, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
    hvLog(QStringLiteral("the login info could not be stored"));
  }
}

// --- location ---

halvery::LocationManager* HVLoginModel::locationManager() {
  halvery::LocationManager* manager = m_context.locationManager;
  if (manager && !m_locationManagerReady) {
    m_locationManagerReady = true;
    manager->setDesiredAccuracy(halvery::LocationManager::kAccuracyNearestTenMeters);
    manager->setDistanceFilter(50.0);
    connect(manager, &halvery::LocationManager::didUpdateLocations, this,
            [this, manager](const QList<halvery::GeoCoordinate>& locations) {
              locationManagerDidUpdateLocations(manager, locations);
            });
    connect(manager, &halvery::LocationManager::didFailWithError, this,
            [this, manager](const QString& error) { locationManagerDidFailWithError(manager, error); });
  }
  return manager;
}

void HVLoginModel::updateUserLocation(const std::shared_ptr<HVUser>& user, const QString& locationMode) {
  if (!user) return;
  QString mode = locationMode;
  if (mode.isEmpty()) {
    const bool authorized = m_context.locationManager && m_context.locationManager->authorizationStatus() ==
                                                             halvery::LocationManager::Authorized;
    mode = authorized ? kCurrentLocation : kAddress;
  }
  user->locationMode = mode;
  ++m_modeChoices;  // answers to earlier ZIP lookups no longer write
  if (mode == kCurrentLocation) {
    if (halvery::LocationManager* manager = locationManager()) manager->startUpdatingLocation();
    return;
  }
  if (m_locationManagerReady && m_context.locationManager) m_context.locationManager->stopUpdatingLocation();
  geocodeZIPOfUser(user);
}

namespace {
// A place in the United States with a known city and state.
bool qualifies(const halvery::Placemark& placemark) {
  const auto address = placemark.addressDictionary();
  return placemark.isoCountryCode == u"US" && address.contains(QStringLiteral("City")) &&
         address.contains(QStringLiteral("State"));
}
}  // namespace

void HVLoginModel::geocodeZIPOfUser(const std::shared_ptr<HVUser>& user) {
  if (!m_context.geocoder || user->userZIP.trimmed().isEmpty()) return;  // nothing to look up
  const std::uint64_t choice = m_modeChoices;
  m_context.geocoder->geocodeAddressString(
      user->userZIP, this, [this, user, choice](const QList<halvery::Placemark>& placemarks, const QString&) {
        if (choice != m_modeChoices) return;  // a newer choice of place was made
        for (const halvery::Placemark& placemark : placemarks) {
          if (!qualifies(placemark)) continue;
          writeLocationData(placemark.location, placemark.addressDictionary(), user);
          return;
        }
      });
}

void HVLoginModel::locationManagerDidUpdateLocations(halvery::LocationManager*,
                                                     const QList<halvery::GeoCoordinate>& locations) {
  if (!m_loggedIn || !m_loggedInUser || m_loggedInUser->locationMode != kCurrentLocation) return;
  if (locations.isEmpty() || !m_context.geocoder) return;
  const halvery::GeoCoordinate position = locations.last();
  const std::uint64_t positionNumber = ++m_positions;
  m_context.geocoder->reverseGeocodeLocation(
      position, this,
      [this, position, positionNumber](const QList<halvery::Placemark>& placemarks, const QString&) {
        // A newer position, or a switch to the ZIP code or a sign-out meanwhile, makes it stale.
        if (positionNumber != m_positions || !m_loggedIn || !m_loggedInUser ||
            m_loggedInUser->locationMode != kCurrentLocation) {
          return;
        }
        for (const halvery::Placemark& placemark : placemarks) {
          if (!qualifies(placemark)) continue;
          writeLocationData(position, placemark.addressDictionary(), m_loggedInUser);
          return;
        }
      });
}

void HVLoginModel::locationManagerDidFailWithError(halvery::LocationManager* manager, const QString& error) {
  hvLog(QStringLiteral("locationManager:%1 didFailWithError:%2")
            .arg(QString::asprintf("%p", static_cast<void*>(manager)), error));
}

void HVLoginModel::writeLocationData(const halvery::GeoCoordinate& location,
                                     const QMap<QString, QString>& address,
                                     const std::shared_ptr<HVUser>& user) {
  if (!user) return;
  user->userLatitude = location.latitude;
  user->userLongitude = location.longitude;
  user->userCity = address.value(QStringLiteral("City"));
  user->userState = address.value(QStringLiteral("State"));
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/set_details"),
      {{QStringLiteral("user_id"), integer(user->userID)},
       {QStringLiteral("token"), user->userToken},
       {QStringLiteral("attr[latitude]"), decimal(location.latitude)},
       {QStringLiteral("attr[longitude]"), decimal(location.longitude)},
       {QStringLiteral("attr[location_mode]"), user->locationMode},
       {QStringLiteral("attr[user_city]"), user->userCity},
       {QStringLiteral("attr[state]"), user->userState}},
      [self, user](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors setting the location: %1").arg(errorText(errors)));
          return;
        }
        if (self->m_locationUpdateDelegate) self->m_locationUpdateDelegate->locationChanged(user);
      });
}

// --- favourites ---

void HVLoginModel::parseFavourites(const QJsonArray& entries) {
  m_favourites.clear();
  for (const QJsonValue& entry : entries) {
    m_favourites.append(
        HVUser::initWithDictionary(entry.toObject().value(QStringLiteral("provider")).toObject()));
  }
}

void HVLoginModel::reloadFavourites() {
  if (!m_loggedInUser) return;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("favourites/list"),
      {{QStringLiteral("token"), m_loggedInUser->userToken},
       {QStringLiteral("demander_id"), integer(m_loggedInUser->userID)}},
      [self](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors loading favourites: %1").arg(errorText(errors)));
          return;
        }
        self->parseFavourites(reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray());
        if (self->m_favouritesDelegate) self->m_favouritesDelegate->favouritesUpdated();
      });
}

bool HVLoginModel::isUserInFavourites(const HVUser& user) const {
  return std::any_of(m_favourites.begin(), m_favourites.end(),
                     [&](const std::shared_ptr<HVUser>& f) { return f && f->userID == user.userID; });
}

void HVLoginModel::createFavouriteWithUser(const std::shared_ptr<HVUser>& user) {
  if (!user || !m_loggedInUser || isUserInFavourites(*user)) return;
  m_favourites.append(user);
  if (m_favouritesDelegate) m_favouritesDelegate->favouritesUpdated();
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("favourite/create"),
      {{QStringLiteral("token"), m_loggedInUser->userToken},
       {QStringLiteral("demander_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("provider_id"), integer(user->userID)}},
      [self, user](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self) return;
        if (errors.isEmpty()) {
          self->reloadFavourites();
          return;
        }
        // The backend did not keep it, so neither does the list.
        if (self->m_favourites.removeOne(user) && self->m_favouritesDelegate) {
          self->m_favouritesDelegate->favouritesUpdated();
        }
        displayErrors(errors);
      });
}

void HVLoginModel::removeUserFromFavourites(const std::shared_ptr<HVUser>& user) {
  if (!user || !m_loggedInUser) return;
  const auto it =
      std::find_if(m_favourites.begin(), m_favourites.end(),
                   [&](const std::shared_ptr<HVUser>& f) { return f && f->userID == user->userID; });
  if (it == m_favourites.end()) return;
  const qsizetype index = it - m_favourites.begin();
  const std::shared_ptr<HVUser> removed = *it;
  m_favourites.removeAt(index);
  if (m_favouritesDelegate) m_favouritesDelegate->favouritesUpdated();
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("favourite/destroy"),
      {{QStringLiteral("token"), m_loggedInUser->userToken},
       {QStringLiteral("demander_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("provider_id"), integer(removed->userID)}},
      [self, removed, index](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self || errors.isEmpty()) return;
        hvLog(QStringLiteral("errors removing a favourite: %1").arg(errorText(errors)));
        // The backend still has it: put it back where it was.
        if (!self->isUserInFavourites(*removed)) {
          self->m_favourites.insert(std::min(index, self->m_favourites.size()), removed);
          if (self->m_favouritesDelegate) self->m_favouritesDelegate->favouritesUpdated();
        }
        displayErrors(errors);
      });
}

// --- conversations and the unread poll ---

void HVLoginModel::retrieveInboxInfo() {
  if (!m_loggedInUser) return;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/list"),
      {{QStringLiteral("user_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("token"), m_loggedInUser->userToken}},
      [self](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors getting conversations: %1").arg(errorText(errors)));
          return;
        }
        self->parseInboxInfo(reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray());
      });
}

void HVLoginModel::parseInboxInfo(const QJsonArray& entries) {
  m_inboxInfo.clear();
  std::int64_t total = 0;
  for (const QJsonValue& value : entries) {
    const QJsonObject entry = value.toObject();
    HVConversationSummary summary;
    summary.userInfo = entry.value(QStringLiteral("sender")).toObject();
    summary.unreadMessages = json::int64Value(entry.value(QStringLiteral("unread_messages")));
    const QJsonValue last = entry.value(QStringLiteral("last_message"));
    if (last.isObject()) {
      const QJsonObject message = last.toObject();
      summary.lastMessage = HVConversationSummary::LastMessage{
          hvDateFromSeconds(json::number(message.value(QStringLiteral("ts")))),
          message.value(QStringLiteral("contents")).toString()};
    }
    total += summary.unreadMessages;
    m_inboxInfo.append(summary);
  }
  m_menuMessagesCount = total;
  if (m_inboxUpdateDelegate) m_inboxUpdateDelegate->inboxUpdated(m_inboxInfo);
}

void HVLoginModel::retrieveMessageHistoryByUserID(std::int32_t userID) {
  if (!m_loggedInUser) return;
  // The reply belongs to the conversation open now; it is dropped when another
  // one has been opened (or this one closed) by the time it arrives.
  m_openConversationPartner = userID;
  HVMessageUpdateDelegate* asker = m_messageUpdateDelegate;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/conversation"),
      {{QStringLiteral("user_id_1"), integer(m_loggedInUser->userID)},
       {QStringLiteral("user_id_2"), integer(userID)},
       {QStringLiteral("token"), m_loggedInUser->userToken}},
      [self, userID, asker](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors getting the conversation: %1").arg(errorText(errors)));
          return;
        }
        if (!self->m_messageUpdateDelegate || self->m_messageUpdateDelegate != asker ||
            self->m_openConversationPartner != userID) {
          return;
        }
        QList<std::shared_ptr<HVMessage>> messages;
        for (const QJsonValue& envelope :
             reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray()) {
          messages.prepend(HVMessage::initWithDictionary(envelope.toObject()));
        }
        self->m_messageUpdateDelegate->processMessages(messages);
      });
}

void HVLoginModel::markMessagesAsViewedForUser(std::int32_t userID) {
  if (!m_loggedInUser) return;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/viewed"),
      {{QStringLiteral("receiver_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("sender_id"), integer(userID)},
       {QStringLiteral("ts"), decimal(QDateTime::currentMSecsSinceEpoch() / 1000.0)},
       {QStringLiteral("token"), m_loggedInUser->userToken}},
      [self, userID](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors marking messages viewed: %1").arg(errorText(errors)));
          return;
        }
        std::int64_t lowered = 0;
        for (HVConversationSummary& summary : self->m_inboxInfo) {
          if (json::anyInt32(summary.userInfo.value(QStringLiteral("id"))) != userID) continue;
          lowered = summary.unreadMessages;
          summary.unreadMessages = 0;
        }
        self->m_menuMessagesCount -= lowered;
      });
}

void HVLoginModel::sendMessage(const QString& message, std::int32_t receiverID, const QDateTime& date) {
  if (!m_loggedInUser) return;
  HVMessageUpdateDelegate* sender = m_messageUpdateDelegate;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("message/create"),
      {{QStringLiteral("token"), m_loggedInUser->userToken},
       {QStringLiteral("sender_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("receiver_id"), integer(receiverID)},
       {QStringLiteral("contents"), message},
       {QStringLiteral("date"), decimal(date.toMSecsSinceEpoch() / 1000.0)}},
      [self, message, receiverID, sender](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!self) return;
        if (errors.isEmpty()) {
          self->retrieveInboxInfo();
          return;
        }
        hvLog(QStringLiteral("errors sending a message: %1").arg(errorText(errors)));
        // Told only to the conversation that sent it, while it is still open.
        if (self->m_messageUpdateDelegate && self->m_messageUpdateDelegate == sender) {
          self->m_messageUpdateDelegate->messageSendingFailed(message, receiverID, errors);
        }
      });
}

void HVLoginModel::setUpdateInterval(double seconds) {
  delete m_pollTimer;
  m_pollTimer = new QTimer(this);
  m_pollTimer->setInterval(std::max(1, int(std::lround(seconds * 1000))));
  connect(m_pollTimer, &QTimer::timeout, this, &HVLoginModel::getUnreadMessages);
  m_pollTimer->start();
}

void HVLoginModel::getUnreadMessages() {
  if (!m_loggedIn || !m_loggedInUser) return;
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("messages/get_unread"),
      {{QStringLiteral("receiver_id"), integer(m_loggedInUser->userID)},
       {QStringLiteral("token"), m_loggedInUser->userToken}},
      [self](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors getting unread messages: %1").arg(errorText(errors)));
          return;
        }
        qsizetype count = 0;
        for (const QJsonValue& envelope :
             reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray()) {
          if (HVMessage::initWithDictionary(envelope.toObject())) ++count;
        }
        if (count == 0) return;
        if (self->m_messageUpdateDelegate) self->m_messageUpdateDelegate->updateMessages();
        if (self) self->retrieveInboxInfo();
      });
}

void HVLoginModel::receivedNotification(const QJsonObject& payload) {
  const QJsonValue alert = payload.value(QStringLiteral("aps")).toObject().value(QStringLiteral("alert"));
  if (!alert.isString()) return;
  const QString text = alert.toString();
  if (text.contains(QStringLiteral("sent you a message"))) return;  // the poll picks it up
  auto* view = new halvery::AlertView(QString(), text, nullptr, QStringLiteral("OK"), {});
  view->show();
}

// --- uploads ---

QByteArray HVLoginModel::photoUploadBody(std::int32_t userID, const QString& userToken,
                                         const QByteArray& data) {
  return uploadBody({{QStringLiteral("user_id"), integer(userID)}, {QStringLiteral("token"), userToken}},
                    QStringLiteral("avatar"), QStringLiteral("image.jpg"), data);
}

QByteArray HVLoginModel::videoUploadBody(std::int32_t userID, const QString& userToken,
                                         const QByteArray& data) {
  return uploadBody({{QStringLiteral("token"), userToken}, {QStringLiteral("user_id"), integer(userID)}},
                    QStringLiteral("video"), QStringLiteral("video.mov"), data);
}

void HVLoginModel::uploadPhotoWithDataToPost(const QByteArray& data) {
  upload(UploadKind::Photo, data);
}

void HVLoginModel::uploadVideoWithDataToPost(const QByteArray& data) {
  upload(UploadKind::Video, data);
}

void HVLoginModel::cacheImageData(const QByteArray& data, const QString& url) {
  HVImageCache* cache = m_context.imageCache;
  if (!cache) return;
  const QImage image = QImage::fromData(data);
  if (!image.isNull()) cache->cacheImage(image, QUrl(url));
}

void HVLoginModel::upload(UploadKind kind, const QByteArray& data) {
  const std::shared_ptr<HVUser> user = m_loggedInUser;
  if (!user) return;
  const bool photo = kind == UploadKind::Photo;
  const QByteArray body = photo ? photoUploadBody(user->userID, user->userToken, data)
                                : videoUploadBody(user->userID, user->userToken, data);
  QUrl url = m_context.settings.backendBaseURL;
  if (!url.isValid() && m_context.handler) url = m_context.handler->baseURL();
  const QString address = url.toString(QUrl::StripTrailingSlash) +
                          (photo ? QStringLiteral("/user/set_avatar") : QStringLiteral("/user/set_video"));
  QNetworkRequest request{QUrl(address)};
  request.setRawHeader("Content-Type",
                       QStringLiteral("multipart/form-data; boundary=%1").arg(kUploadBoundary).toUtf8());
  request.setRawHeader("Content-Length", QByteArray::number(body.size()));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(30000);

  QString previousURL;
  if (photo) {
    ++m_photoUploads;
    // Shown at once under a temporary address until the backend gives the real one.
    previousURL = user->photoURL;
    user->photoURL = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    cacheImageData(data, user->photoURL);
  } else {
    ++m_videoUploads;
    previousURL = user->videoURL;
  }
  const QString temporaryURL = photo ? user->photoURL : QString();
  QPointer<HVLoginModel> self(this);
  m_uploadTransport->send(
      request, "POST", body,
      [self, kind, user, previousURL, temporaryURL, data](const halvery::HttpResult& result) {
        if (self) self->finishUpload(kind, result, user, previousURL, temporaryURL, data);
      });
}

void HVLoginModel::finishUpload(UploadKind kind, const halvery::HttpResult& result,
                                const std::shared_ptr<HVUser>& user, const QString& previousURL,
                                const QString& temporaryURL, const QByteArray& data) {
  const bool photo = kind == UploadKind::Photo;
  int& running = photo ? m_photoUploads : m_videoUploads;
  running = std::max(0, running - 1);  // the flag stays up while another upload of this kind runs
  const QString what = photo ? QStringLiteral("image") : QStringLiteral("video");

  QStringList failure;
  QJsonParseError parseError{};
  const QJsonDocument doc =
      result.error.isEmpty() ? QJsonDocument::fromJson(result.body, &parseError) : QJsonDocument();
  if (!result.error.isEmpty()) {
    hvLog(QStringLiteral("error uploading %1: %2").arg(what, result.error));
    failure << result.error;
  } else if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    hvLog(QStringLiteral("error parsing: %1").arg(parseError.errorString()));
    failure << QStringLiteral("The server's answer could not be read.");
  } else if (doc.object().value(QStringLiteral("status")).toString() == u"failed") {
    for (const QJsonValue& e : doc.object().value(QStringLiteral("errors")).toArray())
      failure << e.toString();
    // The server's own messages, not the reply: bodies stay out of the log.
    hvLog(QStringLiteral("error(server) uploading %1: %2").arg(what, errorText(failure)));
  } else {
    const QString url =
        doc.object().value(QStringLiteral("response")).toObject().value(QStringLiteral("url")).toString();
    if (photo) {
      user->photoURL = url;
      cacheImageData(data, url);
    } else {
      user->videoURL = url;
    }
    hvLog(QStringLiteral("uploaded %1 successfully").arg(what));
    emit photo ? photoUploadFinished(true) : videoUploadFinished(true);
    return;
  }
  // Not uploaded: the profile goes back to the photo the backend has.
  if (photo && user->photoURL == temporaryURL) user->photoURL = previousURL;
  failure.prepend(photo ? QStringLiteral("Your photo could not be uploaded.")
                        : QStringLiteral("Your video pitch could not be uploaded."));
  displayErrors(failure);
  emit photo ? photoUploadFinished(false) : videoUploadFinished(false);
}

// --- work categories ---

QList<std::shared_ptr<HVWorkCategory>> HVLoginModel::getWorkCategoriesWithInfo(
    const std::optional<QJsonArray>& categories) {
  if (!categories) return {};
  // Replaced whole or not at all; a list a property list cannot hold leaves the old file.
  (void)halvery::writePropertyListArray(categoriesFilePath(), *categories);
  return sortedCategories(*categories);
}

void HVLoginModel::setWorkCategoriesWithCachedInfo() {
  m_workCategories =
      sortedCategories(halvery::readPropertyListArray(categoriesFilePath()).value_or(QJsonArray()));
}

std::shared_ptr<HVWorkCategory> HVLoginModel::getCategoryWithID(std::int32_t categoryID) const {
  std::shared_ptr<HVWorkCategory> found;
  if (!m_workCategories) return found;
  for (const auto& category : *m_workCategories) {
    if (category && category->categoryID == categoryID) found = category;
  }
  return found;
}

// --- LinkedIn contacts, counters, payment identifiers ---

void HVLoginModel::getLinkedInConnectionsWithUser(const std::shared_ptr<HVUser>& user,
                                                  const QString& accessToken) {
  if (!user || accessToken.isEmpty()) return;  // an e-mail account has no LinkedIn contacts to ask for
  QPointer<HVLoginModel> self(this);
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/find_linkedin_connections"),
      {{QStringLiteral("user_id"), integer(user->userID)},
       {QStringLiteral("access_token"), accessToken},
       {QStringLiteral("token"), user->userToken}},
      [self](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!self) return;
        if (!errors.isEmpty()) {
          hvLog(QStringLiteral("errors getting LinkedIn connections: %1").arg(errorText(errors)));
          return;
        }
        self->m_linkedInConnections =
            reply ? reply->value(QStringLiteral("response")).toArray() : QJsonArray();
      });
}

bool HVLoginModel::isUserConnectedOnLinkedIn(const HVUser& user) const {
  return std::any_of(m_linkedInConnections.begin(), m_linkedInConnections.end(),
                     [&](const QJsonValue& element) { return json::anyInt32(element) == user.userID; });
}

void HVLoginModel::incrementUserProfileViews(const HVUser& user) {
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/increment_profile_views"), {{QStringLiteral("user_id"), integer(user.userID)}},
      [](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!errors.isEmpty())
          hvLog(QStringLiteral("errors counting a profile view: %1").arg(errorText(errors)));
      });
}

void HVLoginModel::incrementUserVideoViews(const HVUser& user) {
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/increment_video_views"), {{QStringLiteral("user_id"), integer(user.userID)}},
      [](const std::optional<QJsonObject>&, const QStringList& errors) {
        if (!errors.isEmpty())
          hvLog(QStringLiteral("errors counting a video view: %1").arg(errorText(errors)));
      });
}

void HVLoginModel::updateBankAndCCInfo() {
  const std::shared_ptr<HVUser> user = m_loggedInUser;
  if (!user) return;
  m_context.handler->sendHVRequestWithTrailingURL(
      QStringLiteral("user/show"),
      {{QStringLiteral("user_id"), integer(user->userID)}, {QStringLiteral("token"), user->userToken}},
      [user](const std::optional<QJsonObject>& reply, const QStringList& errors) {
        if (!errors.isEmpty() || !reply) return;
        const QJsonObject shown =
            reply->value(QStringLiteral("response")).toObject().value(QStringLiteral("user")).toObject();
        const QJsonValue customer = shown.value(QStringLiteral("stripe_customer_id"));
        const QJsonValue recipient = shown.value(QStringLiteral("stripe_recipient_id"));
        if (customer.isString()) user->stripeCustomerID = customer.toString();
        if (recipient.isString()) user->stripeRecipientID = recipient.toString();
      });
}

// --- projects badge ---

void HVLoginModel::parseBookings(const QJsonArray& envelopes) {
  m_menuBookingsCount = 0;
  const std::shared_ptr<HVUser> me = m_loggedInUser;
  for (const QJsonValue& value : envelopes) {
    const std::shared_ptr<HVBooking> booking = HVBooking::initWithDictionary(value.toObject());
    if (!booking || booking->rejected) continue;
    bool counts = false;
    const std::shared_ptr<HVUser> demander = booking->demander();
    if (me && booking->provider && booking->provider->userID == me->userID) {
      counts = !booking->completed || !booking->dateDemanderReviewed;
    } else if (me && demander && demander->userID == me->userID) {
      counts = !booking->completed || !booking->dateProviderReviewed;
    } else if (me) {
      counts = booking->userHasAppliedToBooking(*me) && !booking->userDidRejectBooking(*me);
    }
    if (counts) ++m_menuBookingsCount;
  }
}
