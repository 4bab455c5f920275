#pragma once
// The account screen without a window: what its form holds, the checks of
// the form and of its three popups with their messages in order, the
// parameters of a save, and the account a save gives back.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/HVNetworkHandler.h"
#include "app/requests/HVAccountRequests.h"

class HVSchool;
class HVUser;
class HVWorkCategory;

namespace accounts {

struct AccountForm {
  // The password popup's two fields (their texts stay after it closes).
  QString password;
  QString confirmPassword;

  QString firstName;
  QString lastName;
  QString zip;

  // Talent.
  QString industry;  // the talent industry field's text
  QString skills;
  QString experience;
  QString yearsExperience;
  QString hourlyRate;
  QString tagline;
  QString summary;
  QString portfolio;

  // Client.
  QString company;
  QString companyDescription;
  QString demanderIndustry;  // the client industry field's text

  std::shared_ptr<HVWorkCategory> category;
  std::shared_ptr<HVSchool> school;
};

// A saved name in the form's two fields. The last word is the last name and
// every word before it the first name, so that a save, which joins the two
// with one blank, stores every word again ("Kai Ann Nakamura": "Kai Ann" and
// "Nakamura"). A name of one word is the first name alone.
struct NameFields {
  QString firstName;
  QString lastName;
};
NameFields nameFieldsForEditing(const QString& fullName);
QString joinedName(const QString& firstName, const QString& lastName);

// Every message of the form for the role, in order; empty when it may be saved.
QStringList validateAccountForm(const AccountForm& form, bool provider);

// The details change of `user`'s account for the role: the role's fields, and
// last the password only when a new one is held.
HVUserSetDetails accountDetailsRequest(const HVUser& user, const AccountForm& form, bool provider,
                                       const std::optional<QString>& newPassword);

// Said when a save's reply holds no account that can be taken.
inline const QString kUnreadableAccountReply =
    QStringLiteral("Your changes could not be confirmed by the server. Please try again.");

// The saved user of a details change: the account it gave back when that is
// the user who was edited (`userID`), with the session token the reply does
// not carry. Null for anything else, which must change nothing.
std::shared_ptr<HVUser> savedUser(const HVSavedAccount& account, std::int32_t userID,
                                  const QString& userToken);

// The popups' checks, messages in order.
QStringList validatePasswordChange(const QString& password, const QString& confirmation);
QStringList validateBankAccount(const QString& bankNumber, const QString& routingNumber,
                                const QString& accountType);
QStringList validateCard(const QString& cvc, const QString& cardNumber, const QString& expiryDate);

// The account type picker's rows.
inline const QStringList kBankAccountTypes{QStringLiteral("Individual"), QStringLiteral("Corporation")};

}  // namespace accounts
