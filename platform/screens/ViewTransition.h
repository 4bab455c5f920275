#pragma once
// A transition of a whole view, like the phone's flip from one side: the
// changes are made at once, and the view shows them turning over like a card.

#include <functional>

class QWidget;

namespace halvery {

enum class ViewTransition { FlipFromRight, FlipFromLeft };

// Runs `changes` at once, then turns the old look of `view` over to the new
// one in `ms` milliseconds (through Animations::duration); `completion` runs
// when the turn ends, at once when there is no time. A transition started
// while another runs on the same view ends that one first.
void transitionWithView(QWidget* view, ViewTransition transition, int ms,
                        const std::function<void()>& changes, std::function<void()> completion = {});
bool isTransitioning(const QWidget* view);

}  // namespace halvery
