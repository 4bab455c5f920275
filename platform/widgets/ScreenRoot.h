#pragma once
// The root view of a screen, as the widgets tell it: a screen marks its own
// view when it is made, so a widget can find the screen's panels without
// knowing screens.

class QWidget;

namespace halvery {

void markScreenRoot(QWidget* view);
bool isScreenRoot(const QWidget* view);

}  // namespace halvery
