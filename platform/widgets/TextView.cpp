/*
 * Wraps QTextEdit as a plain-text view whose focus and hide events feed an EditingResponder. The
 * responder reports to the delegate when editing begins and ends, and it counts the view as
 * editable only while it is not read-only. Text changes reach the delegate unless setText made
 * them. Turning scrolling off hides the vertical bar and passes the wheel on to the parent.
 */
#include "platform/widgets/TextView.h"

#include <QFocusEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace halvery {

TextView::TextView(QWidget* parent)
    : QTextEdit(parent),
      m_responder(this, {[this] { return !isReadOnly(); },
                         [this] {
                           if (TextViewDelegate* d = delegate()) d->textViewDidBeginEditing(this);
                         },
                         [this] {
                           if (TextViewDelegate* d = delegate()) d->textViewDidEndEditing(this);
                         }}) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::NoContextMenu);
  document()->setDocumentMargin(kTextInset);
  // setPlainText also fires textChanged; m_settingText filters those calls out.
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (m_settingText) return;
    if (TextViewDelegate* d = delegate()) d->textViewDidChange(this);
  });
}

TextView::~TextView() = default;

void TextView::setText(const QString& text) {
  m_settingText = true;
  setPlainText(text);
  m_settingText = false;
}

QColor TextView::textColour() const {
  return palette().color(QPalette::Text);
}

void TextView::setTextColour(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::Text, colour);
  setPalette(p);
}

void TextView::setEditable(bool editable) {
  setReadOnly(!editable);
  // Becoming read-only also ends editing in progress.
  if (!editable) resignFirstResponder();
}

void TextView::setScrollEnabled(bool enabled) {
  m_scrollEnabled = enabled;
  setVerticalScrollBarPolicy(enabled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QSize TextView::sizeThatFits(int width) const {
  return sizeThatFits(toPlainText(), width);
}

QSize TextView::sizeThatFits(const QString& text, int width) const {
  // A separate document leaves the view's layout alone; at width 200 a 1-point frame lays the text
  // out at 198 and adds 2 to the height.
  QTextDocument measured;
  measured.setDefaultFont(font());
  measured.setDocumentMargin(document()->documentMargin());
  measured.setPlainText(text);
  const int frame = frameWidth();
  measured.setTextWidth(std::max(1, width - 2 * frame));
  return QSize(width, static_cast<int>(std::ceil(measured.size().height())) + 2 * frame);
}

void TextView::becomeFirstResponder() {
  m_responder.becomeFirstResponder();
}

void TextView::resignFirstResponder() {
  m_responder.resignFirstResponder();
}

void TextView::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  m_responder.focusIn(event);
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  m_responder.focusOut(event);
}

void TextView::hideEvent(QHideEvent* event) {
  QTextEdit::hideEvent(event);
  m_responder.hidden();
}

void TextView::wheelEvent(QWheelEvent* event) {
  if (!m_scrollEnabled) {
    // An ignored wheel event goes on to the parent widget.
    event->ignore();
    return;
  }
  QTextEdit::wheelEvent(event);
}

}  // namespace halvery
