/*
 * A form field that shows a text label or blank space at its left, sized by setLeftLabel or
 * setBlankLeftView and kept at the field's full height by resizeEvent.
 */
#include "platform/widgets/FormTextField.h"

#include <QLabel>

#include "platform/widgets/Fonts.h"

namespace halvery {

FormTextField::FormTextField(QWidget* parent) : TextField(parent) {}

void FormTextField::setBlankLeftView(int width) {
  // A blank view removes any label, so a later setLeftLabel builds a new one.
  delete m_leftLabel;
  m_leftLabel = nullptr;
  m_leftWidth = width;
  setLeftPadding(width);
}

void FormTextField::setLeftLabel(const QString& text, int width) {
  if (!m_leftLabel) {
    m_leftLabel = new QLabel(this);
    m_leftLabel->setAlignment(Qt::AlignCenter);
    // The label ignores the mouse so presses on it reach the field.
    m_leftLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leftLabel->setStyleSheet(QStringLiteral("background:transparent; border:none;"));
  }
  m_leftLabel->setText(text);
  m_leftLabel->setFont(font());
  m_leftWidth = width;
  setLeftPadding(width);
  m_leftLabel->setGeometry(0, 0, width, height());
  m_leftLabel->show();
}

QString FormTextField::leftLabelText() const {
  return m_leftLabel ? m_leftLabel->text() : QString();
}

void FormTextField::applyFormStyle(double size) {
  setFont(appFont(0, size));
  setStyleSheet(
      QStringLiteral("halvery--FormTextField { background:rgba(255,255,255,0.3); border:1px solid white; "
                     "color:#1f2a24; padding:0; }"));
  // Runs last, so it drops any label set before.
  setBlankLeftView(10);
}

void FormTextField::resizeEvent(QResizeEvent* event) {
  TextField::resizeEvent(event);
  if (m_leftLabel) m_leftLabel->setGeometry(0, 0, m_leftWidth, height());
}

}  // namespace halvery
