#pragma once
// The statistics screen's logic: the timeframes, the figures of the user's
// role in the statistics, the graph series and their axis titles, and the
// overview texts.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "app/requests/HVAccountRequests.h"

namespace halvery {
class DateFormatter;
}

namespace HVAnalytics {

// Series keys of allStats.
inline const QString kBookings = QStringLiteral("Bookings");
inline const QString kProfileViews = QStringLiteral("ProfileViews");
inline const QString kEarnings = QStringLiteral("Earnings");
inline const QString kFavourites = QStringLiteral("Favourites");
inline const QString kVideoViews = QStringLiteral("VideoViews");

// One statistics period of a series: its position in the answer, its date
// (invalid when the answer gave none) and the series' value.
struct Point {
  int index = 0;
  QDateTime date;
  double value = 0;
};
using Series = QList<Point>;
using AllStats = QHash<QString, Series>;

// "Since One Week", "Since One Month", "Since One Year".
const QStringList& timeframeOptions();
// The days of an option (7, 28 or 365); nothing for any other text.
std::optional<int> timeframeForOption(const QString& option);

// The series of each role, one point per period in order.
AllStats extractProviderAnalyticsData(const QList<HVStatisticsPeriod>& periods);
AllStats extractDemanderAnalyticsData(const QList<HVStatisticsPeriod>& periods);

// Everything the statistics give the screen for the role.
struct Figures {
  std::int32_t currentBookings = 0;
  std::int32_t completedBookings = 0;
  double currentBalance = 0;  // "unpaid"
  double totalEarnings = 0;   // "paid"
  AllStats allStats;
};
Figures figuresForRole(const HVStatistics& statistics, bool provider);

// "$1234567.89": dollars with two decimals.
QString moneyText(double dollars);

// One overview line: a black caption and its green value.
struct OverviewLine {
  QString caption;
  QString value;
  QString text() const { return caption + u' ' + value; }
};
// Current balance, total earnings, current projects, completed projects.
std::array<OverviewLine, 4> overviewLines(const Figures& figures);

// One graph of the screen: its title, its series and how its top value reads.
struct GraphSpec {
  QString title;
  QString seriesKey;
  QString valuePrefix;  // "$" for money
  bool providerOnly = false;
};
// Projects, profile views, earnings, favourites, video views.
const std::array<GraphSpec, 5>& graphSpecs();

// What a graph is drawn with: the value titles (highest, zero), the date titles
// (first, middle, last period; none without periods) and the points.
struct GraphInput {
  QStringList valueTitles;
  QStringList dateTitles;
  QList<QPointF> points;
};
GraphInput graphInput(const Series& series, const GraphSpec& spec, const halvery::DateFormatter& formatter);

}  // namespace HVAnalytics
