#include "app/HVUser.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/HVBooking.h"
#include "platform/Geodesic.h"
#include "platform/Json.h"

#include <cmath>

namespace json = halvery::json;

namespace {

// Reads `key` into `field` when it is a text; returns whether it did.
bool takeText(const QJsonObject& d, QLatin1StringView key, QString& field) {
  const QJsonValue v = d.value(key);
  if (!json::isText(v)) return false;
  field = json::textValue(v);
  return true;
}

}  // namespace

HVUser::HVUser() = default;
HVUser::~HVUser() = default;

std::shared_ptr<HVUser> HVUser::initWithDictionary(const QJsonObject& d) {
  auto user = std::make_shared<HVUser>();
  HVUser& u = *user;
  QString search;
  auto addToSearch = [&search](const QString& s) { search += s; };
  auto number = [&d](QLatin1StringView key, auto setter) {
    const QJsonValue v = d.value(key);
    if (json::isNumber(v)) setter(v);
  };

  takeText(d, QLatin1StringView("token"), u.userToken);
  number(QLatin1StringView("is_provider"), [&](const QJsonValue& v) { u.isProvider = json::truthValue(v); });
  takeText(d, QLatin1StringView("portfolio"), u.portfolioLink);
  takeText(d, QLatin1StringView("location_mode"), u.locationMode);
  number(QLatin1StringView("latitude"), [&](const QJsonValue& v) { u.userLatitude = json::number(v); });
  number(QLatin1StringView("longitude"), [&](const QJsonValue& v) { u.userLongitude = json::number(v); });
  if (takeText(d, QLatin1StringView("description"), u.userDescription)) addToSearch(u.userDescription);
  std::int32_t rateProvider = 0;
  std::int32_t rateDemander = 0;
  number(QLatin1StringView("rate_provider"),
         [&](const QJsonValue& v) { rateProvider = json::int32Value(v); });
  number(QLatin1StringView("rate_demander"),
         [&](const QJsonValue& v) { rateDemander = json::int32Value(v); });
  u.rating = u.isProvider ? rateProvider : rateDemander;
  takeText(d, QLatin1StringView("avatar_url"), u.photoURL);
  number(QLatin1StringView("hourly_rate"), [&](const QJsonValue& v) { u.hourlyRate = json::int32Value(v); });
  if (takeText(d, QLatin1StringView("experience"), u.userExperience)) addToSearch(u.userExperience);
  if (takeText(d, QLatin1StringView("skills"), u.userSkills)) addToSearch(u.userSkills);
  takeText(d, QLatin1StringView("device_token"), u.deviceToken);
  if (takeText(d, QLatin1StringView("user_city"), u.userCity)) addToSearch(u.userCity);
  if (takeText(d, QLatin1StringView("state"), u.userState)) addToSearch(u.userState);
  takeText(d, QLatin1StringView("zip"), u.userZIP);
  takeText(d, QLatin1StringView("linkedin_id"), u.linkedInID);
  takeText(d, QLatin1StringView("linkedin_token"), u.linkedInUserToken);
  if (takeText(d, QLatin1StringView("email"), u.userEmail)) addToSearch(u.userEmail);
  takeText(d, QLatin1StringView("video_url"), u.videoURL);
  takeText(d, QLatin1StringView("stripe_customer_id"), u.stripeCustomerID);
  takeText(d, QLatin1StringView("stripe_recipient_id"), u.stripeRecipientID);
  number(QLatin1StringView("school_id"), [&](const QJsonValue& v) { u.userSchoolID = json::int64Value(v); });
  if (takeText(d, QLatin1StringView("school_name"), u.userSchoolName)) addToSearch(u.userSchoolName);
  number(QLatin1StringView("category_id"),
         [&](const QJsonValue& v) { u.userCategoryID = json::int64Value(v); });
  if (takeText(d, QLatin1StringView("summary"), u.userSummary)) addToSearch(u.userSummary);
  if (takeText(d, QLatin1StringView("company_name"), u.userCompany)) addToSearch(u.userCompany);
  if (takeText(d, QLatin1StringView("company_description"), u.userCompanyDescription))
    addToSearch(u.userCompanyDescription);
  number(QLatin1StringView("years_in_industry"),
         [&](const QJsonValue& v) { u.numberOfYearsInIndustry = json::number(v); });

  const QJsonValue openBookings = d.value(QLatin1StringView("open_bookings"));
  if (json::isList(openBookings)) {
    const QJsonArray list = openBookings.toArray();
    QList<std::shared_ptr<HVBooking>> bookings;
    bookings.reserve(list.size());
    const std::weak_ptr<HVUser> self = user;
    for (const QJsonValue& entry : list) {
      if (entry.isObject()) bookings.append(HVBooking::initWithOpenBooking(entry.toObject(), self));
    }
    u.openBookings = std::move(bookings);
  }

  const QJsonValue badge = d.value(QLatin1StringView("badge"));
  if (json::isText(badge)) {
    const QString b = badge.toString();
    if (b == QLatin1StringView("blue"))
      u.userBadge = 1;
    else if (b == QLatin1StringView("bronze"))
      u.userBadge = 2;
    else if (b == QLatin1StringView("silver"))
      u.userBadge = 3;
    else if (b == QLatin1StringView("gold"))
      u.userBadge = 4;
  }

  u.numberOfDollarSigns = u.isProvider ? dollarSignsForRate(u.hourlyRate) : 0;
  u.userID = json::anyInt32(d.value(QLatin1StringView("id")));

  if (takeText(d, QLatin1StringView("name"), u.fullName)) {
    // Split at every single blank: "Ann  Lee" has an empty middle piece, "Lee " an empty last one.
    const qsizetype firstBlank = u.fullName.indexOf(u' ');
    const qsizetype lastBlank = u.fullName.lastIndexOf(u' ');
    u.firstName = firstBlank < 0 ? u.fullName : u.fullName.left(firstBlank);
    u.lastName = lastBlank < 0 ? u.fullName : u.fullName.mid(lastBlank + 1);
    if (u.firstName.isNull()) u.firstName = QStringLiteral("");
    if (u.lastName.isNull()) u.lastName = QStringLiteral("");
    addToSearch(u.fullName);
  }
  u.searchString = search.isNull() ? QStringLiteral("") : search;
  return user;
}

void HVUser::setSearchIncidencesWithTags(const QStringList& tags) {
  int hits = 0;
  for (const QString& tag : tags) {
    if (!tag.isEmpty() && searchString.contains(tag, Qt::CaseSensitive)) ++hits;
  }
  searchIncidences = hits;
}

void HVUser::setDistanceFromWithUser(const HVUser& viewer) {
  const double metres =
      halvery::geodesicDistance(viewer.userLatitude, viewer.userLongitude, userLatitude, userLongitude);
  if (std::isnan(metres)) {
    distanceFrom.reset();
    return;
  }
  distanceFrom = milesFromMetres(metres);
}

int HVUser::milesFromMetres(double metres) {
  const std::int32_t wholeMetres = json::truncToInt32(metres);
  return json::truncToInt32(wholeMetres / 1609.344);
}

std::int32_t HVUser::dollarSignsForRate(std::int32_t rate) {
  if (rate <= 15) return 1;
  if (rate <= 25) return 2;
  if (rate <= 75) return 3;
  if (rate <= 199) return 4;
  return 5;
}
