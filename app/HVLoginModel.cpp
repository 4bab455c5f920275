/*
 * Implements the session front. Almost every public call is forwarded to one of six area objects
 * (sign-in, location, favourites, conversations, uploads, account). These are held by unique
 * pointers and built in the constructor with this session and the context. Its own logic is the
 * sign-in sequence and the reset on sign-out. It also wires the network handler's credential
 * source and its session-ended signal. It keeps the listener bookkeeping too: each delegate setter
 * records this session on the listener. A listener's destructor calls back so that the four areas
 * that take delegates forget it.
 */
#include "app/HVLoginModel.h"

#include "app/HVContext.h"
#include "app/HVUser.h"
#include "app/session/HVSessionAccount.h"
#include "app/session/HVSessionConversations.h"
#include "app/session/HVSessionFavourites.h"
#include "app/session/HVSessionLocation.h"
#include "app/session/HVSessionSignIn.h"
#include "app/session/HVSessionUploads.h"

// --- listeners ---

HVSessionListener::~HVSessionListener() {
  // QPointer skips sessions already destroyed. Only live sessions are asked to forget the
  // listener.
  for (const QPointer<HVLoginModel>& session : std::as_const(m_sessions)) {
    if (session) session->listenerGone(this);
  }
}

void HVLoginModel::attach(HVSessionListener* listener) {
  // A session is recorded once per listener, even when the same object is set as several kinds of
  // delegate. One listenerGone call already clears it from all four areas.
  if (listener && !listener->m_sessions.contains(this)) listener->m_sessions.append(this);
}

// Runs from a listener's destructor. Each area that can hold a delegate is asked to forget it,
// whatever role it had, so none calls it afterwards.
void HVLoginModel::listenerGone(HVSessionListener* listener) {
  m_signIn->forget(listener);
  m_location->forget(listener);
  m_favourites->forget(listener);
  m_conversations->forget(listener);
}

// --- life ---

