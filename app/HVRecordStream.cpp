#include "app/HVRecordStream.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "app/HVBooking.h"
#include "app/HVLoginModel.h"
#include "app/HVRecordFields.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/RecordChunks.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVMessageRequests.h"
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

// A party of a project (its provider, its demander, an applicant): the user of a value that is
// an object, kept only when the backend could name them, as the tree reads a party.
bool readParty(od::value& value, DocumentReading& reading, std::shared_ptr<HVUser>& party) {
  bool isObject = false;
  return readIfObject(value, isObject, [&](od::object& object) {
    std::shared_ptr<HVUser> user = readUser(object, reading);
    if (!user) return false;
    if (hvIsIdentifier(user->userID)) party = std::move(user);
    return true;
  });
}

// "applicants": a list makes the three lists of the project, each entry an applicant the backend
// could name, with the demander's and the provider's word on them; anything else leaves them absent.
bool readApplicants(od::value& value, DocumentReading& reading, HVBooking& booking) {
  static constexpr std::array<std::string_view, 4> kKeys{"applicant", "demander_status", "ica",
                                                         "provider_status"};
  bool isList = false;
  if (!isKind(value, od::json_type::array, isList)) return false;
  if (!isList) return stream::check(value);
  booking.applicants.emplace();
  booking.applicantsAccepted.emplace();
  booking.applicantsRejected.emplace();
  return stream::forEachElement(value, [&](od::value& item) {
    std::shared_ptr<HVUser> applicant;
    json::Value demanderStatus;
    json::Value ica;
    json::Value providerStatus;
    bool isObject = false;
    const bool read = readObjectMembers(item, kKeys, isObject, [&](int index, od::value& v) {
      if (index == 0) return readParty(v, reading, applicant);
      return valueOf(v, index == 1 ? demanderStatus : index == 2 ? ica : providerStatus);
    });
    if (!read) return false;
    // An entry without an applicant is skipped; the entries after it still count.
    if (!applicant) return true;
    booking.applicants->append(applicant);
    if (demanderStatus.textIs(QLatin1StringView("accepted")))
      booking.applicantsAccepted->append({applicant, ica.truth()});
    if (providerStatus.textIs(QLatin1StringView("rejected"))) booking.applicantsRejected->append(applicant);
    return true;
  });
}

// A project envelope {"provider", "demander", "applicants", "booking"}, as
// HVBooking::initWithDictionary reads it; null on a fault.
std::shared_ptr<HVBooking> readProject(od::object& object, DocumentReading& reading) {
  static constexpr std::array<std::string_view, 4> kKeys{"provider", "demander", "applicants", "booking"};
  auto booking = makeRecord<HVBooking>(reading);
  HVBookingDraft draft{*booking};
  draft.texts.gatherUntilMade();
  const bool read = readMembers(object, kKeys, [&](int index, od::value& value) {
    switch (index) {
      case 0:
        return readParty(value, reading, booking->provider);
      case 1: {
        std::shared_ptr<HVUser> demander;
        if (!readParty(value, reading, demander)) return false;
        booking->setDemander(std::move(demander));
        return true;
      }
      case 2:
        return readApplicants(value, reading, *booking);
      default: {
        // The project's own data; a value that is no object leaves it as a new project has it.
        bool isObject = false;
        return readIfObject(value, isObject, [&](od::object& data) {
          return stream::readObject(data, HVBookingDraft::fields(), reading.booking, draft,
                                    [](HVBookingDraft&, od::value&) { return false; });
        });
      }
    }
  });
  if (!read) return nullptr;
  draft.finish();
  return booking;
}

// An element reader that keeps the projects of envelopes that the backend could name in `bookings`.
auto projectsInto(QList<std::shared_ptr<HVBooking>>& bookings, DocumentReading& reading) {
  return [&bookings, &reading](od::value& item) {
    bool isObject = false;
    return readIfObject(item, isObject, [&](od::object& object) {
      std::shared_ptr<HVBooking> booking = readProject(object, reading);
      if (!booking) return false;
      if (hvIsIdentifier(booking->bookingID)) bookings.append(std::move(booking));
      return true;
    });
  };
}

