#include "platform/widgets/EditingResponder.h"

#include <QFocusEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/TextView.h"

namespace halvery {

EditingResponder::EditingResponder(QWidget* input, Answers answers)
    : m_input(input), m_answers(std::move(answers)) {}

bool EditingResponder::mayEdit() const {
  return !m_answers.mayEdit || m_answers.mayEdit();
}

void EditingResponder::beginEditing() {
  if (m_editing || !mayEdit()) return;
  // One input of a window edits at a time, also while the window has no focus to move.
  QWidget* window = m_input->window();
  for (TextField* other : window->findChildren<TextField*>()) {
    if (other != m_input && other->isEditing()) other->resignFirstResponder();
  }
  for (TextView* other : window->findChildren<TextView*>()) {
    if (other != m_input && other->isEditing()) other->resignFirstResponder();
  }
  m_editing = true;
  // As on the phone, the delegate hears of it before the keyboard's notice goes out.
  QPointer<QWidget> self(m_input);
  if (m_answers.didBeginEditing) m_answers.didBeginEditing();
  if (self && m_editing) Keyboard::of(m_input)->textInputBegan(m_input);
}

void EditingResponder::endEditing() {
  if (!m_editing) return;
  m_editing = false;
  Keyboard::of(m_input)->textInputEnded();
  if (m_answers.didEndEditing) m_answers.didEndEditing();
}

void EditingResponder::becomeFirstResponder() {
  const QVariant touchPolicy = m_input->property(kTouchFocusPolicyProperty);
  const auto policy = touchPolicy.isValid() ? Qt::FocusPolicy(touchPolicy.toInt()) : m_input->focusPolicy();
  if (policy == Qt::NoFocus || !m_input->isEnabled() || !mayEdit()) return;
  m_becoming = true;
  m_input->setFocus(Qt::OtherFocusReason);
  m_becoming = false;
  // A window that is not active gives no focus event; the input edits all the same.
  beginEditing();
}

void EditingResponder::resignFirstResponder() {
  // Also when the window is not active: it would hand the focus back once it is.
  m_input->clearFocus();
  endEditing();
}

void EditingResponder::focusIn(QFocusEvent* event) {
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
  // another screen) starts no editing: only an input that was editing, or is
  // being made the first responder, keeps it.
  if (m_editing || m_becoming) return;
  QPointer<QWidget> input(m_input);
  QMetaObject::invokeMethod(
      m_input,
      [this, input] {
        if (input && !m_editing && input->hasFocus()) input->clearFocus();
      },
      Qt::QueuedConnection);
}

void EditingResponder::focusOut(QFocusEvent* event) {
  // Leaving the window is not the end of editing; moving elsewhere in it is.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  endEditing();
}

void EditingResponder::hidden() {
  // An input that leaves the screen (its screen was popped, say) stops editing.
  if (!m_input->isVisible()) endEditing();
}

}  // namespace halvery
