#include "JsonText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace hvb {

void JsonText::item() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (m_started.empty()) return;
  if (m_started.back()) m_out += ',';
  m_started.back() = true;
}

JsonText& JsonText::beginObject() {
  item();
  m_out += '{';
  m_started.push_back(false);
  return *this;
}

JsonText& JsonText::endObject() {
  m_started.pop_back();
  m_out += '}';
  return *this;
}

JsonText& JsonText::beginArray() {
  item();
  m_out += '[';
  m_started.push_back(false);
  return *this;
}

JsonText& JsonText::endArray() {
  m_started.pop_back();
  m_out += ']';
  return *this;
}

JsonText& JsonText::key(std::string_view name) {
  item();
  m_out += '"';
  m_out += name;
  m_out += "\":";
  m_afterKey = true;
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
    m_out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        m_out += "\\\"";
        break;
      case '\\':
        m_out += "\\\\";
        break;
      case '\b':
        m_out += "\\b";
        break;
      case '\f':
        m_out += "\\f";
        break;
      case '\n':
        m_out += "\\n";
        break;
      case '\r':
        m_out += "\\r";
        break;
      case '\t':
        m_out += "\\t";
        break;
      default:
        m_out += "\\u00";
        m_out += hex[c >> 4];
        m_out += hex[c & 15];
    }
  }
  m_out.append(text.data() + run, text.size() - run);
  return true;
}

JsonText& JsonText::string(std::string_view text) {
  return string(text, {});
}

JsonText& JsonText::string(std::string_view first, std::string_view second) {
  item();
  const std::size_t mark = m_out.size();
  m_out += '"';
  if (escapedAscii(first) && escapedAscii(second)) {
    m_out += '"';
  } else {
    // Beyond ASCII the library's own writer: it checks the UTF-8 and replaces what is broken, as every
    // other reply does.
    m_out.resize(mark);
    std::string whole(first);
    whole += second;
    m_out += nlohmann::json(std::move(whole)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return *this;
}

JsonText& JsonText::integer(std::int64_t value) {
  item();
  char buffer[24];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  m_out.append(buffer, static_cast<std::size_t>(end - buffer));
  return *this;
}

JsonText& JsonText::real(double value) {
  item();
  if (!std::isfinite(value)) {
    m_out += "null";
    return *this;
  }
  // The library's own shortest form ("40.0", "1e-07"), so that the bytes are dump()'s.
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  m_out.append(buffer, static_cast<std::size_t>(end - buffer));
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  item();
  m_out += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::null() {
  item();
  m_out += "null";
  return *this;
}

JsonText& JsonText::raw(std::string_view json) {
  item();
  m_out += json;
  return *this;
}

}  // namespace hvb
