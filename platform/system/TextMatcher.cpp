#include "platform/system/TextMatcher.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvery {

bool TextMatcher::occursIn(QStringView text) const {
  const qsizetype m = m_needle.size(), n = text.size();
  if (m == 0) return true;
  if (m > n) return false;
  const char16_t* const s = text.utf16();
  const char16_t* const p = QStringView(m_needle).utf16();
  // The needle's inner units at place i, once its first and last ones match there.
  const auto innerMatches = [s, p, m](qsizetype i) {
    return m <= 2 || std::memcmp(s + i + 1, p + 1, static_cast<std::size_t>(m - 2) * sizeof(char16_t)) == 0;
  };
  qsizetype i = 0;
#if defined(__SSE2__)
  // Eight places at a time: where both the first and the last unit of the needle stand, the
  // rest is compared (few places get that far).
  const __m128i first = _mm_set1_epi16(static_cast<short>(p[0]));
  const __m128i last = _mm_set1_epi16(static_cast<short>(p[m - 1]));
  for (; i + m - 1 + 8 <= n; i += 8) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
    // Two bits per place.
    auto places = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, first), _mm_cmpeq_epi16(tails, last))));
    while (places != 0) {
      const int bit = std::countr_zero(places);
      if (innerMatches(i + bit / 2)) return true;
      places &= ~(3u << bit);
    }
  }
#endif
  for (; i + m <= n; ++i) {
    if (s[i] == p[0] && s[i + m - 1] == p[m - 1] && innerMatches(i)) return true;
  }
  return false;
}

}  // namespace halvery
