/*
 * Converts decoded JSON into Value and reads numbers, integers and texts from it, so that the
 * tree's values and the streaming pass's values follow one set of rules; the free functions taking
 * a QJsonValue each wrap a temporary Value. DraftTexts holds a record's streamed texts as UTF-8
 * views capped at kLongestText units, and make() then builds them all from one SharedTexts block.
 * The views and the field addresses given to take() must stay valid until make().
 */
#include "platform/json/Json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace halvery::json {

namespace {

template <typename Int>
Int truncSaturating(double d) {
  if (std::isnan(d)) return 0;
  // The bounds as doubles: max() rounds up to 2^63 / 2^31 exactly, so compare with >=.
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  if (d >= hi) return std::numeric_limits<Int>::max();
  if (d <= lo) return std::numeric_limits<Int>::min();
  return static_cast<Int>(d);  // truncates toward zero
}

// Only ASCII digits: other scripts' digits would end the number for the
// conversion below and make the whole text read as 0.
bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

Value::Value(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
      m_kind = Kind::Null;
      break;
    case QJsonValue::Bool:
      *this = boolean(v.toBool());
      break;
    case QJsonValue::Double: {
      m_kind = Kind::Number;
      m_number = v.toDouble();
      // Integers beyond 2^53 keep their exact value where Qt stored them as integers.
      constexpr qint64 kNone = std::numeric_limits<qint64>::min();
      // kNone marks "not an exact integer", so -2^63 itself is never marked exact; its double is
      // exactly -2^63, which truncation saturates to the same value.
      const qint64 exact = v.toInteger(kNone);
      if (exact != kNone) {
        m_integer = exact;
        m_exact = true;
      }
      break;
    }
    case QJsonValue::String:
      m_kind = Kind::Text;
      m_qtText = v.toString();
      // An empty text must not come back as a null QString, which text() reserves for other kinds.
      if (m_qtText.isNull()) m_qtText = QStringLiteral("");
      break;
    case QJsonValue::Array:
      m_kind = Kind::List;
      break;
    case QJsonValue::Object:
      m_kind = Kind::Object;
      break;
    case QJsonValue::Undefined:
      break;
  }
}

double Value::number() const {
  return isNumber() ? m_number : 0.0;
}

std::int32_t Value::int32() const {
  return truncToInt32(number());
}

std::int64_t Value::int64() const {
  // Exact integers skip the double, which would round 2^53+1 to 2^53.
  if (m_kind == Kind::Number && m_exact) return m_integer;
  return truncToInt64(number());
}

QString Value::text() const {
  if (m_kind != Kind::Text) return {};
  if (!m_qtText.isNull()) return m_qtText;
  // Streamed texts are decoded from their bytes on every call.
  QString s = QString::fromUtf8(m_utf8.data(), qsizetype(m_utf8.size()));
  if (s.isNull()) s = QStringLiteral("");
  return s;
}

bool Value::textIs(QLatin1StringView s) const {
  if (m_kind != Kind::Text) return false;
  if (!m_qtText.isNull()) return m_qtText == s;
  // No character takes fewer bytes in UTF-8 than in Latin-1; only ASCII takes as few.
  const auto size = static_cast<std::size_t>(s.size());
  // A text with fewer bytes than `s` has characters cannot equal it.
  if (m_utf8.size() < size) return false;
  for (const char c : s) {
    // A non-ASCII Latin-1 character takes two UTF-8 bytes, so bytes can no longer be compared one
    // for one.
    if (static_cast<unsigned char>(c) >= 0x80) return text() == s;
  }
  return m_utf8.size() == size && sameBytes(m_utf8.data(), s.data(), size);
}

std::int32_t Value::anyInt32() const {
  if (isNumber()) return int32();
  if (isText()) return leadingInt32(text());
  return 0;
}

namespace {

// How many bytes of `utf8` (valid UTF-8) make its first kLongestText UTF-16 units,
// whole characters only.
std::size_t keptUtf8Size(std::string_view utf8) {
  // No character takes more UTF-16 units than UTF-8 bytes.
  if (utf8.size() <= static_cast<std::size_t>(DraftTexts::kLongestText)) return utf8.size();
  qsizetype units = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte gives the character's length in valid UTF-8; a four-byte character is a
    // surrogate pair, two units. For example, 5,001 ASCII bytes stop at 5,000.
    const std::size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const qsizetype charUnits = bytes == 4 ? 2 : 1;
    if (units + charUnits > DraftTexts::kLongestText) break;
    units += charUnits;
    at += bytes;
  }
  return std::min(at, utf8.size());
}

