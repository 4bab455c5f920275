/*
 * Builds the form parameters and multipart bodies for the account requests and decodes their JSON
 * replies into records. Most decoders take a QJsonObject reply and read its "response" value.
 * Lookups in a missing or non-object value yield empty values, so absent fields become empty
 * optionals, zeros or empty lists rather than failures. Each request with a large or bounded reply
 * also has a decodeBody. It hands the shared streaming helpers both a stream reader and the tree
 * decoder defined here. Sign-in, sign-up and the LinkedIn check all end in decodePayload, so a
 * user the backend names is required before anything signs in.
 */
#include "app/requests/HVAccountRequests.h"

#include <QJsonValue>

#include <cmath>

#include "app/HVBooking.h"
#include "app/HVLoginModel.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVFavouriteRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVStreamedReply.h"
#include "platform/json/Json.h"

namespace {

// A missing or non-object "response" gives an empty object. Callers then see every key as absent
// instead of needing a separate check.
QJsonObject responseObject(const QJsonObject& reply) {
  return reply.value(QStringLiteral("response")).toObject();
}

// The decimal text of a JSON number that is a whole number a rate can hold.
std::optional<QString> wholeNumber(const QJsonValue& value) {
  // A numeric text such as "25" is not a JSON number here and gives no rate.
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // Rejects NaN, infinities, fractions, negatives and anything above the largest 32-bit signed
  // value. For example, 40.0 gives "40", while 40.5 or -1 give nothing.
  if (!std::isfinite(number) || number != std::floor(number) || number < 0 || number > 2147483647.0)
    return std::nullopt;
  return QString::number(static_cast<qint64>(number));
}

// The signed-in form that most user requests share: "user_id" first, then "token".
HVParameters userParameters(const HVCredentials& me) {
  return {{QStringLiteral("user_id"), hvInteger(me.userID)}, {QStringLiteral("token"), me.token}};
}

// Each part's content is followed by "\r\n", and that line break belongs to the
// next delimiter: the closing line therefore starts with "--" and no second
// "\r\n", or a multipart reader would keep two more bytes in the last part (a
// stored photo or movie would no longer be the chosen file).
QByteArray uploadBody(const HVParameters& fields, const QString& fileField, const QString& fileName,
                      const QByteArray& data) {
  const QString& boundary = kHVUploadBoundary;
  QByteArray body;
  const auto appendText = [&body](const QString& text) { body.append(text.toUtf8()); };
  for (const auto& [name, value] : fields) {
    appendText(QStringLiteral("--%1\r\n").arg(boundary));
    appendText(QStringLiteral("Content-Disposition: form-data; name=\"%1\"\r\n\r\n").arg(name));
    appendText(value + QStringLiteral("\r\n"));
  }
  // An empty file sends only the form fields and the closing delimiter, with no file part.
  if (!data.isEmpty()) {
    appendText(QStringLiteral("--%1\r\n").arg(boundary));
    appendText(QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n")
                   .arg(fileField, fileName));
    appendText(QStringLiteral("Content-Type: image/jpeg\r\n\r\n"));
    body.append(data);
    appendText(QStringLiteral("\r\n"));
  }
  // The closing delimiter comes after every part.
  appendText(QStringLiteral("--%1--\r\n").arg(boundary));
  return body;
}

}  // namespace

HVCredentials hvCredentialsOf(const HVUser& user) {
  return {user.userID, user.userToken};
}

bool hvHasResponse(const QJsonObject& reply) {
  return reply.contains(QStringLiteral("response"));
}

// --- signing in and up ---

HVWorkCategoryList HVWorkCategoryList::decode(const QJsonArray& dictionaries) {
  // The dictionaries are kept alongside the decoded categories in the same order. The categories
  // file can then store exactly what was received.
  HVWorkCategoryList list{{}, dictionaries};
  list.categories.reserve(dictionaries.size());
  // Every element gives one category. A non-object element is passed on as an empty object, so the
  // counts of both lists always match.
  for (const QJsonValue& value : dictionaries)
    list.categories.append(HVWorkCategory::initWithDictionary(value.toObject()));
  return list;
}

