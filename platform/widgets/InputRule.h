#pragma once
// What a form field accepts as it is typed into.

#include <QString>

namespace halvery {

enum class InputRule {
  Any,
  NoBlanks,    // a change holding a blank is refused
  DigitsOnly,  // a change is accepted only when it is made of "0123456789" (a deletion always is)
};

// Whether a change that puts `replacement` into a field of the rule is
// accepted; a pasted text is judged as a whole.
bool acceptsReplacement(InputRule rule, const QString& replacement);

}  // namespace halvery
