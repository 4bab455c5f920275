#pragma once
// The longest texts the backend keeps, by field. Its limits count UTF-8 bytes,
// which are never fewer than the UTF-16 units they make, so a text longer than
// its limit here did not come from the backend. A screen shows at most this
// much of one: laying out a text costs more than its length (a 10 MB name
// froze the search list for minutes), and no row ever needs more.

#include <QString>

namespace HVTextLimits {

// A name, a city, a state, a company name, a project's title.
inline constexpr qsizetype kShortText = 200;
// A description, summary, experience, skills, a company description, a review.
inline constexpr qsizetype kLongText = 5000;
// A message.
inline constexpr qsizetype kMessage = 10000;

// `text` when it is at most `limit` long; otherwise its first `limit` units (one
// fewer rather than half a surrogate pair) and an ellipsis.
inline QString shown(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype keep = limit;
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep) + QChar(0x2026);
}

}  // namespace HVTextLimits
