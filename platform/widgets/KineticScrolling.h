#pragma once
// Phone-like scrolling for a scroll area's viewport: a drag of the finger or
// of the left mouse button moves the content, and a flick carries it on with
// its speed until it slows to rest. Touches reach the widgets under them as
// mouse events, so one gesture serves both.

class QObject;

namespace halvery {

// The target (a scroll area's viewport) scrolls by dragging from now on. A
// press reaches the widget under it after a short pause or at once when it is
// let go without a drag; a drag cancels it, so no click or row selection follows.
void enableKineticScrolling(QObject* target);

// Whether the target is being dragged or is still flicking.
bool isKineticScrolling(QObject* target);

}  // namespace halvery
