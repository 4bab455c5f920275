#pragma once
// A session of its own for each test: keychain, defaults and documents in a
// temporary folder, and a request sender pointed at `backend` (a real backend,
// or an address nobody answers for tests that send nothing) that records what
// it sends. The geocoder answers from `places`, or without it from the built-in
// ZIP code directory.

#include <QUrl>

#include <memory>

#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"

using halvery_test::waitUntil;

struct SessionFixture : halvery_test::SessionParts {
  explicit SessionFixture(const QUrl& backend = QUrl(QStringLiteral("http://127.0.0.1:9")),
                          std::optional<halvery::GeoCoordinate> position = std::nullopt,
                          const halvery::PlaceSource* places = nullptr)
      : SessionParts(position, places),
        transport(std::make_shared<halvery_test::RecordingTransport>()),
        handler(backend, transport) {
    makeSession();
  }

  // A new session in place of the old one (the app starting again).
  void makeSession() {
    context.session = nullptr;
    session.reset();
    context.handler = &handler;
    context.imageCache = &imageCache;
    context.deviceToken = [this] { return deviceToken; };
    session = std::make_unique<HVLoginModel>(context);
    context.session = session.get();
  }

  std::shared_ptr<halvery_test::RecordingTransport> transport;
  HVNetworkHandler handler;
  HVImageCache imageCache;
  QString deviceToken;
  std::unique_ptr<HVLoginModel> session;
};
