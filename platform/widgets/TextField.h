#pragma once
// A one-line text field with the phone's editing answers: its delegate hears
// when editing begins and ends, may refuse any change before it is made (typed
// text, deletions, pastes and cuts alike), and answers the return key.

#include <QLineEdit>

#include "platform/system/WeakDelegate.h"
#include "platform/widgets/EditingResponder.h"

namespace halvery {

class TextField;

class TextFieldDelegate {
 public:
  virtual void textFieldDidBeginEditing(TextField* field) { Q_UNUSED(field); }
  virtual void textFieldDidEndEditing(TextField* field) { Q_UNUSED(field); }
  // The characters [start, start + length) are about to become `replacement`;
  // false keeps the text as it is.
  virtual bool textFieldShouldChangeCharacters(TextField* field, int start, int length,
                                               const QString& replacement) {
    Q_UNUSED(field);
    Q_UNUSED(start);
    Q_UNUSED(length);
    Q_UNUSED(replacement);
    return true;
  }
  // The return key; the field itself does nothing more with it.
  virtual bool textFieldShouldReturn(TextField* field) {
    Q_UNUSED(field);
    return true;
  }

 protected:
  ~TextFieldDelegate() = default;
};

class TextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit TextField(QWidget* parent = nullptr);
  ~TextField() override;

  // A QObject delegate is held weakly; any other must outlive the field or clear itself.
  void setDelegate(TextFieldDelegate* delegate) { m_delegate.set(delegate); }
  TextFieldDelegate* delegate() const { return m_delegate.get(); }

  // An empty space of `width` points before the text (the phone's left view).
  void setLeftPadding(int width);
  // A view shown at the right end, always; the text stops before it. The field takes it.
  void setRightView(QWidget* view);
  QWidget* rightView() const { return m_rightView; }

  // Whether the field is being edited: it has the keyboard focus of its window.
  bool isEditing() const;
  void becomeFirstResponder();
  void resignFirstResponder();

  // Replaces the selection (or inserts at the cursor) as typing would, asking the delegate first.
  void insertText(const QString& text);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool mayChange(int start, int length, const QString& replacement);
  // The range that a backward (or forward) deletion at the cursor would remove.
  std::pair<int, int> deletionRange(bool forward, bool word) const;
  void placeRightView();

  WeakDelegate<TextFieldDelegate> m_delegate;
  QWidget* m_rightView = nullptr;
  int m_leftPadding = 0;
  EditingResponder m_responder;
};

}  // namespace halvery
