/*
 * Builds a user record from a backend JSON object through a table of field readers.
 * initWithDictionary looks up each table key in the object and passes the value to that field's
 * reader, which writes into a draft wrapping the new record. The one entry without a reader,
 * "open_bookings", is decoded in place into projects that point back at the user weakly. Texts are
 * gathered by the draft's text store, and finish() then lays them out in one block and derives the
 * rating, price tier, first and last name and the joined search text. The destructor releases
 * those texts together, after the projects. The per-viewer search incidences and distance are set
 * later by their own calls.
 */
#include "app/HVUser.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/HVBooking.h"
#include "app/HVRecordFields.h"
#include "app/HVRecords.h"
#include "platform/json/Json.h"
#include "platform/maps/Geodesic.h"
#include "platform/system/SharedTexts.h"
#include "platform/system/TextMatcher.h"

#include <array>
#include <vector>

namespace json = halvery::json;

namespace {

using Draft = HVUserDraft;

// A text that the search text joins in too.
template <auto Member>
void readSearchedText(Draft& d, const json::Value& v) {
  // A value of any other kind leaves the member as the record made it: null for most texts, empty
  // for userCity and userState.
  if (v.isText()) d.texts.take(d.record.*Member, v, true);
}

void readRating(Draft& d, const json::Value& v, std::int32_t Draft::*rate) {
  // A non-number leaves the draft's rate as it was.
  if (v.isNumber()) d.*rate = v.int32();
}

// The badge's name as its number; any other text or kind is no badge.
void readBadge(Draft& d, const json::Value& v) {
  // The position gives the badge number: "blue" at index 0 becomes 1 and "gold" at index 3 becomes
  // 4, matching the header's 0 for no badge.
  static constexpr QLatin1StringView kNames[] = {QLatin1StringView("blue"), QLatin1StringView("bronze"),
                                                 QLatin1StringView("silver"), QLatin1StringView("gold")};
  for (std::int32_t i = 0; i < 4; ++i) {
    if (v.textIs(kNames[i])) {
      d.record.userBadge = i + 1;
      return;
    }
  }
}

// "open_bookings" has no reader, and initWithDictionary decodes it itself; "id" takes any value
// through anyInt32 without checking its kind.
const json::Field<Draft> kUserFields[] = {
    {"token", json::readText<Draft, &HVUser::userToken>},
    {"is_provider", json::readFlag<Draft, &HVUser::isProvider>},
    {"portfolio", json::readText<Draft, &HVUser::portfolioLink>},
    {"location_mode", json::readText<Draft, &HVUser::locationMode>},
    {"latitude", json::readReal<Draft, &HVUser::userLatitude>},
    {"longitude", json::readReal<Draft, &HVUser::userLongitude>},
    {"description", readSearchedText<&HVUser::userDescription>},
    {"rate_provider", [](Draft& d, const json::Value& v) { readRating(d, v, &Draft::rateProvider); }},
    {"rate_demander", [](Draft& d, const json::Value& v) { readRating(d, v, &Draft::rateDemander); }},
    {"avatar_url", json::readText<Draft, &HVUser::photoURL>},
    {"hourly_rate", json::readInt32<Draft, &HVUser::hourlyRate>},
    {"experience", readSearchedText<&HVUser::userExperience>},
    {"skills", readSearchedText<&HVUser::userSkills>},
    {"device_token", json::readText<Draft, &HVUser::deviceToken>},
    {"user_city", readSearchedText<&HVUser::userCity>},
    {"state", readSearchedText<&HVUser::userState>},
    {"zip", json::readText<Draft, &HVUser::userZIP>},
    {"linkedin_id", json::readText<Draft, &HVUser::linkedInID>},
    {"linkedin_token", json::readText<Draft, &HVUser::linkedInUserToken>},
    {"email", readSearchedText<&HVUser::userEmail>},
    {"video_url", json::readText<Draft, &HVUser::videoURL>},
    {"stripe_customer_id", json::readText<Draft, &HVUser::stripeCustomerID>},
    {"stripe_recipient_id", json::readText<Draft, &HVUser::stripeRecipientID>},
    {"school_id", json::readInt64<Draft, &HVUser::userSchoolID>},
    {"school_name", readSearchedText<&HVUser::userSchoolName>},
    {"category_id", json::readInt64<Draft, &HVUser::userCategoryID>},
    {"summary", readSearchedText<&HVUser::userSummary>},
    {"company_name", readSearchedText<&HVUser::userCompany>},
    {"company_description", readSearchedText<&HVUser::userCompanyDescription>},
    {"years_in_industry", json::readReal<Draft, &HVUser::numberOfYearsInIndustry>},
    {"open_bookings", nullptr},
    {"badge", readBadge},
    {"id", [](Draft& d, const json::Value& v) { d.record.userID = v.anyInt32(); }},  // no kind test
    {"name", readSearchedText<&HVUser::fullName>},
};

// The texts that keyword searches look in, in the order they are joined: the name last.
constexpr QString HVUser::*kSearchedTexts[] = {
    &HVUser::userDescription, &HVUser::userExperience,
    &HVUser::userSkills,      &HVUser::userCity,
    &HVUser::userState,       &HVUser::userEmail,
    &HVUser::userSchoolName,  &HVUser::userSummary,
    &HVUser::userCompany,     &HVUser::userCompanyDescription,
    &HVUser::fullName,
};

}  // namespace

