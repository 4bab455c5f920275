#include "accounts/SignInLogic.h"

#include "app/requests/HVAccountRequests.h"

namespace accounts {

QStringList validateLogin(const QString& email, const QString& password) {
  QStringList messages;
  if (email.isEmpty()) messages << QStringLiteral("Please enter an email address");
  if (password.isEmpty()) messages << QStringLiteral("Please enter a password");
  return messages;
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

std::optional<QJsonObject> signInPayload(const QJsonValue& payload) {
  const std::optional<HVSignedIn> signedIn = HVSignInReply::decodePayload(payload);
  if (!signedIn) return std::nullopt;
  return signedIn->userInfo;
}

std::optional<QJsonObject> signInPayload(const std::optional<QJsonObject>& reply) {
  if (!reply) return std::nullopt;
  return signInPayload(reply->value(QStringLiteral("response")));
}

}  // namespace accounts