HVLoginModel::HVLoginModel(HVContext& context, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_signIn(std::make_unique<HVSessionSignIn>(*this, context)),
      m_location(std::make_unique<HVSessionLocation>(*this, context)),
      m_favourites(std::make_unique<HVSessionFavourites>(*this, context)),
      m_conversations(std::make_unique<HVSessionConversations>(*this, context)),
      m_uploads(std::make_unique<HVSessionUploads>(*this, context)),
      m_account(std::make_unique<HVSessionAccount>(*this, context)) {
  // Typed requests speak for whoever is signed in here, and a refusal of that session,
  // whichever request meets it, ends it here.
  if (context.handler) {
    // The source is asked again for each request. It returns empty credentials while nobody is
    // signed in, and also after the session is destroyed, which the QPointer detects.
    context.handler->setCredentialsSource([self = QPointer<HVLoginModel>(this)]() -> HVCredentials {
      const std::shared_ptr<HVUser> me = self ? self->loggedInUser() : nullptr;
      return me ? HVCredentials{me->userID, me->userToken} : HVCredentials{};
    });
    // This session is the connection's context object. Qt drops the connection when the session is
    // destroyed, so the raw this in the lambda is never used after that.
    connect(context.handler, &HVNetworkHandler::sessionEnded, this,
            [this](const QString& token) { m_signIn->sessionEnded(token); });
  }
}

// Defaulted here, where the area classes are complete types, so the unique pointers can delete
// them.
HVLoginModel::~HVLoginModel() = default;

// --- sign-in, sign-out, stored credentials ---

void HVLoginModel::attemptLoginWithCompletionHandler(std::function<void(bool loggedIn)> completion) {
  m_signIn->attemptLoginWithCompletionHandler(std::move(completion));
}

void HVLoginModel::loggedInSuccessfullyWithUserInfo(const HVSignedIn& signedIn,
                                                    const HVLoginInfo& loginInfo) {
  // The session is complete (place asked for, credentials kept, lists filled)
  // before the listener hears of the sign-in.
  const std::shared_ptr<HVUser> user = signedIn.user;
  // signedIn.user must not be null: it is dereferenced just below for its location mode. With no
  // device-token provider, an empty token is written.
  writeToken(m_context.deviceToken ? m_context.deviceToken() : QString(), user);
  updateUserLocation(user, user->locationMode);
  // The contacts are the signed-in user's own: an e-mail account asks for none.
  if (const std::shared_ptr<HVUser> previous = loggedInUser(); !previous || previous->userID != user->userID)
    m_account->forgetLinkedInConnections();
  m_signIn->setSignedIn(user);
  cacheLoginInfo(loginInfo);
  m_account->setBookings(signedIn.bookings);
  m_conversations->parseSignInConversations(signedIn.conversations);
  // Sets the unread poll to kUnreadPollInterval, 5 seconds. resetState stops it again.
  setUpdateInterval(kUnreadPollInterval);
  parseFavourites(signedIn.favourites);
  // A stored account without a LinkedIn token gives an empty string here, because value() returns
  // an empty string for a missing key.
  getLinkedInConnectionsWithUser(user, loginInfo.value(QStringLiteral("LinkedInUserToken")));
  if (LoginUpdateDelegate* delegate = loginDelegate()) delegate->userLoggedIn(user);
}

// The completion defaults to empty in the declaration, so callers may omit it.
void HVLoginModel::logoutWithCompletionHandler(HVRequestCompletion<HVUserLogout> completion) {
  m_signIn->logoutWithCompletionHandler(std::move(completion));
}

void HVLoginModel::writeToken(const QString& deviceToken, const std::shared_ptr<HVUser>& user) {
  m_signIn->writeToken(deviceToken, user);
}

void HVLoginModel::setLoggedInUser(const std::shared_ptr<HVUser>& user) {
  // A null user leaves the current one in place. Signing out goes through resetState instead.
  if (user) m_signIn->setSignedIn(user);
}

void HVLoginModel::resetState() {
  m_signIn->setSignedIn(nullptr);
  // Stopping the poll here keeps it from fetching unread counts for a user who has signed out.
  m_conversations->stopPolling();
  m_account->forgetLinkedInConnections();
  // Both badges go to zero, so no count from the previous user stays on the menu.
  setMenuMessagesCount(0);
  setMenuBookingsCount(0);
  // An empty map is the 'no stored account' form of the login info.
  cacheLoginInfo({});
}

HVLoginInfo HVLoginModel::getCachedLoginInfo() const {
  return m_signIn->getCachedLoginInfo();
}

void HVLoginModel::cacheLoginInfo(const HVLoginInfo& loginInfo) {
  m_signIn->cacheLoginInfo(loginInfo);
}

// --- location ---

void HVLoginModel::updateUserLocation(const std::shared_ptr<HVUser>& user, const QString& locationMode) {
  m_location->updateUserLocation(user, locationMode);
}

void HVLoginModel::writeLocationData(const halvery::GeoCoordinate& location,
                                     const QMap<QString, QString>& address,
                                     const std::shared_ptr<HVUser>& user) {
  m_location->writeLocationData(location, address, user);
}

void HVLoginModel::locationManagerDidUpdateLocations(halvery::LocationManager* manager,
                                                     const QList<halvery::GeoCoordinate>& locations) {
  m_location->locationManagerDidUpdateLocations(manager, locations);
}

void HVLoginModel::locationManagerDidFailWithError(halvery::LocationManager* manager, const QString& error) {
  m_location->locationManagerDidFailWithError(manager, error);
}

// --- favourites ---

void HVLoginModel::parseFavourites(const QList<std::shared_ptr<HVUser>>& favourites) {
  m_favourites->parseFavourites(favourites);
}

void HVLoginModel::reloadFavourites() {
  m_favourites->reloadFavourites();
}

// The comparator must be a strict weak ordering over users, as any sort needs.
void HVLoginModel::sortFavourites(const std::function<bool(const HVUser& a, const HVUser& b)>& lessThan) {
  m_favourites->sortFavourites(lessThan);
}

bool HVLoginModel::isUserInFavourites(const HVUser& user) const {
  return m_favourites->isUserInFavourites(user);
}

void HVLoginModel::createFavouriteWithUser(const std::shared_ptr<HVUser>& user) {
  m_favourites->createFavouriteWithUser(user);
}

void HVLoginModel::removeUserFromFavourites(const std::shared_ptr<HVUser>& user) {
  m_favourites->removeUserFromFavourites(user);
}

// --- conversations and the unread poll ---

void HVLoginModel::retrieveInboxInfo() {
  m_conversations->retrieveInboxInfo();
}

void HVLoginModel::parseInboxInfo(const QList<HVConversationSummary>& summaries) {
  m_conversations->parseInboxInfo(summaries);
}

void HVLoginModel::retrieveMessageHistoryByUserID(std::int32_t userID) {
  m_conversations->retrieveMessageHistoryByUserID(userID);
}

void HVLoginModel::markMessagesAsViewedForUser(std::int32_t userID) {
  m_conversations->markMessagesAsViewedForUser(userID);
}

void HVLoginModel::sendMessage(const QString& message, std::int32_t receiverID, const QDateTime& date) {
  m_conversations->sendMessage(message, receiverID, date);
}

void HVLoginModel::setUpdateInterval(double seconds) {
  m_conversations->setUpdateInterval(seconds);
}

void HVLoginModel::getUnreadMessages() {
  m_conversations->getUnreadMessages();
}

void HVLoginModel::receivedNotification(const QJsonObject& payload) {
  m_conversations->receivedNotification(payload);
}

// The completion is moved into the conversations area, which reloads the summaries after the
// backend confirms.
void HVLoginModel::blockUser(std::int32_t partnerID, HVRequestCompletion<HVMessagesBlockUser> completion) {
  m_conversations->blockUser(partnerID, std::move(completion));
}

// --- uploads ---

void HVLoginModel::uploadPhotoWithDataToPost(const QByteArray& data) {
  m_uploads->uploadPhotoWithDataToPost(data);
}

void HVLoginModel::uploadVideoWithDataToPost(const QByteArray& data) {
  m_uploads->uploadVideoWithDataToPost(data);
}

// --- account data: categories, contacts, counters, payment identifiers, projects badge ---

QList<std::shared_ptr<HVWorkCategory>> HVLoginModel::getWorkCategoriesWithInfo(
    const std::optional<HVWorkCategoryList>& categories) {
  // The categories are optional: the area decides what a missing list yields.
  return m_account->getWorkCategoriesWithInfo(categories);
}

void HVLoginModel::setWorkCategoriesWithCachedInfo() {
  m_account->setWorkCategoriesWithCachedInfo();
}

std::shared_ptr<HVWorkCategory> HVLoginModel::getCategoryWithID(std::int32_t categoryID) const {
  return m_account->getCategoryWithID(categoryID);
}

void HVLoginModel::getLinkedInConnectionsWithUser(const std::shared_ptr<HVUser>& user,
                                                  const QString& accessToken) {
  m_account->getLinkedInConnectionsWithUser(user, accessToken);
}

bool HVLoginModel::isUserConnectedOnLinkedIn(const HVUser& user) const {
  return m_account->isUserConnectedOnLinkedIn(user);
}

void HVLoginModel::incrementUserProfileViews(const HVUser& user) {
  m_account->incrementUserProfileViews(user);
}

void HVLoginModel::incrementUserVideoViews(const HVUser& user) {
  m_account->incrementUserVideoViews(user);
}

void HVLoginModel::updateBankAndCCInfo() {
  m_account->updateBankAndCCInfo();
}

void HVLoginModel::setBankDetails(const HVBankDetails& details,
                                  HVRequestCompletion<HVUserSetBankAccount> completion) {
  m_account->setBankDetails(details, std::move(completion));
}

void HVLoginModel::setCreditCardWithToken(const QString& cardToken,
                                          HVRequestCompletion<HVUserSetCreditCard> completion) {
  m_account->setCreditCardWithToken(cardToken, std::move(completion));
}

void HVLoginModel::recountBookings(const QList<std::shared_ptr<HVBooking>>& bookings) {
  m_account->recountBookings(bookings);
}

// --- fields ---

HVMessageUpdateDelegate* HVLoginModel::messageUpdateDelegate() const {
  return m_conversations->messageDelegate();
}

void HVLoginModel::setMessageUpdateDelegate(HVMessageUpdateDelegate* delegate) {
  m_conversations->setMessageDelegate(delegate);
  // Recording the session on the delegate lets its destructor clear this slot later. Without it,
  // the conversations area could call a destroyed object.
  attach(delegate);
}

InboxUpdateDelegate* HVLoginModel::inboxUpdateDelegate() const {
  return m_conversations->inboxDelegate();
}

void HVLoginModel::setInboxUpdateDelegate(InboxUpdateDelegate* delegate) {
  m_conversations->setInboxDelegate(delegate);
  // Like the message delegate, it is recorded so its destruction reaches the conversations area.
  attach(delegate);
}

const QList<HVConversationSummary>& HVLoginModel::inboxInfo() const {
  return m_conversations->inboxInfo();
}

bool HVLoginModel::inboxLoadFailed() const {
  return m_conversations->inboxLoadFailed();
}

std::int64_t HVLoginModel::menuBookingsCount() const {
  return m_account->menuBookingsCount();
}

void HVLoginModel::setMenuBookingsCount(std::int64_t count) {
  m_account->setMenuBookingsCount(count);
}

std::int64_t HVLoginModel::menuMessagesCount() const {
  return m_conversations->menuMessagesCount();
}

void HVLoginModel::setMenuMessagesCount(std::int64_t count) {
  m_conversations->setMenuMessagesCount(count);
}

LoginUpdateDelegate* HVLoginModel::loginDelegate() const {
  return m_signIn->delegate();
}

void HVLoginModel::setLoginDelegate(LoginUpdateDelegate* delegate) {
  m_signIn->setDelegate(delegate);
  // Recorded so that a destroyed login delegate is forgotten by the sign-in area, which calls
  // userLoggedIn on it.
  attach(delegate);
}

// Returns a reference to the sign-in area's value. A caller that needs the old user across
// setSignedIn must copy it first, as loggedInSuccessfullyWithUserInfo does.
const std::shared_ptr<HVUser>& HVLoginModel::loggedInUser() const {
  return m_signIn->loggedInUser();
}

bool HVLoginModel::loggedIn() const {
  return m_signIn->loggedIn();
}

bool HVLoginModel::loggingIn() const {
  return m_signIn->loggingIn();
}

bool HVLoginModel::startupSignInUnanswered() const {
  return m_signIn->startupSignInUnanswered();
}

bool HVLoginModel::isUploadingVideo() const {
  return m_uploads->isUploadingVideo();
}

bool HVLoginModel::isUploadingPhoto() const {
  return m_uploads->isUploadingPhoto();
}

HVLocationUpdateDelegate* HVLoginModel::locationUpdateDelegate() const {
  return m_location->delegate();
}

void HVLoginModel::setLocationUpdateDelegate(HVLocationUpdateDelegate* delegate) {
  m_location->setDelegate(delegate);
  // Recorded so the location area stops calling a destroyed delegate.
  attach(delegate);
}

const std::optional<QList<std::shared_ptr<HVWorkCategory>>>& HVLoginModel::workCategories() const {
  return m_account->workCategories();
}

void HVLoginModel::setWorkCategories(std::optional<QList<std::shared_ptr<HVWorkCategory>>> categories) {
  m_account->setWorkCategories(std::move(categories));
}

const QList<std::shared_ptr<HVBooking>>& HVLoginModel::bookings() const {
  return m_account->bookings();
}

FavouritesUpdateDelegate* HVLoginModel::favouritesDelegate() const {
  return m_favourites->delegate();
}

void HVLoginModel::setFavouritesDelegate(FavouritesUpdateDelegate* delegate) {
  m_favourites->setDelegate(delegate);
  // Recorded so the favourites area stops calling a destroyed delegate.
  attach(delegate);
}

const QList<std::shared_ptr<HVUser>>& HVLoginModel::favourites() const {
  return m_favourites->favourites();
}

// The timer belongs to the conversations area and lives only as long as this session.
halvery::Timer* HVLoginModel::unreadPollTimer() const {
  return m_conversations->unreadPollTimer();
}
