#pragma once
// Reads what geodata/generate.js writes: little-endian numbers, varints,
// zig-zag varints and texts after a 2-byte length. Past the end every read
// gives zero and ok() turns false, so damaged data yields less, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace halvery {

class ByteReader {
 public:
  explicit ByteReader(std::span<const unsigned char> data) : m_data(data) {}

  bool ok() const { return m_ok; }
  bool atEnd() const { return m_offset >= m_data.size(); }
  std::size_t offset() const { return m_offset; }
  std::size_t remaining() const { return m_data.size() - m_offset; }

  bool skip(std::size_t n) {
    if (n > remaining()) return fail();
    m_offset += n;
    return true;
  }
  bool magic(std::string_view expected) {
    if (remaining() < expected.size() ||
        std::memcmp(m_data.data() + m_offset, expected.data(), expected.size()) != 0)
      return fail();
    m_offset += expected.size();
    return true;
  }
  std::uint8_t u8() {
    if (atEnd()) return fail();
    return m_data[m_offset++];
  }
  std::uint32_t u32() {
    if (remaining() < 4) return fail();
    const unsigned char* p = m_data.data() + m_offset;
    m_offset += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  }
  float f32() {
    const std::uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (atEnd()) return fail();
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
  // The text's UTF-8 bytes, valid as long as the data.
  std::string_view text() {
    if (remaining() < 2) return fail(), std::string_view();
    const std::size_t n = std::size_t(m_data[m_offset]) | std::size_t(m_data[m_offset + 1]) << 8;
    if (remaining() < 2 + n) return fail(), std::string_view();
    const std::string_view s(reinterpret_cast<const char*>(m_data.data() + m_offset + 2), n);
    m_offset += 2 + n;
    return s;
  }
  // A count that the rest of the data could hold, each item taking at least `minBytes` (1 or more).
  std::size_t count(std::uint64_t n, std::size_t minBytes) {
    if (n > remaining() / minBytes) return fail();
    return std::size_t(n);
  }
  // Fails the whole reading: what the data says was found wrong.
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

}  // namespace halvery