const json::FieldTable<HVUserDraft>& HVUserDraft::fields() {
  // Built once, on first use, from kUserFields.
  static const json::FieldTable<HVUserDraft> table(kUserFields);
  return table;
}

void HVUserDraft::finish() {
  HVUser& u = record;
  // Room beside the texts for the first and last name and the search text.
  texts.make(2 * (texts.pendingSize(u.fullName) + 1) + texts.joinedSize() + 1);

  // This runs after every field is read, because it needs isProvider, both rates, hourlyRate and
  // fullName.
  u.rating = u.isProvider ? rateProvider : rateDemander;
  // For example, a provider at 30 an hour gets tier 3, and any demander gets 0.
  u.numberOfDollarSigns = u.isProvider ? HVUser::dollarSignsForRate(u.hourlyRate) : 0;
  // A null full name leaves firstName and lastName null as well.
  if (!u.fullName.isNull()) {
    // Split at every single blank: "Ann  Lee" has an empty middle piece, "Lee " an empty last one.
    const QStringView name(u.fullName);
    const qsizetype firstBlank = name.indexOf(u' ');
    const qsizetype lastBlank = name.lastIndexOf(u' ');
    // For "Ann Marie Lee", firstBlank is 3 and lastBlank is 9, giving "Ann" and "Lee". With no
    // blank, both views go unused and both names become the whole full name.
    const QStringView first[] = {name.left(firstBlank)};
    const QStringView last[] = {name.mid(lastBlank + 1)};
    u.firstName = firstBlank < 0 ? u.fullName : texts.join(first);
    u.lastName = lastBlank < 0 ? u.fullName : texts.join(last);
  }
  std::array<QStringView, std::size(kSearchedTexts)> searched;
  for (std::size_t i = 0; i < searched.size(); ++i) searched[i] = u.*kSearchedTexts[i];
  // Joined in kSearchedTexts order, so the name comes last.
  u.searchString = texts.join(searched);
}

HVUser::HVUser() = default;
HVUser::~HVUser() {
  // The open projects first: a decoded user's projects share its texts' block. Every text
  // field belongs in the list below; one left out only makes the counts differ, and the
  // fields then let go one by one as before.
  openBookings.reset();
  QString* const texts[] = {
      &searchString, &stripeCustomerID, &stripeRecipientID, &userEmail,      &linkedInUserToken,
      &fullName,     &firstName,        &lastName,          &userCompany,    &userCompanyDescription,
      &linkedInID,   &userToken,        &deviceToken,       &locationMode,   &photoURL,
      &videoURL,     &userDescription,  &userSummary,       &userSchoolName, &userExperience,
      &userSkills,   &portfolioLink,    &userCity,          &userState,      &userZIP};
  halvery::SharedTexts::releaseTogether(texts);
}