namespace {

// The categories a reply's object carries under "categories", when it carries a list.
std::optional<HVWorkCategoryList> categoriesIn(const QJsonObject& object) {
  const QJsonValue categories = object.value(QStringLiteral("categories"));
  // A missing or non-list "categories" gives no list at all, which is different from an empty one.
  if (!categories.isArray()) return std::nullopt;
  return HVWorkCategoryList::decode(categories.toArray());
}

}  // namespace

HVSignInReply::Result HVSignInReply::decode(const QJsonObject& reply) {
  return decodePayload(reply.value(QStringLiteral("response")));
}

HVOutcome<HVSignInReply::Result> HVSignInReply::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeRead<Result>(result, &HVRecordStream::signedInOfReply, &decode);
}

HVSignInReply::Result HVSignInReply::decodePayload(const QJsonValue& payload) {
  // The user must be an object with an identifier before anything else is read. Otherwise the
  // whole sign-in is empty, whatever bookings or messages come with it.
  if (!payload.isObject()) return std::nullopt;
  const QJsonObject object = payload.toObject();
  const QJsonValue user = object.value(QStringLiteral("user"));
  // A user the backend could not name would send user 0 with every request.
  if (!user.isObject() || !hvHasIdentifier(user.toObject())) return std::nullopt;
  const QJsonValue messages = object.value(QStringLiteral("messages"));
  // Missing "bookings" or "favourites" read as empty lists. A missing or non-list "messages" keeps
  // the sign-in but records the noList error for conversations.
  return HVSignedIn{HVUser::initWithDictionary(user.toObject()),
                    HVBookingsListAll::decodeEnvelopes(object.value(QStringLiteral("bookings")).toArray()),
                    messages.isArray() ? HVMessagesList::decodeEntries(messages.toArray())
                                       : HVOutcome<QList<HVConversationSummary>>(HVSignInReply::noList()),
                    HVFavouritesList::decodeEntries(object.value(QStringLiteral("favourites")).toArray()),
                    categoriesIn(object)};
}

// The same unreadable-reply message the session uses, marked as an unreadable failure.
HVRequestError HVSignInReply::noList() {
  return HVRequestError{{HVLoginModel::kUnreadableReply}, HVFailure::Unreadable};
}

