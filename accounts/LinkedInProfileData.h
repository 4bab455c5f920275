#pragma once
// The LinkedIn profile data that the backend returns for an account not yet
// registered, read into what it puts into the sign-up form.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace accounts {

// Each text is set only when the profile gives it in the kind read.
struct LinkedInFormFill {
  std::optional<QString> email;  // only when the step-one fields are overridden
  std::optional<QString> firstName;
  std::optional<QString> lastName;
  std::optional<QString> tagline;     // talent only
  std::optional<QString> experience;  // talent only
  std::optional<QString> hourlyRate;  // whatever the role
  std::optional<QString> summary;     // talent only
};

// "name" split at blanks gives the first piece as first name and the last as
// last name (one word fills both); "hourly_rate" counts only as a whole number.
LinkedInFormFill linkedInFormFill(const QJsonObject& data, bool provider, bool overrideStepOneFields);

// "linkedin_id" as the LinkedIn sign-up sends it: a text as it is, a whole
// number in decimal, anything else empty.
QString linkedInIDText(const QJsonObject& data);

}  // namespace accounts
