/*
 * Wraps QLineEdit so that each edit made through its key, paste and input-method handling is put
 * to the delegate before it happens. keyPressEvent, insertText and inputMethodEvent work out the
 * character range each edit touches and ask mayChange, and they drop the event when the delegate
 * refuses. Deletions are measured by deletionRange but still carried out by QLineEdit. Focus and
 * hide events go to the EditingResponder, whose callbacks tell the delegate when editing begins
 * and ends. A right view is kept at the right edge behind a text margin of its width.
 */
#include "platform/widgets/TextField.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace halvery {

TextField::TextField(QWidget* parent)
    : QLineEdit(parent),
      m_responder(this, {nullptr,
                         [this] {
                           if (TextFieldDelegate* d = delegate()) d->textFieldDidBeginEditing(this);
                         },
                         [this] {
                           if (TextFieldDelegate* d = delegate()) d->textFieldDidEndEditing(this);
                         }}) {
  // Drag and drop would change the text behind the delegate's back.
  setDragEnabled(false);
  setAcceptDrops(false);
  // Without the context menu, pasting and cutting come only through keyPressEvent, where the
  // delegate is asked.
  setContextMenuPolicy(Qt::NoContextMenu);
}

TextField::~TextField() = default;

void TextField::setLeftPadding(int width) {
  m_leftPadding = width;
  const QMargins margins = textMargins();
  // Only the left margin changes; the others keep their values.
  setTextMargins(width, margins.top(), margins.right(), margins.bottom());
}

void TextField::setRightView(QWidget* view) {
  delete m_rightView;
  m_rightView = view;
  const QMargins margins = textMargins();
  if (view) {
    view->setParent(this);
    // Clicks on the view reach the field, and the right margin of its width makes the text stop
    // before it.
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
  // Flush right and centred: a 200 by 30 field with a 24 by 24 view puts it at (176, 3).
  m_rightView->move(width() - m_rightView->width(), (height() - m_rightView->height()) / 2);
}

void TextField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeRightView();
}

bool TextField::isEditing() const {
  return m_responder.isEditing();
}

void TextField::becomeFirstResponder() {
  m_responder.becomeFirstResponder();
}

void TextField::resignFirstResponder() {
  m_responder.resignFirstResponder();
}

void TextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  m_responder.focusIn(event);
}

void TextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  m_responder.focusOut(event);
}

void TextField::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  m_responder.hidden();
}

bool TextField::mayChange(int start, int length, const QString& replacement) {
  TextFieldDelegate* d = delegate();
  return !d || d->textFieldShouldChangeCharacters(this, start, length, replacement);
}

std::pair<int, int> TextField::deletionRange(bool forward, bool word) const {
  // Any selection is what a deletion removes; the result is (start, length).
  if (hasSelectedText()) return {selectionStart(), static_cast<int>(selectedText().size())};
  const int cursor = cursorPosition();
  const QString content = text();
  if (forward) {
    if (cursor >= content.size()) return {cursor, 0};
    int end = cursor + 1;
    // Forward by word: "one two" with the cursor at 3 gives (3, 4), the space and "two".
    if (word) {
      while (end < content.size() && content[end].isSpace()) ++end;
      while (end < content.size() && !content[end].isSpace()) ++end;
    }
    return {cursor, end - cursor};
  }
  if (cursor <= 0) return {0, 0};
  int begin = cursor - 1;
  // Backward by word: "one two" with the cursor at 7 gives (4, 3), the word "two".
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
    // QLineEdit never sees Return or Enter, whatever the delegate answers.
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
    // A deletion of nothing is not asked about; an allowed one is done by QLineEdit.
    if (length > 0 && !mayChange(start, length, QString())) {
      event->accept();
      return;
    }
    return QLineEdit::keyPressEvent(event);
  }
  if (event->matches(QKeySequence::Paste)) {
    // Line breaks are dropped before the delegate sees the pasted text.
    const QString pasted = QApplication::clipboard()->text().remove(QLatin1Char('\n'));
    insertText(pasted);
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    // Cut is accepted even when refused, so QLineEdit never cuts on its own.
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
    // Pre-edit updates pass unasked; a commit or replacement is checked as the selection it
    // replaces, or from a start relative to the cursor.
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
