/*
 * Styles are kept as two parallel vectors of ranges and fonts. toHtml marks each character with
 * the last range covering it, then writes runs of equal marks as spans inside a div in the base
 * font.
 */
#include "platform/widgets/AttributedText.h"

namespace halvery {

void AttributedText::addFontAtFirstOccurrence(const QString& part, const QFont& font) {
  // An empty or absent part adds neither a range nor a font, so both vectors keep the same length.
  if (part.isEmpty()) return;
  const qsizetype at = m_text.indexOf(part);
  if (at < 0) return;
  m_ranges.emplace_back(at, part.size());
  m_fonts.push_back(font);
}

QString AttributedText::toHtml(const QFont& baseFont) const {
  // The font of each character: the last style that covers it.
  std::vector<int> styleOf(static_cast<std::size_t>(m_text.size()), -1);
  for (std::size_t s = 0; s < m_ranges.size(); ++s) {
    for (qsizetype i = m_ranges[s].first; i < m_ranges[s].first + m_ranges[s].second; ++i) {
      styleOf[static_cast<std::size_t>(i)] = static_cast<int>(s);
    }
  }
  // The size is written in px: the pixel size when the font has one, else the point size rounded.
  auto css = [](const QFont& f) {
    return QStringLiteral("font-family:'%1'; font-size:%2px; font-weight:%3;")
        .arg(f.family())
        .arg(f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF()))
        .arg(f.weight());
  };
  QString html = QStringLiteral("<div style=\"%1%2\">")
                     .arg(css(baseFont), m_centred ? QStringLiteral(" text-align:center;") : QString());
  qsizetype i = 0;
  while (i < m_text.size()) {
    const int style = styleOf[static_cast<std::size_t>(i)];
    qsizetype j = i;
    while (j < m_text.size() && styleOf[static_cast<std::size_t>(j)] == style) ++j;
    QString piece = m_text.mid(i, j - i).toHtmlEscaped();
    // Escaping comes first, so the inserted <br> tags are not escaped.
    piece.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (style >= 0) {
      html += QStringLiteral("<span style=\"%1\">%2</span>")
                  .arg(css(m_fonts[static_cast<std::size_t>(style)]), piece);
    } else {
      html += piece;
    }
    i = j;
  }
  html += QStringLiteral("</div>");
  return html;
}

}  // namespace halvery
