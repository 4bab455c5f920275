#pragma once
// What each test's own session stands on: a context of its own, with keychain,
// defaults and documents in a temporary folder, a location manager and a
// geocoder. Fixtures derive from it and add their request sender.

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "common/ScriptedPositionSource.h"
#include "common/TestSupport.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationManager.h"
#include "platform/storage/KeychainStore.h"
#include "platform/storage/UserDefaults.h"

namespace halvery_test {

struct SessionParts {
  // The geocoder answers from `places`, or without it from the built-in directory.
  explicit SessionParts(std::optional<halvery::GeoCoordinate> position,
                        const halvery::PlaceSource* places = nullptr)
      : keychain(QStringLiteral("halvery-test"), dir.filePath(QStringLiteral("keychain")),
                 halvery::KeychainStore::Backend::File),
        defaults(dir.filePath(QStringLiteral("defaults.ini"))),
        locationManager(position),
        geocoder(places) {
    context.keychain = &keychain;
    context.defaults = &defaults;
    context.locationManager = &locationManager;
    context.geocoder = &geocoder;
    context.documentsFolder = dir.filePath(QStringLiteral("Documents"));
  }

  // In place of the fixed position or none: a source of the system's kind that
  // answers only when the test says (by itself never, as on most desktops),
  // counted as no permission once `timeoutMs` has passed without a position.
  ScriptedPositionSource* useScriptedPositionSource(int timeoutMs) {
    auto* source = new ScriptedPositionSource;
    systemLocation = std::make_unique<halvery::LocationManager>(source, timeoutMs);
    context.locationManager = systemLocation.get();
    return source;
  }

  // Declared first: everything below it goes before it does.
  HVContext context;
  QTemporaryDir dir;
  halvery::KeychainStore keychain;
  halvery::UserDefaults defaults;
  halvery::LocationManager locationManager;
  halvery::Geocoder geocoder;
  std::unique_ptr<halvery::LocationManager> systemLocation;
};

// A session, request sender and image cache pointed at a real halvery-backend
// through `Transport`, wired into the context as the app wires them.
template <class Transport>
struct BackendSession : SessionParts {
  BackendSession(const QUrl& backendURL, std::optional<halvery::GeoCoordinate> position)
      : SessionParts(position),
        transport(std::make_shared<Transport>()),
        handler(backendURL, transport),
        imageCache(transport) {
    context.handler = &handler;
    context.imageCache = &imageCache;
    context.transport = transport;
    session = std::make_unique<HVLoginModel>(context);
    context.session = session.get();
  }

  std::shared_ptr<Transport> transport;
  HVNetworkHandler handler;
  HVImageCache imageCache;
  std::unique_ptr<HVLoginModel> session;
};

// Signs in with stored e-mail credentials as a start-up does, which also
// brings the work categories. The defaults must say the app was launched
// before: on a first launch the start-up forgets stored credentials.
inline bool signInAtStartUp(HVLoginModel& session, const QString& email, const QString& password,
                            int timeoutMs = 30000) {
  session.cacheLoginInfo({{"AccountType", "HV"}, {"Email", email}, {"Password", password}});
  std::optional<bool> outcome;
  session.attemptLoginWithCompletionHandler([&outcome](bool loggedIn) { outcome = loggedIn; });
  if (!waitUntil([&] { return outcome.has_value(); }, timeoutMs) || !*outcome) return false;
  return waitUntil([&] { return session.workCategories().has_value(); }, timeoutMs);
}

}  // namespace halvery_test
