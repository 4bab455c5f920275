#pragma once
// A transport for tests against a real backend that can hold answers back, so
// a test answers requests late or out of order.

#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

#include "platform/HttpTransport.h"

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
    sentURLs.push_back(url);
    sentPaths.push_back(url.path().mid(1));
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

  // The queries of the requests sent to `path`, oldest first.
  QStringList queriesTo(const QString& path) const {
    QStringList queries;
    for (const QUrl& url : sentURLs) {
      if (url.path().endsWith(path)) queries << url.query();
    }
    return queries;
  }

  halvery::NetworkTransport real;
  QStringList holdPaths;
  std::vector<QUrl> sentURLs;
  // The path of every request, in the order sent.
  QStringList sentPaths;

 private:
  std::vector<std::shared_ptr<Held>> held_;
};
