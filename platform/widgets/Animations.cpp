/*
 * A process-wide flag; while it is set, duration turns every requested length into 0.
 */
#include "platform/widgets/Animations.h"

namespace halvery::Animations {

namespace {
bool g_instant = false;
}

void setInstant(bool instant) {
  g_instant = instant;
}
bool instant() {
  return g_instant;
}
int duration(int ms) {
  return g_instant ? 0 : ms;
}

}  // namespace halvery::Animations
