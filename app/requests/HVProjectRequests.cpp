/*
 * Builds the parameter lists that the project requests send, and reads their replies into booking
 * records. Each parameters(me) takes the session token and user id from the credentials and
 * everything else from the request's own fields, in wire order. The anonymous helpers format
 * decimals and dates, and split project creation into a hire list and a post list. Replies are
 * read from their "response" member. The full list comes through a streaming pass with a tree
 * fallback, a created project becomes one booking, and completion and rating return changed
 * fields.
 */
#include "app/requests/HVProjectRequests.h"

#include <QJsonArray>

#include "app/HVBooking.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/requests/HVStreamedReply.h"
#include "platform/system/DateFunctions.h"

namespace {

// Fixed notation with six decimals, e.g. 12.5 becomes "12.500000", for coordinates and date
// seconds alike.
QString sixPlaces(double value) {
  return QString::number(value, 'f', 6);
}

// A date as seconds since 1970, written with six decimals through sixPlaces.
QString seconds(const QDateTime& date) {
  return sixPlaces(halvery::DateFunctions::secondsSince1970(date));
}

HVParameters hireParameters(const HVBookingCreate::Hire& hire, const HVCredentials& me) {
  HVParameters parameters{
      {QStringLiteral("demander_id"), hvInteger(me.userID)},
      {QStringLiteral("provider_id"), hvInteger(hire.providerID)},
      {QStringLiteral("title"), hire.title},
  };
  // "stripe_token" goes between "title" and "token" only when a card token is given; an empty one
  // sends nothing and leaves the card on file to pay.
  if (!hire.cardToken.isEmpty()) parameters.append({QStringLiteral("stripe_token"), hire.cardToken});
  // The cast cuts the amount toward zero, so 149.99 is sent as budget "149".
  parameters.append({
      {QStringLiteral("token"), me.token},
      {QStringLiteral("budget"), hvInteger(static_cast<qint64>(hire.amount))},
      {QStringLiteral("due_date"), seconds(hire.dueDate)},
      {QStringLiteral("description"), hire.description},
      {QStringLiteral("ica_sent"), hvFlag(hire.wantsICA)},
  });
  return parameters;
}

HVParameters postParameters(const HVBookingCreate::Post& post, const HVCredentials& me) {
  HVParameters parameters{
      {QStringLiteral("token"), me.token},
      {QStringLiteral("demander_id"), hvInteger(me.userID)},
      {QStringLiteral("category_id"), hvInteger(post.categoryID)},
      {QStringLiteral("budget"), hvInteger(post.budget)},
      {QStringLiteral("due_date"), seconds(post.dueDate)},
      {QStringLiteral("title"), post.title},
      {QStringLiteral("description"), post.description},
      {QStringLiteral("skills"), post.skills},
      {QStringLiteral("zip"), post.zip},
  };
  // Coordinates are added only when a location is set and its latitude plus longitude is not zero.
  // For example, (40.7, -74.0) sums to -33.3 and is sent as "40.700000" and "-74.000000".
  if (post.location && post.location->latitude + post.location->longitude != 0) {
    parameters.append({QStringLiteral("latitude"), sixPlaces(post.location->latitude)});
    parameters.append({QStringLiteral("longitude"), sixPlaces(post.location->longitude)});
  }
  if (!post.cardToken.isEmpty()) parameters.append({QStringLiteral("stripe_token"), post.cardToken});
  return parameters;
}

// The project's fields of a reply whose "response" is a flat booking dictionary.
HVBookingChanges changesOf(const QJsonObject& reply) {
  // A missing "response", or one that is not an object, hands an empty object to fromDictionary.
  return HVBookingChanges::fromDictionary(reply.value(QStringLiteral("response")).toObject());
}

}  // namespace

HVParameters HVBookingsListAll::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id"), hvInteger(me.userID)}, {QStringLiteral("token"), me.token}};
}

HVBookingsListAll::Result HVBookingsListAll::decode(const QJsonObject& reply) {
  // Tree reading of the list, reached when the streaming pass leaves the body to the parsed reply.
  return decodeEnvelopes(reply.value(QStringLiteral("response")).toArray());
}

HVOutcome<HVBookingsListAll::Result> HVBookingsListAll::decodeBody(const halvery::HttpResult& result) {
  // projectsOfReply reads the raw body in one pass. When it yields nothing, as for a failed
  // envelope, the body is parsed into an object and given to decode. A transport error becomes the
  // outcome's error instead.
  return hvDecodeRead<Result>(result, &HVRecordStream::projectsOfReply, &decode);
}

HVBookingsListAll::Result HVBookingsListAll::decodeEnvelopes(const QJsonArray& envelopes) {
  Result bookings;
  for (const QJsonValue& value : envelopes) {
    std::shared_ptr<HVBooking> booking = HVBooking::initWithDictionary(value.toObject());
    // Entries that yield no booking, or whose bookingID fails hvIsIdentifier, are dropped, so the
    // result can be shorter than the array.
    if (booking && hvIsIdentifier(booking->bookingID)) bookings.append(std::move(booking));
  }
  return bookings;
}

HVParameters HVBookingCreate::parameters(const HVCredentials& me) const {
  // A Hire goes to hireParameters; the variant's only other alternative is the Post.
  if (const Hire* hire = std::get_if<Hire>(&project)) return hireParameters(*hire, me);
  return postParameters(std::get<Post>(project), me);
}

HVBookingCreate::Result HVBookingCreate::decode(const QJsonObject& reply) {
  const QJsonValue response = reply.value(QStringLiteral("response"));
  if (!response.isObject()) return nullptr;
  const QJsonObject booking = response.toObject();
  const QJsonValue id = booking.value(QStringLiteral("id"));
  // The id must be a JSON number of at least 1, so a string "12", a 0 or a missing id all give
  // null.
  if (!id.isDouble() || id.toDouble() < 1) return nullptr;
  // The empty second argument builds the booking from the posted project alone.
  return HVBooking::initWithOpenBooking(booking, {});
}

HVParameters HVBookingAddApplicant::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("booking_id"), hvInteger(bookingID)},
          {QStringLiteral("applicant_id"), hvInteger(me.userID)}};
}

HVParameters HVBookingHireApplicant::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("booking_id"), hvInteger(bookingID)},
          {QStringLiteral("applicant_id"), hvInteger(applicantID)},
          {QStringLiteral("ica"), hvFlag(sendICA)}};
}

HVParameters HVBookingDestroy::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token}, {QStringLiteral("booking_id"), hvInteger(bookingID)}};
}

HVParameters HVBookingAccept::parameters(const HVCredentials& me) const {
  // The signed-in user's own id is sent as "applicant_id", since they accept for themselves.
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("applicant_id"), hvInteger(me.userID)},
          {QStringLiteral("booking_id"), hvInteger(bookingID)}};
}

HVParameters HVBookingReject::parameters(const HVCredentials& me) const {
  // Same order and fields as the accept; only the path differs.
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("applicant_id"), hvInteger(me.userID)},
          {QStringLiteral("booking_id"), hvInteger(bookingID)}};
}

HVParameters HVBookingComplete::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token}, {QStringLiteral("booking_id"), hvInteger(bookingID)}};
}

HVBookingChanges HVBookingComplete::decode(const QJsonObject& reply) {
  return changesOf(reply);
}

HVParameters HVBookingRating::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("booking_id"), hvInteger(bookingID)},
          {QStringLiteral("rate"), hvInteger(rating)},
          {QStringLiteral("review"), review}};
}

HVBookingChanges HVBookingRating::decode(const QJsonObject& reply) {
  return changesOf(reply);
}
