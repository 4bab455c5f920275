#pragma once
// The field tables of the user and open-project dictionaries, and the drafts of
// a message and a conversation entry. One table or draft per record drives both
// decoders, the one over a QJsonObject and the streaming one (app/HVRecordStream),
// so every kind test, default and order is written once. Only the decoders
// include this.

#include <QJsonObject>

#include <cstdint>
#include <memory>

#include "platform/json/Json.h"

class HVBooking;
class HVMessage;
class HVUser;
struct HVConversationSummary;

// A user being read: the record, and what is read before it becomes fields.
struct HVUserDraft {
  explicit HVUserDraft(HVUser& user) : record(user) {}

  HVUser& record;
  halvery::json::DraftTexts texts;
  std::int32_t rateProvider = 0;
  std::int32_t rateDemander = 0;

  // Every key of a user dictionary. The one field without a reader is
  // "open_bookings": a list whose object entries each decoder reads as open
  // projects (by HVBookingDraft's table), skipping other entries.
  static const halvery::json::FieldTable<HVUserDraft>& fields();
  // Makes the texts, then the fields made of others once every key is read:
  // rating, price tier, first and last name, search text.
  void finish();
};

// An open project of a user being read (the flat booking data).
struct HVBookingDraft {
  explicit HVBookingDraft(HVBooking& booking) : record(booking), texts(m_ownTexts) {}
  // With its texts gathered among those of the user whose open project it is,
  // made in that user's block when the user is finished: no block of its own.
  HVBookingDraft(HVBooking& booking, halvery::json::DraftTexts& usersTexts)
      : record(booking), texts(usersTexts) {}
  HVBookingDraft(const HVBookingDraft&) = delete;
  HVBookingDraft& operator=(const HVBookingDraft&) = delete;

 private:
  halvery::json::DraftTexts m_ownTexts;

 public:
  HVBooking& record;
  halvery::json::DraftTexts& texts;

  static const halvery::json::FieldTable<HVBookingDraft>& fields();
  void finish() {
    if (&texts == &m_ownTexts) texts.make(0);
  }
};

// A message envelope being read: its parties' dictionaries as received, and the
// values of its "message" object (absent when it has none).
struct HVMessageDraft {
  QJsonObject sender;
  QJsonObject receiver;
  halvery::json::Value ts;
  halvery::json::Value contents;
  halvery::json::Value id;

  std::shared_ptr<HVMessage> make() const;
};

// A conversation entry being read: the partner's dictionary as received, the
// unread count, and the values of "last_message" when it is an object.
struct HVConversationDraft {
  QJsonObject sender;
  halvery::json::Value unread;
  bool hasLastMessage = false;
  halvery::json::Value lastTs;
  halvery::json::Value lastContents;

  HVConversationSummary make() const;
};
