#pragma once
// The streaming pass over JSON bytes (simdjson On-Demand): one pass, no tree.
// Values become json::Value for the same readers as the tree's, keys are found
// in the record's FieldTable, and every value that no field takes is still
// walked and checked, so a document is taken only when it is sound throughout.
//
// Include only where a streaming decoder is written: the header is large.

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/json/Json.h"

namespace halvery::json::stream {

namespace od = simdjson::ondemand;

// Starts a document over `bytes`, of which `capacity` may be read (the bytes
// and the room after them). The parser reads up to SIMDJSON_PADDING bytes past
// the end, whatever they hold: with that much room the bytes are taken where
// they stand, otherwise they are copied into a padded buffer first. The parser
// and that buffer are kept per thread and reused; the texts read from the
// document (views into the bytes, the buffer or the parser) stay valid until
// the next one starts, and the bytes must stay unchanged until then.
inline simdjson::simdjson_result<od::document> iterate(std::string_view bytes, std::size_t capacity = 0) {
  thread_local od::parser parser;
  if (capacity >= bytes.size() + simdjson::SIMDJSON_PADDING)
    return parser.iterate(bytes.data(), bytes.size(), capacity);
  thread_local std::string padded;
  padded.resize(bytes.size() + simdjson::SIMDJSON_PADDING);
  if (!bytes.empty()) std::memcpy(padded.data(), bytes.data(), bytes.size());
  return parser.iterate(padded.data(), bytes.size(), padded.size());
}

// Whether the whole document has been read: nothing follows its value.
inline bool atEnd(od::document& document) {
  return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

namespace detail {

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the `n` bytes at `p` hold a backslash. Reads whole blocks of 16 from
// `p`, as a padded document allows.
inline bool hasBackslash(const char* p, std::size_t n) {
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\');
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash)));
    if (n - i < 16) hits &= (1u << (n - i)) - 1;
    if (hits) return true;
  }
  return false;
#else
  return std::memchr(p, '\\', n) != nullptr;
#endif
}

// The closing quote of a text token that ends before `after` (the next token),
// with only blanks between them.
inline const char* closingQuote(const char* after) {
  const char* quote = after - 1;
  while (isSpace(*quote)) --quote;
  return quote;
}

}  // namespace detail

// A member's key. Read where it stands: only a key with escapes (hardly any)
// is copied out unescaped. Its end is found from where the value starts.
inline bool keyOf(od::field& field, std::string_view& key) {
  const char* const start = field.key().raw();  // just past the opening quote
  const char* colon = field.value().raw_json_token().data() - 1;
  while (detail::isSpace(*colon)) --colon;
  const char* const end = detail::closingQuote(colon);
  const auto size = static_cast<std::size_t>(end - start);
  if (detail::hasBackslash(start, size)) return !field.unescaped_key().get(key);
  key = std::string_view(start, size);
  return true;
}

// A text value, read where it stands unless it has escapes.
// `token` is the value's raw token: the quotes, the text, blanks after it.
inline bool textOf(od::value& value, std::string_view token, std::string_view& text) {
  const char* const start = token.data() + 1;
  const auto size = static_cast<std::size_t>(detail::closingQuote(token.data() + token.size()) - start);
  if (detail::hasBackslash(start, size)) return !value.get_string().get(text);
  od::raw_json_string raw;
  if (value.get_raw_json_string().get(raw)) return false;
  text = std::string_view(start, size);
  return true;
}
inline bool textOf(od::value& value, std::string_view& text) {
  return textOf(value, value.raw_json_token(), text);
}

// Every element of a list, read by `readElement`; false on a fault or when it says stop.
template <class ReadElement>
bool forEachElement(od::value& value, ReadElement&& readElement) {
  od::array array;
  if (value.get_array().get(array)) return false;
  for (auto element : array) {
    od::value item;
    if (std::move(element).get(item) || !readElement(item)) return false;
  }
  return true;
}

