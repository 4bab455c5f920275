/*
 * Checks each sign-up step's part of a SignupForm and turns the form into request parameters for
 * an e-mail or a LinkedIn sign-up. Each validator returns every message that applies, in field
 * order, and an empty list lets the step proceed. Both parameter builders put their own account
 * fields first and then append the role's fields through appendRoleParameters, in a fixed order.
 */
#include "accounts/SignupForm.h"

#include "app/HVRecords.h"

namespace accounts {

namespace {

QString integer(qint64 value) {
  // HVParameters values here are strings, so IDs and flags go as decimal text, such as "1" for a
  // provider.
  return QString::number(value);
}

// What follows "location_mode" for the role.
void appendRoleParameters(HVParameters& parameters, const SignupForm& form, bool provider) {
  if (provider) {
    // The name is the first and last names joined by one space.
    parameters.append({QStringLiteral("name"), form.providerFirstName + u' ' + form.providerLastName});
    // A provider always sends category_id, as 0 when no category was picked; a demander sends it
    // only when one was.
    parameters.append({QStringLiteral("category_id"),
                       integer(form.providerCategory ? form.providerCategory->categoryID : 0)});
    parameters.append({QStringLiteral("zip"), form.providerZip});
    parameters.append({QStringLiteral("skills"), form.skills});
    parameters.append({QStringLiteral("hourly_rate"), form.hourlyRate});
    parameters.append({QStringLiteral("years_in_industry"), form.yearsExperience});
    parameters.append({QStringLiteral("description"), form.tagline});
    // school_id goes only when a school was chosen in the selector, and the optional texts below
    // are left out when empty rather than sent blank.
    if (form.school) parameters.append({QStringLiteral("school_id"), integer(form.school->schoolID)});
    if (!form.experience.isEmpty()) parameters.append({QStringLiteral("experience"), form.experience});
    if (!form.summary.isEmpty()) parameters.append({QStringLiteral("summary"), form.summary});
    if (!form.portfolio.isEmpty()) parameters.append({QStringLiteral("portfolio"), form.portfolio});
  } else {
    parameters.append({QStringLiteral("name"), form.demanderFirstName + u' ' + form.demanderLastName});
    parameters.append({QStringLiteral("zip"), form.demanderZip});
    if (!form.demanderCompanyDescription.isEmpty())
      parameters.append({QStringLiteral("company_description"), form.demanderCompanyDescription});
    if (!form.demanderCompany.isEmpty())
      parameters.append({QStringLiteral("company_name"), form.demanderCompany});
    if (form.demanderCategory)
      parameters.append({QStringLiteral("category_id"), integer(form.demanderCategory->categoryID)});
  }
}

}  // namespace

// The two password messages exclude each other: an empty password gets "enter" and a short one
// gets "valid". The mismatch check runs apart from them, so a filled password with an empty
// confirmation yields both the "confirm" and the "match" message.
QStringList validateSignupStepOne(const SignupForm& form) {
  QStringList messages;
  if (form.email.isEmpty()) messages << QStringLiteral("Please enter your email address");
  if (form.password.isEmpty()) {
    messages << QStringLiteral("Please enter your password");
  } else if (form.password.size() < kMinimumPasswordLength) {
    messages << QStringLiteral("Please enter a valid password");
  }
  if (form.confirmPassword.isEmpty()) messages << QStringLiteral("Please confirm your password");
  if (form.password != form.confirmPassword)
    messages << QStringLiteral("Please make sure your passwords match");
  // The photo is checked only for presence, from the kept JPEG bytes.
  if (!form.hasPhoto) messages << QStringLiteral("Please upload a profile picture");
  return messages;
}

// Each of the six demander fields must be non-empty. Only emptiness is checked here, not the ZIP's
// form, which the controller checks separately.
QStringList validateSignupStepTwoDemander(const SignupForm& form) {
  QStringList messages;
  if (form.demanderFirstName.isEmpty()) messages << QStringLiteral("Please enter your first name");
  if (form.demanderLastName.isEmpty()) messages << QStringLiteral("Please enter your last name");
  if (form.demanderZip.isEmpty()) messages << QStringLiteral("Please enter your ZIP");
  if (form.demanderCompany.isEmpty()) messages << QStringLiteral("Please enter your company");
  if (form.demanderCompanyDescription.isEmpty())
    messages << QStringLiteral("Please enter your company description");
  if (form.demanderIndustry.isEmpty()) messages << QStringLiteral("Please enter your industry");
  return messages;
}

QStringList validateSignupStepTwoProvider(const SignupForm& form) {
  QStringList messages;
  if (form.providerFirstName.isEmpty()) messages << QStringLiteral("Please enter your first name");
  if (form.providerLastName.isEmpty()) messages << QStringLiteral("Please enter your last name");
  if (form.providerZip.isEmpty()) messages << QStringLiteral("Please enter your ZIP");
  // The video, like the photo, is checked only for presence.
  if (!form.hasVideo) messages << QStringLiteral("Please upload a 22 second video pitch");
  return messages;
}

QStringList validateSignupStepThreeProvider(const SignupForm& form) {
  QStringList messages;
  if (form.providerIndustry.isEmpty()) messages << QStringLiteral("Please enter your industry");
  if (form.skills.isEmpty()) messages << QStringLiteral("Please enter your skills");
  if (form.hourlyRate.isEmpty()) messages << QStringLiteral("Please enter your hourly rate");
  if (form.experience.isEmpty()) messages << QStringLiteral("Please enter your experience");
  if (form.yearsExperience.isEmpty()) messages << QStringLiteral("Please enter your years of experience");
  // An empty tagline and an over-long one get different messages, never both.
  if (form.tagline.isEmpty()) {
    messages << QStringLiteral("Please enter your tagline");
  } else if (form.tagline.size() > kMaximumTaglineLength) {
    messages << QStringLiteral("Please enter a shorter tagline");
  }
  return messages;
}

HVParameters signupParameters(const SignupForm& form, bool provider, const QString& locationMode) {
  // The account fields come first, in this order, then the role's fields; is_provider is "1" or
  // "0".
  HVParameters parameters{{QStringLiteral("email"), form.email},
                          {QStringLiteral("password"), form.password},
                          {QStringLiteral("password_confirmation"), form.confirmPassword},
                          {QStringLiteral("is_provider"), integer(provider ? 1 : 0)},
                          {QStringLiteral("location_mode"), locationMode}};
  appendRoleParameters(parameters, form, provider);
  return parameters;
}

HVParameters linkedInSignupParameters(const SignupForm& form, bool provider, const QString& accessToken,
                                      const QString& linkedInID, const QString& locationMode) {
  // The LinkedIn request carries the token and the LinkedIn id instead of requiring a password.
  HVParameters parameters{{QStringLiteral("access_token"), accessToken},
                          {QStringLiteral("id"), linkedInID},
                          {QStringLiteral("email"), form.email},
                          {QStringLiteral("is_provider"), integer(provider ? 1 : 0)},
                          {QStringLiteral("location_mode"), locationMode}};
  // Each password is sent only when it reaches the minimum length, and the two are tested
  // separately, so a short or empty password is left out rather than sent.
  if (form.password.size() >= kMinimumPasswordLength)
    parameters.append({QStringLiteral("password"), form.password});
  if (form.confirmPassword.size() >= kMinimumPasswordLength)
    parameters.append({QStringLiteral("password_confirmation"), form.confirmPassword});
  appendRoleParameters(parameters, form, provider);
  return parameters;
}

}  // namespace accounts
