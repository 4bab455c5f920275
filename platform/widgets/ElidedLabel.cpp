/*
 * Lays out a label's text into the lines its box holds and paints them. linesFitting wraps and
 * elides; fit() runs it, shrinking the font a pixel at a time when allowed, and caches the result
 * against the text, font and box, so shownLines, shownFont and paintEvent share one layout.
 */
#include "platform/widgets/ElidedLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace halvery {

QStringList ElidedLabel::linesFitting(const QString& text, const QFont& font, const QSize& room,
                                      bool* whole) {
  const QString plain = text.simplified();
  const QFontMetrics metrics(font);
  // How many lines the box holds, never fewer than one: a height of 50 with a line spacing of 16
  // gives 3, and a height of 0 (as lineFitting passes) gives 1.
  const int most = std::max(1, room.height() / metrics.lineSpacing());
  QStringList lines;
  bool complete = true;
  QTextLayout layout(plain, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(room.width());
    const QString rest = plain.mid(line.textStart());
    if (lines.size() == most - 1) {
      // The last line there is room for takes all the rest, cut short if need be.
      const QString elided = metrics.elidedText(rest, Qt::ElideRight, room.width());
      // Whole only when eliding changed nothing; text that ends before the last line leaves
      // complete true.
      complete = elided == rest;
      lines << elided;
      break;
    }
    lines << rest.left(line.textLength()).trimmed();
  }
  layout.endLayout();
  if (whole) *whole = complete;
  return lines;
}

QString ElidedLabel::lineFitting(const QString& text, const QFont& font, int width) {
  const QStringList lines = linesFitting(text, font, QSize(width, 0));
  return lines.isEmpty() ? QString() : lines.first();
}

const ElidedLabel::Fit& ElidedLabel::fit() const {
  const QSize room = contentsRect().size();
  if (m_fit && m_fit->text == text() && m_fit->font == font() && m_fit->room == room) return *m_fit;
  QFont shown = font();
  bool whole = false;
  QStringList lines = linesFitting(text(), shown, room, &whole);
  // Shrinking needs a font set in pixels, since pixelSize() is -1 for one set in points; from 18
  // with a smallest size of 14 it tries 17, 16, 15 and 14 and keeps the lines of the last try even
  // when still cut.
  while (!whole && shown.pixelSize() > m_smallestPixelSize && m_smallestPixelSize > 0) {
    shown.setPixelSize(shown.pixelSize() - 1);
    lines = linesFitting(text(), shown, room, &whole);
  }
  // Keyed on the label's own font, not the shrunk one, so the next call's comparison with font()
  // matches.
  m_fit = Fit{text(), font(), room, std::move(lines), shown};
  return *m_fit;
}

QStringList ElidedLabel::shownLines() const {
  if (text().isEmpty()) return {};
  return fit().lines;
}

QFont ElidedLabel::shownFont() const {
  return fit().shown;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  if (text().isEmpty()) return;
  const Fit& fitted = fit();
  const QStringList& lines = fitted.lines;
  const QFont& shown = fitted.shown;
  const QFontMetrics metrics(shown);
  const QRect box = contentsRect();
  const int blockHeight = static_cast<int>(lines.size()) * metrics.lineSpacing();
  int y = box.top();
  // In a box 100 high, three lines of 16 make a block of 48: centring moves it down 26, bottom
  // alignment 52.
  if (alignment() & Qt::AlignVCenter) y += (box.height() - blockHeight) / 2;
  if (alignment() & Qt::AlignBottom) y += box.height() - blockHeight;
  painter.setFont(shown);
  painter.setPen(palette().color(foregroundRole()));
  const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
  for (const QString& line : lines) {
    painter.drawText(QRect(box.left(), y, box.width(), metrics.lineSpacing()), across | Qt::AlignVCenter,
                     line);
    y += metrics.lineSpacing();
  }
}

}  // namespace halvery
