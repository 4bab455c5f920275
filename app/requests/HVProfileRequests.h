#pragma once
// What a profile asks of the backend: its reviews, and the counts of its views.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "app/requests/HVRequest.h"

class QJsonValue;

// One review as the backend lists it, both sides' fields; which side's are
// shown depends on the reviewed user's role.
struct HVReviewEntry {
  QString demander;  // the demander's name: the reviewer of a provider
  QString provider;  // the provider's name: the reviewer of a demander
  QString reviewProvider;
  QString reviewDemander;
  std::optional<std::int32_t> rateProvider;  // whole stars; none when not a number
  std::optional<std::int32_t> rateDemander;
  QString dateReviewedProvider;  // as received
  QString dateReviewedDemander;
};

// The reviews of a user.
struct HVUserReviews {
  static constexpr QStringView kPath = u"user/get_reviews";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  qint64 userID = 0;

  // The backend lists at most this many reviews; a reply with more did not come
  // from it and fails as too large.
  static constexpr qsizetype kMaxReviews = 200;

  HVParameters parameters(const HVCredentials& me) const;
  // One entry per element of the reply's "response" list, in list order (an
  // element that is no dictionary gives an empty entry); none when the list is
  // missing. Texts that are not texts read as empty.
  using Result = QList<HVReviewEntry>;
  static Result decode(const QJsonObject& reply);
  // The same, refused before the tree reads a list past kMaxReviews.
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
  static Result entriesOf(const QJsonValue& response);
};

// One more view of a user's profile; counted for visitors too.
struct HVIncrementProfileViews {
  static constexpr QStringView kPath = u"user/increment_profile_views";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  qint64 userID = 0;  // the viewed user

  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// One more view of a user's video pitch; counted for visitors too.
struct HVIncrementVideoViews {
  static constexpr QStringView kPath = u"user/increment_video_views";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  qint64 userID = 0;  // the viewed user

  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};