std::shared_ptr<HVUser> HVUser::initWithDictionary(const QJsonObject& d) {
  auto user = std::make_shared<HVUser>();
  // The draft writes straight into *user, so the returned pointer holds every decoded field.
  HVUserDraft draft{*user};
  for (const auto& field : HVUserDraft::fields().fields()) {
    const QJsonValue v = d.value(field.latin1Key());
    // A key that is absent leaves the field at its default; a key that is present but null still
    // reaches the reader.
    if (v.isUndefined()) continue;
    if (field.read) {
      field.read(draft, json::Value(v));
    } else if (v.isArray()) {  // open projects
      const QJsonArray list = v.toArray();
      QList<std::shared_ptr<HVBooking>> bookings;
      bookings.reserve(list.size());
      // Weak, so the projects do not keep their demander alive in a cycle.
      const std::weak_ptr<HVUser> self = user;
      for (const QJsonValue& entry : list) {
        // Entries that are not objects are skipped.
        if (!entry.isObject()) continue;
        auto booking = HVBooking::initWithOpenBooking(entry.toObject(), self);
        // One the backend could not name is none: applying to it would send project 0.
        if (hvIsIdentifier(booking->bookingID)) bookings.append(std::move(booking));
      }
      user->openBookings = std::move(bookings);
    }
  }
  // Must come last: it derives its fields from everything read above.
  draft.finish();
  return user;
}

void HVUser::setSearchIncidencesWithTags(const QStringList& tags) {
  std::vector<halvery::TextMatcher> matchers;
  for (const QString& tag : tags) {
    // Empty tags are dropped here, so they never count; a tag listed twice builds two matchers and
    // counts twice.
    if (!tag.isEmpty()) matchers.emplace_back(tag);
  }
  setSearchIncidences(matchers);
}

void HVUser::setSearchIncidences(std::span<const halvery::TextMatcher> tags) {
  int hits = 0;
  // Counts the tags found, not how often each occurs. For example, with tags {"Go", "Go", "Rust"}
  // and a search text "Go dev", the count is 2.
  for (const halvery::TextMatcher& tag : tags) hits += tag.occursIn(searchString) ? 1 : 0;
  searchIncidences = hits;
}

void HVUser::setDistanceFromWithUser(const HVUser& viewer) {
  // Either side at 0, 0 means no place, so the distance is cleared rather than measured from the
  // origin.
  if (!viewer.hasPosition() || !hasPosition()) {
    distanceFrom.reset();
    return;
  }
  setDistanceFrom(halvery::GeodesicOrigin(viewer.userLatitude, viewer.userLongitude));
}

void HVUser::setDistanceFrom(const halvery::GeodesicOrigin& viewer) {
  // The distance in metres is turned into whole miles by milesFromMetres.
  distanceFrom = viewer.wholeDistanceTo(userLatitude, userLongitude, &milesFromMetres);
}

int HVUser::milesFromMetres(double metres) {
  // Truncating twice: 3218.9 m becomes 3218, and 3218 / 1609.344 = 1.9996 becomes 1 mile.
  const std::int32_t wholeMetres = json::truncToInt32(metres);
  return json::truncToInt32(wholeMetres / 1609.344);
}

std::int32_t HVUser::dollarSignsForRate(std::int32_t rate) {
  // Each bound is inclusive: 15 gives 1, 16 gives 2, 75 gives 3, 199 gives 4, and 200 or more
  // gives 5. Zero and negative rates give 1.
  if (rate <= 15) return 1;
  if (rate <= 25) return 2;
  if (rate <= 75) return 3;
  if (rate <= 199) return 4;
  return 5;
}
