#include "app/HVRecordStream.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>
#include <cstring>
#include <utility>

#include "app/HVBooking.h"
#include "app/HVLoginModel.h"
#include "app/HVRecordFields.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/RecordChunks.h"
#include "platform/json/JsonStream.h"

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

// A value that is an object, read by `read(object)`; a value of any other kind is
// checked and read no further. `isObject` says which it was.
template <class Read>
bool readIfObject(od::value& value, bool& isObject, Read&& read) {
  if (!isKind(value, od::json_type::object, isObject)) return false;
  if (!isObject) return stream::check(value);
  od::object object;
  return !value.get_object().get(object) && read(object);
}

// An element reader that reads the objects by `readEntry` and checks and leaves out the rest.
template <class ReadEntry>
auto objectsBy(ReadEntry& readEntry) {
  return [&readEntry](od::value& item) {
    bool isObject = false;
    return readIfObject(item, isObject, readEntry);
  };
}

// The entries of a list that are objects, each read by `readEntry`; the others checked and left out.
template <class ReadEntry>
bool forEachObject(od::value& value, ReadEntry&& readEntry) {
  return stream::forEachElement(value, objectsBy(readEntry));
}

// The index of `key` among `keys`, or -1.
template <std::size_t N>
int indexOf(std::string_view key, const std::array<std::string_view, N>& keys) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// An object's members named in `keys`, each read by `read(index, value)`; the others
// checked. A key given twice is a fault: the tree keeps only one of them.
template <std::size_t N, class Read>
bool readMembers(od::object& object, const std::array<std::string_view, N>& keys, Read&& read) {
  static_assert(N <= 32);
  std::uint32_t seen = 0;
  for (auto member : object) {
    od::field field;
    std::string_view key;
    if (std::move(member).get(field) || !stream::keyOf(field, key)) return false;
    const int index = indexOf(key, keys);
    if (index < 0) {
      if (!stream::check(field.value())) return false;
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (seen & bit) return false;
    seen |= bit;
    if (!read(index, field.value())) return false;
  }
  return true;
}

// The members of a value that is an object, as readMembers reads them; a value of
// any other kind is checked and has none. `isObject` says which it was.
template <std::size_t N, class Read>
bool readObjectMembers(od::value& value, const std::array<std::string_view, N>& keys, bool& isObject,
                       Read&& read) {
  return readIfObject(value, isObject, [&](od::object& object) { return readMembers(object, keys, read); });
}

// A value read whole as json::Value; false on a fault.
bool valueOf(od::value& value, json::Value& into) {
  bool ok = false;
  into = stream::read(value, ok);
  return ok;
}

// The JSON text of an object, taken as it stands; empty for a value of any other
// kind, which is checked.
bool objectText(od::value& value, std::string_view& text) {
  text = {};
  bool isObject = false;
  return readIfObject(value, isObject, [&text](od::object& object) { return !object.raw_json().get(text); });
}

// Dictionaries kept as received (the parties of a message) from their JSON text: the
// tree's own reading of it, so they are the very objects the tree holds. The last few
// texts are remembered, and one met again (a party of every message of a conversation)
// is not read again.
class ObjectsOfText {
 public:
  // Empty text: an empty object, as the tree reads a value that is no object.
  // Nothing when the tree does not take the text.
  std::optional<QJsonObject> of(std::string_view text) {
    if (text.empty()) return QJsonObject();
    for (const auto& [known, object] : m_recent) {
      if (known.size() == text.size() && std::memcmp(known.data(), text.data(), text.size()) == 0)
        return object;
    }
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), qsizetype(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    m_recent[m_next] = {text, object};
    m_next = (m_next + 1) % m_recent.size();
    return object;
  }

 private:
  std::array<std::pair<std::string_view, QJsonObject>, 4> m_recent;
  std::size_t m_next = 0;
};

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

// The elements of the list of a good reply {"response": [...]}, each read by
// `readElement`. False when the pass does not take the bytes (see usersOfReply),
// an element stopped it, or "response" is missing or no list: the tree then says
// what such a reply holds.
template <class ReadElement>
bool readListReply(QByteArrayView body, std::size_t capacity, ReadElement&& readElement) {
  od::document document;
  od::object top;
  if (stream::iterate(bytesOf(body), capacity).get(document) || document.get_object().get(top)) return false;
  bool sawResponse = false;
  bool sawStatus = false;
  for (auto member : top) {
    od::field field;
    std::string_view key;
    if (std::move(member).get(field) || !stream::keyOf(field, key)) return false;
    od::value& value = field.value();
    if (key == "response") {
      if (sawResponse) return false;
      sawResponse = true;
      bool isList = false;
      if (!isKind(value, od::json_type::array, isList) || !isList) return false;
      if (!stream::forEachElement(value, readElement)) return false;
    } else if (key == "status") {
      // A failed envelope carries error texts: the caller's reading has the rules for them.
      bool ok = false;
      const json::Value status = stream::read(value, ok);
      if (sawStatus || !ok || status.textIs(QLatin1StringView("failed"))) return false;
      sawStatus = true;
    } else if (!stream::check(value)) {
      return false;
    }
  }
  return sawResponse && stream::atEnd(document);
}

std::optional<QList<std::shared_ptr<HVUser>>> readUsers(QByteArrayView body, std::size_t capacity,
                                                        qsizetype maxUsers, bool* tooMany) {
  QList<std::shared_ptr<HVUser>> users;
  halvery::RecordChunks chunks;
  DocumentReading reading;
  reading.chunks = &chunks;
  auto readEntry = [&users, &reading, maxUsers, tooMany](od::object& object) {
    if (tooMany && users.size() >= maxUsers) {
      *tooMany = true;
      return false;
    }
    std::shared_ptr<HVUser> user = readUser(object, reading);
    if (!user) return false;
    users.append(std::move(user));
    return true;
  };
  if (!readListReply(body, capacity, objectsBy(readEntry))) return std::nullopt;
  return users;
}

// The room after a byte array's bytes in their own allocation (none for raw
// data). A second holder of the same data gives access to it without changing it.
std::size_t capacityOf(const QByteArray& body) {
  QByteArray held = body;
  const qsizetype room = held.data_ptr().freeSpaceAtEnd();
  return room > 0 ? static_cast<std::size_t>(body.size() + room) : 0;
}

// Whether the last "response" of a reply (the one the tree keeps) is a list of more
// than `limit` elements, read no further than the first too many: a reply that the
// record pass leaves to the tree (a key given twice, a number only the tree takes)
// is refused without the tree reading it whole. False for bytes that are no object,
// and for a failed envelope, whose texts the tree gives.
bool responseLongerThan(QByteArrayView body, std::size_t capacity, qsizetype limit) {
  od::document document;
  od::object top;
  if (stream::iterate(bytesOf(body), capacity).get(document) || document.get_object().get(top)) return false;
  bool longer = false;
  for (auto member : top) {
    od::field field;
    std::string_view key;
    if (std::move(member).get(field) || !stream::keyOf(field, key)) return false;
    if (key == "status") {
      bool ok = false;
      if (stream::read(field.value(), ok).textIs(QLatin1StringView("failed")) || !ok) return false;
      continue;
    }
    if (key != "response") continue;
    longer = false;
    bool isList = false;
    if (!isKind(field.value(), od::json_type::array, isList)) return false;
    if (!isList) continue;
    od::array array;
    if (field.value().get_array().get(array)) return false;
    qsizetype count = 0;
    for (auto element : array) {
      if (element.error()) return false;
      if (++count > limit) {
        longer = true;
        break;
      }
    }
  }
  return longer;
}

// An element reader that counts the elements of a list against `maxEntries`: past it, it
// sets `tooMany` and stops the pass before `read` sees the element.
template <class Read>
auto countedUpTo(qsizetype maxEntries, bool* tooMany, Read&& read) {
  return
      [maxEntries, tooMany, read = std::forward<Read>(read), count = qsizetype{0}](od::value& item) mutable {
        if (count++ >= maxEntries) {
          if (tooMany) *tooMany = true;
          return false;
        }
        return read(item);
      };
}

// A message envelope as the pass finds it: its parties' dictionaries as JSON text,
// made into objects only once the whole list has been taken, and the values of its
// "message" object.
struct EnvelopeText {
  std::string_view sender;
  std::string_view receiver;
  json::Value ts;
  json::Value contents;
  json::Value id;
};

bool readEnvelope(od::value& item, EnvelopeText& envelope) {
  static constexpr std::array<std::string_view, 3> kKeys{"sender", "receiver", "message"};
  static constexpr std::array<std::string_view, 3> kMessageKeys{"ts", "contents", "id"};
  // Any other entry is an empty message, as the tree reads it.
  bool isObject = false;
  return readObjectMembers(item, kKeys, isObject, [&envelope](int index, od::value& value) {
    if (index == 0) return objectText(value, envelope.sender);
    if (index == 1) return objectText(value, envelope.receiver);
    bool isMessage = false;
    return readObjectMembers(value, kMessageKeys, isMessage, [&envelope](int field, od::value& v) {
      return valueOf(v, field == 0 ? envelope.ts : field == 1 ? envelope.contents : envelope.id);
    });
  });
}

// A conversation entry as the pass finds it; its partner's dictionary as JSON text.
struct EntryText {
  std::string_view sender;
  json::Value unread;
  bool hasLastMessage = false;
  json::Value lastTs;
  json::Value lastContents;
};

bool readEntry(od::value& item, EntryText& entry) {
  static constexpr std::array<std::string_view, 3> kKeys{"sender", "unread_messages", "last_message"};
  static constexpr std::array<std::string_view, 2> kLastKeys{"ts", "contents"};
  // Any other entry names no partner, as the tree reads it.
  bool isObject = false;
  return readObjectMembers(item, kKeys, isObject, [&entry](int index, od::value& value) {
    if (index == 0) return objectText(value, entry.sender);
    if (index == 1) return valueOf(value, entry.unread);
    return readObjectMembers(value, kLastKeys, entry.hasLastMessage, [&entry](int field, od::value& v) {
      return valueOf(v, field == 0 ? entry.lastTs : entry.lastContents);
    });
  });
}

// The entries of a good reply's list, each read by `readOne(item, entry)` into an
// entry of its own, counted against `maxEntries`; nothing and the limit as for
// messagesOfReply. The texts the entries hold stay valid until the next pass starts.
template <class Entry, class ReadOne>
std::optional<QList<Entry>> entriesOfReply(const QByteArray& body, qsizetype maxEntries, bool* tooMany,
                                           ReadOne&& readOne) {
  if (tooMany) *tooMany = false;
  QList<Entry> entries;
  const std::size_t capacity = capacityOf(body);
  const bool read = readListReply(body, capacity, countedUpTo(maxEntries, tooMany, [&](od::value& item) {
                                    return readOne(item, entries.emplace_back());
                                  }));
  if (!read) {
    if (tooMany && !*tooMany) *tooMany = responseLongerThan(body, capacity, maxEntries);
    return std::nullopt;
  }
  return entries;
}

}  // namespace

