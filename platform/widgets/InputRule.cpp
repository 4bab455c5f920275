/*
 * Judges a replacement text by a field's rule; an empty replacement, as a deletion makes, passes
 * every rule.
 */
#include "platform/widgets/InputRule.h"

namespace halvery {

bool acceptsReplacement(InputRule rule, const QString& replacement) {
  switch (rule) {
    case InputRule::Any:
      return true;
    case InputRule::NoBlanks:
      return !replacement.contains(u' ');
    case InputRule::DigitsOnly:
      for (QChar c : replacement) {
        // Only ASCII digits pass.
        if (c < u'0' || c > u'9') return false;
      }
      return true;
  }
  return true;
}

}  // namespace halvery
