#pragma once
// One switch for every animation of the app: tests make them instant.

namespace halvery::Animations {

void setInstant(bool instant);
bool instant();
// The duration to use for an animation of `ms` milliseconds (0 when instant).
int duration(int ms);

}  // namespace halvery::Animations
