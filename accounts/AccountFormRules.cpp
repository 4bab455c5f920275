/*
 * Maps the platform's location authorization status to a location mode string; only status 3 gives
 * "current_location".
 */
#include "accounts/AccountFormRules.h"

namespace accounts {

QString locationModeForAuthorizationStatus(int status) {
  return status == 3 ? QStringLiteral("current_location") : QStringLiteral("address");
}

}  // namespace accounts
