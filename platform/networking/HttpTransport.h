#pragma once
// Asynchronous HTTP for the app's senders. An interface so that tests and the
// composition root can choose what carries the requests.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

namespace halvery {

// The room a transport leaves free after a body's bytes (its capacity beyond
// its size), so that a parser that reads ahead of its input (simdjson) takes
// the body where it stands instead of copying it.
inline constexpr qsizetype kBodySpareBytes = 64;

// Why a request has no HTTP answer to read.
enum class HttpFailure {
  None,        // an answer arrived (whatever its status), or `error` alone says what failed
  NoAnswer,    // the server was not reached, or the connection ended without an answer
  TimedOut,    // the deadline or the transfer timeout ran out
  TooLarge,    // the answer outgrew the request's largest body
  Redirected,  // the answer sent the request elsewhere, round a loop or past the hop limit: not followed
};

// What came back for one request.
struct HttpResult {
  // Empty when an HTTP answer arrived (whatever its status code); otherwise a
  // readable description of the transport failure. Never holds the address.
  QString error;
  int statusCode = 0;                       // 0 when no HTTP answer arrived
  QByteArray body;                          // with kBodySpareBytes free after it, from the network transport
  HttpFailure failure = HttpFailure::None;  // set by the network transport with `error`

  // The server was not reached or did not answer (as against an answer that reports a failure).
  bool gotNoAnswer() const { return statusCode == 0 && !error.isEmpty(); }
};

// Limits of one request beyond its transfer timeout, if it has one (which only
// counts silence, so a server that trickles a byte now and then never reaches
// it). Set on the request; the network transport enforces them.
//
// The whole exchange, from sending to the last byte of the answer: when it runs
// out, never before, the request is given up and fails as timed out, and its
// connection is freed for the next request.
void setDeadline(QNetworkRequest& request, std::chrono::milliseconds deadline);
// The deadline set on `request`; zero when it has none.
std::chrono::milliseconds deadlineOf(const QNetworkRequest& request);
// The largest answer body taken: a larger one is given up as soon as it shows
// (by its announced length, or by the bytes received) and fails as too large.
void setMaxBodySize(QNetworkRequest& request, qint64 bytes);
// The failure of an answer larger than its request takes (or than its reader does).
QString tooLargeText();
// The failure of a request that ran out of time: its deadline, or its transfer timeout.
QString timedOutText();

// The most redirects one request follows (fewer when the request asks for fewer):
// a chain of ever new addresses fails as too many redirects after a few hops
// instead of Qt's 50. A loop ends sooner, where it comes back to a request sent.
inline constexpr int kMaxRedirects = 5;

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
// transfer timeout and its deadline, bounds from its largest body.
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