// Walks a value whole and checks it: numbers, texts (with their escapes),
// literals and every member of its containers. False on the first fault.
inline bool check(od::value& value) {
  od::json_type type;
  if (value.type().get(type)) return false;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      if (value.get_object().get(object)) return false;
      for (auto member : object) {
        od::field field;
        std::string_view key;
        if (std::move(member).get(field) || !keyOf(field, key) || !check(field.value())) return false;
      }
      return true;
    }
    case od::json_type::array:
      return forEachElement(value, [](od::value& item) { return check(item); });
    case od::json_type::number: {
      od::number number;
      return !value.get_number().get(number);
    }
    case od::json_type::string: {
      std::string_view text;
      return textOf(value, text);
    }
    case od::json_type::boolean: {
      bool flag;
      return !value.get_bool().get(flag);
    }
    case od::json_type::null: {
      bool isNull = false;
      return !value.is_null().get(isNull) && isNull;
    }
  }
  return false;
}

// Reads a value as json::Value: scalars as they are, containers checked and
// given by their kind; `ok` false on a fault. Numbers follow the tree's
// reading: integers that fit in 64 bits exactly, every other number as a
// double. Each kind's value is made where the caller keeps it.
inline Value read(od::value& value, bool& ok) {
  ok = false;
  // The kind from the token's first byte, as the parser's own type() finds it.
  const std::string_view token = value.raw_json_token();
  switch (token.empty() ? '\0' : token.front()) {
    case '"': {
      std::string_view text;
      ok = textOf(value, token, text);
      return Value::utf8(text);
    }
    case 't':
    case 'f': {
      bool flag = false;
      ok = !value.get_bool().get(flag);
      return Value::boolean(flag);
    }
    case 'n':
      ok = check(value);
      return Value::null();
    case '{':
      ok = check(value);
      return Value::container(Kind::Object);
    case '[':
      ok = check(value);
      return Value::container(Kind::List);
    default: {
      od::number number;
      if (value.get_number().get(number)) return Value();
      ok = true;
      switch (number.get_number_type()) {
        case od::number_type::signed_integer:
          return Value::integer(number.get_int64());
        case od::number_type::unsigned_integer:
          return Value::real(static_cast<double>(number.get_uint64()));
        case od::number_type::floating_point_number:
          return Value::real(number.get_double());
      }
      ok = false;
      return Value();
    }
  }
}

// The order in which the objects of one kind list their keys. A server writes
// them all alike, so the key at each place is first compared with the one met
// there last time, which spares finding where it ends and looking it up.
class KeyOrder {
 public:
  KeyOrder() { m_expected.fill(-1); }

  template <class Draft>
  int find(od::field& field, std::size_t place, const FieldTable<Draft>& table) {
    const char* const raw = field.key().raw();  // just past the opening quote
    if (place < m_expected.size() && m_expected[place] >= 0 &&
        table.keyIsAt(raw, static_cast<std::size_t>(m_expected[place])))
      return m_expected[place];
    std::string_view key;
    if (!keyOf(field, key)) return kFault;
    const int index = table.find(key);
    if (place < m_expected.size()) m_expected[place] = static_cast<std::int8_t>(index);
    return index;
  }

  static constexpr int kFault = -2;

 private:
  std::array<std::int8_t, 64> m_expected;
};

// Reads an object's members into `draft` by `table`; `nested(draft, value)`
// takes a field without a reader and returns false on a fault. False on a fault
// or on a field given twice, which the tree reads differently (it keeps the
// last): the caller then decodes the whole document the tree's way.
template <class Draft, class Nested>
bool readObject(od::object& object, const FieldTable<Draft>& table, KeyOrder& order, Draft& draft,
                Nested&& nested) {
  std::uint64_t seen = 0;
  std::size_t place = 0;
  for (auto member : object) {
    od::field field;
    if (std::move(member).get(field)) return false;
    const int index = order.find(field, place++, table);
    if (index == KeyOrder::kFault) return false;
    if (index < 0) {
      if (!check(field.value())) return false;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return false;
    seen |= bit;
    const Field<Draft>& f = table.fields()[static_cast<std::size_t>(index)];
    if (!f.read) {
      if (!nested(draft, field.value())) return false;
      continue;
    }
    bool ok;
    const Value value = read(field.value(), ok);
    if (!ok) return false;
    f.read(draft, value);
  }
  return true;
}

}  // namespace halvery::json::stream
