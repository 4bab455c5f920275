/*
 * Builds the parameters for a user's review list and the two view counters, and decodes the
 * reviews. None of these sends the signed-in user's token: each carries only the target user's
 * identifier. Reviews decode from a tree through entriesOf. decodeBody first has hvDecodeCounted
 * count the "response" list against kMaxReviews, then falls to decode.
 */
#include "app/requests/HVProfileRequests.h"

#include <QJsonArray>
#include <QJsonValue>

#include "app/HVRecordStream.h"
#include "app/requests/HVStreamedReply.h"
#include "platform/json/Json.h"

HVParameters HVUserReviews::parameters(const HVCredentials&) const {
  return {{QStringLiteral("user_id"), hvInteger(userID)}};
}

HVUserReviews::Result HVUserReviews::decode(const QJsonObject& reply) {
  return entriesOf(reply.value(QStringLiteral("response")));
}

HVOutcome<HVUserReviews::Result> HVUserReviews::decodeBody(const halvery::HttpResult& result) {
  // The reviews are few and small: the tree reads them, once the pass has counted them.
  return hvDecodeCounted<Result>(result, {"response"}, kMaxReviews, &decode);
}

HVUserReviews::Result HVUserReviews::entriesOf(const QJsonValue& response) {
  namespace json = halvery::json;
  const auto text = [](const QJsonValue& value) {
    // Only JSON text is kept. Numbers, null or missing fields read as an empty string.
    return json::isText(value) ? value.toString() : QString();
  };
  const auto rating = [](const QJsonValue& value) {
    // A rating is kept only when the value is a number. Anything else is nullopt, so a missing
    // rating stays distinct from a rating of zero.
    return json::isNumber(value) ? std::optional<std::int32_t>(json::int32Value(value)) : std::nullopt;
  };
  Result entries;
  // A missing or non-array response iterates nothing and gives an empty list.
  for (const QJsonValue& element : response.toArray()) {
    const QJsonObject review = element.toObject();
    // The braced values follow HVReviewEntry's field order, so reordering that struct's fields
    // would silently swap values here.
    entries.append({text(review.value(QStringLiteral("demander"))),
                    text(review.value(QStringLiteral("provider"))),
                    text(review.value(QStringLiteral("review_provider"))),
                    text(review.value(QStringLiteral("review_demander"))),
                    rating(review.value(QStringLiteral("rate_provider"))),
                    rating(review.value(QStringLiteral("rate_demander"))),
                    text(review.value(QStringLiteral("date_reviewed_provider"))),
                    text(review.value(QStringLiteral("date_reviewed_demander")))});
  }
  return entries;
}

HVParameters HVIncrementProfileViews::parameters(const HVCredentials&) const {
  // Only the viewed user's identifier is sent, so a view is counted without a sign-in.
  return {{QStringLiteral("user_id"), hvInteger(userID)}};
}

HVParameters HVIncrementVideoViews::parameters(const HVCredentials&) const {
  return {{QStringLiteral("user_id"), hvInteger(userID)}};
}
