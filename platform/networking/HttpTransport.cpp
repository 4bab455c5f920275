#include "platform/networking/HttpTransport.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace halvery {

namespace {

// Where a request carries its limits.
constexpr auto kDeadlineAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);
constexpr auto kMaxBodyAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2);

const QString kTimedOutText = QStringLiteral("The request timed out.");
const QString kTooLargeText = QStringLiteral("The reply from the server is too large.");

// Our own wording: Qt's texts for some failures carry the whole address with
// its query, and callers write these texts to the log.
QString describe(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("The network connection was lost.");
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // the transfer timeout aborts this way
      return kTimedOutText;
    case QNetworkReply::InsecureRedirectError:  // a redirect that the request's policy refuses
      return QStringLiteral("The server sent the request on to another address; it was not followed.");
    case QNetworkReply::TooManyRedirectsError:
      return QStringLiteral("The server redirected the request too many times.");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("A secure connection to the server could not be made.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return QStringLiteral("The Internet connection appears to be offline.");
    case QNetworkReply::ProtocolUnknownError:
      return QStringLiteral("Unsupported URL.");
    case QNetworkReply::NoError:  // finished without an HTTP answer
      return QStringLiteral("The server did not answer.");
    default:
      return QStringLiteral("The network request could not be completed (%1).").arg(int(error));
  }
}

// Errors below 200 are network and proxy failures; higher codes only mirror
// an HTTP status, and such an answer still carries its body.
bool isTransportFailure(QNetworkReply::NetworkError error) {
  return error != QNetworkReply::NoError && int(error) < 200;
}

HttpFailure kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      return HttpFailure::TimedOut;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
      return HttpFailure::Redirected;
    default:
      return HttpFailure::NoAnswer;
  }
}

// The failure of a request that this transport gave up itself, or kept from going on.
QString describe(HttpFailure givenUp) {
  switch (givenUp) {
    case HttpFailure::TimedOut:
      return kTimedOutText;
    case HttpFailure::TooLarge:
      return kTooLargeText;
    case HttpFailure::Redirected:  // only a loop is given up here; it would run into the hop limit
      return describe(QNetworkReply::TooManyRedirectsError);
    case HttpFailure::NoAnswer:
    case HttpFailure::None:
      break;
  }
  return describe(QNetworkReply::NoError);
}

// A body this large is given room for the largest body taken at once: growing it step by step
// would copy it whole at each step.
constexpr qsizetype kLargeBody = 1024 * 1024;

// Takes what has arrived of `reply`'s body into `body`, as it arrives (`maxBody` is the largest
// body taken, 0 for no limit): copying a large body in one piece once it is whole (and faulting
// in its pages) would stall the thread for as long.
void takeArrived(QNetworkReply* reply, QByteArray& body, qint64 maxBody) {
  const qint64 available = reply->bytesAvailable();
  if (available <= 0) return;
  const qsizetype had = body.size();
  // Room that is never written costs address space, not memory.
  if (maxBody > 0 && had + available > kLargeBody && body.capacity() < maxBody)
    body.reserve(maxBody + kBodySpareBytes);
  body.resize(had + available);
  const qint64 read = reply->read(body.data() + had, available);
  body.resize(had + std::max<qint64>(read, 0));
}

// What came back for `reply`, which has finished; `givenUp` is the failure when
// this transport gave it up itself, `body` what was taken of its body as it arrived.
HttpResult resultOf(QNetworkReply* reply, HttpFailure givenUp, QByteArray&& body, qint64 maxBody) {
  HttpResult result;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (givenUp != HttpFailure::None) {
    result.error = describe(givenUp);
    result.failure = givenUp;
    // Too large or sent round: the server did answer. Timed out: it did not, in time.
    if (givenUp != HttpFailure::TimedOut && status.isValid()) result.statusCode = status.toInt();
  } else if (reply->error() == QNetworkReply::InsecureRedirectError ||
             reply->error() == QNetworkReply::TooManyRedirectsError) {
    // An answer, but one that sends the request elsewhere.
    result.error = describe(reply->error());
    result.failure = HttpFailure::Redirected;
    if (status.isValid()) result.statusCode = status.toInt();
  } else if (isTransportFailure(reply->error()) || !status.isValid()) {
    result.error = describe(reply->error());
    result.failure = kindOf(reply->error());
  } else {
    result.statusCode = status.toInt();
    // The rest of the body, with room after its bytes.
    takeArrived(reply, body, maxBody);
    body.append(reply->readAll());
    body.reserve(body.size() + kBodySpareBytes);
    result.body = std::move(body);
  }
  return result;
}

