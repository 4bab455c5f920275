#pragma once
// The route between two places, from the directions service (outside the backend).

#include <QString>
#include <QUrl>

#include <optional>

#include "app/requests/HVRequest.h"
#include "platform/maps/GeoCoordinate.h"

namespace halvery {
struct Settings;
}

struct HVDirections {
  static constexpr QStringView kPath = u"";  // sent to `address`
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  QUrl address;  // the service's JSON directions address (serviceAddress)
  halvery::GeoCoordinate origin;
  halvery::GeoCoordinate destination;

  // The settings' directions address; without one, the backend's own stand-in.
  static QUrl serviceAddress(const halvery::Settings& settings, const QUrl& backendBaseURL);

  HVParameters parameters(const HVCredentials& me) const;
  // The first route's "overview_polyline" "points" (an encoded polyline, empty
  // when it has none); nothing when the reply holds no route.
  struct Route {
    QString points;
  };
  using Result = std::optional<Route>;
  static Result decode(const QJsonObject& reply);
};
