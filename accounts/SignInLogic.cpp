#include "accounts/SignInLogic.h"

#include "app/HVRecords.h"

namespace accounts {

QStringList validateLogin(const QString& email, const QString& password) {
  QStringList messages;
  if (email.isEmpty()) messages << QStringLiteral("Please enter an email address");
  if (password.isEmpty()) messages << QStringLiteral("Please enter a password");
  return messages;
}

HVParameters signInParameters(const QString& email, const QString& password) {
  return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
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
  if (!payload.isObject()) return std::nullopt;
  QJsonObject object = payload.toObject();
  const QJsonValue user = object.value(QStringLiteral("user"));
  // A user the backend could not name would send user 0 with every request.
  if (!user.isObject() || !hvHasIdentifier(user.toObject())) return std::nullopt;
  return object;
}

std::optional<QJsonObject> signInPayload(const std::optional<QJsonObject>& reply) {
  if (!reply) return std::nullopt;
  return signInPayload(reply->value(QStringLiteral("response")));
}

}  // namespace accounts
