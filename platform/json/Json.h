#pragma once
// Kind-tested readers of decoded JSON values.
//
// The kind "number" includes JSON true and false (as 1 and 0); a key is taken
// only when its value has the expected kind. Integer reads drop the fraction
// and saturate at the type's bounds, so huge or NaN-like values never invoke
// undefined behaviour. QJsonValue::Undefined is an absent key, Null is null.
//
// The rules are written once, on Value, which either decoder fills: the tree of
// QJsonDocument or a streaming pass over the bytes (platform/json/JsonStream.h). A
// record's fields are a table of FieldTable, read by both.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "platform/system/SharedTexts.h"

namespace halvery::json {

enum class Kind : std::uint8_t { Absent, Null, Bool, Number, Text, Object, List };

// One decoded value. Containers carry only their kind: their contents are read
// by the decoder that walks them. A text given as UTF-8 bytes must outlive the
// Value (the streaming pass keeps them until the next document).
class Value {
 public:
  Value() = default;  // absent
  explicit Value(const QJsonValue& v);
  static Value null() { return Value(Kind::Null); }
  static Value boolean(bool b) { return Value(Kind::Bool, b ? 1.0 : 0.0); }
  static Value integer(std::int64_t i) {  // held exactly, whatever its size
    Value v(Kind::Number, static_cast<double>(i));
    v.m_integer = i;
    v.m_exact = true;
    return v;
  }
  static Value real(double d) { return Value(Kind::Number, d); }
  static Value utf8(std::string_view text) {
    Value v(Kind::Text);
    v.m_utf8 = text;
    return v;
  }
  static Value container(Kind kind) { return Value(kind); }

  Kind kind() const { return m_kind; }
  bool isAbsent() const { return m_kind == Kind::Absent; }
  bool isNull() const { return m_kind == Kind::Null; }
  bool isNumber() const { return m_kind == Kind::Number || m_kind == Kind::Bool; }
  bool isText() const { return m_kind == Kind::Text; }
  bool isObject() const { return m_kind == Kind::Object; }
  bool isList() const { return m_kind == Kind::List; }

  // The numeric value of a number (true 1, false 0); 0 for any other kind.
  double number() const;
  // Integer part of a number, saturated (exact for integers beyond 2^53); 0 for any other kind.
  std::int32_t int32() const;
  std::int64_t int64() const;
  // A number's truth value: true when it is not 0.
  bool truth() const { return number() != 0.0; }
  // A text's value, empty but never null for an empty text; a null QString for
  // any other kind, so that "absent" stays distinguishable from "given empty".
  QString text() const;
  // Whether this is a text of exactly `s` (no copy made).
  bool textIs(QLatin1StringView s) const;
  // Without a kind test: a number's integer value, a text's leading integer, 0 for anything else.
  std::int32_t anyInt32() const;

 private:
  explicit Value(Kind kind) : m_kind(kind) {}
  Value(Kind kind, double number) : m_kind(kind), m_number(number) {}

  Kind m_kind = Kind::Absent;
  bool m_exact = false;  // m_integer holds the number exactly
  std::int64_t m_integer = 0;
  double m_number = 0;
  std::string_view m_utf8;  // a text as bytes, when m_qtText is not set
  QString m_qtText;

  friend class DraftTexts;
};

// The texts of a record being read. Decoding a tree, each goes into its field at
// once. The streaming pass gathers them (their bytes stay valid until the next
// document) and makes them all from one SharedTexts block when the record is
// finished, with room for the texts made from them (names, search text).
class DraftTexts {
 public:
  // The longest text a record keeps, in UTF-16 units; what follows is dropped.
  // The backend keeps no text of a user or a project longer than 5,000 UTF-8
  // bytes, which are never fewer than the units they make, so only a text that
  // it never sent is cut, and no such text can make a record of megabytes (nor
  // its search text, nor first and last names of its name).
  static constexpr qsizetype kLongestText = 5000;

  void gatherUntilMade() { m_gathering = true; }

  // Sets `field` to the text `v` (a Value of kind Text), now or when made.
  // `joined`: the record later joins it into another text, which the block
  // then has room for (joinedSize).
  void take(QString& field, const Value& v, bool joined = false);
  // The UTF-16 units that the gathered texts taken as joined will take at most.
  qsizetype joinedSize() const { return m_joinedSize; }
  // The UTF-16 units that the gathered text of `field` will take at most; 0 when none is gathered.
  qsizetype pendingSize(const QString& field) const;
  // Makes the gathered texts, with room for `extraUnits` more in the block.
  void make(qsizetype extraUnits);
  // A text joined from `parts` (of texts already made); empty but not null when they are all empty.
  QString join(std::span<const QStringView> parts);

 private:
  // Plain pointer and size: trivial, so the array is left unset until used.
  struct Pending {
    QString* field;
    const char* utf8;
    std::size_t size;
    std::string_view text() const { return {utf8, size}; }
  };
  bool m_gathering = false;
  std::array<Pending, 64> m_pending;  // the first m_pendingCount are set
  std::size_t m_pendingCount = 0;
  qsizetype m_joinedSize = 0;
  std::optional<SharedTexts> m_block;
};

// Whether `n` bytes at `a` and `b` are the same. Keys are short: eight bytes at
// a time, without a call.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A key of a record's dictionary and how its value is read into a draft of the record.
// A field without a reader is a nested list that each decoder walks itself.
template <class Draft>
struct Field {
  std::string_view key;
  void (*read)(Draft&, const Value&);
  QLatin1StringView latin1Key() const { return QLatin1StringView(key.data(), qsizetype(key.size())); }
};

// The fields of one record, found by key in a probe or two (the streaming pass
// looks up every key it meets). At most 64 fields, so a decoder can mark the
// ones it has seen in one word.
template <class Draft>
class FieldTable {
 public:
  template <std::size_t N>
  explicit FieldTable(const Field<Draft> (&fields)[N]) : m_fields(fields) {
    static_assert(N <= 64);
    m_slots.fill(-1);
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t slot = hash(fields[i].key);
      while (m_slots[slot] >= 0) slot = (slot + 1) % m_slots.size();
      m_slots[slot] = static_cast<std::int8_t>(i);
      m_quoted[i] = QuotedKey(fields[i].key);
    }
  }

