#pragma once
// Helpers shared by the app's tests: waiting on the event loop without
// sleeping, and a transport that records what the app sends.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/networking/HttpTransport.h"

namespace halvery_test {

// Runs the event loop until `done` holds or `timeoutMs` have passed; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Outside a running loop deleteLater() waits for this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Carries requests over the real network and keeps what went out, so a test can
// read each request's path and its parameters in the order they were sent, and
// which of them have been answered.
class RecordingTransport : public halvery::HttpTransport {
 public:
  struct Sent {
    QUrl url;
    QByteArray method;
    QByteArray body;

    QString path() const { return url.path().mid(1); }
    // Name and value pairs from the query (GET) or the form body (POST), decoded, in order.
    QList<QPair<QString, QString>> parameters() const {
      const QUrlQuery query(method == "POST" ? QString::fromUtf8(body) : url.query(QUrl::FullyEncoded));
      QList<QPair<QString, QString>> pairs;
      for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        pairs.append({QUrl::fromPercentEncoding(name.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
      }
      return pairs;
    }
  };

  void send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
            Completion done) override {
    sent.push_back({request.url(), method, body});
    inner.send(request, method, body,
               [this, path = sent.back().path(), done = std::move(done)](const halvery::HttpResult& result) {
                 done(result);
                 answeredByPath.push_back(path);
               });
  }

  // How many answers to `path` have come back (and been handed on).
  int answeredTo(const QString& path) const {
    return static_cast<int>(std::count(answeredByPath.begin(), answeredByPath.end(), path));
  }

  // The requests sent to `path`, oldest first.
  std::vector<Sent> sentTo(const QString& path) const {
    std::vector<Sent> found;
    for (const Sent& s : sent) {
      if (s.path() == path) found.push_back(s);
    }
    return found;
  }

  halvery::NetworkTransport inner;
  std::vector<Sent> sent;
  std::vector<QString> answeredByPath;
};

// Records like the transport above, and puts `replacement` in place of the
// body of every answer to `replacedPath` (the request itself still goes out).
class AnswerReplacingTransport : public RecordingTransport {
 public:
  void send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
            Completion done) override {
    const QString path = request.url().path().mid(1);
    if (path != replacedPath) {
      RecordingTransport::send(request, method, body, std::move(done));
      return;
    }
    RecordingTransport::send(request, method, body,
                             [this, done = std::move(done)](const halvery::HttpResult& result) {
                               halvery::HttpResult replaced = result;
                               replaced.body = replacement;
                               done(replaced);
                             });
  }

  QString replacedPath;
  QByteArray replacement;
};

}  // namespace halvery_test
