#include "geodata/PostalCodes.h"

#include <algorithm>
#include <cstring>

namespace halvery {

// Made by the build from zipcodes.bin (cmake/EmbedFile.cmake).
extern const unsigned char kPostalDirectory[];
extern const std::size_t kPostalDirectorySize;

namespace {

// Little-endian numbers, varints and zig-zag varints as generate.js writes
// them; any read past the end fails the whole reading.
class Input {
 public:
  explicit Input(std::span<const unsigned char> data) : m_data(data) {}

  bool ok() const { return m_ok; }
  std::size_t offset() const { return m_offset; }
  std::size_t remaining() const { return m_data.size() - m_offset; }

  bool magic(std::string_view expected) {
    if (remaining() < expected.size() ||
        std::memcmp(m_data.data() + m_offset, expected.data(), expected.size()) != 0)
      return fail();
    m_offset += expected.size();
    return true;
  }
  std::uint32_t u32() {
    if (remaining() < 4) return fail();
    const unsigned char* p = m_data.data() + m_offset;
    m_offset += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (remaining() == 0) return fail();
      const unsigned char b = m_data[m_offset++];
      v |= std::uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return fail();
  }
  std::int64_t zigzag() {
    const std::uint64_t v = varint();
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
  }
  std::string text() {
    if (remaining() < 2) return fail(), std::string();
    const std::size_t n = std::size_t(m_data[m_offset]) | std::size_t(m_data[m_offset + 1]) << 8;
    if (remaining() < 2 + n) return fail(), std::string();
    std::string s(reinterpret_cast<const char*>(m_data.data() + m_offset + 2), n);
    m_offset += 2 + n;
    return s;
  }
  // A count that the rest of the data could hold, each item taking at least `minBytes`.
  std::size_t count(std::uint64_t n, std::size_t minBytes) {
    if (n > remaining() / minBytes) return fail();
    return std::size_t(n);
  }
  int fail() {
    m_ok = false;
    m_offset = m_data.size();
    return 0;
  }

 private:
  std::span<const unsigned char> m_data;
  std::size_t m_offset = 0;
  bool m_ok = true;
};

}  // namespace

std::optional<PostalCodeTable> readPostalCodeTable(std::span<const unsigned char> data, std::size_t* end) {
  Input in(data);
  if (!in.magic("HVZIPS01")) return std::nullopt;
  PostalCodeTable table;
  table.places.resize(in.count(in.u32(), 4));
  for (PostalCodeTable::Place& place : table.places) {
    place.city = in.text();
    place.state = in.text();
  }
  table.codes.resize(in.count(in.u32(), 4));
  // Deltas from the previous code, added with wrapping so that damaged data
  // is refused by the checks below rather than overflowing.
  const auto add = [](std::int64_t a, std::int64_t b) {
    return std::int64_t(std::uint64_t(a) + std::uint64_t(b));
  };
  std::int64_t zip = -1, lat = 0, lon = 0, place = 0;
  for (PostalCodeTable::Code& code : table.codes) {
    const std::int64_t previous = zip;
    zip = add(std::max<std::int64_t>(zip, 0), std::int64_t(in.varint()));
    lat = add(lat, in.zigzag());
    lon = add(lon, in.zigzag());
    place = add(place, in.zigzag());
    // Codes strictly ascending and of five digits, positions in degrees, places known.
    if (zip <= previous || zip > 99999 || place < 0 || place >= std::int64_t(table.places.size()) ||
        lat < -900000 || lat > 900000 || lon < -1800000 || lon > 1800000) {
      in.fail();
      break;
    }
    code = {std::uint32_t(zip), std::int32_t(lat), std::int32_t(lon), std::uint32_t(place)};
  }
  if (!in.ok()) return std::nullopt;
  if (end) *end = in.offset();
  return table;
}

std::span<const unsigned char> builtInPostalDirectoryData() {
  return {kPostalDirectory, kPostalDirectorySize};
}

std::optional<std::uint32_t> postalCodeNumber(std::string_view zip) {
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (zip.size() != 5 && !(zip.size() == 10 && zip[5] == '-' && digits(zip.substr(6)))) return std::nullopt;
  zip = zip.substr(0, 5);
  if (!digits(zip)) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : zip) number = number * 10 + std::uint32_t(c - '0');
  return number;
}

const PostalCodeTable::Code* findPostalCode(const PostalCodeTable& table, std::uint32_t zip) {
  const auto it =
      std::lower_bound(table.codes.begin(), table.codes.end(), zip,
                       [](const PostalCodeTable::Code& code, std::uint32_t n) { return code.zip < n; });
  if (it == table.codes.end() || it->zip != zip) return nullptr;
  return &*it;
}

}  // namespace halvery
