#include "app/HVRecordStream.h"

#include "app/HVBooking.h"
#include "app/HVRecordFields.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/RecordChunks.h"
#include "platform/networking/JsonStream.h"

namespace json = halvery::json;
namespace stream = halvery::json::stream;
namespace od = stream::od;

namespace {

std::string_view bytesOf(QByteArrayView view) {
  return {view.data(), static_cast<std::size_t>(view.size())};
}

bool isKind(od::value& value, od::json_type kind, bool& is) {
  od::json_type type;
  if (value.type().get(type)) return false;
  is = type == kind;
  return true;
}

// The entries of a list that are objects, each read by `readEntry`; the others checked and left out.
template <class ReadEntry>
bool forEachObject(od::value& value, ReadEntry&& readEntry) {
  od::array array;
  if (value.get_array().get(array)) return false;
  for (auto element : array) {
    od::value item;
    bool isObject = false;
    if (std::move(element).get(item) || !isKind(item, od::json_type::object, isObject)) return false;
    if (!isObject) {
      if (!stream::check(item)) return false;
      continue;
    }
    od::object object;
    if (item.get_object().get(object) || !readEntry(object)) return false;
  }
  return true;
}

// What reading one document carries from record to record: the key orders of its users
// and of their open projects, and, for a list of users, the room their records are made
// in (none: a heap block each).
struct DocumentReading {
  stream::KeyOrder user;
  stream::KeyOrder booking;
  halvery::RecordChunks* chunks = nullptr;
};

template <typename T>
std::shared_ptr<T> makeRecord(DocumentReading& reading) {
  return reading.chunks ? halvery::makeShared<T>(*reading.chunks) : std::make_shared<T>();
}

// "open_bookings": a list makes the user's open projects, anything else leaves them absent.
bool readOpenBookings(HVUserDraft& draft, od::value& value, const std::weak_ptr<HVUser>& self,
                      DocumentReading& reading) {
  bool isList = false;
  if (!isKind(value, od::json_type::array, isList)) return false;
  if (!isList) return stream::check(value);
  QList<std::shared_ptr<HVBooking>> bookings;
  const bool read = forEachObject(value, [&](od::object& object) {
    auto booking = makeRecord<HVBooking>(reading);
    booking->setDemanderWithoutOwning(self);
    HVBookingDraft bookingDraft{*booking, draft.texts};
    if (!stream::readObject(object, HVBookingDraft::fields(), reading.booking, bookingDraft,
                            [](HVBookingDraft&, od::value&) { return false; }))
      return false;
    bookingDraft.finish();
    bookings.append(std::move(booking));
    return true;
  });
  if (!read) return false;
  draft.record.openBookings = std::move(bookings);
  return true;
}

std::shared_ptr<HVUser> readUser(od::object& object, DocumentReading& reading) {
  auto user = makeRecord<HVUser>(reading);
  const std::weak_ptr<HVUser> self = user;
  HVUserDraft draft{*user};
  draft.texts.gatherUntilMade();
  const auto openBookings = [&self, &reading](HVUserDraft& d, od::value& value) {
    return readOpenBookings(d, value, self, reading);
  };
  if (!stream::readObject(object, HVUserDraft::fields(), reading.user, draft, openBookings)) return nullptr;
  draft.finish();
  // Open projects that the backend could not name are none, as the tree reads them. Left out
  // only now: their texts were gathered among the user's, and made just above.
  if (user->openBookings) {
    user->openBookings->removeIf(
        [](const std::shared_ptr<HVBooking>& booking) { return !hvIsIdentifier(booking->bookingID); });
  }
  return user;
}

}  // namespace

namespace HVRecordStream {

namespace {

std::optional<QList<std::shared_ptr<HVUser>>> readReply(QByteArrayView body, std::size_t capacity,
                                                        qsizetype maxUsers, bool* tooMany) {
  od::document document;
  od::object top;
  if (stream::iterate(bytesOf(body), capacity).get(document) || document.get_object().get(top))
    return std::nullopt;
  QList<std::shared_ptr<HVUser>> users;
  halvery::RecordChunks chunks;
  DocumentReading reading;
  reading.chunks = &chunks;
  bool sawResponse = false;
  bool sawStatus = false;
  for (auto member : top) {
    od::field field;
    std::string_view key;
    if (std::move(member).get(field) || !stream::keyOf(field, key)) return std::nullopt;
    od::value& value = field.value();
    if (key == "response") {
      if (sawResponse) return std::nullopt;
      sawResponse = true;
      bool isList = false;
      if (!isKind(value, od::json_type::array, isList)) return std::nullopt;
      if (!isList) {
        if (!stream::check(value)) return std::nullopt;
        continue;
      }
      const bool read = forEachObject(value, [&users, &reading, maxUsers, tooMany](od::object& object) {
        if (tooMany && users.size() >= maxUsers) {
          *tooMany = true;
          return false;
        }
        std::shared_ptr<HVUser> user = readUser(object, reading);
        if (!user) return false;
        users.append(std::move(user));
        return true;
      });
      if (!read) return std::nullopt;
    } else if (key == "status") {
      // A failed envelope carries error texts: the caller's reading has the rules for them.
      bool ok = false;
      const json::Value status = stream::read(value, ok);
      if (sawStatus || !ok || status.textIs(QLatin1StringView("failed"))) return std::nullopt;
      sawStatus = true;
    } else if (!stream::check(value)) {
      return std::nullopt;
    }
  }
  if (!stream::atEnd(document)) return std::nullopt;
  return users;
}

}  // namespace

std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(QByteArrayView body, qsizetype maxUsers,
                                                           bool* tooMany) {
  if (tooMany) *tooMany = false;
  return readReply(body, 0, maxUsers, tooMany);
}

std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(const QByteArray& body, qsizetype maxUsers,
                                                           bool* tooMany) {
  if (tooMany) *tooMany = false;
  // The room after the bytes in their own allocation (none for raw data). A
  // second holder of the same data gives access to it without changing it.
  QByteArray held = body;
  const qsizetype room = held.data_ptr().freeSpaceAtEnd();
  return readReply(body, room > 0 ? static_cast<std::size_t>(body.size() + room) : 0, maxUsers, tooMany);
}

std::shared_ptr<HVUser> user(QByteArrayView json) {
  od::document document;
  od::object object;
  if (stream::iterate(bytesOf(json)).get(document) || document.get_object().get(object)) return nullptr;
  DocumentReading reading;
  std::shared_ptr<HVUser> user = readUser(object, reading);
  return user && stream::atEnd(document) ? user : nullptr;
}

}  // namespace HVRecordStream
