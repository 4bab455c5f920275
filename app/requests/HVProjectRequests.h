#pragma once
// Projects: the lists, hiring and posting, applying, the applicants' hire, and
// the actions that move a project along (accept, decline, complete, rate,
// delete). Each acts for the signed-in user.

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "app/requests/HVRequest.h"
#include "platform/maps/GeoCoordinate.h"

class HVBooking;
class QJsonArray;
struct HVBookingChanges;

// Every project the signed-in user is a party of or applied to.
struct HVBookingsListAll {
  static constexpr QStringView kPath = u"bookings/list_all_bookings";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  // In reply order; a project the backend could not name is left out (every
  // action on it would send project 0). The list, with its parties' open
  // projects, can be long: it is read from the raw body in one streaming pass.
  using Result = QList<std::shared_ptr<HVBooking>>;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
  static Result decodeEnvelopes(const QJsonArray& envelopes);
};

// A new project: a client's direct hire of one talent, or an open post that
// talent apply to. The two travel in a body (the session and card tokens) with
// parameters of their own.
struct HVBookingCreate {
  static constexpr QStringView kPath = u"booking/create";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;

  struct Hire {
    qint64 providerID = 0;
    QString title;
    double amount = 0;  // whole dollars are sent
    QDateTime dueDate;
    QString description;
    QString cardToken;  // empty: the card on file pays, and none is sent
    bool wantsICA = false;
  };
  struct Post {
    std::int32_t categoryID = 0;
    std::int32_t budget = 0;
    QDateTime dueDate;
    QString title;
    QString description;
    QString skills;
    QString zip;
    // Sent only for a place off (0, 0).
    std::optional<halvery::GeoCoordinate> location;
    QString cardToken;  // empty: the card on file pays, and none is sent
  };
  std::variant<Hire, Post> project;

  HVParameters parameters(const HVCredentials& me) const;
  // The posted project's own data (no parties); null when the reply holds no
  // project with its identifier. A hire reads nothing.
  using Result = std::shared_ptr<HVBooking>;
  static Result decode(const QJsonObject& reply);
};

// A talent applies to a client's open project.
struct HVBookingAddApplicant {
  static constexpr QStringView kPath = u"booking/add_applicant";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t bookingID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The client hires one of the project's applicants, with or without the consulting agreement.
struct HVBookingHireApplicant {
  static constexpr QStringView kPath = u"booking/hire_applicant";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t bookingID = 0;
  std::int32_t applicantID = 0;
  bool sendICA = false;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The client deletes a project nobody has accepted.
struct HVBookingDestroy {
  static constexpr QStringView kPath = u"booking/destroy";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t bookingID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The talent (or the applicant the client picked) accepts the project.
struct HVBookingAccept {
  static constexpr QStringView kPath = u"booking/accept_project";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t bookingID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The talent declines the project.
struct HVBookingReject {
  static constexpr QStringView kPath = u"booking/reject_project";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t bookingID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The client marks the work done; the reply holds the project's new fields.
struct HVBookingComplete {
  static constexpr QStringView kPath = u"booking/complete";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t bookingID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVBookingChanges;
  static Result decode(const QJsonObject& reply);
};

// A rating of 1 to 5 with a review, in a body: a review may be longer than an
// address holds. The reply holds the project's new fields.
struct HVBookingRating {
  std::int32_t bookingID = 0;
  std::int64_t rating = 0;
  QString review;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVBookingChanges;
  static Result decode(const QJsonObject& reply);
};

// The client rates the talent who did the work.
struct HVBookingRateProvider : HVBookingRating {
  static constexpr QStringView kPath = u"booking/rate_provider";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
};

// The talent rates the client.
struct HVBookingRateDemander : HVBookingRating {
  static constexpr QStringView kPath = u"booking/rate_demander";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
};
