/*
 * Picks the directions service address and builds the origin and destination parameters. It then
 * turns the first route of the JSON reply into its encoded overview polyline.
 */
#include "app/requests/HVDirectionsRequests.h"

#include <QJsonArray>

#include "platform/storage/Settings.h"

QUrl HVDirections::serviceAddress(const halvery::Settings& settings, const QUrl& backendBaseURL) {
  // A non-empty address in the settings wins. Otherwise the defaults derived from the backend's
  // base address supply one.
  if (!settings.directionsURL.isEmpty()) return settings.directionsURL;
  return halvery::Settings::defaults(backendBaseURL).directionsURL;
}

HVParameters HVDirections::parameters(const HVCredentials&) const {
  const auto place = [](const halvery::GeoCoordinate& at) {
    // Each place becomes latitude and longitude, each formatted by hvDecimal and joined by one
    // comma, latitude first.
    return QStringLiteral("%1,%2").arg(hvDecimal(at.latitude), hvDecimal(at.longitude));
  };
  return {{QStringLiteral("origin"), place(origin)},
          {QStringLiteral("destination"), place(destination)},
          {QStringLiteral("sensor"), QStringLiteral("true")}};
}

HVDirections::Result HVDirections::decode(const QJsonObject& reply) {
  const QJsonArray routes = reply.value(QStringLiteral("routes")).toArray();
  // No route gives nullopt. A route without "overview_polyline" or "points" still gives a Route,
  // with empty points, because each missing step reads as an empty object or string.
  if (routes.isEmpty()) return std::nullopt;
  return Route{routes.first()
                   .toObject()
                   .value(QStringLiteral("overview_polyline"))
                   .toObject()
                   .value(QStringLiteral("points"))
                   .toString()};
}
