#pragma once
// The sign-up form without a window: what its steps hold, the check of each
// step with its messages in order, and the parameters of the e-mail and the
// LinkedIn sign-up.

#include <QString>
#include <QStringList>

#include <memory>

#include "app/HVNetworkHandler.h"

class HVSchool;
class HVWorkCategory;

namespace accounts {

struct SignupForm {
  // Step one.
  QString email;
  QString password;
  QString confirmPassword;
  bool hasPhoto = false;
  bool wantsToBeProvider = false;  // the role chosen last at step one

  // Client step two.
  QString demanderFirstName;
  QString demanderLastName;
  QString demanderZip;
  QString demanderCompany;
  QString demanderCompanyDescription;
  QString demanderIndustry;  // the industry field's text

  // Talent steps two and three.
  QString providerFirstName;
  QString providerLastName;
  QString providerZip;
  bool hasVideo = false;
  QString providerIndustry;
  QString skills;
  QString hourlyRate;
  QString experience;
  QString yearsExperience;
  QString tagline;
  QString portfolio;
  QString summary;

  // Each role keeps its own industry, so the one sent always belongs to the
  // role being signed up.
  std::shared_ptr<HVWorkCategory> demanderCategory;
  std::shared_ptr<HVWorkCategory> providerCategory;
  std::shared_ptr<HVSchool> school;
};

constexpr int kMinimumPasswordLength = 5;
constexpr int kMaximumTaglineLength = 160;

QStringList validateSignupStepOne(const SignupForm& form);
QStringList validateSignupStepTwoDemander(const SignupForm& form);
QStringList validateSignupStepTwoProvider(const SignupForm& form);
QStringList validateSignupStepThreeProvider(const SignupForm& form);

// "user/signup" for the role of `provider`.
HVParameters signupParameters(const SignupForm& form, bool provider, const QString& locationMode);

// "user/linkedin_signup": the LinkedIn token and identifier, the step-one
// e-mail, the role and mode, the step-one password and confirmation only when
// each holds at least five characters, then the role's parameters as above.
HVParameters linkedInSignupParameters(const SignupForm& form, bool provider, const QString& accessToken,
                                      const QString& linkedInID, const QString& locationMode);

}  // namespace accounts
