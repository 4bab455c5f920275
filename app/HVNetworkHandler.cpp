#include "app/HVNetworkHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPointer>

#include "platform/networking/HttpTransport.h"
#include "platform/system/Log.h"

namespace {

const QString kFailedText = QStringLiteral("The request failed.");
const QString kUnexpectedText = QStringLiteral("Unexpected reply from the server.");
const QString kSignInRequiredText = QStringLiteral("To proceed, you must log in. Thx");

bool isUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void appendEncoded(QByteArray& out, const QString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : text.toUtf8()) {
    if (isUnreserved(c)) {
      out.append(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.append('%');
      out.append(kHex[byte >> 4]);
      out.append(kHex[byte & 0x0F]);
    }
  }
}

}  // namespace

HVNetworkHandler::HVNetworkHandler(const QUrl& baseURL, std::shared_ptr<halvery::HttpTransport> transport,
                                   QObject* parent)
    : QObject(parent),
      m_baseURL(baseURL),
      m_transport(transport ? std::move(transport) : std::make_shared<halvery::NetworkTransport>()) {}

HVNetworkHandler::~HVNetworkHandler() = default;

QString HVNetworkHandler::encodeParameters(const HVParameters& parameters) {
  QByteArray out;
  for (qsizetype i = 0; i < parameters.size(); ++i) {
    if (i > 0) out.append('&');
    appendEncoded(out, parameters[i].first);
    out.append('=');
    appendEncoded(out, parameters[i].second);
  }
  return QString::fromLatin1(out);
}

QString HVNetworkHandler::addressForPath(const QString& path) const {
  QString base = m_baseURL.toString(QUrl::FullyEncoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1Char('/') + path;
}

std::optional<HVURLRequest> HVNetworkHandler::getURLRequestWithMethod(const QString& method,
                                                                      const QString& url,
                                                                      const QString& parameters) const {
  HVURLRequest result;
  if (method == QLatin1String("GET")) {
    const QString address = parameters.isEmpty() ? url : url + QLatin1Char('?') + parameters;
    result.request.setUrl(QUrl(address));
    result.method = "GET";
  } else if (method == QLatin1String("POST")) {
    result.request.setUrl(QUrl(url));
    result.method = "POST";
    result.request.setHeader(QNetworkRequest::ContentTypeHeader,
                             QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    if (!parameters.isEmpty()) result.body = parameters.toUtf8();
  } else {
    return std::nullopt;
  }
  result.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::SameOriginRedirectPolicy);
  result.request.setTransferTimeout(int(m_timeout.count()));
  halvery::setDeadline(result.request, m_timeout);
  halvery::setMaxBodySize(result.request, m_maxReplySize);
  return result;
}

void HVNetworkHandler::decodeReply(const halvery::HttpResult& result, std::optional<QJsonObject>& reply,
                                   QStringList& errors) {
  reply.reset();
  errors.clear();
  if (!result.error.isEmpty()) {
    errors << result.error;
    return;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(result.body, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    errors << QStringLiteral("The reply could not be read: %1.").arg(parseError.errorString());
    return;
  }
  // Every backend path answers with an object; a list carries no envelope to judge.
  if (!document.isObject()) {
    errors << kUnexpectedText;
    return;
  }
  const QJsonObject object = document.object();
  if (object.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("failed"))) {
    // A failed call must never look like a success: keep the texts, or say it failed.
    const QJsonValue given = object.value(QStringLiteral("errors"));
    if (given.isArray()) {
      for (const QJsonValue& entry : given.toArray()) {
        if (entry.isString()) errors << entry.toString();
      }
    } else if (given.isString()) {
      errors << given.toString();
    }
    if (errors.isEmpty()) errors << kFailedText;
    return;
  }
  reply = object;
}

void HVNetworkHandler::send(const QString& method, const QString& url, const HVParameters& parameters,
                            HVCompletion completion) {
  const std::optional<HVURLRequest> request =
      getURLRequestWithMethod(method, url, encodeParameters(parameters));
  if (!request || !request->request.url().isValid()) {
    // Still one completion, and never before this call returns.
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion)]() { completion(std::nullopt, {kUnexpectedText}); },
        Qt::QueuedConnection);
    return;
  }
  // The path only: the query and the body may carry tokens and passwords.
  const QString what = method + u' ' + request->request.url().path();
  qCDebug(halvery::lcNetwork).noquote() << what;
  QPointer<HVNetworkHandler> self(this);
  m_transport->send(request->request, request->method, request->body,
                    watchingForAnAnswer(
                        request->request.url(),
                        [self, what, completion = std::move(completion)](const halvery::HttpResult& result) {
                          std::optional<QJsonObject> reply;
                          QStringList errors;
                          decodeReply(result, reply, errors);
                          qCDebug(halvery::lcNetwork).noquote()
                              << what
                              << (errors.isEmpty() ? QStringLiteral("answered")
                                                   : QStringLiteral("failed: %1").arg(errors.join(u"; ")));
                          if (!self) {
                            completion(reply, errors);
                            return;
                          }
                          self->m_lastRequestGotNoAnswer = result.gotNoAnswer();
                          completion(reply, errors);
                          if (self) self->m_lastRequestGotNoAnswer = false;
                        }));
}