HVParameters HVUserSignIn::parameters(const HVCredentials&) const {
  return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

HVParameters HVUserLinkedInSignIn::parameters(const HVCredentials&) const {
  return {{QStringLiteral("access_token"), accessToken}};
}

HVParameters HVUserCheckLinkedInUser::parameters(const HVCredentials&) const {
  return {{QStringLiteral("access_token"), accessToken}};
}

HVUserCheckLinkedInUser::Result HVUserCheckLinkedInUser::decode(const QJsonObject& reply) {
  const QJsonObject response = responseObject(reply);
  const QJsonValue registered = response.value(QStringLiteral("registered"));
  const QJsonValue data = response.value(QStringLiteral("data"));
  // Both the flag and the data object are required; without either there is no result.
  if (!registered.isBool() || !data.isObject()) return std::nullopt;
  // A registered member's data is decoded as a sign-in payload, which is empty when it names no
  // user. The profile is left default.
  if (registered.toBool()) return HVLinkedInCheck{true, HVSignInReply::decodePayload(data), {}};
  return HVLinkedInCheck{false, std::nullopt, HVLinkedInProfile::decode(data.toObject())};
}

HVOutcome<HVUserCheckLinkedInUser::Result> HVUserCheckLinkedInUser::decodeBody(
    const halvery::HttpResult& result) {
  return hvDecodeRead<Result>(result, &HVRecordStream::linkedInCheckOfReply, &decode);
}

HVLinkedInProfile HVLinkedInProfile::decode(const QJsonObject& data) {
  // Only string values count; a number or null under a text key leaves that field empty.
  const auto text = [&data](const char* key) -> std::optional<QString> {
    const QJsonValue value = data.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
  };
  HVLinkedInProfile profile;
  profile.email = text("email");
  profile.name = text("name");
  profile.description = text("description");
  profile.experience = text("experience");
  profile.summary = text("summary");
  profile.hourlyRate = wholeNumber(data.value(QStringLiteral("hourly_rate")));
  const QJsonValue id = data.value(QStringLiteral("linkedin_id"));
  // A text identifier is kept as it is, a whole number becomes decimal text, and anything else
  // leaves it empty. For example, 12345 gives "12345" and 1.5 gives "".
  profile.linkedInID = id.isString() ? id.toString() : wholeNumber(id).value_or(QString());
  return profile;
}

HVGetInfo::Result HVGetInfo::decode(const QJsonObject& reply) {
  return categoriesIn(responseObject(reply));
}

// --- the signed-in user ---

HVParameters HVUserSetDeviceToken::parameters(const HVCredentials&) const {
  // Speaks for the account in `user`, not the session's credentials, because this is sent before
  // the session holds that account.
  return userParameters(user) << qMakePair(QStringLiteral("device_token"), deviceToken);
}

HVParameters HVUserLogout::parameters(const HVCredentials& me) const {
  return userParameters(me);
}

HVParameters HVUserDestroy::parameters(const HVCredentials& me) const {
  return userParameters(me);
}

HVParameters HVUserFindLinkedInConnections::parameters(const HVCredentials& me) const {
  // Same keys as the signed-in form, with the access token placed between them.
  return {{QStringLiteral("user_id"), hvInteger(me.userID)},
          {QStringLiteral("access_token"), accessToken},
          {QStringLiteral("token"), me.token}};
}

HVOutcome<HVUserFindLinkedInConnections::Result> HVUserFindLinkedInConnections::decodeBody(
    const halvery::HttpResult& result) {
  return hvDecodeRead<Result>(result, &HVRecordStream::identifiersOfReply, &decode);
}

HVUserFindLinkedInConnections::Result HVUserFindLinkedInConnections::decode(const QJsonObject& reply) {
  // A missing or non-list "response" gives an empty list.
  const QJsonArray contacts = reply.value(QStringLiteral("response")).toArray();
  Result identifiers;
  identifiers.reserve(contacts.size());
  for (const QJsonValue& contact : contacts) identifiers.append(halvery::json::anyInt32(contact));
  return identifiers;
}

HVParameters HVUserShow::parameters(const HVCredentials& me) const {
  return userParameters(me);
}

HVOutcome<HVUserShow::Result> HVUserShow::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeRead<Result>(result, &HVRecordStream::paymentIdentifiersOfReply, &decode);
}

HVUserShow::Result HVUserShow::decode(const QJsonObject& reply) {
  // A missing "user" reads as an empty object. Only string identifiers are taken, so both stay
  // empty then.
  const QJsonObject shown = responseObject(reply).value(QStringLiteral("user")).toObject();
  const QJsonValue customer = shown.value(QStringLiteral("stripe_customer_id"));
  const QJsonValue recipient = shown.value(QStringLiteral("stripe_recipient_id"));
  Result identifiers;
  if (customer.isString()) identifiers.customerID = customer.toString();
  if (recipient.isString()) identifiers.recipientID = recipient.toString();
  return identifiers;
}

HVParameters HVUserSetBankAccount::parameters(const HVCredentials& me) const {
  return userParameters(me) << qMakePair(QStringLiteral("name"), name)
                            << qMakePair(QStringLiteral("type"), type)
                            << qMakePair(QStringLiteral("routing_number"), routingNumber)
                            << qMakePair(QStringLiteral("account_number"), accountNumber);
}

HVParameters HVUserSetCreditCard::parameters(const HVCredentials& me) const {
  return userParameters(me) << qMakePair(QStringLiteral("stripe_token"), cardToken);
}

HVParameters HVUserSetDetails::parameters(const HVCredentials&) const {
  // Uses the edited user's credentials, not `me`. Each attribute is wrapped, so "email" is sent as
  // "attr[email]", after the user fields and in the given order.
  HVParameters parameters = userParameters(user);
  for (const auto& [name, value] : attributes)
    parameters.append({QStringLiteral("attr[%1]").arg(name), value});
  return parameters;
}

