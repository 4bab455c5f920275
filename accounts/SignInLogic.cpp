/*
 * Pure helpers shared by the sign-in and sign-up flows: the login form's check, the test for a
 * sign-up refused because its account exists, and the credential maps tagged HV or LI under
 * AccountType.
 */
#include "accounts/SignInLogic.h"

namespace accounts {

QStringList validateLogin(const QString& email, const QString& password) {
  QStringList messages;
  // Both messages can be returned together, with the e-mail message first.
  if (email.isEmpty()) messages << QStringLiteral("Please enter an email address");
  if (password.isEmpty()) messages << QStringLiteral("Please enter a password");
  return messages;
}

bool refusedAsTaken(const HVRequestError& error) {
  // The backend answers 409 Conflict for an e-mail address or a LinkedIn account already registered.
  return error.failure == HVFailure::Refused && error.status == 409;
}

HVLoginInfo emailLoginInfo(const QString& email, const QString& password) {
  return {{QStringLiteral("AccountType"), QStringLiteral("HV")},
          {QStringLiteral("Email"), email},
          {QStringLiteral("Password"), password}};
}

HVLoginInfo linkedInLoginInfo(const QString& accessToken) {
  return {{QStringLiteral("AccountType"), QStringLiteral("LI")},
          {QStringLiteral("LinkedInUserToken"), accessToken}};
}

}  // namespace accounts
