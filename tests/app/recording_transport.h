#pragma once
// Carries requests over the real network and keeps what went out, so a test can
// read each request's path and its parameters in the order they were sent.

#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <vector>

#include "platform/HttpTransport.h"

namespace halvery_test {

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
    inner.send(request, method, body, std::move(done));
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
};

}  // namespace halvery_test
