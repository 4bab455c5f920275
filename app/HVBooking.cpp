/*
 * Builds HVBooking records from backend JSON and updates them afterwards. A full envelope goes
 * through readEnvelope, which sets the provider, optionally the demander, and the three applicant
 * lists, then passes the nested "booking" object to readBookingData. readBookingData runs each key
 * of kBookingFields through an HVBookingDraft wrapped around the booking and calls finish at the
 * end. Partial updates take another path: HVBookingChanges::fromDictionary keeps only keys of the
 * expected kind, and applyChanges copies only the present values. The demander is held either
 * owned or as a weak back reference, and each setter clears the other.
 */
#include "app/HVBooking.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/HVRecordFields.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "platform/json/Json.h"

namespace json = halvery::json;

namespace {

// A party the backend could name; anyone else is no party (actions would send
// user 0 back for it).
std::shared_ptr<HVUser> userOrNull(const QJsonValue& v) {
  // Null, an absent key, text and numbers all give no party, before any user is built.
  if (!json::isObject(v)) return nullptr;
  auto user = HVUser::initWithDictionary(v.toObject());
  // The user is built first so its parsed userID can be checked; a user whose userID fails
  // hvIsIdentifier is discarded.
  return hvIsIdentifier(user->userID) ? user : nullptr;
}

using Draft = HVBookingDraft;

// Member is a pointer to an HVBooking member, reached through the draft's record. Only a number
// sets it, so null or text leave the date as it was.
template <auto Member>
void readDate(Draft& d, const json::Value& v) {
  if (v.isNumber()) d.record.*Member = hvDateFromSeconds(v.number());
}

// A review date: a number, or the leading number of a text. Null, an absent key
// and any other kind leave it absent (an absent key must not turn into 1 January 1970).
template <auto Member>
void readReviewDate(Draft& d, const json::Value& v) {
  if (v.isNumber()) {
    d.record.*Member = hvDateFromSeconds(v.number());
  } else if (v.isText()) {
    d.record.*Member = hvDateFromSeconds(json::leadingDouble(v.text()));
  } else {
    // Unlike readDate, a null value clears a date the booking already had.
    d.record.*Member = std::nullopt;
  }
}

// Each entry is read on its own, so their order does not matter. Title and due_date appear only
// here, so setBookingInfo never changes them.
const json::Field<Draft> kBookingFields[] = {
    {"title", json::readText<Draft, &HVBooking::title>},
    {"due_date", readDate<&HVBooking::dueDate>},
    {"ica_sent", json::readFlag<Draft, &HVBooking::icaSent>},
    {"accepted", json::readFlag<Draft, &HVBooking::accepted>},
    {"rejected", json::readFlag<Draft, &HVBooking::rejected>},
    {"completed", json::readFlag<Draft, &HVBooking::completed>},
    {"confirmed", json::readFlag<Draft, &HVBooking::confirmed>},
    {"paid", json::readFlag<Draft, &HVBooking::paid>},
    {"rate_demander", json::readInt32<Draft, &HVBooking::rateDemander>},
    {"rate_provider", json::readInt32<Draft, &HVBooking::rateProvider>},
    {"id", json::readInt32<Draft, &HVBooking::bookingID>},
    {"budget", json::readInt32<Draft, &HVBooking::budget>},
    {"latitude", json::readReal<Draft, &HVBooking::latitude>},
    {"longitude", json::readReal<Draft, &HVBooking::longitude>},
    {"created_at", readDate<&HVBooking::dateCreated>},
    {"date_paid", readDate<&HVBooking::datePaid>},
    {"date_reviewed_demander", readReviewDate<&HVBooking::dateDemanderReviewed>},
    {"date_reviewed_provider", readReviewDate<&HVBooking::dateProviderReviewed>},
    {"description", json::readText<Draft, &HVBooking::bookingDescription>},
    {"review_demander", json::readText<Draft, &HVBooking::reviewDemander>},
    {"review_provider", json::readText<Draft, &HVBooking::reviewProvider>},
    {"status", json::readText<Draft, &HVBooking::status>},
};

// Reads a field only when the key holds the expected kind.
struct Reader {
  // Holds a reference to the dictionary, so a Reader must not outlive it; fromDictionary uses it
  // only within the call.
  const QJsonObject& d;
  // Each method leaves the field absent when the key is missing or of another kind, which lets
  // applyChanges tell a key that was not sent from one sent as zero or false.
  void flag(QLatin1StringView key, std::optional<bool>& field) const {
    const QJsonValue v = d.value(key);
    if (json::isNumber(v)) field = json::truthValue(v);
  }
  void int32(QLatin1StringView key, std::optional<std::int32_t>& field) const {
    const QJsonValue v = d.value(key);
    if (json::isNumber(v)) field = json::int32Value(v);
  }
  void real(QLatin1StringView key, std::optional<double>& field) const {
    const QJsonValue v = d.value(key);
    if (json::isNumber(v)) field = json::number(v);
  }
  void date(QLatin1StringView key, std::optional<QDateTime>& field) const {
    const QJsonValue v = d.value(key);
    if (json::isNumber(v)) field = hvDateFromSeconds(json::number(v));
  }
  void string(QLatin1StringView key, std::optional<QString>& field) const {
    const QJsonValue v = d.value(key);
    if (json::isText(v)) field = json::textValue(v);
  }
};

// Used where the booking's field is a plain T; the dates have optional targets and are assigned
// directly in applyChanges.
template <class T>
void take(const std::optional<T>& changed, T& field) {
  if (changed) field = *changed;
}

}  // namespace

