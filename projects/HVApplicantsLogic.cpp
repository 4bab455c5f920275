/*
 * Pure functions that turn a booking and its applicant list into the applicants screen's sections,
 * header titles, row counts and row people, plus the distance and description text of a person's
 * row.
 */
#include "projects/HVApplicantsLogic.h"

#include "app/HVBooking.h"
#include "app/HVUser.h"

namespace HVApplicantsLogic {

QList<Section> sections(bool hasProvider, bool showApplicants, bool showDemanderAndProvider) {
  // Without the parties, the applicants section appears even when showApplicants is false.
  if (!showDemanderAndProvider) return {Section::Applicants};
  // For example, hasProvider=false with showApplicants=true gives [Demander, Applicants].
  QList<Section> result{Section::Demander};
  if (hasProvider) result.append(Section::Provider);
  if (showApplicants) result.append(Section::Applicants);
  return result;
}

QString headerTitle(Section section) {
  switch (section) {
    case Section::Demander:
      return QStringLiteral("Demander");
    case Section::Provider:
      return QStringLiteral("Provider");
    case Section::Applicants:
      break;
  }
  return QStringLiteral("Applicants");
}

std::shared_ptr<HVUser> personAt(const HVBooking& booking, const QList<std::shared_ptr<HVUser>>& applicants,
                                 Section section, int row) {
  switch (section) {
    case Section::Demander:
      return booking.demander();
    case Section::Provider:
      return booking.provider;
    case Section::Applicants:
      break;
  }
  // A row out of range gives null rather than failing, so callers must handle a missing person.
  return row >= 0 && row < applicants.size() ? applicants[row] : nullptr;
}

int rowsIn(Section section, const QList<std::shared_ptr<HVUser>>& applicants) {
  // Each party section always has one row, even when personAt gives null for it.
  return section == Section::Applicants ? static_cast<int>(applicants.size()) : 1;
}

QString addressLine(const HVUser& person, bool signedIn) {
  if (!signedIn || !person.distanceFrom) return QString();  // no distance without both places
  return QStringLiteral("%1 MILES AWAY").arg(*person.distanceFrom);
}

QString descriptionOf(const HVUser& person) {
  // A provider's own description is returned even when it is empty.
  if (person.isProvider) return person.userDescription;
  return person.userCompanyDescription.isEmpty() ? QString() : person.userCompanyDescription;
}

}  // namespace HVApplicantsLogic
