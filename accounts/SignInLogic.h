#pragma once
// E-mail sign-in without a window: the form's check, the refusal of a sign-up whose account exists, and the
// stored credentials of each kind of account, shared by the sign-in, sign-up and LinkedIn flows.

#include <QString>
#include <QStringList>

#include "app/HVLoginModel.h"

namespace accounts {

// Said when a reply without errors holds no user to sign in.
inline const QString kUnreadableSignInReply =
    QStringLiteral("The server's answer could not be read. Please try again.");

// The messages of the sign-in form, in order; empty when it may be sent.
QStringList validateLogin(const QString& email, const QString& password);

// Whether a sign-up was refused because its account exists already.
bool refusedAsTaken(const HVRequestError& error);

// The stored credentials of an e-mail account and of a LinkedIn account.
HVLoginInfo emailLoginInfo(const QString& email, const QString& password);
HVLoginInfo linkedInLoginInfo(const QString& accessToken);

}  // namespace accounts
