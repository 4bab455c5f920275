#include "accounts/AccountFormRules.h"

namespace accounts {

bool acceptsReplacement(InputRule rule, const QString& replacement) {
  switch (rule) {
    case InputRule::Any:
      return true;
    case InputRule::NoBlanks:
      return !replacement.contains(u' ');
    case InputRule::DigitsOnly:
      for (QChar c : replacement) {
        if (c < u'0' || c > u'9') return false;
      }
      return true;
  }
  return true;
}

QString locationModeForAuthorizationStatus(int status) {
  return status == 3 ? QStringLiteral("current_location") : QStringLiteral("address");
}

}  // namespace accounts
