#pragma once
// Accounts: signing in and up, the start-up information, the signed-in user's
// details, devices, payment details and statistics, and the two uploads.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/requests/HVMessageRequests.h"
#include "app/requests/HVRequest.h"

class HVBooking;
class HVUser;
class HVWorkCategory;

// The user a request speaks for when that is not (or not yet) the session's
// signed-in user: the account being signed in, or the one a screen edits.
HVCredentials hvCredentialsOf(const HVUser& user);

// Whether a reply answered without errors carries a "response" at all.
bool hvHasResponse(const QJsonObject& reply);

// Work categories as a reply (or the categories file) lists them, in that order.
struct HVWorkCategoryList {
  QList<std::shared_ptr<HVWorkCategory>> categories;
  // The category dictionaries kept as received: the categories file holds them
  // so, and a list a property list cannot hold leaves the file as it was.
  QJsonArray dictionaries;
  static HVWorkCategoryList decode(const QJsonArray& dictionaries);
};

// A sign-in's payload (the reply's "response") as records: a "user" the backend
// could name, and with it "bookings", "messages", "favourites" and "categories".
struct HVSignedIn {
  std::shared_ptr<HVUser> user;
  // The projects the backend could name, as the projects list reads them.
  QList<std::shared_ptr<HVBooking>> bookings{};
  // One per partner, as the inbox keeps them; or why they could not be read (more
  // than the backend sends, or no list), which leaves the sign-in standing.
  HVOutcome<QList<HVConversationSummary>> conversations = QList<HVConversationSummary>{};
  // The favourite providers the backend could name.
  QList<std::shared_ptr<HVUser>> favourites{};
  // The work categories it carries, when it carries a list.
  std::optional<HVWorkCategoryList> categories{};
};

// Every sign-in and sign-up answers the same way; without a user to sign in
// (nothing may be signed in from such a reply) the result is empty. Each of
// those types decodes with this one. The reply can be large: it is read from the
// raw body in one streaming pass (decodeBody), which takes no conversation past the
// backend's limit.
struct HVSignInReply {
  using Result = std::optional<HVSignedIn>;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
  // The same for a payload found elsewhere (the LinkedIn check's "data").
  static Result decodePayload(const QJsonValue& payload);
  // Why a payload's conversations could not be read when its "messages" is no list.
  static HVRequestError noList();
};

// The password goes in the form body, never in the address.
struct HVUserSignIn {
  static constexpr QStringView kPath = u"user/signin";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  QString email;
  QString password;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVSignInReply::Result;
  static Result decode(const QJsonObject& reply) { return HVSignInReply::decode(reply); }
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result) {
    return HVSignInReply::decodeBody(result);
  }
};

// The LinkedIn access token, like a password, goes in the form body.
struct HVUserLinkedInSignIn {
  static constexpr QStringView kPath = u"user/linkedin_signin";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  QString accessToken;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVSignInReply::Result;
  static Result decode(const QJsonObject& reply) { return HVSignInReply::decode(reply); }
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result) {
    return HVSignInReply::decodeBody(result);
  }
};

// The sign-up forms' fields in the order the form logic gives them (the
// account's e-mail, passwords, role and place, then the role's own fields).
struct HVUserSignup {
  static constexpr QStringView kPath = u"user/signup";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  HVParameters form;
  HVParameters parameters(const HVCredentials&) const { return form; }
  using Result = HVSignInReply::Result;
  static Result decode(const QJsonObject& reply) { return HVSignInReply::decode(reply); }
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result) {
    return HVSignInReply::decodeBody(result);
  }
};

struct HVUserLinkedInSignup {
  static constexpr QStringView kPath = u"user/linkedin_signup";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  HVParameters form;
  HVParameters parameters(const HVCredentials&) const { return form; }
  using Result = HVSignInReply::Result;
  static Result decode(const QJsonObject& reply) { return HVSignInReply::decode(reply); }
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result) {
    return HVSignInReply::decodeBody(result);
  }
};

// What LinkedIn says of a member without an account here, for the sign-up
// form: each text only when given as a text.
struct HVLinkedInProfile {
  std::optional<QString> email;
  std::optional<QString> name;
  std::optional<QString> description;
  std::optional<QString> experience;
  std::optional<QString> summary;
  std::optional<QString> hourlyRate;  // only a whole number counts, in decimal
  QString linkedInID;                 // a text as it is, a whole number in decimal, else empty
  static HVLinkedInProfile decode(const QJsonObject& data);
};

// Whether a LinkedIn member has an account here: then its sign-in (empty
// when the backend names no user), otherwise their LinkedIn profile.
struct HVLinkedInCheck {
  bool registered = false;
  std::optional<HVSignedIn> member;
  HVLinkedInProfile profile;
};

