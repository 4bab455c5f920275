#pragma once
// A button of text alone, as a phone draws its plain buttons: the app's font
// type 0 at 18 points, no frame or background, no keyboard focus.

#include <QColor>

class QPushButton;
class QRect;
class QString;
class QWidget;

QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame);
// The same with its title in `colour`.
QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame, const QColor& colour);
// The title's colour; a disabled button's title is grey.
void setTitleColour(QPushButton* button, const QColor& colour);
