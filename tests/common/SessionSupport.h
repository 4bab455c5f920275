#pragma once
// What each test's own session stands on: keychain, defaults and documents in
// a temporary folder, a location manager and a geocoder. Fixtures derive from
// it and add their request sender.

#include <QTemporaryDir>
#include <QUrl>

#include <optional>

#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "platform/Geocoder.h"
#include "platform/KeychainStore.h"
#include "platform/LocationManager.h"
#include "platform/UserDefaults.h"

namespace halvery_test {

struct SessionParts {
  SessionParts(std::optional<halvery::GeoCoordinate> position, const QUrl& geocoding)
      : keychain(QStringLiteral("halvery-test"), dir.filePath(QStringLiteral("keychain")),
                 halvery::KeychainStore::Backend::File),
        defaults(dir.filePath(QStringLiteral("defaults.ini"))),
        locationManager(position),
        geocoder(geocoding) {}

  // The session's services over these parts, sending through `handler`.
  HVLoginModel::Services sessionServices(HVNetworkHandler& handler) {
    HVLoginModel::Services services;
    services.handler = &handler;
    services.backendBaseURL = handler.baseURL();
    services.keychain = &keychain;
    services.defaults = &defaults;
    services.locationManager = &locationManager;
    services.geocoder = &geocoder;
    services.documentsFolder = dir.filePath(QStringLiteral("Documents"));
    return services;
  }

  QTemporaryDir dir;
  halvery::KeychainStore keychain;
  halvery::UserDefaults defaults;
  halvery::LocationManager locationManager;
  halvery::Geocoder geocoder;
};

}  // namespace halvery_test
