/*
 * Builds the small shared records from their JSON dictionaries, reading each field leniently, so
 * numbers and numeric texts are both accepted and other kinds fall to zero or empty. A message is
 * decoded in two steps: its fields are first gathered into an HVMessageDraft, and make() then
 * turns the draft into the record. Every date here goes through hvDateFromSeconds, which clamps
 * out-of-range seconds.
 */
#include "app/HVRecords.h"

#include <QJsonValue>

#include "app/HVRecordFields.h"
#include "app/HVUser.h"
#include "platform/json/Json.h"

#include <cmath>

namespace json = halvery::json;

namespace {

// A value taken as it comes: a number (true/false as 1/0), or the leading number of a text.
double anyDouble(const json::Value& v) {
  if (v.isNumber()) return v.number();
  if (v.isText()) return json::leadingDouble(v.text());
  // Null, missing values, lists and objects read as 0, which hvDateFromSeconds turns into the
  // epoch.
  return 0.0;
}
// Wrapping the tree value in json::Value lets tree fields share the same reading rules as
// json::Value fields.
double anyDouble(const QJsonValue& v) {
  return anyDouble(json::Value(v));
}

}  // namespace

bool hvHasIdentifier(const QJsonObject& dictionary) {
  // The id saturates to the 32-bit maximum when out of range, and hvIsIdentifier rejects that
  // maximum, so a huge id counts as none.
  return hvIsIdentifier(json::anyInt32(dictionary.value(QLatin1StringView("id"))));
}

QDateTime hvDateFromSeconds(double seconds) {
  // About +-292,000 years: far inside what QDateTime and a 64-bit millisecond count hold.
  constexpr double kLimit = 9.2e12;
  // Without this step, fmax would turn NaN into -kLimit, the far past; here it reads as the epoch
  // instead.
  if (std::isnan(seconds)) seconds = 0;
  // For example, 1e15 seconds clamps to 9.2e12, giving 9.2e15 milliseconds, well inside llround's
  // 64-bit range.
  seconds = std::fmin(std::fmax(seconds, -kLimit), kLimit);
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

std::shared_ptr<HVMessage> HVMessage::initWithDictionary(const QJsonObject& envelope) {
  HVMessageDraft draft;
  draft.sender = envelope.value(QLatin1StringView("sender")).toObject();
  draft.receiver = envelope.value(QLatin1StringView("receiver")).toObject();
  const QJsonObject m = envelope.value(QLatin1StringView("message")).toObject();
  draft.ts = json::Value(m.value(QLatin1StringView("ts")));
  draft.contents = json::Value(m.value(QLatin1StringView("contents")));
  draft.id = json::Value(m.value(QLatin1StringView("id")));
  // Both decoders finish in make(), so they yield identical records.
  return draft.make();
}

std::shared_ptr<HVMessage> HVMessageDraft::make() const {
  auto message = std::make_shared<HVMessage>();
  message->senderInfo = sender;
  message->receiverInfo = receiver;
  message->creationDate = hvDateFromSeconds(anyDouble(ts));
  message->messageBody = contents.text();
  // A text id such as "42" is read as a 32-bit number, while a numeric id keeps its 64-bit value.
  message->messageID = id.isText() ? json::leadingInt32(id.text()) : id.int64();
  return message;
}

std::int32_t HVMessage::senderID() const {
  return json::anyInt32(senderInfo.value(QLatin1StringView("id")));
}

std::int32_t HVMessage::receiverID() const {
  return json::anyInt32(receiverInfo.value(QLatin1StringView("id")));
}

QString HVMessage::senderName() const {
  return senderInfo.value(QLatin1StringView("name")).toString();
}

QString HVMessage::senderPhotoURL() const {
  return senderInfo.value(QLatin1StringView("avatar_url")).toString();
}

namespace {

QJsonObject partyInfo(const HVUser& user) {
  // A null avatar_url reads back as an empty string through senderPhotoURL.
  return {{QStringLiteral("id"), user.userID},
          {QStringLiteral("name"), user.fullName},
          {QStringLiteral("avatar_url"),
           user.photoURL.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(user.photoURL)}};
}

}  // namespace

void HVMessage::setParties(const HVUser& sender, const HVUser& receiver) {
  senderInfo = partyInfo(sender);
  receiverInfo = partyInfo(receiver);
}

std::shared_ptr<HVNDA> HVNDA::initWithDictionary(const QJsonObject& d) {
  auto nda = std::make_shared<HVNDA>();
  nda->creationDate = hvDateFromSeconds(anyDouble(d.value(QLatin1StringView("created_at"))));
  nda->ndaID = json::anyInt32(d.value(QLatin1StringView("id")));
  // Only the exact text "accepted" counts; any other text, number or true is false.
  nda->userOneAccepted =
      d.value(QLatin1StringView("user_accepted_1")).toString() == QLatin1StringView("accepted");
  nda->userOneID = json::anyInt32(d.value(QLatin1StringView("user_id_1")));
  nda->userOneName = json::textValue(d.value(QLatin1StringView("user_name_1")));
  nda->userTwoAccepted =
      d.value(QLatin1StringView("user_accepted_2")).toString() == QLatin1StringView("accepted");
  nda->userTwoID = json::anyInt32(d.value(QLatin1StringView("user_id_2")));
  nda->userTwoName = json::textValue(d.value(QLatin1StringView("user_name_2")));
  // Not yet accepted: null, and also a missing key (which must not read as 1 January 1970).
  const QJsonValue accepted = d.value(QLatin1StringView("accepted_at"));
  // With neither a number nor a text here, acceptedDate stays empty.
  if (json::isNumber(accepted) || json::isText(accepted))
    nda->acceptedDate = hvDateFromSeconds(anyDouble(accepted));
  return nda;
}

std::shared_ptr<HVWorkCategory> HVWorkCategory::initWithDictionary(const QJsonObject& d) {
  auto category = std::make_shared<HVWorkCategory>();
  category->categoryID = json::anyInt32(d.value(QLatin1StringView("id")));
  category->categoryName = json::textValue(d.value(QLatin1StringView("name")));
  return category;
}
