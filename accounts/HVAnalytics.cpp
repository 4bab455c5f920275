#include "accounts/HVAnalytics.h"

#include <QJsonArray>
#include <QJsonObject>

#include "accounts/HVGraphLayout.h"
#include "app/HVUser.h"
#include "platform/networking/Json.h"
#include "platform/system/DateFunctions.h"

namespace HVAnalytics {

namespace {

namespace json = halvery::json;

// A number under `key`; 0 when the key is missing or holds another kind.
double numberAt(const QJsonObject& object, const QString& key) {
  return json::number(object.value(key));
}

// One series per (series key, element key), one point per element in order.
AllStats extract(const QJsonArray& stats, const QList<QPair<QString, QString>>& keys) {
  AllStats all;
  for (const auto& [seriesKey, elementKey] : keys) {
    Series series;
    series.reserve(stats.size());
    for (qsizetype i = 0; i < stats.size(); ++i) {
      const QJsonObject element = stats.at(i).toObject();
      Point point;
      point.index = static_cast<int>(i);
      if (const QJsonValue date = element.value(QStringLiteral("date")); json::isNumber(date))
        point.date =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(json::number(date) * 1000.0), Qt::UTC);
      point.value = numberAt(element, elementKey);
      series.append(point);
    }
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
  static const int days[] = {7, 28, 365};
  const qsizetype index = timeframeOptions().indexOf(option);
  if (index < 0) return std::nullopt;
  return days[index];
}

AllStats extractProviderAnalyticsData(const QJsonArray& stats) {
  return extract(stats, {{kBookings, QStringLiteral("provided_bookings")},
                         {kProfileViews, QStringLiteral("profile_views")},
                         {kEarnings, QStringLiteral("earnings")},
                         {kFavourites, QStringLiteral("favourited_by_demanders")},
                         {kVideoViews, QStringLiteral("video_views")}});
}

AllStats extractDemanderAnalyticsData(const QJsonArray& stats) {
  return extract(stats, {{kBookings, QStringLiteral("demanded_bookings")},
                         {kProfileViews, QStringLiteral("profile_views")}});
}

Figures figuresFromResponse(const QJsonObject& response, bool provider) {
  const QString prefix =
      provider ? QStringLiteral("provided_bookings_") : QStringLiteral("demanded_bookings_");
  Figures figures;
  figures.currentBookings = json::int32Value(response.value(prefix + QStringLiteral("current")));
  figures.completedBookings = json::int32Value(response.value(prefix + QStringLiteral("completed")));
  const QJsonArray stats = response.value(QStringLiteral("stats")).toArray();
  figures.allStats = provider ? extractProviderAnalyticsData(stats) : extractDemanderAnalyticsData(stats);
  figures.currentBalance = numberAt(response, QStringLiteral("unpaid"));
  figures.totalEarnings = numberAt(response, QStringLiteral("paid"));
  return figures;
}

QString moneyText(double dollars) {
  return QStringLiteral("$") + QString::asprintf("%.2f", dollars);
}

std::array<OverviewLine, 4> overviewLines(const Figures& figures) {
  return {OverviewLine{QStringLiteral("Current Balance:"), moneyText(figures.currentBalance)},
          OverviewLine{QStringLiteral("Total Earnings:"), moneyText(figures.totalEarnings)},
          OverviewLine{QStringLiteral("Current Projects:"), QString::number(figures.currentBookings)},
          OverviewLine{QStringLiteral("Completed Projects:"), QString::number(figures.completedBookings)}};
}

const std::array<GraphSpec, 5>& graphSpecs() {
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
  input.valueTitles = {spec.valuePrefix + QString::number(HVGraphLayout::highestValue(input.points)),
                       spec.valuePrefix + u'0'};
  if (!series.isEmpty()) {
    for (const Point* point : {&series.first(), &series.at(series.size() / 2), &series.last()})
      input.dateTitles << formatter.stringFromDate(point->date);
  }
  return input;
}

}  // namespace HVAnalytics
