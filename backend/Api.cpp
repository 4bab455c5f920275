/*
 * Turns request parameter strings into checked values. The free parsers accept only plain decimal
 * forms, and isCleanText screens text for invalid UTF-8 and control bytes. Each Params reader
 * looks a name up through raw(), then parses and range-checks it. On trouble it adds a message to
 * the shared error list instead of throwing, and returns nothing (opt forms) or a zero value
 * (required forms). A handler reads all its parameters first and then calls check(), which throws
 * every collected message at once as one 400 reply.
 */
#include "Api.h"

#include <utf8.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hvb {

std::optional<std::int64_t> parseInteger(const std::string& text) {
  // Nineteen characters bound the input before strtoll runs, but a value of that length can still
  // pass the int64 range (9999999999999999999, for example), and the ERANGE check below turns it
  // away.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (std::size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return std::nullopt;
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

std::optional<double> parseNumber(const std::string& text) {
  if (text.empty() || text.size() > 40) return std::nullopt;
  bool digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!(c == '.' || ((c == '-' || c == '+') && i == 0))) {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool isCleanText(const std::string& text) {
  // utfcpp refuses overlong forms, surrogates and code points past U+10FFFF. In valid UTF-8 a byte below
  // 0x80 is always a character of its own, so the control check can look at bytes.
  if (!utf8::is_valid(text.begin(), text.end())) return false;
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
  return true;
}

bool Params::has(const std::string& name) const {
  return m_params.count(name) > 0;
}

std::optional<std::string> Params::raw(const std::string& name) const {
  auto it = m_params.find(name);
  if (it == m_params.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Params::optText(const std::string& name, std::size_t maxLength) {
  auto value = raw(name);
  if (!value) return std::nullopt;
  if (!isCleanText(*value)) {
    addError("\"" + name + "\" contains characters that are not allowed.");
    return std::nullopt;
  }
  // Counted in characters (code points), so a text in any script has the same room.
  if (value->size() > maxLength &&
      static_cast<std::size_t>(utf8::distance(value->begin(), value->end())) > maxLength) {
    addError("\"" + name + "\" is too long (at most " + std::to_string(maxLength) + " characters).");
    return std::nullopt;
  }
  return value;
}

// A present but empty value gets its own error, apart from a missing one. On any error the result
// is an empty string, which means nothing until check() has run.
std::string Params::text(const std::string& name, std::size_t maxLength) {
  if (!has(name)) {
    addError("\"" + name + "\" is missing.");
    return {};
  }
  auto value = optText(name, maxLength);
  if (value && value->empty()) {
    addError("\"" + name + "\" must not be empty.");
    return {};
  }
  return value.value_or(std::string());
}

std::optional<std::int64_t> Params::optInteger(const std::string& name, std::int64_t min, std::int64_t max) {
  auto value = raw(name);
  if (!value) return std::nullopt;
  auto parsed = parseInteger(*value);
  if (!parsed) {
    addError("\"" + name + "\" must be a whole number.");
    return std::nullopt;
  }
  if (*parsed < min || *parsed > max) {
    addError("\"" + name + "\" must be between " + std::to_string(min) + " and " + std::to_string(max) + ".");
    return std::nullopt;
  }
  return parsed;
}

std::int64_t Params::integer(const std::string& name, std::int64_t min, std::int64_t max) {
  if (!has(name)) {
    addError("\"" + name + "\" is missing.");
    return 0;
  }
  return optInteger(name, min, max).value_or(0);
}

std::optional<std::int64_t> Params::optId(const std::string& name) {
  auto value = raw(name);
  if (!value) return std::nullopt;
  auto parsed = parseInteger(*value);
  // Identifiers span 1 to 2147483647, the positive range of a signed 32-bit integer; "0", "-3" and
  // "abc" all get the same message.
  if (!parsed || *parsed < 1 || *parsed > 2147483647) {
    addError("\"" + name + "\" must be an identifier (a positive whole number).");
    return std::nullopt;
  }
  return parsed;
}

std::int64_t Params::id(const std::string& name) {
  if (!has(name)) {
    addError("\"" + name + "\" is missing.");
    return 0;
  }
  return optId(name).value_or(0);
}

std::optional<double> Params::optNumber(const std::string& name, double min, double max) {
  auto value = raw(name);
  if (!value) return std::nullopt;
  auto parsed = parseNumber(*value);
  if (!parsed) {
    addError("\"" + name + "\" must be a number.");
    return std::nullopt;
  }
  if (*parsed < min || *parsed > max) {
    // %g prints the bounds compactly: a range of 0 to 1000000 reads as "between 0 and 1e+06".
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "\"%s\" must be between %g and %g.", name.c_str(), min, max);
    addError(buffer);
    return std::nullopt;
  }
  return parsed;
}

double Params::number(const std::string& name, double min, double max) {
  if (!has(name)) {
    addError("\"" + name + "\" is missing.");
    return 0;
  }
  return optNumber(name, min, max).value_or(0);
}

std::optional<bool> Params::optFlag(const std::string& name) {
  auto value = raw(name);
  if (!value) return std::nullopt;
  // Only these four spellings are read; "yes" or "TRUE" is an error.
  if (*value == "1" || *value == "true") return true;
  if (*value == "0" || *value == "false") return false;
  addError("\"" + name + "\" must be 0 or 1.");
  return std::nullopt;
}

bool Params::flag(const std::string& name) {
  if (!has(name)) {
    addError("\"" + name + "\" is missing.");
    return false;
  }
  return optFlag(name).value_or(false);
}

// The errors are kept after throwing, so each later call throws the same list again.
void Params::check() const {
  if (!m_errors.empty()) throw ApiError(400, m_errors);
}

}  // namespace hvb
