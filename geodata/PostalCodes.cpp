/*
 * Parses the built-in ZIP code directory into places and codes, turns typed ZIP text into a number
 * and looks that number up. readPostalCodeTable checks every code as it decodes, and the ascending
 * order it enforces is what lets findPostalCode use a binary search.
 */
#include "geodata/PostalCodes.h"

#include <algorithm>

#include "geodata/ByteReader.h"

namespace halvery {

// Made by the build from zipcodes.bin (cmake/EmbedFile.cmake).
extern const unsigned char kPostalDirectory[];
extern const std::size_t kPostalDirectorySize;

std::optional<PostalCodeTable> readPostalCodeTable(std::span<const unsigned char> data, std::size_t* end) {
  ByteReader in(data);
  if (!in.magic("HVZIPS01")) return std::nullopt;
  PostalCodeTable table;
  // A place is two texts of at least a 2-byte length each, so a count the remaining bytes cannot
  // hold fails at once instead of allocating.
  table.places.resize(in.count(in.u32(), 4));
  for (PostalCodeTable::Place& place : table.places) {
    place.city = in.text();
    place.state = in.text();
  }
  // A code is four varints of at least one byte each.
  table.codes.resize(in.count(in.u32(), 4));
  // Deltas from the previous code, added with wrapping so that damaged data
  // is refused by the checks below rather than overflowing.
  const auto add = [](std::int64_t a, std::int64_t b) {
    return std::int64_t(std::uint64_t(a) + std::uint64_t(b));
  };
  // zip starts at -1 so a first code of 0 still counts as ascending; deltas 501 then 43 give codes
  // 501 and 544.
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
  // Any failed read or check refuses the whole table.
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
  // Both "02139" and "02139-4307" give 2139, so leading zeros are not kept in the number.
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
  // lower_bound gives the first code not below zip, which is a match only when equal.
  if (it == table.codes.end() || it->zip != zip) return nullptr;
  return &*it;
}

}  // namespace halvery
