#pragma once
// Asynchronous HTTP for the app's senders. An interface so that tests and the
// composition root can choose what carries the requests.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

namespace halvery {

// What came back for one request.
struct HttpResult {
  // Empty when an HTTP answer arrived (whatever its status code); otherwise a
  // readable description of the transport failure. Never holds the address.
  QString error;
  int statusCode = 0;  // 0 when no HTTP answer arrived
  QByteArray body;
};

class HttpTransport {
 public:
  using Completion = std::function<void(const HttpResult& result)>;

  virtual ~HttpTransport() = default;

  // Sends `request` with `method` ("GET", "POST") and `body` (POST only).
  // Calls `done` exactly once, on the thread that owns the transport, unless
  // the transport is destroyed first.
  virtual void send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
                    Completion done) = 0;
};

// The transport on QNetworkAccessManager. Timeouts come from each request's
// transfer timeout.
class NetworkTransport final : public HttpTransport {
 public:
  NetworkTransport();
  ~NetworkTransport() override;

  void send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
            Completion done) override;

 private:
  std::unique_ptr<QNetworkAccessManager> m_manager;
};

}  // namespace halvery
