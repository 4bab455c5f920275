#pragma once
// The US ZIP code directory that geodata/generate.js writes (zipcodes.bin),
// compiled into both programs and read here without Qt: the backend places
// accounts and projects with it, and the app's geocoder takes its codes from
// the same reading.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvery {

struct PostalCodeTable {
  struct Place {
    std::string city;
    std::string state;  // postal code of the state or territory ("NY", "PR")
  };
  struct Code {
    std::uint32_t zip;
    std::int32_t latitudeE4;  // degrees times 10^4
    std::int32_t longitudeE4;
    std::uint32_t place;  // index into places
  };
  std::vector<Place> places;
  std::vector<Code> codes;  // ascending by ZIP code
};

// The places and codes at the start of `data`; nothing when they are damaged.
// `end`, when given, receives the offset of what follows them (the outline
// that the app reads).
std::optional<PostalCodeTable> readPostalCodeTable(std::span<const unsigned char> data,
                                                   std::size_t* end = nullptr);

// The bytes of the directory built into the program.
std::span<const unsigned char> builtInPostalDirectoryData();

// A ZIP code's number when `zip` is five digits, optionally followed by "-" and four more.
std::optional<std::uint32_t> postalCodeNumber(std::string_view zip);

// The entry of a ZIP code number, or null.
const PostalCodeTable::Code* findPostalCode(const PostalCodeTable& table, std::uint32_t zip);

}  // namespace halvery
