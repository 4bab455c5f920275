#pragma once
// Rules the sign-up and account forms share: what a field accepts as it is
// typed into, and the location mode an account is made or saved with.

#include <QString>

#include "platform/widgets/InputRule.h"

namespace accounts {

// The forms' input rules are the platform's form field rules.
using halvery::acceptsReplacement;
using halvery::InputRule;

// "current_location" when the app may use the device's location (the
// platform's authorized state, 3), else "address".
QString locationModeForAuthorizationStatus(int status);

}  // namespace accounts
