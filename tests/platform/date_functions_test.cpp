#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "platform/system/DateFunctions.h"

using namespace halvery;

namespace {
// Noon UTC of a calendar day, in seconds since 1970.
double noonUtc(int y, int m, int d) {
  return DateFunctions::secondsSince1970(QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc()));
}
}  // namespace

TEST(DateFunctions, ShownDatesCarryTheCalendarYearWhateverThePatternsYear) {
  struct Case {
    double when;
    const char* pattern;
    const char* locale;
    const char* expected;
  };
  const Case cases[] = {
      // Monday 29 and Sunday 28 December 2014 lie in the first week of 2015 where
      // weeks start on Sunday; the shown year is still 2014.
      {noonUtc(2014, 12, 29), "MM/dd/YY", "en_US", "12/29/14"},
      {noonUtc(2014, 12, 29), "MM/dd/YYYY", "en_US", "12/29/2014"},
      {noonUtc(2014, 12, 29), "MM/dd/yyyy", "en_US", "12/29/2014"},
      {noonUtc(2014, 12, 28), "MM/dd/YYYY", "en_US", "12/28/2014"},
      {noonUtc(2014, 12, 28), "MM/dd/YYYY", "de_DE", "12/28/2014"},
      // Friday 1 January 2016 lies in the last ISO week of 2015.
      {noonUtc(2016, 1, 1), "MM/dd/YY", "de_DE", "01/01/16"},
      {noonUtc(2015, 6, 15), "MM/dd/YY", "en_US", "06/15/15"},
      {noonUtc(2015, 6, 15), "HH:mm", "en_US", "12:00"},
      // Quoted text is shown as it stands, a doubled quote as one quote.
      {noonUtc(2014, 12, 29), "'Y' YYYY", "en_US", "Y 2014"},
      {noonUtc(2014, 12, 29), "''YY", "en_US", "'14"},
      {noonUtc(2014, 12, 29), "'Year''s end' MM/YY", "en_US", "Year's end 12/14"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateFunctions::formatDate(c.when, c.pattern, "UTC", c.locale), QString::fromUtf8(c.expected))
        << c.pattern << " " << c.locale;
  }
  // A reused formatter (a screen's) shows the same.
  EXPECT_EQ(DateFormatter("MM/dd/YYYY", "UTC", "en_US").stringFromDate(noonUtc(2014, 12, 28)), "12/28/2014");
}

TEST(DateFunctions, TimeZoneDecidesTheShownDayAndHour) {
  // 2015-01-01 03:30 UTC is still New Year's Eve in New York.
  const double when =
      DateFunctions::secondsSince1970(QDateTime(QDate(2015, 1, 1), QTime(3, 30), QTimeZone::utc()));
  DateFormatter utc("MM/dd/yyyy HH:mm", "UTC", "en_US");
  DateFormatter newYork("MM/dd/yyyy HH:mm", "America/New_York", "en_US");
  EXPECT_EQ(utc.stringFromDate(when), "01/01/2015 03:30");
  EXPECT_EQ(newYork.stringFromDate(when), "12/31/2014 22:30");
  EXPECT_EQ(newYork.stringFromDate(QDateTime::fromSecsSinceEpoch(qint64(when), QTimeZone::utc())),
            "12/31/2014 22:30");
  EXPECT_EQ(newYork.stringFromDate(QDateTime()), "");

  const auto utcMonth = DateFunctions::monthAndYear(when, "UTC");
  EXPECT_EQ(utcMonth.month, 1);
  EXPECT_EQ(utcMonth.year, 2015);
  const auto nyMonth = DateFunctions::monthAndYear(when, "America/New_York");
  EXPECT_EQ(nyMonth.month, 12);
  EXPECT_EQ(nyMonth.year, 2014);
}

TEST(DateFunctions, LongDateStyle) {
  EXPECT_EQ(
      DateFunctions::formatDateStyle(noonUtc(2014, 12, 29), DateFunctions::DateStyle::Long, "UTC", "en_US"),
      "December 29, 2014");
}

TEST(DateFunctions, SameDayAndToday) {
  const double lateEvening = DateFunctions::secondsSince1970(
      QDateTime(QDate(2015, 3, 10), QTime(23, 59, 59), QTimeZone("America/New_York")));
  const double nextMorning = lateEvening + 2;
  EXPECT_FALSE(DateFunctions::isSameDay(lateEvening, nextMorning, "America/New_York"));
  EXPECT_TRUE(DateFunctions::isSameDay(lateEvening, nextMorning, "UTC"));
  EXPECT_TRUE(DateFunctions::isSameDay(lateEvening, lateEvening - 3600, "America/New_York"));

  const double now = DateFunctions::nowSeconds();
  EXPECT_TRUE(DateFunctions::isToday(now, "UTC"));
  EXPECT_TRUE(DateFunctions::isToday(QDateTime::currentDateTime()));
  EXPECT_FALSE(DateFunctions::isToday(now - 2 * 86400, "UTC"));
  EXPECT_FALSE(DateFunctions::isToday(QDateTime()));
}
