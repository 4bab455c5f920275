#pragma once
// The list of the applicants screen, without widgets: which sections it has
// (the demander, the provider, the applicants) and which person each row shows.

#include <QList>
#include <QString>

#include <memory>

class HVBooking;
class HVUser;

namespace HVApplicantsLogic {

enum class Section { Demander, Provider, Applicants };

// With the parties: the demander, the provider when the project has one, and
// the applicants when they are shown. Without: the applicants alone.
QList<Section> sections(bool hasProvider, bool showApplicants, bool showDemanderAndProvider);
// "Demander", "Provider", "Applicants".
QString headerTitle(Section section);

constexpr int kHeaderHeight = 40;
constexpr int kRowHeight = 120;

// The person of a row of a section: the demander, the provider, or the
// applicant at the row; null where there is none.
std::shared_ptr<HVUser> personAt(const HVBooking& booking, const QList<std::shared_ptr<HVUser>>& applicants,
                                 Section section, int row);
// Rows of a section: one for each party, one per applicant.
int rowsIn(Section section, const QList<std::shared_ptr<HVUser>>& applicants);

// "5 MILES AWAY" while someone is signed in, else empty.
QString addressLine(const HVUser& person, bool signedIn);
// A provider's description; a demander's company description.
QString descriptionOf(const HVUser& person);

}  // namespace HVApplicantsLogic
