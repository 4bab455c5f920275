#pragma once
// A text with fonts laid on parts of it, like an attributed string: each part
// is styled at the first place where its text occurs in the whole text; an
// empty part gets no style. Rendered as rich text for a label.

#include <QFont>
#include <QString>

#include <utility>
#include <vector>

namespace halvery {

class AttributedText {
 public:
  explicit AttributedText(QString text) : m_text(std::move(text)) {}
  // Later styles win where they overlap earlier ones.
  void addFontAtFirstOccurrence(const QString& part, const QFont& font);
  void setCentred(bool centred) { m_centred = centred; }

  const QString& text() const { return m_text; }
  // The styled parts as (start, length), in the order they were added.
  const std::vector<std::pair<qsizetype, qsizetype>>& styledRanges() const { return m_ranges; }
  QString toHtml(const QFont& baseFont) const;

 private:
  QString m_text;
  bool m_centred = false;
  std::vector<std::pair<qsizetype, qsizetype>> m_ranges;  // start, length
  std::vector<QFont> m_fonts;
};

}  // namespace halvery
