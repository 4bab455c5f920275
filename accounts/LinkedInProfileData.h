#pragma once
// The LinkedIn profile data that the backend returns for an account not yet
// registered, read into what it puts into the sign-up form.

#include <QString>

#include <optional>

#include "app/requests/HVAccountRequests.h"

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

// The name split at blanks gives the first piece as first name and the last
// as last name (one word fills both).
LinkedInFormFill linkedInFormFill(const HVLinkedInProfile& profile, bool provider,
                                  bool overrideStepOneFields);

}  // namespace accounts
