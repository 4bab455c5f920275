#pragma once
// Rules the sign-up and account forms share: what a field accepts as it is
// typed into, and the location mode an account is made or saved with.

#include <QString>

namespace accounts {

enum class InputRule {
  Any,
  NoBlanks,    // a change holding a blank is refused
  DigitsOnly,  // a change is accepted only when it is made of "0123456789" (a deletion always is)
};

// Whether a change that puts `replacement` into a field of the rule is
// accepted; a pasted text is judged as a whole.
bool acceptsReplacement(InputRule rule, const QString& replacement);

// "current_location" when the app may use the device's location (the
// platform's authorized state, 3), else "address".
QString locationModeForAuthorizationStatus(int status);

}  // namespace accounts
