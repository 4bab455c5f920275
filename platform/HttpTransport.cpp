#include "platform/HttpTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace halvery {

namespace {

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
      return QStringLiteral("The request timed out.");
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

}  // namespace

NetworkTransport::NetworkTransport() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

NetworkTransport::~NetworkTransport() = default;

void NetworkTransport::send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
                            Completion done) {
  QNetworkReply* reply = nullptr;
  if (method == "GET") {
    reply = m_manager->get(request);
  } else if (method == "POST") {
    reply = m_manager->post(request, body);
  } else {
    reply = m_manager->sendCustomRequest(request, method, body);
  }
  QObject::connect(reply, &QNetworkReply::finished, m_manager.get(), [reply, done = std::move(done)]() {
    reply->deleteLater();
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid()) {
      result.error = describe(reply->error());
    } else {
      result.statusCode = status.toInt();
      // Read into a buffer with room after the bytes; what may still be buffered
      // beyond bytesAvailable (hardly ever anything) is appended.
      const qint64 available = reply->bytesAvailable();
      result.body = QByteArray(available + kBodySpareBytes, Qt::Uninitialized);
      const qint64 read = reply->read(result.body.data(), available);
      result.body.resize(read > 0 ? read : 0);
      result.body.append(reply->readAll());
    }
    done(result);
  });
}

}  // namespace halvery