HVOutcome<HVUserSetDetails::Result> HVUserSetDetails::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeRead<Result>(result, &HVRecordStream::savedAccountOfReply, &decode);
}

HVUserSetDetails::Result HVUserSetDetails::decode(const QJsonObject& reply) {
  const QJsonValue response = reply.value(QStringLiteral("response"));
  // A reply with no account object gives id 0 and a null user.
  if (!response.isObject()) return {};
  const QJsonObject dictionary = response.toObject();
  return {halvery::json::anyInt32(dictionary.value(QStringLiteral("id"))),
          HVUser::initWithDictionary(dictionary)};
}

HVParameters HVStatsShow::parameters(const HVCredentials& me) const {
  return userParameters(me) << qMakePair(QStringLiteral("timeframe"), hvInteger(timeframe));
}

HVOutcome<HVStatsShow::Result> HVStatsShow::decodeBody(const halvery::HttpResult& result) {
  // The periods are few and small: the tree reads them, once the pass has counted them.
  return hvDecodeCounted<Result>(result, {"response", "stats"}, kMaxPeriods, &decode);
}

HVStatsShow::Result HVStatsShow::decode(const QJsonObject& reply) {
  namespace json = halvery::json;
  // A missing or non-object "response" leaves all counts and amounts at their defaults.
  const QJsonObject response = responseObject(reply);
  const auto count = [&response](const char* key) {
    return json::int32Value(response.value(QLatin1String(key)));
  };
  Result statistics;
  statistics.providedBookingsCurrent = count("provided_bookings_current");
  statistics.providedBookingsCompleted = count("provided_bookings_completed");
  statistics.demandedBookingsCurrent = count("demanded_bookings_current");
  statistics.demandedBookingsCompleted = count("demanded_bookings_completed");
  statistics.unpaid = json::number(response.value(QStringLiteral("unpaid")));
  statistics.paid = json::number(response.value(QStringLiteral("paid")));
  // An element that is not an object still adds a period, with an invalid date and zero figures.
  // The list length therefore matches the reply.
  const QJsonArray stats = response.value(QStringLiteral("stats")).toArray();
  statistics.periods.reserve(stats.size());
  for (const QJsonValue& value : stats) {
    const QJsonObject element = value.toObject();
    const auto figure = [&element](const char* key) {
      return json::number(element.value(QLatin1String(key)));
    };
    HVStatisticsPeriod period;
    // Only a numeric date is converted from seconds; anything else leaves it invalid.
    if (const QJsonValue date = element.value(QStringLiteral("date")); json::isNumber(date))
      period.date = hvDateFromSeconds(json::number(date));
    period.providedBookings = figure("provided_bookings");
    period.demandedBookings = figure("demanded_bookings");
    period.profileViews = figure("profile_views");
    period.earnings = figure("earnings");
    period.favouritedByDemanders = figure("favourited_by_demanders");
    period.videoViews = figure("video_views");
    statistics.periods.append(period);
  }
  return statistics;
}

// --- uploads ---

HVUploadReply::Result HVUploadReply::decode(const QJsonObject& reply) {
  // A missing "url" gives an empty text.
  return responseObject(reply).value(QStringLiteral("url")).toString();
}

HVParameters HVUserSetAvatar::parameters(const HVCredentials& me) const {
  return userParameters(me);
}

QByteArray HVUserSetAvatar::body(const HVCredentials& me) const {
  // The avatar goes as the "avatar" field named "image.jpg", after the user fields.
  return uploadBody(parameters(me), QStringLiteral("avatar"), QStringLiteral("image.jpg"), image);
}

HVParameters HVUserSetVideo::parameters(const HVCredentials& me) const {
  // Lists "token" before "user_id", the reverse of the shared user form.
  return {{QStringLiteral("token"), me.token}, {QStringLiteral("user_id"), hvInteger(me.userID)}};
}

QByteArray HVUserSetVideo::body(const HVCredentials& me) const {
  // The movie goes as the "video" field named "video.mov". uploadBody still labels this part
  // image/jpeg.
  return uploadBody(parameters(me), QStringLiteral("video"), QStringLiteral("video.mov"), movie);
}
