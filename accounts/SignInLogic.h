#pragma once
// E-mail sign-in without a window: the form's check, the stored credentials of each kind of account, and the
// reading of a sign-in reply, shared by the sign-in, sign-up and LinkedIn flows.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"

namespace accounts {

// Said when a reply without errors holds no user to sign in.
inline const QString kUnreadableSignInReply =
    QStringLiteral("The server's answer could not be read. Please try again.");

// The messages of the sign-in form, in order; empty when it may be sent.
QStringList validateLogin(const QString& email, const QString& password);

// The stored credentials of an e-mail account and of a LinkedIn account.
HVLoginInfo emailLoginInfo(const QString& email, const QString& password);
HVLoginInfo linkedInLoginInfo(const QString& accessToken);

// The sign-in payload of a reply answered without errors: its "response",
// when that is an object holding a "user" object with an identifier. Anything
// else is no payload (nothing may be signed in from it).
std::optional<QJsonObject> signInPayload(const std::optional<QJsonObject>& reply);
// The same for a payload found elsewhere (the check reply's "data").
std::optional<QJsonObject> signInPayload(const QJsonValue& payload);

}  // namespace accounts
