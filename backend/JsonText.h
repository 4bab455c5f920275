#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hvb {

// Writes JSON text straight into a string, byte for byte as nlohmann::json's dump() (compact, UTF-8 kept,
// invalid UTF-8 replaced) writes the same values: for replies too large to build as a tree first. The
// caller writes each object's keys in dump()'s order, which is sorted.
class JsonText {
 public:
  explicit JsonText(std::string& out) : m_out(out) {}

  // Room for `bytes` more, so that a long text is not copied as it grows.
  void reserve(std::size_t bytes) { m_out.reserve(m_out.size() + bytes); }

  JsonText& beginObject();
  JsonText& endObject();
  JsonText& beginArray();
  JsonText& endArray();
  // A name of plain ASCII letters, digits and underscores: written as it stands.
  JsonText& key(std::string_view name);
  JsonText& string(std::string_view text);
  // The two texts as one string (an address: base and path).
  JsonText& string(std::string_view first, std::string_view second);
  JsonText& integer(std::int64_t value);
  JsonText& real(double value);
  JsonText& boolean(bool value);
  JsonText& null();
  // A value that is JSON text already, written as dump() would write it (a dictionary written earlier).
  JsonText& raw(std::string_view json);

 private:
  void item();  // the comma before every item of a container but its first
  // `text` escaped, or false (with some of it written) at the first byte beyond ASCII.
  bool escapedAscii(std::string_view text);

  std::string& m_out;
  std::vector<bool> m_started;  // per open container: an item was written
  bool m_afterKey = false;
};

}  // namespace hvb
