/*
 * Builds a fixed-height bar of flat, blue-text buttons. Buttons and stretches go into one
 * QHBoxLayout in call order, so anything added after addFlexibleSpace is pushed to the right.
 */
#include "platform/widgets/Toolbar.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace halvery {

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
  resize(320, kHeight);
  // A plain QWidget subclass paints its style-sheet background only with this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      QStringLiteral("halvery--Toolbar { background: rgba(247,247,247,0.92); border-top: 1px solid #b2b2b2; }"
                     "QPushButton { background: transparent; border: none; color: #007aff; font-size: 17px;"
                     " padding: 0 8px; }"
                     "QPushButton:pressed { color: #80bdff; }"));
  m_layout = new QHBoxLayout(this);
  m_layout->setContentsMargins(8, 0, 8, 0);
  m_layout->setSpacing(4);
}

QPushButton* Toolbar::addButton(const QString& title) {
  auto* button = new QPushButton(title, this);
  // With no focus, pressing a button leaves keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  m_layout->addWidget(button);
  return button;
}

void Toolbar::addFlexibleSpace() {
  m_layout->addStretch(1);
}

}  // namespace halvery
