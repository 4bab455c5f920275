#pragma once
// A text view of plain text in several lines, with the phone's editing
// answers: its delegate hears when editing begins and ends and when the text
// changes. Read-only views show text (a message, an agreement); one that does
// not scroll lets the wheel and touches through to what holds it.

#include <QColor>
#include <QSize>
#include <QTextEdit>

#include "platform/system/WeakDelegate.h"
#include "platform/widgets/EditingResponder.h"

namespace halvery {

class TextView;

class TextViewDelegate {
 public:
  virtual void textViewDidBeginEditing(TextView* view) { Q_UNUSED(view); }
  virtual void textViewDidEndEditing(TextView* view) { Q_UNUSED(view); }
  virtual void textViewDidChange(TextView* view) { Q_UNUSED(view); }

 protected:
  ~TextViewDelegate() = default;
};

class TextView : public QTextEdit {
  Q_OBJECT

 public:
  // The space around the text, on every side.
  static constexpr int kTextInset = 6;

  explicit TextView(QWidget* parent = nullptr);
  ~TextView() override;

  // A QObject delegate is held weakly; any other must outlive the view or clear itself.
  void setDelegate(TextViewDelegate* delegate) { m_delegate.set(delegate); }
  TextViewDelegate* delegate() const { return m_delegate.get(); }

  QString text() const { return toPlainText(); }
  void setText(const QString& text);
  // The colour of the whole text (a placeholder's grey, a typed text's black).
  QColor textColour() const;
  void setTextColour(const QColor& colour);

  void setEditable(bool editable);
  bool isEditable() const { return !isReadOnly(); }
  void setScrollEnabled(bool enabled);
  bool isScrollEnabled() const { return m_scrollEnabled; }

  // The size the view needs to show all of its text at `width`.
  QSize sizeThatFits(int width) const;
  // The same for any text in this view's font.
  QSize sizeThatFits(const QString& text, int width) const;

  // Whether the view is being edited: it has the keyboard focus of its window.
  bool isEditing() const { return m_responder.isEditing(); }
  void becomeFirstResponder();
  void resignFirstResponder();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  WeakDelegate<TextViewDelegate> m_delegate;
  EditingResponder m_responder;
  bool m_scrollEnabled = true;
  // Text set by code is no change of the person's.
  bool m_settingText = false;
};

}  // namespace halvery
