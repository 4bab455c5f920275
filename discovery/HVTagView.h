#pragma once
// One keyword chip of the search settings: a text field fitted to its text
// and a delete button, on a light background.

#include <QWidget>

#include "platform/system/WeakDelegate.h"
#include "platform/widgets/TextField.h"

class HVTagView;
class QPushButton;

// Also the delegate of the chip's text field.
class HVTagViewDelegate : public halvery::TextFieldDelegate {
 public:
  virtual void tagViewDeletePressed(HVTagView* tag) = 0;

 protected:
  ~HVTagViewDelegate() = default;
};

class HVTagView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDeleteButtonWidth = 30;

  // The field at (5, 5, 10, height - 10), the delete button over the last 30 points.
  HVTagView(const QRect& frame, HVTagViewDelegate* delegate, QWidget* parent = nullptr);
  ~HVTagView() override;

  halvery::TextField* textField() const { return m_textField; }
  QPushButton* deleteButton() const { return m_deleteButton; }
  // Held weakly; the owner clears it before it goes.
  HVTagViewDelegate* delegate() const { return m_delegate.get(); }
  void setDelegate(HVTagViewDelegate* delegate);

  // Fits the chip to its text: the field as wide as the text plus 5, the
  // delete button 5 points right of it, the chip ending with the button.
  void adjustFrames();
  void deletePressed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  halvery::TextField* m_textField = nullptr;
  QPushButton* m_deleteButton = nullptr;
  halvery::WeakDelegate<HVTagViewDelegate> m_delegate;
};
