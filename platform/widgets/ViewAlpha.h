#pragma once
// A view's alpha as the screens use it: 0 hides the view (it then takes no
// touches), 1 draws it plainly, values between draw it translucent.

#include <functional>

class QWidget;

namespace halvery {

double viewAlpha(const QWidget* view);
// Stops any alpha animation of the view (its completion runs first).
void setViewAlpha(QWidget* view, double alpha);

// Animates the view's alpha to `alpha` over `ms` milliseconds (through
// Animations::duration). `done` runs when the animation ends, also when a
// later call on the same view stops it early; with no time it runs at once.
void animateViewAlpha(QWidget* view, double alpha, int ms, std::function<void()> done = {});
// Whether an alpha animation of the view is running.
bool isAnimatingViewAlpha(const QWidget* view);

}  // namespace halvery
