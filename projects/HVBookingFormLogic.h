#pragma once
// The hire and post forms without a window: the checks of each step with
// their messages in order, whole-dollar amounts, the charge notices, the card
// record and the ZIP code's place.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/maps/GeoCoordinate.h"
#include "platform/networking/CardPaymentClient.h"

namespace halvery {
struct Placemark;
}

namespace projects {

// What the description views show, and count as empty, before anything is typed.
inline const QString kHireDescriptionPlaceholder = QStringLiteral("DESCRIPTION OF PROJECT");
inline const QString kPostDescriptionPlaceholder = QStringLiteral("Description of project");

// The hire amount and the post budget: whole dollars that fit the backend's
// 32-bit integers. Digits only (blanks around them are dropped); anything
// else, zero or a larger number has no amount.
std::optional<std::int32_t> wholeDollars(const QString& text);
extern const QString kWholeDollarsMessage;

struct HireProjectFields {
  QString title;
  QString amount;
  QString dueDate;  // the field's text
  QString description;
};
QStringList validateHireProject(const HireProjectFields& fields);

struct PostProjectFields {
  QString title;
  bool hasIndustry = false;
  QString budget;
  bool hasDueDate = false;
  QString skills;
  QString zip;
  QString description;
};
QStringList validatePostProject(const PostProjectFields& fields);

struct CardFields {
  QString number;
  QString cvc;
  QString expiry;  // the field's text
  std::optional<QDateTime> expiryDate;
};
// Nothing when the card fields are not in use. An expiry month before the
// month of `now` is refused.
QStringList validateHireCard(bool inUse, const CardFields& fields, const QDateTime& now);
QStringList validatePostCard(bool inUse, const CardFields& fields, const QDateTime& now);

// The card record: the typed number and CVC, and the month and year of the
// picked expiry date in the current calendar.
halvery::Card cardFromFields(const CardFields& fields);

QString hireChargeNotice(std::int32_t amount);
QString postChargeNotice(std::int32_t amount);
// "Hire %@?" with the provider's full name.
QString hireConfirmationMessage(const QString& fullName);

// The position of the first placemark in the United States (by its ISO
// country code), if any.
std::optional<halvery::GeoCoordinate> firstUnitedStatesLocation(const QList<halvery::Placemark>& placemarks);
extern const QString kInvalidZipMessage;

// Said when the backend took the post but its answer holds no project.
extern const QString kNoProjectMessage;

}  // namespace projects
