/*
 * Turns the account screen's field texts into what the server and the user see. It splits a stored
 * full name into two editable fields and joins them back, and it lists validation messages in a
 * fixed order for the form and for each of the three popups. It also builds the details-change
 * parameters for the chosen role, and it accepts a saved account only when that account is the
 * user who was edited. Every function here is free and keeps no state between calls.
 */
#include "accounts/AccountForm.h"

#include "accounts/SignupForm.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"

namespace accounts {

namespace {

// Decimal text of a 64-bit identifier, used for the category and school ids sent to the server.
QString integer(qint64 value) {
  return QString::number(value);
}

}  // namespace

// Only U+0020 blanks are trimmed and split on. Example: "  Kai Ann  Nakamura " trims to "Kai Ann
// Nakamura". The last blank is at index 8, and firstEnd steps back over the blank at 7, giving
// "Kai Ann" and "Nakamura".
NameFields nameFieldsForEditing(const QString& fullName) {
  qsizetype begin = 0;
  qsizetype end = fullName.size();
  while (begin < end && fullName[begin] == u' ') ++begin;
  while (end > begin && fullName[end - 1] == u' ') --end;
  const QString name = fullName.mid(begin, end - begin);
  const qsizetype lastBlank = name.lastIndexOf(u' ');
  // An empty or one-word name becomes the first name alone, with an empty last name.
  if (lastBlank < 0) return {name, QString()};
  qsizetype firstEnd = lastBlank;
  while (firstEnd > 0 && name[firstEnd - 1] == u' ') --firstEnd;
  return {name.left(firstEnd), name.mid(lastBlank + 1)};
}

// One blank is always inserted. With an empty last name the result ends in a blank, which
// nameFieldsForEditing trims again when the name is next loaded.
QString joinedName(const QString& firstName, const QString& lastName) {
  return firstName + u' ' + lastName;
}

QStringList validateAccountForm(const AccountForm& form, bool provider) {
  QStringList messages;
  // An empty password passes this check. Only a non-empty one shorter than kMinimumPasswordLength
  // gives the message.
  if (!form.password.isEmpty() && form.password.size() < kMinimumPasswordLength)
    messages << QStringLiteral("Please enter a valid password");
  // The two texts are compared even when both are empty; two empty texts are equal and add
  // nothing.
  if (form.confirmPassword != form.password)
    messages << QStringLiteral("Please make sure your passwords match");
  if (form.firstName.isEmpty()) messages << QStringLiteral("Please enter your first name");
  if (form.lastName.isEmpty()) messages << QStringLiteral("Please enter your last name");
  if (form.zip.isEmpty()) messages << QStringLiteral("Please enter your ZIP");
  // The role decides which set of messages follows the common ones. A too-long tagline gives its
  // message before the talent emptiness checks, and an empty tagline gives its own message last.
  if (provider) {
    if (form.tagline.size() > kMaximumTaglineLength)
      messages << QStringLiteral("Please enter a shorter tagline");
    if (form.hourlyRate.isEmpty()) messages << QStringLiteral("Please enter your hourly rate");
    if (form.industry.isEmpty()) messages << QStringLiteral("Please enter your industry");
    if (form.skills.isEmpty()) messages << QStringLiteral("Please enter your skills");
    if (form.experience.isEmpty()) messages << QStringLiteral("Please enter your experience");
    if (form.yearsExperience.isEmpty()) messages << QStringLiteral("Please enter your years experience");
    if (form.tagline.isEmpty()) messages << QStringLiteral("Please enter your tagline");
  } else {
    if (form.company.isEmpty()) messages << QStringLiteral("Please enter your company");
    if (form.companyDescription.isEmpty())
      messages << QStringLiteral("Please enter your company description");
    if (form.demanderIndustry.isEmpty()) messages << QStringLiteral("Please enter your industry");
  }
  return messages;
}

HVUserSetDetails accountDetailsRequest(const HVUser& user, const AccountForm& form, bool provider,
                                       const std::optional<QString>& newPassword) {
  const QString name = joinedName(form.firstName, form.lastName);
  // With no category chosen, "0" is sent as the category id.
  const QString category = integer(form.category ? form.category->categoryID : 0);
  HVParameters attributes;
  if (provider) {
    // For a provider without a school, school_id is sent as an empty string.
    attributes << qMakePair(QStringLiteral("zip"), form.zip)
               << qMakePair(QStringLiteral("hourly_rate"), form.hourlyRate)
               << qMakePair(QStringLiteral("name"), name) << qMakePair(QStringLiteral("skills"), form.skills)
               << qMakePair(QStringLiteral("category_id"), category)
               << qMakePair(QStringLiteral("years_in_industry"), form.yearsExperience)
               << qMakePair(QStringLiteral("school_id"),
                            form.school ? integer(form.school->schoolID) : QString())
               << qMakePair(QStringLiteral("experience"), form.experience)
               << qMakePair(QStringLiteral("description"), form.tagline)
               << qMakePair(QStringLiteral("summary"), form.summary)
               << qMakePair(QStringLiteral("portfolio"), form.portfolio);
  } else {
    attributes << qMakePair(QStringLiteral("name"), name) << qMakePair(QStringLiteral("zip"), form.zip)
               << qMakePair(QStringLiteral("company_name"), form.company)
               << qMakePair(QStringLiteral("company_description"), form.companyDescription)
               << qMakePair(QStringLiteral("category_id"), category);
  }
  // The password is appended last, and only when the caller holds a new one.
  if (newPassword) attributes << qMakePair(QStringLiteral("password"), *newPassword);
  return {hvCredentialsOf(user), std::move(attributes)};
}

std::shared_ptr<HVUser> savedUser(const HVSavedAccount& account, std::int32_t userID,
                                  const QString& userToken) {
  // Only the account that was edited may take the signed-in user's place.
  if (!account.user || userID == 0 || account.id != userID) return nullptr;
  // This writes through the shared pointer, so the account's own user object carries the token as
  // well as the returned pointer.
  account.user->userToken = userToken;
  return account.user;
}

// The three checks are independent. Two empty texts give the "enter" and "confirm" messages but no
// mismatch. An empty confirmation against "x" gives "confirm" and "match".
QStringList validatePasswordChange(const QString& password, const QString& confirmation) {
  QStringList messages;
  if (password.isEmpty()) messages << QStringLiteral("Please enter your password");
  if (confirmation.isEmpty()) messages << QStringLiteral("Please confirm your password");
  if (password != confirmation) messages << QStringLiteral("Please make sure your passwords match");
  return messages;
}

// Each empty field adds one message, in the order of the parameters.
QStringList validateBankAccount(const QString& bankNumber, const QString& routingNumber,
                                const QString& accountType) {
  QStringList messages;
  if (bankNumber.isEmpty()) messages << QStringLiteral("Please enter your bank number");
  if (routingNumber.isEmpty()) messages << QStringLiteral("Please enter your routing number");
  if (accountType.isEmpty()) messages << QStringLiteral("Please enter your account type");
  return messages;
}

// Messages come in parameter order, so the CVV comes first, ahead of the card number.
QStringList validateCard(const QString& cvc, const QString& cardNumber, const QString& expiryDate) {
  QStringList messages;
  if (cvc.isEmpty()) messages << QStringLiteral("Please enter your CVV");
  if (cardNumber.isEmpty()) messages << QStringLiteral("Please enter your credit card number");
  if (expiryDate.isEmpty()) messages << QStringLiteral("Please enter your expiration date");
  return messages;
}

}  // namespace accounts