// An element reader that keeps the providers of favourite entries {"provider": user} that the
// backend could name in `favourites`.
auto favouritesInto(QList<std::shared_ptr<HVUser>>& favourites, DocumentReading& reading) {
  return [&favourites, &reading](od::value& item) {
    static constexpr std::array<std::string_view, 1> kKeys{"provider"};
    std::shared_ptr<HVUser> provider;
    bool isObject = false;
    if (!readObjectMembers(item, kKeys, isObject,
                           [&](int, od::value& value) { return readParty(value, reading, provider); }))
      return false;
    if (provider) favourites.append(std::move(provider));
    return true;
  };
}

}  // namespace

namespace HVRecordStream {

namespace {

// The "response" of a good reply, read by `readResponse(value)`. False when the
// pass does not take the bytes (see usersOfReply), the reader stopped it, or there
// is no "response": the tree then says what such a reply holds.
template <class ReadResponse>
bool readReply(QByteArrayView body, std::size_t capacity, ReadResponse&& readResponse) {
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
      if (sawResponse || !readResponse(value)) return false;
      sawResponse = true;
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

// The elements of a value that is a list, each read by `readElement`; a value of
// any other kind is checked and has none.
template <class ReadElement>
bool readList(od::value& value, ReadElement&& readElement) {
  bool isList = false;
  if (!isKind(value, od::json_type::array, isList)) return false;
  if (!isList) return stream::check(value);
  return stream::forEachElement(value, readElement);
}

// The elements of the list of a good reply {"response": [...]}, each read by
// `readElement`. False as for readReply, and when "response" is no list.
template <class ReadElement>
bool readListReply(QByteArrayView body, std::size_t capacity, ReadElement&& readElement) {
  return readReply(body, capacity, [&readElement](od::value& value) {
    bool isList = false;
    return isKind(value, od::json_type::array, isList) && isList &&
           stream::forEachElement(value, readElement);
  });
}

// The records a pass makes of one good reply, each in the room of the reply's chunks.
struct ReplyReading {
  halvery::RecordChunks chunks;
  DocumentReading reading;
  ReplyReading() { reading.chunks = &chunks; }
};

std::optional<QList<std::shared_ptr<HVUser>>> readUsers(QByteArrayView body, std::size_t capacity,
                                                        qsizetype maxUsers, bool* tooMany) {
  QList<std::shared_ptr<HVUser>> users;
  ReplyReading r;
  auto readEntry = [&users, &reading = r.reading, maxUsers, tooMany](od::object& object) {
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

// Whether the members of `object` at `path` (the last of a key given twice, as the tree keeps
// it) make a list of more than `limit` elements, read no further than the first too many.
// False on a fault, and at the top of a reply (`top`) for a failed envelope, whose texts the
// tree gives.
bool longerAt(od::object& object, std::span<const std::string_view> path, qsizetype limit, bool top,
              bool& longer) {
  for (auto member : object) {
    od::field field;
    std::string_view key;
    if (std::move(member).get(field) || !stream::keyOf(field, key)) return false;
    if (top && key == "status") {
      bool ok = false;
      if (stream::read(field.value(), ok).textIs(QLatin1StringView("failed")) || !ok) return false;
      continue;
    }
    if (key != path.front()) continue;
    longer = false;
    od::json_type type;
    if (field.value().type().get(type)) return false;
    if (path.size() > 1) {
      od::object inner;
      if (type == od::json_type::object &&
          (field.value().get_object().get(inner) || !longerAt(inner, path.subspan(1), limit, false, longer)))
        return false;
      continue;
    }
    if (type != od::json_type::array) continue;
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
  return true;
}

// Whether the list at `path` of a reply is longer than `limit`, as longerAt reads it: a reply
// that the record pass leaves to the tree (a key given twice, a number only the tree takes) is
// refused without the tree reading it whole. False for bytes that are no object.
bool listLongerThan(QByteArrayView body, std::size_t capacity, std::span<const std::string_view> path,
                    qsizetype limit) {
  od::document document;
  od::object top;
  if (stream::iterate(bytesOf(body), capacity).get(document) || document.get_object().get(top)) return false;
  bool longer = false;
  return longerAt(top, path, limit, true, longer) && longer;
}

bool responseLongerThan(QByteArrayView body, std::size_t capacity, qsizetype limit) {
  static constexpr std::string_view kResponse[] = {"response"};
  return listLongerThan(body, capacity, kResponse, limit);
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

// The conversation summaries of entries a pass found, in their order; nothing when the tree
// does not take a partner's dictionary.
std::optional<QList<HVConversationSummary>> summariesOf(const QList<EntryText>& entries) {
  ObjectsOfText objects;
  QList<HVConversationSummary> summaries;
  summaries.reserve(entries.size());
  for (const EntryText& entry : entries) {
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

// A sign-in's payload as the pass finds it: its records, and what is made of JSON text once
// the pass has ended (the conversations' partners, the categories).
struct PayloadText {
  std::shared_ptr<HVUser> user;  // one the backend could name, or null
  QList<std::shared_ptr<HVBooking>> bookings;
  QList<EntryText> conversations;
  bool conversationsListed = false;   // "messages" is a list
  bool conversationsTooMany = false;  // a list past the backend's limit, taken no further
  QList<std::shared_ptr<HVUser>> favourites;
  std::string_view categories;  // the list's text; empty when it is no list
};

// A sign-in's payload, as HVSignInReply reads it from a tree. No conversation past the backend's
// limit is taken: the entries after it are only checked.
bool readPayload(od::object& object, DocumentReading& reading, PayloadText& payload) {
  static constexpr std::array<std::string_view, 5> kKeys{"user", "bookings", "messages", "favourites",
                                                         "categories"};
  return readMembers(object, kKeys, [&](int index, od::value& value) {
    switch (index) {
      case 0:
        return readParty(value, reading, payload.user);
      case 1:
        return readList(value, projectsInto(payload.bookings, reading));
      case 2: {
        if (!isKind(value, od::json_type::array, payload.conversationsListed)) return false;
        if (!payload.conversationsListed) return stream::check(value);
        return stream::forEachElement(value, [&payload](od::value& item) {
          if (payload.conversationsTooMany || payload.conversations.size() == kHVMaxConversations) {
            payload.conversationsTooMany = true;
            payload.conversations.clear();
            return stream::check(item);
          }
          return readEntry(item, payload.conversations.emplace_back());
        });
      }
      case 3:
        return readList(value, favouritesInto(payload.favourites, reading));
      default: {
        // Kept as received (the categories file holds them so): read by the tree's own reading.
        bool isList = false;
        if (!isKind(value, od::json_type::array, isList)) return false;
        if (!isList) return stream::check(value);
        od::array list;
        return !value.get_array().get(list) && !list.raw_json().get(payload.categories);
      }
    }
  });
}

// The sign-in a pass found: none without a payload naming a user the backend could name.
// Nothing when the tree does not take the texts left to it.
std::optional<std::optional<HVSignedIn>> signedInOf(std::optional<PayloadText>& payload) {
  if (!payload || !payload->user) return std::optional<HVSignedIn>();
  HVSignedIn signedIn{std::move(payload->user), std::move(payload->bookings)};
  if (payload->conversationsTooMany) {
    signedIn.conversations = HVRequestError::tooLarge();
  } else if (!payload->conversationsListed) {
    signedIn.conversations = HVSignInReply::noList();
  } else {
    std::optional<QList<HVConversationSummary>> conversations = summariesOf(payload->conversations);
    if (!conversations) return std::nullopt;
    signedIn.conversations = HVMessagesList::onePerPartner(*conversations);
  }
  signedIn.favourites = std::move(payload->favourites);
  if (!payload->categories.empty()) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(payload->categories.data(), qsizetype(payload->categories.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    signedIn.categories = HVWorkCategoryList::decode(document.array());
  }
  return std::optional<HVSignedIn>(std::move(signedIn));
}

// The sign-in payload that makes a whole document (the data of a LinkedIn check), as for a reply.
std::optional<std::optional<HVSignedIn>> signedInOfPayload(const QByteArray& bytes) {
  ReplyReading r;
  std::optional<PayloadText> payload;
  od::document document;
  od::object object;
  if (stream::iterate(bytesOf(bytes), capacityOf(bytes)).get(document) || document.get_object().get(object) ||
      !readPayload(object, r.reading, payload.emplace()) || !stream::atEnd(document))
    return std::nullopt;
  return signedInOf(payload);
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
  return summariesOf(*entries);
}

std::optional<std::optional<HVSignedIn>> signedInOfReply(const QByteArray& body) {
  ReplyReading r;
  std::optional<PayloadText> payload;
  const bool read = readReply(body, capacityOf(body), [&](od::value& value) {
    bool isObject = false;
    return readIfObject(value, isObject, [&](od::object& object) {
      return readPayload(object, r.reading, payload.emplace());
    });
  });
  if (!read) return std::nullopt;
  return signedInOf(payload);
}

std::optional<std::optional<HVLinkedInCheck>> linkedInCheckOfReply(const QByteArray& body) {
  static constexpr std::array<std::string_view, 2> kKeys{"registered", "data"};
  json::Value registered;
  std::string_view data;
  const bool read = readReply(body, capacityOf(body), [&](od::value& value) {
    bool isObject = false;
    return readObjectMembers(value, kKeys, isObject, [&](int index, od::value& v) {
      return index == 0 ? valueOf(v, registered) : objectText(v, data);
    });
  });
  if (!read) return std::nullopt;
  if (registered.kind() != json::Kind::Bool || data.empty()) return std::optional<HVLinkedInCheck>();
  // The data's text, copied: the pass over it may take the buffer its view lies in.
  QByteArray text(data.data(), qsizetype(data.size()));
  if (!registered.truth()) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject()) return std::nullopt;
    return std::optional<HVLinkedInCheck>(
        HVLinkedInCheck{false, std::nullopt, HVLinkedInProfile::decode(document.object())});
  }
  text.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
  std::optional<std::optional<HVSignedIn>> member = signedInOfPayload(text);
  if (!member) return std::nullopt;
  return std::optional<HVLinkedInCheck>(HVLinkedInCheck{true, std::move(*member), {}});
}

std::optional<HVSavedAccount> savedAccountOfReply(const QByteArray& body) {
  ReplyReading r;
  HVSavedAccount account;
  const bool read = readReply(body, capacityOf(body), [&](od::value& value) {
    bool isObject = false;
    return readIfObject(value, isObject, [&](od::object& object) {
      account.user = readUser(object, r.reading);
      if (!account.user) return false;
      account.id = account.user->userID;  // read as the user's own
      return true;
    });
  });
  if (!read) return std::nullopt;
  return account;
}

std::optional<HVPaymentIdentifiers> paymentIdentifiersOfReply(const QByteArray& body) {
  static constexpr std::array<std::string_view, 1> kKeys{"user"};
  static constexpr std::array<std::string_view, 2> kUserKeys{"stripe_customer_id", "stripe_recipient_id"};
  json::Value customer;
  json::Value recipient;
  const bool read = readReply(body, capacityOf(body), [&](od::value& value) {
    bool isObject = false;
    return readObjectMembers(value, kKeys, isObject, [&](int, od::value& user) {
      bool isUser = false;
      return readObjectMembers(user, kUserKeys, isUser, [&](int index, od::value& v) {
        return valueOf(v, index == 0 ? customer : recipient);
      });
    });
  });
  if (!read) return std::nullopt;
  HVPaymentIdentifiers identifiers;
  if (customer.isText()) identifiers.customerID = customer.text();
  if (recipient.isText()) identifiers.recipientID = recipient.text();
  return identifiers;
}

std::optional<QList<std::shared_ptr<HVBooking>>> projectsOfReply(const QByteArray& body) {
  ReplyReading r;
  QList<std::shared_ptr<HVBooking>> bookings;
  if (!readListReply(body, capacityOf(body), projectsInto(bookings, r.reading))) return std::nullopt;
  return bookings;
}

std::optional<QList<std::shared_ptr<HVUser>>> favouritesOfReply(const QByteArray& body) {
  ReplyReading r;
  QList<std::shared_ptr<HVUser>> favourites;
  if (!readListReply(body, capacityOf(body), favouritesInto(favourites, r.reading))) return std::nullopt;
  return favourites;
}

std::optional<QList<std::int32_t>> identifiersOfReply(const QByteArray& body) {
  QList<std::int32_t> identifiers;
  const bool read = readListReply(body, capacityOf(body), [&identifiers](od::value& item) {
    json::Value value;
    if (!valueOf(item, value)) return false;
    identifiers.append(value.anyInt32());
    return true;
  });
  if (!read) return std::nullopt;
  return identifiers;
}

bool listLongerThan(const QByteArray& body, std::initializer_list<std::string_view> path, qsizetype limit) {
  return listLongerThan(body, capacityOf(body), std::span<const std::string_view>(path.begin(), path.size()),
                        limit);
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
