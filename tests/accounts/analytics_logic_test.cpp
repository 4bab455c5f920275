// The statistics screen's logic: timeframes, the request, reading an answer by
// role, money, the graph inputs and their axis titles.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "accounts/HVAnalytics.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/system/DateFunctions.h"

namespace {

// The figures of the role in a reply whose "response" is `response`.
HVAnalytics::Figures figuresOf(const char* response, bool provider) {
  // The text is wrapped under a "response" key, the shape HVStatsShow::decode reads from a backend
  // reply. Text that does not parse to an object gives an empty QJsonObject, which reads like
  // "{}".
  const QJsonObject reply{{"response", QJsonDocument::fromJson(response).object()}};
  // figuresForRole reads the provider's keys when `provider` is true and the demander's keys
  // otherwise, from one decoded answer.
  return HVAnalytics::figuresForRole(HVStatsShow::decode(reply), provider);
}

// Builds a series of points 86400 seconds (one day) apart, starting at `firstDate` in UTC, each
// with its position as its index. For example, {2.9, 1.2} gives index 0 at firstDate and index 1
// at firstDate + 86400.
HVAnalytics::Series seriesOf(const QList<double>& values, double firstDate = 1700000000) {
  HVAnalytics::Series series;
  for (int i = 0; i < values.size(); ++i) {
    HVAnalytics::Point point;
    point.index = i;
    point.date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(firstDate) + i * 86400, Qt::UTC);
    point.value = values[i];
    series.append(point);
  }
  return series;
}

}  // namespace

TEST(AnalyticsLogic, TimeframeOfEachOptionAndNothingForOtherTexts) {
  const QStringList& options = HVAnalytics::timeframeOptions();
  ASSERT_EQ(options, QStringList({"Since One Week", "Since One Month", "Since One Year"}));
  EXPECT_EQ(HVAnalytics::timeframeForOption(options[0]), 7);
  EXPECT_EQ(HVAnalytics::timeframeForOption(options[1]), 28);
  // Each option gives its own count of days. Any other text gives no timeframe, including a null
  // QString, so a caller must handle std::nullopt rather than fall back to a default.
  EXPECT_EQ(HVAnalytics::timeframeForOption(options[2]), 365);
  EXPECT_EQ(HVAnalytics::timeframeForOption("Since One Day"), std::nullopt);
  EXPECT_EQ(HVAnalytics::timeframeForOption(QString()), std::nullopt);
}

// The token holds '&' and the expected value keeps it as given, so parameters() returns the values
// unescaped. They come in the order user_id, token, timeframe, with the numbers as text.
TEST(AnalyticsLogic, RequestCarriesUserTokenAndTimeframeInOrder) {
  HVUser user;
  user.userID = 42;
  user.userToken = "t0k&n";
  const HVParameters expected{{"user_id", "42"}, {"token", "t0k&n"}, {"timeframe", "365"}};
  EXPECT_EQ(HVStatsShow{365}.parameters(hvCredentialsOf(user)), expected);
}

// The answer carries keys of both roles. As a provider, only the provided_* counts, "unpaid" as
// the balance and "paid" as total earnings must be read. The second element has no
// demanded_bookings, and it must still count as a period.
TEST(AnalyticsLogic, ProviderAnswerGivesCountsMoneyWithCentsAndFiveSeries) {
  const auto figures = figuresOf(R"({
      "provided_bookings_current": 3, "provided_bookings_completed": 12,
      "demanded_bookings_current": 99,
      "unpaid": 1234567.89, "paid": 150.75,
      "stats": [
        {"date": 1700000000, "provided_bookings": 1, "favourited_by_demanders": 2, "earnings": 150.75,
         "profile_views": 4, "video_views": 5, "demanded_bookings": 9},
        {"date": 1700086400, "provided_bookings": 0, "favourited_by_demanders": 0, "earnings": 0,
         "profile_views": 7, "video_views": 1}]})",
                                 true);
  EXPECT_EQ(figures.currentBookings, 3);
  EXPECT_EQ(figures.completedBookings, 12);
  EXPECT_EQ(HVAnalytics::moneyText(figures.currentBalance), "$1234567.89");
  EXPECT_EQ(HVAnalytics::moneyText(figures.totalEarnings), "$150.75");
  // A provider gets five series: earnings, bookings, favourites, profile views and video views.
  ASSERT_EQ(figures.allStats.size(), 5);
  const HVAnalytics::Series earnings = figures.allStats.value(HVAnalytics::kEarnings);
  // There is one point per "stats" element, indexed from 0 in the answer's order.
  ASSERT_EQ(earnings.size(), 2);
  EXPECT_EQ(earnings[0].index, 0);
  EXPECT_EQ(earnings[1].index, 1);
  EXPECT_EQ(earnings[0].date, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
  EXPECT_DOUBLE_EQ(earnings[0].value, 150.75);
  // The first element has demanded_bookings 9, so reading 1 shows the bookings series follows
  // provided_bookings.
  EXPECT_DOUBLE_EQ(figures.allStats.value(HVAnalytics::kBookings)[0].value, 1);  // provided, not demanded
  EXPECT_DOUBLE_EQ(figures.allStats.value(HVAnalytics::kFavourites)[0].value, 2);
  EXPECT_DOUBLE_EQ(figures.allStats.value(HVAnalytics::kProfileViews)[1].value, 7);
  EXPECT_DOUBLE_EQ(figures.allStats.value(HVAnalytics::kVideoViews)[1].value, 1);
}

