#pragma once
// One user of the marketplace (provider or demander) as the backend describes it.
//
// Conventions of the records (HVUser, HVBooking, HVMessage, HVNDA, HVSchool, HVWorkCategory):
// - Texts are QString; an absent text is a null QString (isNull()), a text given empty is
//   empty but not null. Callers that only care whether there is something to show use isEmpty().
// - Dates are std::optional<QDateTime> in UTC (absent = std::nullopt); dates that are always
//   set are plain QDateTime. The wire carries seconds since 1970.
// - Records are shared: built by static initWithDictionary() returning std::shared_ptr.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class QJsonObject;
class HVBooking;
namespace halvery {
class GeodesicOrigin;
class TextMatcher;
}  // namespace halvery

class HVUser {
 public:
  // The fields a search reads for every user come first, so that filtering, ordering and
  // placing thousands of users touch the first lines of each record, not lines all over it.
  bool isProvider = false;
  std::int32_t hourlyRate = 0;
  std::int32_t numberOfDollarSigns = 0;  // price tier 0..5
  std::int32_t rating = 0;
  std::int32_t userID = 0;
  std::int32_t userBadge = 0;  // 0 none, 1 blue, 2 bronze, 3 silver, 4 gold
  double userLatitude = 0;
  double userLongitude = 0;
  std::int64_t userCategoryID = 0;
  std::int64_t userSchoolID = 0;
  double numberOfYearsInIndustry = 0;
  std::optional<int> distanceFrom;  // whole miles to the viewer
  std::optional<int> searchIncidences;
  QString searchString;
  // The user's open projects; each refers back to this user as its demander without owning it.
  std::optional<QList<std::shared_ptr<HVBooking>>> openBookings;
  QString stripeCustomerID;
  QString stripeRecipientID;
  QString userEmail;
  QString linkedInUserToken;
  QString fullName;
  QString firstName;
  QString lastName;
  QString userCompany;
  QString userCompanyDescription;
  QString linkedInID;
  QString userToken;
  QString deviceToken;
  QString locationMode;  // "current_location" or "address"
  QString photoURL;
  QString videoURL;
  QString userDescription;
  QString userSummary;
  QString userSchoolName;
  QString userExperience;
  QString userSkills;
  QString portfolioLink;
  QString userCity{QStringLiteral("")};
  QString userState{QStringLiteral("")};
  QString userZIP;

  HVUser();
  ~HVUser();
  HVUser(const HVUser&) = delete;  // open projects point back at this very record
  HVUser& operator=(const HVUser&) = delete;

  static std::shared_ptr<HVUser> initWithDictionary(const QJsonObject& dictionary);

  // Counts the keywords that occur in searchString (exact, case-sensitive substrings;
  // a keyword listed twice counts twice, an empty one never).
  void setSearchIncidencesWithTags(const QStringList& tags);
  // The same with the tags prepared once for many users, empty tags left out.
  void setSearchIncidences(std::span<const halvery::TextMatcher> tags);
  // Whether the user has a place: the backend keeps a user it could not place
  // at latitude 0, longitude 0.
  bool hasPosition() const { return userLatitude != 0 || userLongitude != 0; }
  // Whole miles between the viewer's position and this user's; absent when either
  // has no place or its position is not a valid coordinate.
  void setDistanceFromWithUser(const HVUser& viewer);
  // The same from the viewer's position, worked out once for many users.
  void setDistanceFrom(const halvery::GeodesicOrigin& viewer);

  // Metres truncated to a whole number first, then divided into miles and truncated again.
  static int milesFromMetres(double metres);
  // Price tier of an hourly rate for a provider (a demander's tier is always 0).
  static std::int32_t dollarSignsForRate(std::int32_t hourlyRate);
};
