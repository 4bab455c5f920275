/*
 * Builds the app's text-only buttons: the three-argument form sets the frame, flat look, font,
 * pointer cursor and no focus. The colour form builds on it and then applies a style sheet through
 * setTitleColour.
 */
#include "app/TextButton.h"

#include <QPushButton>

#include "app/Colours.h"
#include "platform/widgets/Fonts.h"

QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame) {
  auto* button = new QPushButton(title, parent);
  button->setGeometry(frame);
  button->setFlat(true);
  button->setFont(halvery::appFont(0, 18));
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame, const QColor& colour) {
  QPushButton* button = textButton(parent, title, frame);
  setTitleColour(button, colour);
  return button;
}

void setTitleColour(QPushButton* button, const QColor& colour) {
  // The style sheet replaces any earlier one, so a second call changes the colour rather than
  // adding to it. The disabled rule follows the enabled one, so a disabled button shows grey
  // whatever colour it was given.
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                                       "QPushButton:disabled { color: #999999; }")
                            .arg(styleSheetColour(colour)));
}