// As a demander, the counts come from demanded_bookings_* and provided_bookings_current (8) is
// ignored. "paid" becomes total earnings, printed with two decimals as $3200.00.
TEST(AnalyticsLogic, DemanderAnswerGivesTwoSeriesFromDemanderKeys) {
  const auto figures = figuresOf(R"({
      "demanded_bookings_current": 2, "demanded_bookings_completed": 5, "provided_bookings_current": 8,
      "paid": 3200, "stats": [{"date": 1700000000, "demanded_bookings": 3, "provided_bookings": 6,
                               "profile_views": 11}]})",
                                 false);
  EXPECT_EQ(figures.currentBookings, 2);
  EXPECT_EQ(figures.completedBookings, 5);
  EXPECT_EQ(HVAnalytics::moneyText(figures.totalEarnings), "$3200.00");
  // A demander gets only the bookings and profile views series.
  EXPECT_EQ(figures.allStats.keys().size(), 2);
  // The value is 3, from demanded_bookings, and not the provided 6 of the same element.
  EXPECT_DOUBLE_EQ(figures.allStats.value(HVAnalytics::kBookings)[0].value, 3);
  EXPECT_DOUBLE_EQ(figures.allStats.value(HVAnalytics::kProfileViews)[0].value, 11);
}

TEST(AnalyticsLogic, MissingOrMistypedValuesReadAsZero) {
  const auto figures = figuresOf(R"({
      "provided_bookings_current": "3", "unpaid": null,
      "stats": [{"profile_views": "4"}, 7]})",
                                 true);
  // "3" is a string, so the current bookings count reads 0 rather than being converted.
  EXPECT_EQ(figures.currentBookings, 0);
  EXPECT_EQ(figures.completedBookings, 0);
  // overviewLines gives four lines in a fixed order: balance, earnings, current projects,
  // completed projects. Even when the values are missing, each line's text is its caption, one
  // space, then its value.
  const auto lines = HVAnalytics::overviewLines(figures);
  EXPECT_EQ(lines[0].text(), "Current Balance: $0.00");
  EXPECT_EQ(lines[1].text(), "Total Earnings: $0.00");
  EXPECT_EQ(lines[2].text(), "Current Projects: 0");
  EXPECT_EQ(lines[3].text(), "Completed Projects: 0");
  // Every element is a period, also one that is not an object; a missing date stays invalid.
  const auto views = figures.allStats.value(HVAnalytics::kProfileViews);
  // The bare 7 still counts as a period, so the array of two elements gives two points.
  ASSERT_EQ(views.size(), 2);
  EXPECT_FALSE(views[0].date.isValid());
  EXPECT_EQ(views[0].value, 0);
}

