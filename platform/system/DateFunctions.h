#pragma once
// Dates shown on screen: Unicode date patterns (UTS #35) formatted by ICU.
// A shown date always carries its calendar year: a week-numbering year ("Y",
// "YY", "YYYY") in a pattern is shown as the calendar year ("y", "yy", "yyyy"),
// so 12/28/2014 never reads as 2015.
// An empty time zone id means the device's zone; an empty locale name the device's locale.

#include <QString>
#include <memory>

class QDateTime;

namespace halvery {

// A reusable formatter for one pattern (like a screen's date formatter field).
class DateFormatter {
 public:
  explicit DateFormatter(const QString& pattern, const QString& timeZoneId = {},
                         const QString& localeName = {});
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  // The pattern as given (before the week-numbering year became the calendar year).
  QString pattern() const { return m_pattern; }
  // Seconds since 1970.
  QString stringFromDate(double secondsSince1970) const;
  // An invalid date gives the empty text.
  QString stringFromDate(const QDateTime& date) const;

 private:
  struct Impl;
  QString m_pattern;
  std::unique_ptr<Impl> m_impl;
};

namespace DateFunctions {

enum class DateStyle { Short, Medium, Long, Full };

QString formatDate(double secondsSince1970, const QString& pattern, const QString& timeZoneId = {},
                   const QString& localeName = {});
QString formatDate(const QDateTime& date, const QString& pattern, const QString& timeZoneId = {},
                   const QString& localeName = {});
// The locale's own date style ("December 29, 2014" for Long in en_US); no time.
QString formatDateStyle(double secondsSince1970, DateStyle style, const QString& timeZoneId = {},
                        const QString& localeName = {});

// Whether both instants fall on the same calendar day in the zone.
bool isSameDay(double secondsA, double secondsB, const QString& timeZoneId = {});
// Whether the instant falls on the current calendar day in the zone.
bool isToday(double secondsSince1970, const QString& timeZoneId = {});
bool isToday(const QDateTime& date, const QString& timeZoneId = {});

struct MonthYear {
  int month = 0;  // 1 to 12
  int year = 0;   // calendar (not week-numbering) year
};
MonthYear monthAndYear(double secondsSince1970, const QString& timeZoneId = {});
MonthYear monthAndYear(const QDateTime& date, const QString& timeZoneId = {});

double secondsSince1970(const QDateTime& date);
double nowSeconds();

}  // namespace DateFunctions
}  // namespace halvery
