#pragma once
// A check shared by the screens' tests: how a label shows a text too long for
// it, laid out as the label draws it (an elided label by its own lines, any
// other label's plain or rich text as the label's document lays it out).

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "platform/widgets/ElidedLabel.h"

#include <memory>

namespace halvery_test {

// A name of words as long as the backend keeps one (200 characters).
inline QString longName() {
  QString name;
  while (name.size() < 200) name += QStringLiteral("Maximiliana Featherstonehaugh-Worthington ");
  name.truncate(200);
  return name;
}

// The label of a screen that shows a text, and what keeps the screen open.
struct ShownIn {
  std::shared_ptr<void> screens;
  const QLabel* label = nullptr;
};

struct ShownLine {
  QString text;
  qreal width = 0;
};

// The lines a label draws, each with the width it takes, and their height.
inline QList<ShownLine> shownLines(const QLabel* label, qreal* height = nullptr) {
  QList<ShownLine> lines;
  if (const auto* elided = qobject_cast<const halvery::ElidedLabel*>(label)) {
    const QFontMetricsF metrics(elided->shownFont());
    for (const QString& line : elided->shownLines()) lines.append({line, metrics.horizontalAdvance(line)});
    if (height) *height = metrics.lineSpacing() * qreal(lines.size());
    return lines;
  }
  QTextDocument document;
  document.setDocumentMargin(0);
  document.setDefaultFont(label->font());
  if (label->textFormat() == Qt::RichText ||
      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
    document.setHtml(label->text());
  } else {
    document.setPlainText(label->text());
  }
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
  document.setDefaultTextOption(option);
  document.setTextWidth(label->wordWrap() ? label->contentsRect().width() : -1);
  document.size();  // lays the document out
  // An empty last line (a title without its address) draws nothing: the height ends above it.
  qreal bottom = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const qreal top = document.documentLayout()->blockBoundingRect(block).top();
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      QString text = block.text().mid(line.textStart(), line.textLength());
      text.remove(QChar::LineSeparator);
      text = text.trimmed();
      if (!text.isEmpty()) bottom = top + line.y() + line.height();
      lines.append({text, line.naturalTextWidth()});
    }
  }
  if (height) *height = bottom;
  return lines;
}

// `text` shows cut short in `label`: its beginning, then an ellipsis, in lines
// no wider than the label and no taller all together. Lines after the one with
// the ellipsis (an address below a name) are left alone.
inline ::testing::AssertionResult showsCutShort(const QLabel* label, const QString& text) {
  if (!label) return ::testing::AssertionFailure() << "no label";
  qreal height = 0;
  const QList<ShownLine> lines = shownLines(label, &height);
  const QRect box = label->contentsRect();
  QString shown;
  bool cut = false;
  for (const ShownLine& line : lines) {
    if (line.width > box.width())
      return ::testing::AssertionFailure()
             << "\"" << line.text.toStdString() << "\" is " << line.width << " wide in " << box.width();
    if (cut) continue;
    shown += line.text;
    cut = line.text.endsWith(QChar(0x2026));
  }
  if (!cut) return ::testing::AssertionFailure() << "no line ends in an ellipsis: " << shown.toStdString();
  if (height > box.height())
    return ::testing::AssertionFailure() << "the lines are " << height << " high in " << box.height();
  // Where a line breaks, its blank goes: compare without blanks.
  shown.chop(1);
  shown.remove(u' ');
  if (shown.isEmpty() || !QString(text).remove(u' ').startsWith(shown))
    return ::testing::AssertionFailure() << "\"" << shown.toStdString() << "\" does not begin the text";
  return ::testing::AssertionSuccess();
}

}  // namespace halvery_test
