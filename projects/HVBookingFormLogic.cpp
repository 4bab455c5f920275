/*
 * Checks and texts for the hire and post forms, with no window involved. Each validate function
 * goes through its fields in order and collects the messages into a list; an empty list means
 * every field passed. Amounts go through wholeDollars, either directly or through checkAmount once
 * the text is known to be non-empty. The hire and post card checks share validateCard and differ
 * only in wording. cardFromFields turns the same fields into the payment record, and
 * firstUnitedStatesLocation picks a position from the ZIP code's geocoding results.
 */
#include "projects/HVBookingFormLogic.h"

#include <limits>

#include "platform/maps/Geocoder.h"
#include "platform/system/DateFunctions.h"

namespace projects {

// The range named here is exactly what wholeDollars accepts: 2,147,483,647 is the largest 32-bit
// signed integer.
const QString kWholeDollarsMessage =
    QStringLiteral("Please enter the amount in whole dollars, from 1 to 2,147,483,647");
const QString kInvalidZipMessage = QStringLiteral("Please enter a valid zip");
const QString kNoProjectMessage = QStringLiteral(
    "The project could not be read from the server's answer. Please check your projects "
    "before posting it again.");

namespace {

// Used by both card checks, so the hire and post forms word an expired card the same way.
const QString kExpiredMessage = QStringLiteral("The card's expiration date has passed");

// A description view shows its placeholder as real text until someone types, so that text counts
// as nothing entered.
bool isEmptyDescription(const QString& text, const QString& placeholder) {
  return text.isEmpty() || text == placeholder;
}

// At most one message per amount: empty text gets the field's own message, and non-empty text that
// wholeDollars refuses gets the shared range message.
void checkAmount(const QString& text, const QString& emptyMessage, QStringList& messages) {
  if (text.isEmpty()) {
    messages << emptyMessage;
  } else if (!wholeDollars(text)) {
    messages << kWholeDollarsMessage;
  }
}

struct CardMessages {
  QString number;
  QString cvc;
  QString expiry;
};

// The year*12+month sum turns a month and year into one count, so December of one year (y*12+12)
// comes before January of the next ((y+1)*12+1). An expiry in the current month is still accepted.
QStringList validateCard(bool inUse, const CardFields& fields, const QDateTime& now,
                         const CardMessages& texts) {
  QStringList messages;
  if (!inUse) return messages;
  if (fields.number.isEmpty()) messages << texts.number;
  if (fields.cvc.isEmpty()) messages << texts.cvc;
  // Expiry text with no picked date gets no date check at all.
  if (fields.expiry.isEmpty()) {
    messages << texts.expiry;
  } else if (fields.expiryDate) {
    const auto expiry = halvery::DateFunctions::monthAndYear(*fields.expiryDate);
    const auto current = halvery::DateFunctions::monthAndYear(now);
    if (expiry.year * 12 + expiry.month < current.year * 12 + current.month) messages << kExpiredMessage;
  }
  return messages;
}

}  // namespace

// Worked cases: " 42 " trims to "42" and gives 42. "4.5", "-3" and "4 2" fail the digit loop. "0"
// fails value < 1. "2147483648" is above the 32-bit maximum. A digit string too long for an
// unsigned 64-bit value makes toULongLong report failure.
std::optional<std::int32_t> wholeDollars(const QString& text) {
  const QString digits = text.trimmed();
  if (digits.isEmpty()) return std::nullopt;
  // Signs, decimal points and blanks inside the number are refused here, before parsing.
  for (QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok);
  if (!ok || value < 1 || value > qulonglong(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The messages follow the form's field order: title, amount, due date, description.
QStringList validateHireProject(const HireProjectFields& fields) {
  QStringList messages;
  if (fields.title.isEmpty()) messages << QStringLiteral("Please enter a project title");
  checkAmount(fields.amount, QStringLiteral("Please enter a project dollar amount"), messages);
  if (fields.dueDate.isEmpty()) messages << QStringLiteral("Please enter a due date");
  if (isEmptyDescription(fields.description, kHireDescriptionPlaceholder))
    messages << QStringLiteral("Please enter a detailed project description");
  return messages;
}

// Industry and due date are checked by flag, since the post form tracks whether each was chosen
// rather than the text.
QStringList validatePostProject(const PostProjectFields& fields) {
  QStringList messages;
  if (fields.title.isEmpty()) messages << QStringLiteral("Please enter a project title");
  if (!fields.hasIndustry) messages << QStringLiteral("Please enter an industry");
  checkAmount(fields.budget, QStringLiteral("Please enter a project dollar amount"), messages);
  if (!fields.hasDueDate) messages << QStringLiteral("Please enter a due date");
  if (fields.skills.isEmpty()) messages << QStringLiteral("Please enter skills");
  if (fields.zip.isEmpty()) messages << QStringLiteral("Please enter a zip");
  if (isEmptyDescription(fields.description, kPostDescriptionPlaceholder))
    messages << QStringLiteral("Please enter a detailed project description");
  return messages;
}

// Same checks as validatePostCard, with the hire form's wording.
QStringList validateHireCard(bool inUse, const CardFields& fields, const QDateTime& now) {
  return validateCard(
      inUse, fields, now,
      {QStringLiteral("Please enter your card number"), QStringLiteral("Please enter your CVV"),
       QStringLiteral("Please enter your expiration date")});
}

QStringList validatePostCard(bool inUse, const CardFields& fields, const QDateTime& now) {
  return validateCard(inUse, fields, now,
                      {QStringLiteral("Please enter a card number"), QStringLiteral("Please enter a CVV"),
                       QStringLiteral("Please enter an expiration date")});
}

halvery::Card cardFromFields(const CardFields& fields) {
  // Month and year stay 0 when no expiry date was picked.
  halvery::Card card{fields.number, fields.cvc, 0, 0};
  if (fields.expiryDate) {
    const auto expiry = halvery::DateFunctions::monthAndYear(*fields.expiryDate);
    card.expiryMonth = expiry.month;
    card.expiryYear = expiry.year;
  }
  return card;
}

QString hireChargeNotice(std::int32_t amount) {
  return QStringLiteral(
             "If accepted by the provider, you'll be notified and your card will be charged the total amount "
             "of $%1. This payment is stored and is released to the service provider when you mark this "
             "project as completed.")
      .arg(amount);
}

QString postChargeNotice(std::int32_t amount) {
  return QStringLiteral(
             "If this project is accepted by the selected service provider, you will be notified and charged "
             "the total amount of $%1. This payment will be stored and will only be released to the service "
             "provider when you mark the project as Complete. To proceed, please confirm below.")
      .arg(amount);
}

QString hireConfirmationMessage(const QString& fullName) {
  return QStringLiteral("Hire %1?").arg(fullName);
}

std::optional<halvery::GeoCoordinate> firstUnitedStatesLocation(const QList<halvery::Placemark>& placemarks) {
  for (const halvery::Placemark& placemark : placemarks) {
    // The first US placemark wins and later ones are ignored; an empty list, or one with no US
    // entry, gives nothing.
    if (placemark.isoCountryCode == u"US") return placemark.location;
  }
  return std::nullopt;
}

}  // namespace projects
