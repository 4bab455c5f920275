/*
 * Turns seconds since 1970 into shown dates and calendar fields with ICU. Qt text crosses to ICU
 * as UTF-16 units without conversion. Formatters and calendars are built from a pattern or style,
 * a zone and a locale, with the device's zone and locale standing in for empty names. A failure
 * gives the empty text, false or a zeroed MonthYear instead of an error.
 */
#include "platform/system/DateFunctions.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QDateTime>
#include <QLocale>
#include <array>

namespace halvery {

namespace {

icu::UnicodeString toIcu(const QString& text) {
  // Both sides store UTF-16 units, so the buffer passes as it is; the length counts units, not
  // characters.
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::TimeZone* makeZone(const QString& timeZoneId) {
  // The caller owns the zone returned; each use below hands it to an ICU object that adopts it.
  if (timeZoneId.isEmpty()) return icu::TimeZone::createDefault();
  return icu::TimeZone::createTimeZone(toIcu(timeZoneId));
}

icu::Locale makeLocale(const QString& localeName) {
  // An empty name takes the device's locale name from QLocale, such as "en_US".
  QString name = localeName.isEmpty() ? QLocale().name() : localeName;
  // Qt's "C" locale has no ICU twin; ICU's POSIX English is the closest.
  if (name == QLatin1String("C")) name = QStringLiteral("en_US_POSIX");
  return icu::Locale::createCanonical(name.toUtf8().constData());
}

// Days, months and years are Gregorian whatever the locale's own calendar: card expiry
// months and years go to the payment service as such.
std::unique_ptr<icu::Calendar> makeCalendar(const QString& timeZoneId) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar adopts the zone from makeZone.
  auto calendar = std::make_unique<icu::GregorianCalendar>(makeZone(timeZoneId), status);
  // Callers read a null calendar as false or as an empty MonthYear.
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

// "Y" outside quoted text becomes "y"; quoted text ('...', '' for a quote) stays.
QString withCalendarYear(const QString& pattern) {
  QString result = pattern;
  bool quoted = false;
  for (QChar& c : result) {
    if (c == u'\'') {
      // A doubled quote toggles twice and so leaves the state as it was: in "'Year' YYYY" only the
      // unquoted Ys change, giving "'Year' yyyy".
      quoted = !quoted;
    } else if (!quoted && c == u'Y') {
      c = u'y';
    }
  }
  return result;
}

UDate toUDate(double secondsSince1970) {
  // UDate counts milliseconds as a double: 1.5 seconds gives 1500.0.
  return secondsSince1970 * 1000.0;
}

}  // namespace

struct DateFormatter::Impl {
  // Stays null when ICU rejected the pattern or the locale; stringFromDate then returns the empty
  // text.
  std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const QString& pattern, const QString& timeZoneId, const QString& localeName)
    : m_pattern(pattern), m_impl(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU gets the rewritten pattern, while m_pattern keeps the one given.
  auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(withCalendarYear(pattern)),
                                                        makeLocale(localeName), status);
  if (U_FAILURE(status)) return;
  // The formatter adopts and owns the zone.
  format->adoptTimeZone(makeZone(timeZoneId));
  m_impl->format = std::move(format);
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::stringFromDate(double secondsSince1970) const {
  if (!m_impl->format) return {};
  icu::UnicodeString out;
  m_impl->format->format(toUDate(secondsSince1970), out);
  return fromIcu(out);
}

QString DateFormatter::stringFromDate(const QDateTime& date) const {
  if (!date.isValid()) return {};
  return stringFromDate(DateFunctions::secondsSince1970(date));
}

namespace DateFunctions {

double secondsSince1970(const QDateTime& date) {
  // Milliseconds divided by 1000, so fractions of a second survive.
  return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}

double nowSeconds() {
  return secondsSince1970(QDateTime::currentDateTimeUtc());
}

QString formatDate(double seconds, const QString& pattern, const QString& timeZoneId,
                   const QString& localeName) {
  // A new formatter is built on every call; a DateFormatter kept for repeated use is built once.
  return DateFormatter(pattern, timeZoneId, localeName).stringFromDate(seconds);
}

QString formatDate(const QDateTime& date, const QString& pattern, const QString& timeZoneId,
                   const QString& localeName) {
  return DateFormatter(pattern, timeZoneId, localeName).stringFromDate(date);
}

QString formatDateStyle(double seconds, DateStyle style, const QString& timeZoneId,
                        const QString& localeName) {
  icu::DateFormat::EStyle icuStyle = icu::DateFormat::kShort;
  switch (style) {
    case DateStyle::Short:
      icuStyle = icu::DateFormat::kShort;
      break;
    case DateStyle::Medium:
      icuStyle = icu::DateFormat::kMedium;
      break;
    case DateStyle::Long:
      icuStyle = icu::DateFormat::kLong;
      break;
    case DateStyle::Full:
      icuStyle = icu::DateFormat::kFull;
      break;
  }
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icuStyle, makeLocale(localeName)));
  if (!format) return {};
  format->adoptTimeZone(makeZone(timeZoneId));
  icu::UnicodeString out;
  format->format(toUDate(seconds), out);
  return fromIcu(out);
}

bool isSameDay(double secondsA, double secondsB, const QString& timeZoneId) {
  auto calendar = makeCalendar(timeZoneId);
  if (!calendar) return false;
  UErrorCode status = U_ZERO_ERROR;
  // ICU calls do nothing once status holds a failure, so the single check at the end covers both
  // readings.
  auto fields = [&](double seconds) {
    calendar->setTime(toUDate(seconds), status);
    // The extended year keeps years before year 1 apart, which the plain year with its era would
    // not.
    return std::array<int32_t, 3>{calendar->get(UCAL_EXTENDED_YEAR, status),
                                  calendar->get(UCAL_MONTH, status), calendar->get(UCAL_DATE, status)};
  };
  const auto a = fields(secondsA);
  const auto b = fields(secondsB);
  return U_SUCCESS(status) && a == b;
}

bool isToday(double seconds, const QString& timeZoneId) {
  return isSameDay(seconds, nowSeconds(), timeZoneId);
}

bool isToday(const QDateTime& date, const QString& timeZoneId) {
  return date.isValid() && isToday(secondsSince1970(date), timeZoneId);
}

MonthYear monthAndYear(double seconds, const QString& timeZoneId) {
  auto calendar = makeCalendar(timeZoneId);
  if (!calendar) return {};
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(toUDate(seconds), status);
  // ICU months count from 0, so December reads 11 and becomes 12.
  MonthYear result{calendar->get(UCAL_MONTH, status) + 1, calendar->get(UCAL_EXTENDED_YEAR, status)};
  // Any failure gives month 0 and year 0.
  return U_SUCCESS(status) ? result : MonthYear{};
}

MonthYear monthAndYear(const QDateTime& date, const QString& timeZoneId) {
  if (!date.isValid()) return {};
  return monthAndYear(secondsSince1970(date), timeZoneId);
}

}  // namespace DateFunctions
}  // namespace halvery