// `text`, or its first kLongestText UTF-16 units (one fewer rather than half a
// surrogate pair) in an allocation of their own.
QString keptText(QString text) {
  if (text.size() <= DraftTexts::kLongestText) return text;
  qsizetype keep = DraftTexts::kLongestText;
  // If unit 5,000 is a high surrogate, only 4,999 units are kept.
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return QString(text.constData(), keep);
}

}  // namespace

void DraftTexts::take(QString& field, const Value& v, bool joined) {
  // The text is made at once when not gathering, when it came from the tree, or when all 64
  // pending slots are used.
  if (!m_gathering || !v.m_qtText.isNull() || m_pendingCount == m_pending.size()) {
    field = keptText(v.text());
    return;
  }
  const std::size_t size = keptUtf8Size(v.m_utf8);
  // The capped byte count serves as the bound on UTF-16 units, since no character has more units
  // than bytes.
  m_pending[m_pendingCount++] = {&field, v.m_utf8.data(), size};
  if (joined) m_joinedSize += static_cast<qsizetype>(size);
}

qsizetype DraftTexts::pendingSize(const QString& field) const {
  for (std::size_t i = 0; i < m_pendingCount; ++i) {
    if (m_pending[i].field == &field) return static_cast<qsizetype>(m_pending[i].size);
  }
  return 0;
}

void DraftTexts::make(qsizetype extraUnits) {
  if (!m_gathering) return;
  qsizetype units = extraUnits;
  for (std::size_t i = 0; i < m_pendingCount; ++i) units += static_cast<qsizetype>(m_pending[i].size) + 1;
  m_block.emplace(units);
  for (std::size_t i = 0; i < m_pendingCount; ++i)
    *m_pending[i].field = m_block->fromUtf8(m_pending[i].text());
  m_pendingCount = 0;
  m_joinedSize = 0;
  m_gathering = false;
}

QString DraftTexts::join(std::span<const QStringView> parts) {
  // After make(), joins are built in the block, whose room came from extraUnits.
  if (m_block) return m_block->join(parts);
  qsizetype size = 0;
  for (const QStringView part : parts) size += part.size();
  if (size == 0) return QStringLiteral("");
  QString joined;
  joined.reserve(size);
  for (const QStringView part : parts) joined.append(part);
  return joined;
}

double number(const QJsonValue& v) {
  return Value(v).number();
}

std::int32_t truncToInt32(double d) {
  return truncSaturating<std::int32_t>(d);
}
std::int64_t truncToInt64(double d) {
  return truncSaturating<std::int64_t>(d);
}

std::int32_t int32Value(const QJsonValue& v) {
  return Value(v).int32();
}

std::int64_t int64Value(const QJsonValue& v) {
  return Value(v).int64();
}

bool truthValue(const QJsonValue& v) {
  return Value(v).truth();
}

std::int32_t leadingInt32(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
    negative = text.at(i) == u'-';
    ++i;
  }
  std::int64_t value = 0;
  bool any = false;
  while (i < n && isAsciiDigit(text.at(i))) {
    any = true;
    // Digits past 2^40 are still consumed but no longer added, which keeps the sum from
    // overflowing. Any such value then saturates: "99999999999999" gives the int32 maximum.
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (text.at(i).unicode() - u'0');
    ++i;
  }
  if (!any) return 0;
  return truncToInt32(static_cast<double>(negative ? -value : value));
}

double leadingDouble(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  // Only the prefix that has decimal syntax is converted: "-.5x" gives -0.5, and "e5" gives 0.
  qsizetype start = i;
  if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) ++i;
  bool digits = false;
  while (i < n && isAsciiDigit(text.at(i))) {
    ++i;
    digits = true;
  }
  if (i < n && text.at(i) == u'.') {
    ++i;
    while (i < n && isAsciiDigit(text.at(i))) {
      ++i;
      digits = true;
    }
  }
  if (!digits) return 0.0;
  if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text.at(j) == u'-' || text.at(j) == u'+')) ++j;
    // An exponent needs a digit, so "2e+" reads as 2.
    if (j < n && isAsciiDigit(text.at(j))) {
      while (j < n && isAsciiDigit(text.at(j))) ++j;
      i = j;
    }
  }
  bool ok = false;
  const double d = text.mid(start, i - start).toDouble(&ok);
  // A result that overflows, such as "1e400", gives 0.
  return ok && std::isfinite(d) ? d : 0.0;
}

std::int32_t anyInt32(const QJsonValue& v) {
  return Value(v).anyInt32();
}

QString textValue(const QJsonValue& v) {
  return Value(v).text();
}

}  // namespace halvery::json
