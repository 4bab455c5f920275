#include "platform/TextView.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

#include "platform/Keyboard.h"
#include "platform/TextField.h"

namespace halvery {

TextView::TextView(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::NoContextMenu);
  document()->setDocumentMargin(kTextInset);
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
  QTextDocument measured;
  measured.setDefaultFont(font());
  measured.setDocumentMargin(document()->documentMargin());
  measured.setPlainText(text);
  const int frame = frameWidth();
  measured.setTextWidth(std::max(1, width - 2 * frame));
  return QSize(width, static_cast<int>(std::ceil(measured.size().height())) + 2 * frame);
}

void TextView::beginEditing() {
  if (m_editing || isReadOnly()) return;
  // One input of a window edits at a time, also while the window has no focus to move.
  for (TextView* other : window()->findChildren<TextView*>()) {
    if (other != this && other->m_editing) other->resignFirstResponder();
  }
  for (TextField* field : window()->findChildren<TextField*>()) {
    if (field->isEditing()) field->resignFirstResponder();
  }
  m_editing = true;
  // As on the phone, the delegate hears of it before the keyboard's notice goes out.
  QPointer<TextView> self(this);
  if (TextViewDelegate* d = delegate()) d->textViewDidBeginEditing(this);
  if (self && m_editing) Keyboard::of(this)->textInputBegan(this);
}

void TextView::endEditing() {
  if (!m_editing) return;
  m_editing = false;
  Keyboard::of(this)->textInputEnded();
  if (TextViewDelegate* d = delegate()) d->textViewDidEndEditing(this);
}

void TextView::becomeFirstResponder() {
  if (focusPolicy() == Qt::NoFocus || !isEnabled() || isReadOnly()) return;
  m_becoming = true;
  setFocus(Qt::OtherFocusReason);
  m_becoming = false;
  // A window that is not active gives no focus event; the view edits all the same.
  beginEditing();
}

void TextView::resignFirstResponder() {
  clearFocus();
  endEditing();
}

void TextView::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      beginEditing();
      return;
    default:
      break;
  }
  // Focus handed over by Qt itself (a window becoming active, a stack showing
  // another screen) starts no editing.
  if (m_editing || m_becoming) return;
  QPointer<TextView> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && !self->m_editing && self->hasFocus()) self->clearFocus();
      },
      Qt::QueuedConnection);
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // Leaving the window is not the end of editing; moving elsewhere in it is.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  endEditing();
}

void TextView::hideEvent(QHideEvent* event) {
  QTextEdit::hideEvent(event);
  if (!isVisible()) endEditing();
}

void TextView::wheelEvent(QWheelEvent* event) {
  if (!m_scrollEnabled) {
    event->ignore();
    return;
  }
  QTextEdit::wheelEvent(event);
}

}  // namespace halvery
