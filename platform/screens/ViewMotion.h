#pragma once
// A view sliding to a new place, as the phone's animated frame changes do.

class QPoint;
class QWidget;

namespace halvery {

// Moves the view's top-left corner to `to` over `ms` milliseconds (through
// Animations::duration; at once when there is no time). A move started while
// another runs on the same view takes over from where the view is.
void animateViewPosition(QWidget* view, const QPoint& to, int ms);
bool isMovingView(const QWidget* view);

}  // namespace halvery