std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(QByteArrayView body, qsizetype maxUsers,
                                                           bool* tooMany) {
  if (tooMany) *tooMany = false;
  return readUsers(body, 0, maxUsers, tooMany);
}

std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(const QByteArray& body, qsizetype maxUsers,
                                                           bool* tooMany) {
  if (tooMany) *tooMany = false;
  return readUsers(body, capacityOf(body), maxUsers, tooMany);
}

std::optional<QList<std::shared_ptr<HVMessage>>> messagesOfReply(const QByteArray& body,
                                                                 qsizetype maxMessages, bool* tooMany) {
  const std::optional<QList<EnvelopeText>> envelopes =
      entriesOfReply<EnvelopeText>(body, maxMessages, tooMany, readEnvelope);
  if (!envelopes) return std::nullopt;
  ObjectsOfText objects;
  QList<std::shared_ptr<HVMessage>> messages;
  messages.reserve(envelopes->size());
  for (const EnvelopeText& envelope : *envelopes) {
    HVMessageDraft draft;
    std::optional<QJsonObject> sender = objects.of(envelope.sender);
    std::optional<QJsonObject> receiver = objects.of(envelope.receiver);
    if (!sender || !receiver) return std::nullopt;
    draft.sender = std::move(*sender);
    draft.receiver = std::move(*receiver);
    draft.ts = envelope.ts;
    draft.contents = envelope.contents;
    draft.id = envelope.id;
    messages.append(draft.make());
  }
  return messages;
}

std::optional<QList<HVConversationSummary>> conversationsOfReply(const QByteArray& body, qsizetype maxEntries,
                                                                 bool* tooMany) {
  const std::optional<QList<EntryText>> entries =
      entriesOfReply<EntryText>(body, maxEntries, tooMany, readEntry);
  if (!entries) return std::nullopt;
  ObjectsOfText objects;
  QList<HVConversationSummary> summaries;
  summaries.reserve(entries->size());
  for (const EntryText& entry : *entries) {
    HVConversationDraft draft;
    std::optional<QJsonObject> sender = objects.of(entry.sender);
    if (!sender) return std::nullopt;
    draft.sender = std::move(*sender);
    draft.unread = entry.unread;
    draft.hasLastMessage = entry.hasLastMessage;
    draft.lastTs = entry.lastTs;
    draft.lastContents = entry.lastContents;
    summaries.append(draft.make());
  }
  return summaries;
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