// moneyText prints "$" and exactly two decimals, with no thousands separators. A minus follows the
// dollar sign. A value with many integer digits, such as 16777217.01, keeps both its whole part
// and its cents.
TEST(AnalyticsLogic, MoneyKeepsItsCents) {
  const QList<std::pair<double, const char*>> cases{{0, "$0.00"},
                                                    {0.1, "$0.10"},
                                                    {2400, "$2400.00"},
                                                    {999.99, "$999.99"},
                                                    {1234567.89, "$1234567.89"},
                                                    {-12.5, "$-12.50"},
                                                    {16777217.01, "$16777217.01"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(HVAnalytics::moneyText(amount), text) << amount;
}

// The caption keeps its colon, the value holds the money or count, and text() joins the two with
// one space.
TEST(AnalyticsLogic, OverviewLinesSplitCaptionAndValue) {
  HVAnalytics::Figures figures;
  figures.currentBalance = 2400;
  figures.totalEarnings = 3200.5;
  figures.currentBookings = 1;
  figures.completedBookings = 14;
  const auto lines = HVAnalytics::overviewLines(figures);
  EXPECT_EQ(lines[0].caption, "Current Balance:");
  EXPECT_EQ(lines[0].value, "$2400.00");
  EXPECT_EQ(lines[1].text(), "Total Earnings: $3200.50");
  EXPECT_EQ(lines[2].text(), "Current Projects: 1");
  EXPECT_EQ(lines[3].text(), "Completed Projects: 14");
}

TEST(AnalyticsLogic, HighestValueTitleIsTruncatedInTheGraphsFormat) {
  // The zone and locale are fixed, so the titles do not depend on the machine that runs the test.
  const halvery::DateFormatter formatter("MM/dd/YY", "UTC", "en_US");
  const auto& specs = HVAnalytics::graphSpecs();
  // The value titles are the highest value truncated toward zero, then zero, each with the spec's
  // prefix. With specs[0], {2.9, 1.2} gives "2" and "0"; with specs[2], whose prefix is "$",
  // {12.5, 150.75, 3} gives "$150" and "$0".
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({2.9, 1.2}), specs[0], formatter).valueTitles,
            QStringList({"2", "0"}));
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({12.5, 150.75, 3}), specs[2], formatter).valueTitles,
            QStringList({"$150", "$0"}));
  // Counts past single precision keep every digit.
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({16777217}), specs[1], formatter).valueTitles,
            QStringList({"16777217", "0"}));
  const auto input = HVAnalytics::graphInput(seriesOf({1, 0.5}), specs[0], formatter);
  // The points are (index, value), so x is the period's position and not its date.
  EXPECT_EQ(input.points, QList<QPointF>({{0, 1}, {1, 0.5}}));
}

TEST(AnalyticsLogic, DateTitlesAreFirstMiddleAndLastPeriod) {
  const halvery::DateFormatter formatter("MM/dd/YY", "UTC", "en_US");
  const auto& spec = HVAnalytics::graphSpecs()[0];
  // 11/14/2023 00:00 UTC onwards, one day apart.
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({1, 2, 3}, 1699920000), spec, formatter).dateTitles,
            QStringList({"11/14/23", "11/15/23", "11/16/23"}));
  // The titles are the periods at indexes 0, size/2 and size-1. Four periods give indexes 0, 2 and
  // 3, so 11/15 is skipped; one period gives the same date three times.
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({1, 2, 3, 4}, 1699920000), spec, formatter).dateTitles,
            QStringList({"11/14/23", "11/16/23", "11/17/23"}));
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({1}, 1699920000), spec, formatter).dateTitles,
            QStringList({"11/14/23", "11/14/23", "11/14/23"}));
  // Sunday 12/31/2023 lies in 2024's first week in en_US; its title keeps its own year.
  EXPECT_EQ(HVAnalytics::graphInput(seriesOf({1}, 1703980800), spec, formatter).dateTitles.first(),
            "12/31/23");
}

TEST(AnalyticsLogic, EmptyStatisticsGiveNoDateTitlesAndNoPoints) {
  // No zone or locale is given here; with no dates to format, none is needed.
  const halvery::DateFormatter formatter("MM/dd/YY");
  const auto figures = figuresOf(R"({"stats": []})", true);
  for (const auto& spec : HVAnalytics::graphSpecs()) {
    // An empty list gives each spec an empty series. Its value titles are still two zeros carrying
    // the spec's prefix.
    const auto input = HVAnalytics::graphInput(figures.allStats.value(spec.seriesKey), spec, formatter);
    EXPECT_TRUE(input.dateTitles.isEmpty()) << spec.title.toStdString();
    EXPECT_TRUE(input.points.isEmpty());
    EXPECT_EQ(input.valueTitles, QStringList({spec.valuePrefix + "0", spec.valuePrefix + "0"}));
  }
  // A missing list reads as an empty one.
  const auto none = figuresOf("{}", false);
  // "{}" has no "stats" key at all, read here with the demander's role.
  EXPECT_TRUE(none.allStats.value(HVAnalytics::kBookings).isEmpty());
}
