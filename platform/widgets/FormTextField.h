#pragma once
// A text field of the app's forms (sign-up, account, hire and post): a tag
// that orders it within its container, the input rule its screen judges
// changes by, a left view (blank, or a label such as a budget's "$") and the
// forms' look.

#include "platform/widgets/InputRule.h"
#include "platform/widgets/TextField.h"

class QLabel;

namespace halvery {

class FormTextField : public TextField {
  Q_OBJECT

 public:
  explicit FormTextField(QWidget* parent = nullptr);

  int tag() const { return m_tag; }
  void setTag(int tag) { m_tag = tag; }

  InputRule inputRule() const { return m_rule; }
  void setInputRule(InputRule rule) { m_rule = rule; }

  // A blank left view of `width` points, or a label as wide, centred, in the
  // field's font.
  void setBlankLeftView(int width);
  void setLeftLabel(const QString& text, int width);
  QString leftLabelText() const;

  // The forms' look: white at alpha 0.3 with a thin white border, the app's
  // font of type 0 at `size` points, and a blank left view of 10 points.
  void applyFormStyle(double size);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int m_tag = 0;
  InputRule m_rule = InputRule::Any;
  int m_leftWidth = 0;
  QLabel* m_leftLabel = nullptr;
};

}  // namespace halvery
