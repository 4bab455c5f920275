#include "JsonText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace hvb {

void JsonText::item() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (started_.empty()) return;
  if (started_.back()) out_ += ',';
  started_.back() = true;
}

JsonText& JsonText::beginObject() {
  item();
  out_ += '{';
  started_.push_back(false);
  return *this;
}

JsonText& JsonText::endObject() {
  started_.pop_back();
  out_ += '}';
  return *this;
}

JsonText& JsonText::beginArray() {
  item();
  out_ += '[';
  started_.push_back(false);
  return *this;
}

JsonText& JsonText::endArray() {
  started_.pop_back();
  out_ += ']';
  return *this;
}

JsonText& JsonText::key(std::string_view name) {
  item();
  out_ += '"';
  out_ += name;
  out_ += "\":";
  afterKey_ = true;
  return *this;
}

namespace {

// Bytes that go into a JSON text as they stand: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

bool JsonText::escapedAscii(std::string_view text) {
  static const char* const hex = "0123456789abcdef";
  // Runs of plain bytes go in whole; the scan stops at the few that need a word.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kPlain[c]) continue;
    if (c >= 0x80) return false;
    out_.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        out_ += "\\u00";
        out_ += hex[c >> 4];
        out_ += hex[c & 15];
    }
  }
  out_.append(text.data() + run, text.size() - run);
  return true;
}

JsonText& JsonText::string(std::string_view text) {
  return string(text, {});
}

JsonText& JsonText::string(std::string_view first, std::string_view second) {
  item();
  const std::size_t mark = out_.size();
  out_ += '"';
  if (escapedAscii(first) && escapedAscii(second)) {
    out_ += '"';
  } else {
    // Beyond ASCII the library's own writer: it checks the UTF-8 and replaces what is broken, as every
    // other reply does.
    out_.resize(mark);
    std::string whole(first);
    whole += second;
    out_ += nlohmann::json(std::move(whole)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return *this;
}

JsonText& JsonText::integer(std::int64_t value) {
  item();
  char buffer[24];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, static_cast<std::size_t>(end - buffer));
  return *this;
}

JsonText& JsonText::real(double value) {
  item();
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  // The library's own shortest form ("40.0", "1e-07"), so that the bytes are dump()'s.
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, static_cast<std::size_t>(end - buffer));
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  item();
  out_ += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::null() {
  item();
  out_ += "null";
  return *this;
}

JsonText& JsonText::raw(std::string_view json) {
  item();
  out_ += json;
  return *this;
}

}  // namespace hvb
