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
#include "app/HVNetworkHandler.h"
#include "common/BackendProcess.h"
#include "common/HoldingTransport.h"
#include "common/ScreenStack.h"
#include "common/SessionSupport.h"
#include "discovery/MainViewController.h"
#include "platform/networking/HttpTransport.h"
#include "platform/screens/Storyboard.h"

struct SearchScreenFixture : halvery_test::BackendSession<HoldingTransport>, halvery_test::ScreenStack {
  explicit SearchScreenFixture(BackendProcess& backend) : SearchScreenFixture(QUrl(backend.baseUrl())) {}
  // For a backend that is started later, at this address.
  explicit SearchScreenFixture(const QUrl& backendURL) : BackendSession(backendURL, std::nullopt) {
    MainViewController::registerInStoryboard(context.storyboard());
  }

  ~SearchScreenFixture() { closeScreens(); }

  // The stored account the start-up sign-in will use (not the first launch).
  void storeAccount(const QString& email, const QString& password) {
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    defaults.sync();
    session->cacheLoginInfo({{"AccountType", "HV"}, {"Email", email}, {"Password", password}});
  }

  // Makes the window: the search screen as the root of the stack, shown.
  MainViewController* show() {
    auto* root = new MainViewController(context);
    showScreens(context, root);
    root->loadViewIfNeeded();
    screen = root;
    return root;
  }

  MainViewController* screen = nullptr;
};
