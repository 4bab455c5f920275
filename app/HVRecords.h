#pragma once
// Small shared records: a message, the confidentiality agreement, a school and a work category.
// Their dictionaries are taken as they come (no kind tests); see HVUser.h for the conventions.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

class HVUser;

// Whether `id` can name a record of the backend (a user, a project), which
// numbers them from 1. Records without one are skipped where replies are read:
// they name nothing, and their 0 or negative number must never be sent back.
// The largest 32-bit value is what an out-of-range number saturates to.
constexpr bool hvIsIdentifier(std::int64_t id) {
  return id >= 1 && id < std::numeric_limits<std::int32_t>::max();
}
// Whether a dictionary's "id", read as a user record reads it, is one.
bool hvHasIdentifier(const QJsonObject& dictionary);

// Seconds since 1970 as a UTC date; out-of-range values saturate at the supported range.
QDateTime hvDateFromSeconds(double seconds);

class HVMessage {
 public:
  std::int64_t messageID = 0;
  QDateTime creationDate;  // UTC
  QString messageBody;
  // The parties' user dictionaries are kept as received, not as user records;
  // what a conversation shows of them is read through the members below.
  QJsonObject senderInfo;
  QJsonObject receiverInfo;

  static std::shared_ptr<HVMessage> initWithDictionary(const QJsonObject& envelope);

  // The parties' "id", read as a user record reads it.
  std::int32_t senderID() const;
  std::int32_t receiverID() const;
  QString senderName() const;  // "name"
  // The address of the sender's photo ("avatar_url"); empty when there is none.
  QString senderPhotoURL() const;
  // The parties of a message the app sent itself, as the backend names users in
  // messages: "id", "name", and "avatar_url" (null without a photo).
  void setParties(const HVUser& sender, const HVUser& receiver);
};

class HVNDA {
 public:
  std::int32_t ndaID = 0;
  QDateTime creationDate;  // UTC
  std::optional<QDateTime> acceptedDate;
  std::int32_t userOneID = 0;
  std::int32_t userTwoID = 0;
  QString userOneName;
  QString userTwoName;
  bool userOneAccepted = false;
  bool userTwoAccepted = false;

  static std::shared_ptr<HVNDA> initWithDictionary(const QJsonObject& dictionary);
};

class HVSchool {
 public:
  std::int64_t schoolID = 0;
  QString schoolName;
};

class HVWorkCategory {
 public:
  QString categoryName;
  std::int32_t categoryID = 0;

  static std::shared_ptr<HVWorkCategory> initWithDictionary(const QJsonObject& dictionary);
};