  std::span<const Field<Draft>> fields() const { return m_fields; }
  // Whether JSON text at `raw` goes on with the key of field `index` and its
  // closing quote. Reads up to 32 bytes at `raw`, as a padded document has.
  bool keyIsAt(const char* raw, std::size_t index) const { return m_quoted[index].isAt(raw); }
  // The index of the field with `key`, or -1.
  int find(std::string_view key) const {
    for (std::size_t slot = hash(key);; slot = (slot + 1) % m_slots.size()) {
      const int index = m_slots[slot];
      if (index < 0) return -1;
      const std::string_view candidate = m_fields[static_cast<std::size_t>(index)].key;
      if (candidate.size() == key.size() && sameBytes(candidate.data(), key.data(), key.size())) return index;
    }
  }

 private:
  static std::size_t hash(std::string_view key) {
    if (key.empty()) return 0;
    const auto at = [&key](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(key[i]));
    };
    return (key.size() * 31 + at(0) * 7 + at(key.size() / 2) * 5 + at(key.size() - 1)) % 128;
  }

  // A key and its closing quote as words, compared a word at a time under a
  // mask of the bytes that count. Table keys have no escapes, so these are the
  // very bytes of the key in JSON text. A longer key never matches here.
  class QuotedKey {
   public:
    QuotedKey() = default;
    explicit QuotedKey(std::string_view key) {
      if (key.size() + 1 > sizeof(m_words)) return;
      char bytes[sizeof(m_words)] = {};
      char mask[sizeof(m_words)] = {};
      std::memcpy(bytes, key.data(), key.size());
      bytes[key.size()] = '"';
      std::memset(mask, 0xff, key.size() + 1);
      std::memcpy(m_words.data(), bytes, sizeof(bytes));
      std::memcpy(m_masks.data(), mask, sizeof(mask));
      m_count = (key.size() + 1 + 7) / 8;
    }
    bool isAt(const char* raw) const {
      if (m_count == 0) return false;
      for (std::size_t i = 0; i < m_count; ++i) {
        std::uint64_t word;
        std::memcpy(&word, raw + 8 * i, 8);
        if ((word ^ m_words[i]) & m_masks[i]) return false;
      }
      return true;
    }

   private:
    std::array<std::uint64_t, 4> m_words{};
    std::array<std::uint64_t, 4> m_masks{};
    std::size_t m_count = 0;
  };

  std::span<const Field<Draft>> m_fields;
  std::array<std::int8_t, 128> m_slots;
  std::array<QuotedKey, 64> m_quoted;
};

// Readers for a table: `Member` is a member of the draft's record, set only when
// the value has the member's kind.
template <class Draft, auto Member>
void readText(Draft& d, const Value& v) {
  if (v.isText()) d.texts.take(d.record.*Member, v);
}
template <class Draft, auto Member>
void readFlag(Draft& d, const Value& v) {
  if (v.isNumber()) d.record.*Member = v.truth();
}
template <class Draft, auto Member>
void readInt32(Draft& d, const Value& v) {
  if (v.isNumber()) d.record.*Member = v.int32();
}
template <class Draft, auto Member>
void readInt64(Draft& d, const Value& v) {
  if (v.isNumber()) d.record.*Member = v.int64();
}
template <class Draft, auto Member>
void readReal(Draft& d, const Value& v) {
  if (v.isNumber()) d.record.*Member = v.number();
}

inline bool isAbsent(const QJsonValue& v) {
  return v.isUndefined();
}
inline bool isNull(const QJsonValue& v) {
  return v.isNull();
}
inline bool isNumber(const QJsonValue& v) {
  return v.isDouble() || v.isBool();
}
inline bool isText(const QJsonValue& v) {
  return v.isString();
}
inline bool isObject(const QJsonValue& v) {
  return v.isObject();
}
inline bool isList(const QJsonValue& v) {
  return v.isArray();
}

// The numeric value of a number (true 1, false 0); 0 for any other kind.
double number(const QJsonValue& v);

// Integer part of a double, saturated; NaN gives 0.
std::int32_t truncToInt32(double d);
std::int64_t truncToInt64(double d);

// Integer part of a number value, saturated; 0 for any other kind.
std::int32_t int32Value(const QJsonValue& v);
std::int64_t int64Value(const QJsonValue& v);

// A number's truth value: true when it is not 0.
bool truthValue(const QJsonValue& v);

// The leading decimal integer of a text (after leading blanks, optional sign),
// saturated; 0 when the text has none.
std::int32_t leadingInt32(const QString& text);
// The leading decimal number of a text; 0 when it has none.
double leadingDouble(const QString& text);

// A value taken without a kind test: a number's integer value, a text's
// leading integer, 0 for anything else.
std::int32_t anyInt32(const QJsonValue& v);

// A text's value, empty but never null for an empty text; a null QString for
// any other kind, so that "absent" stays distinguishable from "given empty".
QString textValue(const QJsonValue& v);

}  // namespace halvery::json
