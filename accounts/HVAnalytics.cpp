/*
 * Turns a statistics reply into what the statistics screen shows, through plain functions that
 * keep no state of their own. extract copies one field of every period into a keyed series through
 * a pointer to member, and the two role functions choose which fields go in. figuresForRole picks
 * the role's booking counts and adds the money totals. The timeframe and graph tables are
 * function-local statics built once, and graphInput turns one series and its spec into points and
 * axis titles.
 */
#include "accounts/HVAnalytics.h"

#include <initializer_list>

#include "accounts/HVGraphLayout.h"
#include "platform/system/DateFunctions.h"

namespace HVAnalytics {

namespace {

using Figure = double HVStatisticsPeriod::*;

// One series per (series key, figure), one point per period in order.
AllStats extract(const QList<HVStatisticsPeriod>& periods,
                 std::initializer_list<QPair<QString, Figure>> keys) {
  AllStats all;
  for (const auto& [seriesKey, figure] : keys) {
    Series series;
    series.reserve(periods.size());
    for (qsizetype i = 0; i < periods.size(); ++i)
      series.append(Point{static_cast<int>(i), periods[i].date, periods[i].*figure});
    all.insert(seriesKey, series);
  }
  return all;
}

}  // namespace

const QStringList& timeframeOptions() {
  static const QStringList options{QStringLiteral("Since One Week"), QStringLiteral("Since One Month"),
                                   QStringLiteral("Since One Year")};
  return options;
}

std::optional<int> timeframeForOption(const QString& option) {
  // These days run parallel to timeframeOptions, so "Since One Month" is index 1 and gives 28
  // days.
  static const int days[] = {7, 28, 365};
  const qsizetype index = timeframeOptions().indexOf(option);
  // Any text that is not one of the options gives no timeframe.
  if (index < 0) return std::nullopt;
  return days[index];
}

AllStats extractProviderAnalyticsData(const QList<HVStatisticsPeriod>& periods) {
  return extract(periods, {{kBookings, &HVStatisticsPeriod::providedBookings},
                           {kProfileViews, &HVStatisticsPeriod::profileViews},
                           {kEarnings, &HVStatisticsPeriod::earnings},
                           {kFavourites, &HVStatisticsPeriod::favouritedByDemanders},
                           {kVideoViews, &HVStatisticsPeriod::videoViews}});
}

AllStats extractDemanderAnalyticsData(const QList<HVStatisticsPeriod>& periods) {
  // A demander gets only two series, with bookings taken from demandedBookings; lookups of the
  // other three keys find nothing.
  return extract(periods, {{kBookings, &HVStatisticsPeriod::demandedBookings},
                           {kProfileViews, &HVStatisticsPeriod::profileViews}});
}

Figures figuresForRole(const HVStatistics& statistics, bool provider) {
  Figures figures;
  figures.currentBookings =
      provider ? statistics.providedBookingsCurrent : statistics.demandedBookingsCurrent;
  figures.completedBookings =
      provider ? statistics.providedBookingsCompleted : statistics.demandedBookingsCompleted;
  figures.allStats = provider ? extractProviderAnalyticsData(statistics.periods)
                              : extractDemanderAnalyticsData(statistics.periods);
  // Balance and earnings come from the same fields for both roles.
  figures.currentBalance = statistics.unpaid;
  figures.totalEarnings = statistics.paid;
  return figures;
}

QString moneyText(double dollars) {
  // Two decimals and no digit grouping: 1234.5 gives "$1234.50".
  return QStringLiteral("$") + QString::asprintf("%.2f", dollars);
}

std::array<OverviewLine, 4> overviewLines(const Figures& figures) {
  return {OverviewLine{QStringLiteral("Current Balance:"), moneyText(figures.currentBalance)},
          OverviewLine{QStringLiteral("Total Earnings:"), moneyText(figures.totalEarnings)},
          OverviewLine{QStringLiteral("Current Projects:"), QString::number(figures.currentBookings)},
          OverviewLine{QStringLiteral("Completed Projects:"), QString::number(figures.completedBookings)}};
}

const std::array<GraphSpec, 5>& graphSpecs() {
  // Earnings, favourites and video views are provider-only. Graph i on the screen takes spec i, so
  // this order is the order of the graphs.
  static const std::array<GraphSpec, 5> specs{
      GraphSpec{QStringLiteral("Projects"), kBookings, QString(), false},
      GraphSpec{QStringLiteral("Profile Views"), kProfileViews, QString(), false},
      GraphSpec{QStringLiteral("Earnings"), kEarnings, QStringLiteral("$"), true},
      GraphSpec{QStringLiteral("Favorites"), kFavourites, QString(), true},
      GraphSpec{QStringLiteral("Video Views"), kVideoViews, QString(), true}};
  return specs;
}

GraphInput graphInput(const Series& series, const GraphSpec& spec, const halvery::DateFormatter& formatter) {
  GraphInput input;
  input.points.reserve(series.size());
  for (const Point& point : series) input.points.append(QPointF(point.index, point.value));
  // The top title is the highest value with the prefix, and the bottom one is the prefix followed
  // by zero, e.g. "$0" for earnings.
  input.valueTitles = {spec.valuePrefix + QString::number(HVGraphLayout::highestValue(input.points)),
                       spec.valuePrefix + u'0'};
  if (!series.isEmpty()) {
    // These are the first, middle (size / 2) and last periods: four periods give 0, 2 and 3, and a
    // single period gives its own date three times.
    for (const Point* point : {&series.first(), &series.at(series.size() / 2), &series.last()})
      input.dateTitles << formatter.stringFromDate(point->date);
  }
  return input;
}

}  // namespace HVAnalytics
