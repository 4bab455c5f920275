#include "platform/TextField.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

#include "platform/Keyboard.h"
#include "platform/TextView.h"

namespace halvery {

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  // Drag and drop would change the text behind the delegate's back.
  setDragEnabled(false);
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

TextField::~TextField() = default;

void TextField::setLeftPadding(int width) {
  m_leftPadding = width;
  const QMargins margins = textMargins();
  setTextMargins(width, margins.top(), margins.right(), margins.bottom());
}

void TextField::setRightView(QWidget* view) {
  delete m_rightView;
  m_rightView = view;
  const QMargins margins = textMargins();
  if (view) {
    view->setParent(this);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->show();
    setTextMargins(margins.left(), margins.top(), view->width(), margins.bottom());
  } else {
    setTextMargins(margins.left(), margins.top(), 0, margins.bottom());
  }
  placeRightView();
}

void TextField::placeRightView() {
  if (!m_rightView) return;
  m_rightView->move(width() - m_rightView->width(), (height() - m_rightView->height()) / 2);
}

void TextField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeRightView();
}

bool TextField::isEditing() const {
  return m_editing;
}

void TextField::beginEditing() {
  if (m_editing) return;
  // One field of a window edits at a time, also while the window has no focus to move.
  for (TextField* other : window()->findChildren<TextField*>()) {
    if (other != this && other->m_editing) other->endEditing();
  }
  for (TextView* view : window()->findChildren<TextView*>()) {
    if (view->isEditing()) view->resignFirstResponder();
  }
  m_editing = true;
  // As on the phone, the delegate hears of it before the keyboard's notice goes out.
  QPointer<TextField> self(this);
  if (TextFieldDelegate* d = delegate()) d->textFieldDidBeginEditing(this);
  if (self && m_editing) Keyboard::of(this)->textInputBegan(this);
}

void TextField::endEditing() {
  if (!m_editing) return;
  m_editing = false;
  Keyboard::of(this)->textInputEnded();
  if (TextFieldDelegate* d = delegate()) d->textFieldDidEndEditing(this);
}

void TextField::becomeFirstResponder() {
  if (focusPolicy() == Qt::NoFocus || !isEnabled()) return;
  m_becoming = true;
  setFocus(Qt::OtherFocusReason);
  m_becoming = false;
  // A window that is not active gives no focus event; the field edits all the same.
  beginEditing();
}

void TextField::resignFirstResponder() {
  // Also when the window is not active: it would hand the focus back once it is.
  clearFocus();
  endEditing();
}

void TextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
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
  // another screen) starts no editing: only a field that was editing, or is
  // being made the first responder, keeps it.
  if (m_editing || m_becoming) return;
  QPointer<TextField> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && !self->m_editing && self->hasFocus()) self->clearFocus();
      },
      Qt::QueuedConnection);
}

void TextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Leaving the window is not the end of editing; moving elsewhere in it is.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  endEditing();
}

void TextField::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  // A field that leaves the screen (its screen was popped, say) stops editing.
  if (!isVisible()) endEditing();
}

bool TextField::mayChange(int start, int length, const QString& replacement) {
  TextFieldDelegate* d = delegate();
  return !d || d->textFieldShouldChangeCharacters(this, start, length, replacement);
}

std::pair<int, int> TextField::deletionRange(bool forward, bool word) const {
  if (hasSelectedText()) return {selectionStart(), static_cast<int>(selectedText().size())};
  const int cursor = cursorPosition();
  const QString content = text();
  if (forward) {
    if (cursor >= content.size()) return {cursor, 0};
    int end = cursor + 1;
    if (word) {
      while (end < content.size() && content[end].isSpace()) ++end;
      while (end < content.size() && !content[end].isSpace()) ++end;
    }
    return {cursor, end - cursor};
  }
  if (cursor <= 0) return {0, 0};
  int begin = cursor - 1;
  if (word) {
    while (begin > 0 && content[begin].isSpace()) --begin;
    while (begin > 0 && !content[begin - 1].isSpace()) --begin;
  }
  return {begin, cursor - begin};
}

void TextField::insertText(const QString& replacement) {
  if (isReadOnly()) return;
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  if (!mayChange(start, length, replacement)) return;
  insert(replacement);
}

void TextField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (TextFieldDelegate* d = delegate()) d->textFieldShouldReturn(this);
    event->accept();
    return;
  }
  if (isReadOnly()) return QLineEdit::keyPressEvent(event);

  const bool deleteBack = event->matches(QKeySequence::Backspace) || event->key() == Qt::Key_Backspace;
  const bool deleteWordBack = event->matches(QKeySequence::DeleteStartOfWord);
  const bool deleteForward = event->matches(QKeySequence::Delete);
  const bool deleteWordForward = event->matches(QKeySequence::DeleteEndOfWord);
  if (deleteBack || deleteWordBack || deleteForward || deleteWordForward) {
    const auto [start, length] =
        deletionRange(deleteForward || deleteWordForward, deleteWordBack || deleteWordForward);
    if (length > 0 && !mayChange(start, length, QString())) {
      event->accept();
      return;
    }
    return QLineEdit::keyPressEvent(event);
  }
  if (event->matches(QKeySequence::Paste)) {
    const QString pasted = QApplication::clipboard()->text().remove(QLatin1Char('\n'));
    insertText(pasted);
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (hasSelectedText() && mayChange(selectionStart(), static_cast<int>(selectedText().size()), QString()))
      cut();
    event->accept();
    return;
  }
  const QString typed = event->text();
  const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  if (printable) {
    insertText(typed);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TextField::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
    const int start = hasSelectedText() ? selectionStart() : cursorPosition() + event->replacementStart();
    const int length =
        hasSelectedText() ? static_cast<int>(selectedText().size()) : event->replacementLength();
    if (!mayChange(start, length, event->commitString())) {
      event->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}

}  // namespace halvery
