#pragma once
// The search screen at the root of a navigation stack of its own, with a
// session, request sender and image cache pointed at a real halvery-backend
// (demo data). Search requests can be held back and answered in any order.

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <memory>
#include <vector>

#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "common/BackendProcess.h"
#include "common/SessionSupport.h"
#include "discovery/MainViewController.h"
#include "platform/HttpTransport.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"

// Carries requests to the backend; answers of requests whose path holds one of
// `holdPaths` wait until the test releases them.
class HoldingTransport : public halvery::HttpTransport {
 public:
  struct Held {
    QString query;
    halvery::HttpResult result;
    Completion done;
    bool arrived = false;
  };

  void send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
            Completion done) override {
    const QUrl url = request.url();
    sentPaths.push_back(url.path().mid(1));
    if (url.path().endsWith(QLatin1String("users/search_users"))) searchQueries.push_back(url.query());
    bool hold = false;
    for (const QString& path : holdPaths) hold = hold || url.path().contains(path);
    if (!hold) {
      real.send(request, method, body, std::move(done));
      return;
    }
    auto held = std::make_shared<Held>();
    held->query = url.query();
    held->done = std::move(done);
    held_.push_back(held);
    real.send(request, method, body, [held](const halvery::HttpResult& result) {
      held->result = result;
      held->arrived = true;
    });
  }

  // Hands the held answer on; false while it has not arrived yet.
  bool release(std::size_t index) {
    auto& held = held_.at(index);
    if (!held->arrived || !held->done) return false;
    auto done = std::move(held->done);
    held->done = nullptr;
    done(held->result);
    return true;
  }

  const std::vector<std::shared_ptr<Held>>& held() const { return held_; }

  halvery::NetworkTransport real;
  QStringList holdPaths;
  QStringList searchQueries;
  // The path of every request, in the order sent.
  QStringList sentPaths;

 private:
  std::vector<std::shared_ptr<Held>> held_;
};

struct SearchScreenFixture : halvery_test::SessionParts {
  explicit SearchScreenFixture(BackendProcess& backend)
      : SessionParts(std::nullopt),
        transport(std::make_shared<HoldingTransport>()),
        handler(QUrl(backend.baseUrl()), transport),
        imageCache(transport) {
    context.handler = &handler;
    context.imageCache = &imageCache;
    context.transport = transport;
    session = std::make_unique<HVLoginModel>(context);
    context.session = session.get();
    MainViewController::registerInStoryboard(context.storyboard());
  }

  ~SearchScreenFixture() {
    delete navigationController;
    context.navigation = nullptr;
    navigation.reset();
  }

  // The stored account the start-up sign-in will use (not the first launch).
  void storeAccount(const QString& email, const QString& password) {
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    defaults.sync();
    session->cacheLoginInfo({{"AccountType", "HV"}, {"Email", email}, {"Password", password}});
  }

  // Makes the window: the search screen as the root of the stack, shown.
  MainViewController* show() {
    auto* root = new MainViewController(context);
    navigationController = new halvery::NavigationController(root);
    navigationController->resize(320, 568);
    navigation = std::make_unique<HVNavigation>(navigationController, context);
    context.navigation = navigation.get();
    navigationController->show();
    root->loadViewIfNeeded();
    screen = root;
    return root;
  }

  std::shared_ptr<HoldingTransport> transport;
  HVNetworkHandler handler;
  HVImageCache imageCache;
  std::unique_ptr<HVLoginModel> session;
  halvery::NavigationController* navigationController = nullptr;
  std::unique_ptr<HVNavigation> navigation;
  MainViewController* screen = nullptr;
};
