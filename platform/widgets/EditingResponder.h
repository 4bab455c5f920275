#pragma once
// The first-responder part that text fields and text views share: when an
// input begins and ends editing, the keyboard's notices, and one input of a
// window editing at a time. The input owns it and calls it from its focus and
// hide handlers, after its base class's.

#include <functional>

class QFocusEvent;
class QWidget;

namespace halvery {

// Set by a scroll view on a text field whose touches it takes over: the field's
// own focus policy, which then no longer holds the click focus (the touch gives
// the focus instead). The field still takes editing by that policy.
inline constexpr char kTouchFocusPolicyProperty[] = "halveryTouchFocusPolicy";

class EditingResponder {
 public:
  struct Answers {
    // Whether the input takes editing now (a read-only view does not); null: always.
    std::function<bool()> mayEdit;
    // Its delegate's hearing of it.
    std::function<void()> didBeginEditing;
    std::function<void()> didEndEditing;
  };

  EditingResponder(QWidget* input, Answers answers);

  // Whether the input is being edited: it has the keyboard focus of its window.
  bool isEditing() const { return m_editing; }
  void becomeFirstResponder();
  void resignFirstResponder();

  void focusIn(QFocusEvent* event);
  void focusOut(QFocusEvent* event);
  void hidden();

 private:
  bool mayEdit() const;
  void beginEditing();
  void endEditing();

  QWidget* m_input;
  Answers m_answers;
  bool m_editing = false;
  // Inside becomeFirstResponder: the focus it gives is the input's own.
  bool m_becoming = false;
};

}  // namespace halvery
