#pragma once
// A transport for tests against a real backend that can hold answers back, so
// a test answers requests late or out of order.

#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "platform/networking/HttpTransport.h"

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
    // A POST's parameters are its form body.
    const QString query = method == "POST" ? QString::fromUtf8(body) : url.query();
    sentURLs.push_back(url);
    sentMethods.push_back(QString::fromLatin1(method));
    sentQueries.push_back(query);
    sentPaths.push_back(url.path().mid(1));
    bool hold = false;
    for (const QString& path : holdPaths) hold = hold || url.path().contains(path);
    if (!hold) {
      real.send(request, method, body,
                [this, path = sentPaths.back(), done = std::move(done)](const halvery::HttpResult& result) {
                  done(result);
                  answeredPaths.push_back(path);
                });
      return;
    }
    auto held = std::make_shared<Held>();
    held->query = query;
    held->done = std::move(done);
    m_held.push_back(held);
    real.send(request, method, body, [held](const halvery::HttpResult& result) {
      held->result = result;
      held->arrived = true;
    });
  }

  // Hands the held answer on, keeping none of its bytes; false while it has not arrived yet.
  bool release(std::size_t index) {
    auto& held = m_held.at(index);
    if (!held->arrived || !held->done) return false;
    auto done = std::move(held->done);
    held->done = nullptr;
    done(std::exchange(held->result, {}));
    return true;
  }

  const std::vector<std::shared_ptr<Held>>& held() const { return m_held; }

  // Runs `send` with the answers of its requests to `path` held, and waits up to
  // `timeoutMs` until the first of them has all arrived: its index for release(),
  // or none when it did not arrive.
  std::optional<std::size_t> sendHeld(const QString& path, const std::function<void()>& send, int timeoutMs) {
    holdPaths = {path};
    const std::size_t index = m_held.size();
    send();
    holdPaths.clear();
    if (!halvery_test::waitUntil([&] { return m_held.size() > index && m_held[index]->arrived; }, timeoutMs))
      return std::nullopt;
    return index;
  }

  // How many answers to `path`, of requests not held, have been handed on.
  qsizetype answeredTo(const QString& path) const { return answeredPaths.count(path); }

  // The methods of the requests sent to `path`, oldest first.
  QStringList methodsTo(const QString& path) const {
    QStringList methods;
    for (std::size_t i = 0; i < sentURLs.size(); ++i) {
      if (sentURLs[i].path().endsWith(path)) methods << sentMethods[i];
    }
    return methods;
  }

  // The queries (or form bodies) of the requests sent to `path`, oldest first.
  QStringList queriesTo(const QString& path) const {
    QStringList queries;
    for (std::size_t i = 0; i < sentURLs.size(); ++i) {
      if (sentURLs[i].path().endsWith(path)) queries << sentQueries[i];
    }
    return queries;
  }

  halvery::NetworkTransport real;
  QStringList holdPaths;
  std::vector<QUrl> sentURLs;
  QStringList answeredPaths;
  QStringList sentMethods;  // parallel to sentURLs
  QStringList sentQueries;  // parallel to sentURLs
  // The path of every request, in the order sent.
  QStringList sentPaths;

 private:
  std::vector<std::shared_ptr<Held>> m_held;
};
