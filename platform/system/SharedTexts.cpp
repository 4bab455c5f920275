#include "platform/system/SharedTexts.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvery {

namespace {

// Widens `n` bytes of ASCII into UTF-16; false at a byte beyond ASCII (what was
// written to `out` is then to be overwritten). The last block of a text is
// taken where it overlaps the one before rather than a byte at a time.
bool widenAscii(const char* in, qsizetype n, char16_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if (n >= 16) {
    for (qsizetype i = 0;; i += 16) {
      if (i > n - 16) i = n - 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (_mm_movemask_epi8(bytes) != 0) return false;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
      if (i == n - 16) return true;
    }
  }
  if (n >= 8) {
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + n - 8));
    if (_mm_movemask_epi8(_mm_or_si128(head, tail)) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 8), _mm_unpacklo_epi8(tail, zero));
    return true;
  }
#endif
  unsigned char seen = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    seen |= byte;
    out[i] = byte;
  }
  return seen < 0x80;
}

// Copies `n` UTF-16 units, the last block where it overlaps the one before.
void copyUnits(const char16_t* in, qsizetype n, char16_t* out) {
#if defined(__SSE2__)
  if (n >= 8) {
    for (qsizetype i = 0;; i += 8) {
      if (i > n - 8) i = n - 8;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
      if (i == n - 8) return;
    }
  }
#endif
  for (qsizetype i = 0; i < n; ++i) out[i] = in[i];
}

}  // namespace

SharedTexts::SharedTexts(qsizetype units) {
  if (units <= 0) return;
  auto [header, data] = QTypedArrayData<char16_t>::allocate(units);
  m_header = header;
  m_data = data;
  m_capacity = header ? units : 0;
}

SharedTexts::~SharedTexts() {
  // The builder's own hold; the strings handed out keep theirs.
  if (m_header && !m_header->deref()) QTypedArrayData<char16_t>::deallocate(m_header);
}

void SharedTexts::releaseTogether(std::span<QString* const> texts) {
  const QTypedArrayData<char16_t>* block = nullptr;
  int holders = 0;
  for (QString* const text : texts) {
    const auto* const d = text->data_ptr().d_ptr();
    if (!block) block = d;
    if (d && d == block) ++holders;
  }
  // Equal counts: no string outside these holds the block, and none can come to,
  // as every new holder copies one that already is. The acquire pairs with the
  // releases of holders gone on other threads.
  if (holders < 2 || block->ref_.loadAcquire() != holders) return;
  for (QString* const text : texts) {
    if (text->data_ptr().d_ptr() != block) continue;
    text->data_ptr().d = nullptr;  // no longer a holder: the assignment lets go of nothing
    *text = QString();
  }
  QTypedArrayData<char16_t>::deallocate(const_cast<QTypedArrayData<char16_t>*>(block));
}

QString SharedTexts::take(qsizetype start, qsizetype size) {
  m_data[start + size] = u'\0';  // QString's data always ends in one
  m_used = start + size + 1;
  // One more holder. Nobody else can see the block yet: no atomic operation needed.
  m_header->ref_.storeRelaxed(m_header->ref_.loadRelaxed() + 1);
  return QString(QStringPrivate(m_header, m_data + start, size));
}

QString SharedTexts::fromUtf8(std::string_view utf8) {
  if (utf8.empty()) return QStringLiteral("");
  const auto bytes = static_cast<qsizetype>(utf8.size());
  // A UTF-8 byte never makes more than one UTF-16 unit.
  if (m_capacity - m_used < bytes + 1) return QString::fromUtf8(utf8.data(), bytes);
  char16_t* const out = m_data + m_used;
  qsizetype size = bytes;
  if (!widenAscii(utf8.data(), bytes, out)) {
    // A leading byte-order mark is part of the text, as QString::fromUtf8 keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar* const start = reinterpret_cast<QChar*>(out);
    size = decoder.appendToBuffer(start, QByteArrayView(utf8.data(), bytes)) - start;
  }
  return take(m_used, size);
}

QString SharedTexts::join(std::span<const QStringView> parts) {
  qsizetype size = 0;
  for (const QStringView part : parts) size += part.size();
  if (size == 0) return QStringLiteral("");
  if (m_capacity - m_used < size + 1) {
    QString joined;
    joined.reserve(size);
    for (const QStringView part : parts) joined.append(part);
    return joined;
  }
  char16_t* out = m_data + m_used;
  for (const QStringView part : parts) {
    copyUnits(part.utf16(), part.size(), out);
    out += part.size();
  }
  return take(m_used, size);
}

}  // namespace halvery