// The table is built once, on the first call, from kBookingFields.
const json::FieldTable<HVBookingDraft>& HVBookingDraft::fields() {
  static const json::FieldTable<HVBookingDraft> table(kBookingFields);
  return table;
}

namespace {

// An absent list counts as empty, and null entries are skipped.
bool containsUser(const std::optional<QList<std::shared_ptr<HVUser>>>& users, std::int32_t userID) {
  if (!users) return false;
  for (const auto& u : *users) {
    if (u && u->userID == userID) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<HVUser> HVBooking::demander() const {
  // An owned demander wins. Otherwise the weak reference is locked, which gives null once that
  // user has been destroyed.
  return m_ownedDemander ? m_ownedDemander : m_demanderRef.lock();
}

void HVBooking::setDemander(std::shared_ptr<HVUser> user) {
  m_ownedDemander = std::move(user);
  // Clearing the reference keeps demander() from falling back to a different user held earlier.
  m_demanderRef.reset();
}

void HVBooking::setDemanderWithoutOwning(const std::weak_ptr<HVUser>& user) {
  m_ownedDemander.reset();
  m_demanderRef = user;
}

std::shared_ptr<HVBooking> HVBooking::initWithDictionary(const QJsonObject& envelope) {
  auto booking = std::make_shared<HVBooking>();
  // true: the envelope's own "demander" is read and becomes the owned demander.
  booking->readEnvelope(envelope, true);
  return booking;
}

std::shared_ptr<HVBooking> HVBooking::initWithDictionary(const QJsonObject& envelope,
                                                         std::shared_ptr<HVUser> demander) {
  auto booking = std::make_shared<HVBooking>();
  // Set before reading, and readEnvelope is told not to read "demander", so this record stays.
  booking->setDemander(std::move(demander));
  booking->readEnvelope(envelope, false);
  return booking;
}

std::shared_ptr<HVBooking> HVBooking::initWithOpenBooking(const QJsonObject& data,
                                                          const std::weak_ptr<HVUser>& demander) {
  auto booking = std::make_shared<HVBooking>();
  booking->setDemanderWithoutOwning(demander);
  // Only the flat data is read; provider stays null and the applicant lists stay absent.
  booking->readBookingData(data);
  return booking;
}

void HVBooking::readEnvelope(const QJsonObject& envelope, bool readDemander) {
  // Always overwritten: a missing or unusable "provider" leaves null.
  provider = userOrNull(envelope.value(QLatin1StringView("provider")));
  if (readDemander) setDemander(userOrNull(envelope.value(QLatin1StringView("demander"))));

  const QJsonValue list = envelope.value(QLatin1StringView("applicants"));
  if (json::isList(list)) {
    // All three lists are created together, even for an empty array, so an empty "applicants"
    // array differs from a missing one.
    applicants.emplace();
    applicantsAccepted.emplace();
    applicantsRejected.emplace();
    for (const QJsonValue& item : list.toArray()) {
      // A non-object item gives an empty object, whose "applicant" is undefined and so rejected by
      // userOrNull.
      const QJsonObject entry = item.toObject();
      const QJsonValue applicant = entry.value(QLatin1StringView("applicant"));
      // An entry without an applicant is skipped; the entries after it still count.
      auto user = userOrNull(applicant);
      if (!user) continue;
      applicants->append(user);
      // A non-string status converts to an empty string and matches neither "accepted" nor
      // "rejected".
      if (entry.value(QLatin1StringView("demander_status")).toString() == QLatin1StringView("accepted")) {
        // The same user object is shared with applicants, so both lists point at one record.
        applicantsAccepted->append({user, json::truthValue(entry.value(QLatin1StringView("ica")))});
      }
      if (entry.value(QLatin1StringView("provider_status")).toString() == QLatin1StringView("rejected")) {
        applicantsRejected->append(user);
      }
    }
  }

  // A missing or non-object "booking" gives an empty object. No field is read, but finish still
  // runs.
  readBookingData(envelope.value(QLatin1StringView("booking")).toObject());
}

void HVBooking::readBookingData(const QJsonObject& d) {
  // The draft writes into this booking; finish runs only after every field has been read.
  HVBookingDraft draft{*this};
  for (const auto& field : HVBookingDraft::fields().fields()) {
    const QJsonValue v = d.value(field.latin1Key());
    // Only undefined (absent) keys are skipped. A present null does reach the reader, which is how
    // readReviewDate clears a date.
    if (!v.isUndefined()) field.read(draft, json::Value(v));
  }
  draft.finish();
}

// The keys are those of kBookingFields except title and due_date.
HVBookingChanges HVBookingChanges::fromDictionary(const QJsonObject& d) {
  HVBookingChanges c;
  const Reader r{d};
  r.flag(QLatin1StringView("ica_sent"), c.icaSent);
  r.flag(QLatin1StringView("accepted"), c.accepted);
  r.flag(QLatin1StringView("rejected"), c.rejected);
  r.flag(QLatin1StringView("completed"), c.completed);
  r.flag(QLatin1StringView("confirmed"), c.confirmed);
  r.flag(QLatin1StringView("paid"), c.paid);
  r.int32(QLatin1StringView("id"), c.bookingID);
  r.int32(QLatin1StringView("budget"), c.budget);
  r.real(QLatin1StringView("latitude"), c.latitude);
  r.real(QLatin1StringView("longitude"), c.longitude);
  r.date(QLatin1StringView("created_at"), c.dateCreated);
  r.date(QLatin1StringView("date_paid"), c.datePaid);
  r.date(QLatin1StringView("date_reviewed_demander"), c.dateDemanderReviewed);
  r.date(QLatin1StringView("date_reviewed_provider"), c.dateProviderReviewed);
  r.int32(QLatin1StringView("rate_demander"), c.rateDemander);
  r.int32(QLatin1StringView("rate_provider"), c.rateProvider);
  r.string(QLatin1StringView("description"), c.bookingDescription);
  r.string(QLatin1StringView("review_demander"), c.reviewDemander);
  r.string(QLatin1StringView("review_provider"), c.reviewProvider);
  r.string(QLatin1StringView("status"), c.status);
  return c;
}

void HVBooking::setBookingInfo(const QJsonObject& d) {
  // An empty dictionary changes nothing.
  applyChanges(HVBookingChanges::fromDictionary(d));
}

void HVBooking::applyChanges(const HVBookingChanges& c) {
  take(c.icaSent, icaSent);
  take(c.accepted, accepted);
  take(c.rejected, rejected);
  take(c.completed, completed);
  take(c.confirmed, confirmed);
  take(c.paid, paid);
  take(c.bookingID, bookingID);
  take(c.budget, budget);
  take(c.latitude, latitude);
  take(c.longitude, longitude);
  // A date is replaced only when present; this path never clears one.
  if (c.dateCreated) dateCreated = c.dateCreated;
  if (c.datePaid) datePaid = c.datePaid;
  if (c.dateDemanderReviewed) dateDemanderReviewed = c.dateDemanderReviewed;
  if (c.dateProviderReviewed) dateProviderReviewed = c.dateProviderReviewed;
  take(c.rateDemander, rateDemander);
  take(c.rateProvider, rateProvider);
  take(c.bookingDescription, bookingDescription);
  take(c.reviewDemander, reviewDemander);
  take(c.reviewProvider, reviewProvider);
  take(c.status, status);
}

bool HVBooking::userHasAppliedToBooking(const HVUser& user) const {
  return containsUser(applicants, user.userID);
}

bool HVBooking::userWasAcceptedByDemander(const HVUser& user) const {
  if (!applicantsAccepted) return false;
  // Only presence is checked here. icaWasSentForAcceptedUser also reads the ica flag.
  for (const auto& pair : *applicantsAccepted) {
    if (pair.applicant && pair.applicant->userID == user.userID) return true;
  }
  return false;
}

bool HVBooking::userDidRejectBooking(const HVUser& user) const {
  return containsUser(applicantsRejected, user.userID);
}

bool HVBooking::icaWasSentForAcceptedUser(const HVUser& user) const {
  if (!applicantsAccepted) return false;
  for (const auto& pair : *applicantsAccepted) {
    // The first entry with that userID decides. If a user is listed twice, with ica false then
    // true, the answer is false.
    if (pair.applicant && pair.applicant->userID == user.userID) return pair.ica;
  }
  return false;
}