bool HVNetworkHandler::isBackendAddress(const QUrl& url) const {
  return url.scheme() == m_baseURL.scheme() && url.host() == m_baseURL.host() &&
         url.port(-1) == m_baseURL.port(-1);
}

HVTransportCompletion HVNetworkHandler::watchingForAnAnswer(const QUrl& url,
                                                            HVTransportCompletion completion) {
  if (!isBackendAddress(url)) return completion;
  QPointer<HVNetworkHandler> self(this);
  return [self, completion = std::move(completion)](const halvery::HttpResult& result) {
    completion(result);
    if (!self) return;
    if (result.gotNoAnswer()) {
      emit self->backendGotNoAnswer();
    } else {
      emit self->backendAnswered();
    }
  };
}

void HVNetworkHandler::sendTyped(HVMethod method, QStringView path, HVSignIn signIn,
                                 const std::function<HVParameters(const HVCredentials&)>& parameters,
                                 HVTypedCompletion completion) {
  const HVCredentials me = credentials();
  if (signIn == HVSignIn::Required && !me.signedIn()) {
    // Nothing speaks for nobody: fail as a refusal would, after this returns.
    QMetaObject::invokeMethod(
        this,
        [completion = std::move(completion)]() { completion(std::nullopt, {kSignInRequiredText}, false); },
        Qt::QueuedConnection);
    return;
  }
  QPointer<HVNetworkHandler> self(this);
  send(method == HVMethod::Post ? QStringLiteral("POST") : QStringLiteral("GET"),
       addressForPath(path.toString()), parameters(me),
       [self, completion = std::move(completion)](const std::optional<QJsonObject>& reply,
                                                  const QStringList& errors) {
         completion(reply, errors, self && self->lastRequestGotNoAnswer());
       });
}

void HVNetworkHandler::sendTypedRaw(QStringView path, HVSignIn signIn,
                                    const std::function<HVParameters(const HVCredentials&)>& parameters,
                                    HVTransportCompletion completion,
                                    std::function<void(const QStringList& errors)> refused) {
  const HVCredentials me = credentials();
  if (signIn == HVSignIn::Required && !me.signedIn()) {
    QMetaObject::invokeMethod(
        this, [refused = std::move(refused)]() { refused({kSignInRequiredText}); }, Qt::QueuedConnection);
    return;
  }
  sendRequestToURL(addressForPath(path.toString()), parameters(me), std::move(completion));
}

void HVNetworkHandler::sendTo(HVMethod method, const QUrl& address, const HVParameters& parameters,
                              HVTypedCompletion completion) {
  QPointer<HVNetworkHandler> self(this);
  send(method == HVMethod::Post ? QStringLiteral("POST") : QStringLiteral("GET"), address.toString(),
       parameters,
       [self, completion = std::move(completion)](const std::optional<QJsonObject>& reply,
                                                  const QStringList& errors) {
         completion(reply, errors, self && self->lastRequestGotNoAnswer());
       });
}

void HVNetworkHandler::sendHVRequestWithTrailingURL(const QString& path, const HVParameters& parameters,
                                                    HVCompletion completion) {
  send(QStringLiteral("GET"), addressForPath(path), parameters, std::move(completion));
}

void HVNetworkHandler::sendHVPostRequestWithTrailingURL(const QString& path, const HVParameters& parameters,
                                                        HVCompletion completion) {
  send(QStringLiteral("POST"), addressForPath(path), parameters, std::move(completion));
}

void HVNetworkHandler::sendHVRequestToTrailingURL(const QString& path, const HVParameters& parameters,
                                                  HVTransportCompletion completion) {
  sendRequestToURL(addressForPath(path), parameters, std::move(completion));
}

void HVNetworkHandler::sendRequestWithURL(const QString& url, const HVParameters& parameters,
                                          HVCompletion completion) {
  send(QStringLiteral("GET"), url, parameters, std::move(completion));
}

void HVNetworkHandler::sendRequestToURL(const QString& url, const HVParameters& parameters,
                                        HVTransportCompletion completion) {
  const std::optional<HVURLRequest> request =
      getURLRequestWithMethod(QStringLiteral("GET"), url, encodeParameters(parameters));
  if (!request->request.url().isValid()) {
    QMetaObject::invokeMethod(
        this,
        [completion = std::move(completion)]() {
          halvery::HttpResult result;
          result.error = QStringLiteral("Unsupported URL.");
          completion(result);
        },
        Qt::QueuedConnection);
    return;
  }
  m_transport->send(request->request, request->method, request->body,
                    watchingForAnAnswer(request->request.url(), std::move(completion)));
}