// The method a redirect with `status` sends on, as Qt follows it: a 303 asks with GET, and so do a
// 301 and a 302 of a POST; the others keep the method (and the body).
QByteArray methodAfterRedirect(const QByteArray& method, int status) {
  if (status == 303 && method != "HEAD") return "GET";
  if ((status == 301 || status == 302) && method == "POST") return "GET";
  return method;
}

}  // namespace

void setDeadline(QNetworkRequest& request, std::chrono::milliseconds deadline) {
  request.setAttribute(kDeadlineAttribute, qint64(deadline.count()));
}

std::chrono::milliseconds deadlineOf(const QNetworkRequest& request) {
  return std::chrono::milliseconds(request.attribute(kDeadlineAttribute).toLongLong());
}

void setMaxBodySize(QNetworkRequest& request, qint64 bytes) {
  request.setAttribute(kMaxBodyAttribute, bytes);
}

QString tooLargeText() {
  return kTooLargeText;
}

QString timedOutText() {
  return kTimedOutText;
}

NetworkTransport::NetworkTransport() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

NetworkTransport::~NetworkTransport() = default;

void NetworkTransport::send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
                            Completion done) {
  QNetworkRequest bounded = request;
  bounded.setMaximumRedirectsAllowed(std::min(request.maximumRedirectsAllowed(), kMaxRedirects));
  QNetworkReply* reply = nullptr;
  if (method == "GET") {
    reply = m_manager->get(bounded);
  } else if (method == "POST") {
    reply = m_manager->post(bounded, body);
  } else {
    reply = m_manager->sendCustomRequest(bounded, method, body);
  }
  // Set when this transport gives the reply up itself: the failure to report.
  auto givenUp = std::make_shared<HttpFailure>(HttpFailure::None);
  const auto giveUp = [reply, givenUp](HttpFailure why) {
    if (*givenUp != HttpFailure::None || reply->isFinished()) return;
    *givenUp = why;
    reply->abort();
  };
  // A redirect back to a request already sent goes round for ever: it ends there, before the
  // request is sent again (a sign-in with its password), as the hop limit would end it later.
  QObject::connect(
      reply, &QNetworkReply::redirected, reply,
      [reply, giveUp, asking = method,
       sent = QList<std::pair<QByteArray, QUrl>>{{method, request.url()}}](const QUrl& to) mutable {
        asking =
            methodAfterRedirect(asking, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        const std::pair<QByteArray, QUrl> next{asking, to};
        if (sent.contains(next)) {
          giveUp(HttpFailure::Redirected);
        } else {
          sent.append(next);
        }
      });
  if (const std::chrono::milliseconds deadline = deadlineOf(request); deadline.count() > 0) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // A coarse timer (Qt's default) may fire up to 5 % early: a 40 s deadline could end at 38 s.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [giveUp] { giveUp(HttpFailure::TimedOut); });
    timer->start(deadline);
  }
  // A body past the largest taken fails on its announced length (of the bytes as sent, which a
  // compressed body only outgrows), else once what has arrived, decompressed, is past it.
  const qint64 maxBody = request.attribute(kMaxBodyAttribute).toLongLong();
  if (maxBody > 0) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBody, giveUp] {
      if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBody)
        giveUp(HttpFailure::TooLarge);
    });
  }
  auto received = std::make_shared<QByteArray>();
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBody, giveUp, received] {
    if (maxBody > 0 && received->size() + reply->bytesAvailable() > maxBody) {
      giveUp(HttpFailure::TooLarge);
      return;
    }
    takeArrived(reply, *received, maxBody);
  });
  QObject::connect(reply, &QNetworkReply::finished, m_manager.get(),
                   [reply, givenUp, received, maxBody, done = std::move(done)]() {
                     reply->deleteLater();
                     done(resultOf(reply, *givenUp, std::move(*received), maxBody));
                   });
}

}  // namespace halvery
