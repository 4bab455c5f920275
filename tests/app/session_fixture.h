#pragma once
// A session of its own for each test: keychain, defaults and documents in a
// temporary folder, and a request sender pointed at `backend` (a real backend,
// or an address nobody answers for tests that send nothing) that records what
// it sends. Geocoding goes to the backend's stand-in unless `geocoding` names
// another service.

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "common/TestSupport.h"
#include "platform/Geocoder.h"
#include "platform/KeychainStore.h"
#include "platform/LocationManager.h"
#include "platform/UserDefaults.h"

using halvery_test::waitUntil;

struct SessionFixture {
  explicit SessionFixture(const QUrl& backend = QUrl(QStringLiteral("http://127.0.0.1:9")),
                          std::optional<halvery::GeoCoordinate> position = std::nullopt,
                          const QUrl& geocoding = QUrl())
      : keychain(QStringLiteral("halvery-test"), dir.filePath(QStringLiteral("keychain")),
                 halvery::KeychainStore::Backend::File),
        defaults(dir.filePath(QStringLiteral("defaults.ini"))),
        transport(std::make_shared<halvery_test::RecordingTransport>()),
        handler(backend, transport),
        locationManager(position),
        geocoder(geocoding.isEmpty() ? backend.resolved(QUrl(QStringLiteral("/dev/geocode"))) : geocoding) {
    makeSession();
  }

  void makeSession() {
    session.reset();
    HVLoginModel::Services services;
    services.handler = &handler;
    services.backendBaseURL = handler.baseURL();
    services.keychain = &keychain;
    services.defaults = &defaults;
    services.locationManager = &locationManager;
    services.geocoder = &geocoder;
    services.documentsFolder = dir.filePath(QStringLiteral("Documents"));
    services.deviceToken = [this] { return deviceToken; };
    session = std::make_unique<HVLoginModel>(services);
  }

  QTemporaryDir dir;
  halvery::KeychainStore keychain;
  halvery::UserDefaults defaults;
  std::shared_ptr<halvery_test::RecordingTransport> transport;
  HVNetworkHandler handler;
  halvery::LocationManager locationManager;
  halvery::Geocoder geocoder;
  QString deviceToken;
  std::unique_ptr<HVLoginModel> session;
};
