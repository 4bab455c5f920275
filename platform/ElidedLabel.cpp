/*
 * Draws a label's text wrapped into as many lines as its contents rectangle holds, eliding the
 * last line, and shrinks a pixel-sized font one pixel at a time down to a floor until nothing is
 * cut. linesFitting wraps and elides for one given font. linesIn repeats it with smaller fonts.
 * paintEvent, shownLines and shownFont all go through linesIn, so they agree on the same lines and
 * font.
 */
#include "platform/ElidedLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace halvery {

QStringList ElidedLabel::linesFitting(const QString& text, const QFont& font, const QSize& room,
                                      bool* whole) {
  // simplified() turns newlines and runs of spaces into single spaces, so line breaks in the text
  // never survive; only the layout's wrapping breaks lines.
  const QString plain = text.simplified();
  const QFontMetrics metrics(font);
  // Integer division gives the lines that fit, at least one: a 50 px box with 16 px spacing holds
  // 3, a 10 px box still gets 1.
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
    // Everything from this line's start to the end of the text, so the last line can elide the
    // whole remaining tail.
    const QString rest = plain.mid(line.textStart());
    if (lines.size() == most - 1) {
      // The last line there is room for takes all the rest, cut short if need be.
      const QString elided = metrics.elidedText(rest, Qt::ElideRight, room.width());
      complete = elided == rest;
      lines << elided;
      break;
    }
    // trimmed() drops the space left at the end of a line where it wrapped.
    lines << rest.left(line.textLength()).trimmed();
  }
  layout.endLayout();
  if (whole) *whole = complete;
  return lines;
}

QStringList ElidedLabel::linesIn(QFont* font) const {
  const QSize room = contentsRect().size();
  bool whole = false;
  QStringList lines = linesFitting(text(), *font, room, &whole);
  // pixelSize() is -1 for a point-sized font, so the loop never runs then; a floor of 0 also
  // disables shrinking. Example: 14 px with floor 10 tries 13, 12, 11, 10 and stops at 10 even if
  // still elided.
  while (!whole && font->pixelSize() > m_smallestPixelSize && m_smallestPixelSize > 0) {
    font->setPixelSize(font->pixelSize() - 1);
    lines = linesFitting(text(), *font, room, &whole);
  }
  return lines;
}

QStringList ElidedLabel::shownLines() const {
  if (text().isEmpty()) return {};
  QFont shown = font();
  return linesIn(&shown);
}

QFont ElidedLabel::shownFont() const {
  QFont shown = font();
  // Runs the fitting only for its effect on the font; the lines are thrown away.
  linesIn(&shown);
  return shown;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  if (text().isEmpty()) return;
  QFont shown = font();
  const QStringList lines = linesIn(&shown);
  const QFontMetrics metrics(shown);
  const QRect box = contentsRect();
  const int blockHeight = static_cast<int>(lines.size()) * metrics.lineSpacing();
  int y = box.top();
  // Example: a 60 px box and 2 lines of 16 px give a 32 px block, so centring moves y down by 14.
  if (alignment() & Qt::AlignVCenter) y += (box.height() - blockHeight) / 2;
  if (alignment() & Qt::AlignBottom) y += box.height() - blockHeight;
  painter.setFont(shown);
  painter.setPen(palette().color(foregroundRole()));
  const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
  for (const QString& line : lines) {
    // Each line gets its own row as tall as the line spacing, aligned across as the label is and
    // centred within the row.
    painter.drawText(QRect(box.left(), y, box.width(), metrics.lineSpacing()), across | Qt::AlignVCenter,
                     line);
    y += metrics.lineSpacing();
  }
}

}  // namespace halvery
