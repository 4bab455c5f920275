/*
 * Copies a LinkedIn profile into form values: e-mail only when step-one fields are overridden, the
 * talent texts only for a provider, and the hourly rate in every case.
 */
#include "accounts/LinkedInProfileData.h"

#include <QStringList>

namespace accounts {

LinkedInFormFill linkedInFormFill(const HVLinkedInProfile& profile, bool provider,
                                  bool overrideStepOneFields) {
  LinkedInFormFill fill;
  if (overrideStepOneFields) fill.email = profile.email;
  if (profile.name) {
    // Example: "Anna Maria Lee" gives first name Anna and last name Lee; middle words are dropped.
    const QStringList pieces = profile.name->split(u' ', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
      fill.firstName = pieces.first();
      fill.lastName = pieces.last();
    }
  }
  if (provider) fill.tagline = profile.description;
  if (provider) fill.experience = profile.experience;
  fill.hourlyRate = profile.hourlyRate;
  if (provider) fill.summary = profile.summary;
  return fill;
}

}  // namespace accounts