// The access token goes in the form body.
struct HVUserCheckLinkedInUser {
  static constexpr QStringView kPath = u"user/check_linkedin_user";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  QString accessToken;
  HVParameters parameters(const HVCredentials& me) const;
  // Empty when the reply holds no flag or no data. A member's sign-in is read as
  // HVSignInReply reads one, in one streaming pass over the raw body.
  using Result = std::optional<HVLinkedInCheck>;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// What a start without an account needs: the work categories.
struct HVGetInfo {
  static constexpr QStringView kPath = u"get_info";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  HVParameters parameters(const HVCredentials&) const { return {}; }
  using Result = std::optional<HVWorkCategoryList>;
  static Result decode(const QJsonObject& reply);
};

// Sent while the account is being signed in, before the session holds it.
struct HVUserSetDeviceToken {
  static constexpr QStringView kPath = u"user/set_device_token";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  HVCredentials user;
  QString deviceToken;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

struct HVUserLogout {
  static constexpr QStringView kPath = u"user/logout";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

struct HVUserDestroy {
  static constexpr QStringView kPath = u"user/destroy";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  // Whether the reply confirms it: only a confirmed deletion ends the session.
  using Result = bool;
  static Result decode(const QJsonObject& reply) { return hvHasResponse(reply); }
};

// The LinkedIn contacts' user identifiers (the reply's "response" list), each
// element read as an integer, numbers and numeric texts alike; read from the raw
// body in one streaming pass. The LinkedIn access token goes in the form body.
struct HVUserFindLinkedInConnections {
  static constexpr QStringView kPath = u"user/find_linkedin_connections";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  QString accessToken;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = QList<std::int32_t>;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// The signed-in user's payment identifiers, each when the reply gives a text.
struct HVPaymentIdentifiers {
  std::optional<QString> customerID;
  std::optional<QString> recipientID;
};

// The user's dictionary it answers with carries the open projects: read from the
// raw body in one streaming pass that takes the identifiers alone.
struct HVUserShow {
  static constexpr QStringView kPath = u"user/show";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVPaymentIdentifiers;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// Account numbers and card tokens go in the body, never in the address. Each
// result says whether the reply carries a "response": only then was it saved.
struct HVUserSetBankAccount {
  static constexpr QStringView kPath = u"user/set_bank_account";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  QString name;  // the account holder: the user's full name
  QString type;  // "individual" or "corporation"
  QString routingNumber;
  QString accountNumber;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = bool;
  static Result decode(const QJsonObject& reply) { return hvHasResponse(reply); }
};

struct HVUserSetCreditCard {
  static constexpr QStringView kPath = u"user/set_credit_card";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  QString cardToken;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = bool;
  static Result decode(const QJsonObject& reply) { return hvHasResponse(reply); }
};

// The account as the backend holds it after a change of details.
struct HVSavedAccount {
  std::int32_t id = 0;           // the "id" it names (0 without one)
  std::shared_ptr<HVUser> user;  // null when the reply holds no account
};

// Changes some of a user's details: each attribute goes as "attr[name]", in
// the given order. The backend takes this path by POST only: the same path
// carries password changes. It speaks for the user whose details they are. The
// account it answers with carries its open projects: read from the raw body in
// one streaming pass.
struct HVUserSetDetails {
  static constexpr QStringView kPath = u"user/set_details";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  HVCredentials user;
  HVParameters attributes;  // names without "attr[...]"
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVSavedAccount;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// One period of the statistics: its date (invalid when the reply gives none)
// and its figures.
struct HVStatisticsPeriod {
  QDateTime date;
  double providedBookings = 0;
  double demandedBookings = 0;
  double profileViews = 0;
  double earnings = 0;
  double favouritedByDemanders = 0;
  double videoViews = 0;
};

// The statistics of both roles; the screen reads its user's. Money keeps its
// cents in double precision; a missing or mistyped count or amount reads as 0.
struct HVStatistics {
  std::int32_t providedBookingsCurrent = 0;
  std::int32_t providedBookingsCompleted = 0;
  std::int32_t demandedBookingsCurrent = 0;
  std::int32_t demandedBookingsCompleted = 0;
  double unpaid = 0;
  double paid = 0;
  // One per element of the reply's "stats", in reply order: an element that is
  // not an object is a period without date or figures.
  QList<HVStatisticsPeriod> periods;
};

// The statistics of the signed-in user over the last `timeframe` days.
struct HVStatsShow {
  static constexpr QStringView kPath = u"stats/show";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  // The backend gives one period a day of a timeframe of at most a year (of 366 days);
  // a reply with more did not come from it and fails as too large.
  static constexpr qsizetype kMaxPeriods = 366;
  int timeframe = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVStatistics;
  static Result decode(const QJsonObject& reply);
  // The same, refused before the tree reads a list past kMaxPeriods.
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// The two uploads post multipart forms (the file as their last part) with a
// deadline of their own; the reply's "response" names the stored file's "url".
struct HVUploadReply {
  using Result = QString;
  static Result decode(const QJsonObject& reply);
};

struct HVUserSetAvatar {
  static constexpr QStringView kPath = u"user/set_avatar";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  static constexpr std::chrono::milliseconds kDeadline{30000};
  QByteArray image;  // JPEG; empty sends no file part
  HVParameters parameters(const HVCredentials& me) const;
  QByteArray body(const HVCredentials& me) const;
  using Result = HVUploadReply::Result;
  static Result decode(const QJsonObject& reply) { return HVUploadReply::decode(reply); }
};

struct HVUserSetVideo {
  static constexpr QStringView kPath = u"user/set_video";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  static constexpr std::chrono::milliseconds kDeadline{30000};
  QByteArray movie;  // empty sends no file part
  HVParameters parameters(const HVCredentials& me) const;
  QByteArray body(const HVCredentials& me) const;
  using Result = HVUploadReply::Result;
  static Result decode(const QJsonObject& reply) { return HVUploadReply::decode(reply); }
};
