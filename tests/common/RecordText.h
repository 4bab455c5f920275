/*
 * Turns decoded users and projects into one space-joined text line of name=value tokens, so that
 * two results can be compared as strings. The Parts helper in detail collects the tokens, and the
 * describe overloads feed it field by field. A user's open projects and a project's parties and
 * applicants are nested in braces. Because of that nesting, describe(HVUser) and
 * describe(HVBooking) call each other. answer() and compact() build the decoder inputs that those
 * lines are made from.
 */
#pragma once
// Every field of a decoded record as one line of text, nulls marked, for
// comparing two decoders of the same reply.

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "platform/networking/HttpTransport.h"

namespace halvery_test {

// A good answer carrying `body`, as the transport hands it to a decoder.
inline halvery::HttpResult answer(const QByteArray& body) {
  halvery::HttpResult result;
  // Only the status and the body are set; every other field of the result keeps its default.
  result.statusCode = 200;
  result.body = body;
  return result;
}

// `object` written as the backend writes a reply.
inline QString compact(const QJsonObject& object) {
  // Compact output has no whitespace between tokens, as in {"id":1,"name":"a"}.
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

namespace detail {

struct Parts {
  QStringList parts;
  void text(const char* name, const QString& s) {
    // A null string prints as name=<null> and an empty one as "name=", so the two stay apart in
    // the comparison.
    parts << QString::fromLatin1(name) + (s.isNull() ? QStringLiteral("=<null>") : QLatin1Char('=') + s);
  }
  void number(const char* name, double d) {
    // With 17 significant digits, any two doubles that differ print differently: 0.1 prints as
    // 0.10000000000000001.
    parts << QString::fromLatin1(name) + QLatin1Char('=') + QString::number(d, 'g', 17);
  }
  void date(const char* name, const std::optional<QDateTime>& d) {
    // The instant is printed as milliseconds, so equal instants held in different time zones print
    // the same.
    parts << QString::fromLatin1(name) + QLatin1Char('=') +
                 (d ? QString::number(d->toMSecsSinceEpoch()) : QStringLiteral("<none>"));
  }
  // A project's own fields (the flat booking data).
  void booking(const HVBooking& b) {
    // Each flag prints as 1 or 0 under the shared name "flag", so only the order of the tokens
    // tells the flags apart.
    for (const bool flag : {b.accepted, b.rejected, b.completed, b.confirmed, b.paid, b.icaSent})
      number("flag", flag);
    for (const double n : {double(b.bookingID), double(b.budget), b.latitude, b.longitude,
                           double(b.rateProvider), double(b.rateDemander)})
      number("n", n);
    for (const auto* d :
         {&b.dueDate, &b.dateCreated, &b.datePaid, &b.dateProviderReviewed, &b.dateDemanderReviewed})
      date("date", *d);
    for (const QString* s :
         {&b.bookingDescription, &b.reviewProvider, &b.reviewDemander, &b.status, &b.title})
      text("t", *s);
  }
};

}  // namespace detail

// A user, with its open projects.
inline QString describe(const HVUser& u) {
  detail::Parts p;
  p.number("isProvider", u.isProvider);
  p.number("lat", u.userLatitude);
  p.number("lon", u.userLongitude);
  p.number("rate", u.hourlyRate);
  p.number("tier", u.numberOfDollarSigns);
  p.number("rating", u.rating);
  p.number("id", u.userID);
  p.number("badge", u.userBadge);
  p.number("category", static_cast<double>(u.userCategoryID));
  p.parts << QStringLiteral("school=%1").arg(u.userSchoolID);
  p.number("years", u.numberOfYearsInIndustry);
  // An absent distance or hit count prints as -1.
  p.number("distance", u.distanceFrom ? *u.distanceFrom : -1);
  p.number("hits", u.searchIncidences ? *u.searchIncidences : -1);
  // The pairs hold references to the user's strings, so the list copies none of them.
  for (const auto& [name, s] : std::initializer_list<std::pair<const char*, const QString&>>{
           {"stripeCustomer", u.stripeCustomerID},
           {"stripeRecipient", u.stripeRecipientID},
           {"email", u.userEmail},
           {"linkedInToken", u.linkedInUserToken},
           {"full", u.fullName},
           {"first", u.firstName},
           {"last", u.lastName},
           {"company", u.userCompany},
           {"companyDescription", u.userCompanyDescription},
           {"linkedInID", u.linkedInID},
           {"token", u.userToken},
           {"device", u.deviceToken},
           {"locationMode", u.locationMode},
           {"photo", u.photoURL},
           {"video", u.videoURL},
           {"description", u.userDescription},
           {"summary", u.userSummary},
           {"schoolName", u.userSchoolName},
           {"experience", u.userExperience},
           {"skills", u.userSkills},
           {"portfolio", u.portfolioLink},
           {"city", u.userCity},
           {"state", u.userState},
           {"zip", u.userZIP},
           {"search", u.searchString}})
    p.text(name, s);
  if (!u.openBookings) p.parts << QStringLiteral("open=<none>");
  for (const auto& b : u.openBookings.value_or(QList<std::shared_ptr<HVBooking>>{})) {
    p.parts << QStringLiteral("open{");
    p.booking(*b);
    // This compares addresses: it is 1 only when the project's demander is this very user object,
    // not an equal copy of it.
    p.parts << QStringLiteral("demanderIsOwner=%1").arg(b->demander().get() == &u);
    p.parts << QStringLiteral("}");
  }
  return p.parts.join(QLatin1Char(' '));
}

// A user who may be none.
inline QString describe(const std::shared_ptr<HVUser>& u) {
  return u ? describe(*u) : QStringLiteral("<no user>");
}

// A project of an envelope: its own fields, its parties and its applicants.
inline QString describe(const HVBooking& b) {
  detail::Parts p;
  p.booking(b);
  p.parts << QStringLiteral("provider{") + describe(b.provider) + QLatin1Char('}');
  p.parts << QStringLiteral("demander{") + describe(b.demander()) + QLatin1Char('}');
  const auto users = [&p](const char* name, const auto& list, const auto& userOf) {
    if (!list) {
      p.parts << QString::fromLatin1(name) + QStringLiteral("=<none>");
      return;
    }
    for (const auto& entry : *list)
      p.parts << QString::fromLatin1(name) + QLatin1Char('{') + userOf(entry) + QLatin1Char('}');
  };
  users("applicant", b.applicants, [](const std::shared_ptr<HVUser>& u) { return describe(u); });
  // Accepted applicants also carry their ica value after the user's own fields.
  users("accepted", b.applicantsAccepted, [](const HVAcceptedApplicant& a) {
    return describe(a.applicant) + QStringLiteral(" ica=%1").arg(a.ica);
  });
  users("rejected", b.applicantsRejected, [](const std::shared_ptr<HVUser>& u) { return describe(u); });
  return p.parts.join(QLatin1Char(' '));
}

}  // namespace halvery_test
