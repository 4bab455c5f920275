/*
 * Builds GET, POST and multipart requests against a base address, sends them through an injected
 * transport or a default one, and turns each result into a reply that holds either a JSON object
 * or error texts with a failure kind. Every request passes through transmit. A missing or invalid
 * request is answered by a queued call, so its completion still arrives after the send call
 * returns. exchange then parses the result, logs it, calls the completion, and finally tells
 * listeners whether the backend answered. A reply refused with 401 to a request that carried a
 * token becomes an ended session and is signalled. A reader thread, made on first use, runs given
 * readings off the handler's thread and posts their follow-ups back in order.
 */
#include "app/HVNetworkHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPointer>
#include <QThread>

#include "platform/system/Log.h"
#include "platform/system/PercentEncoding.h"

namespace {

const QString kFailedText = QStringLiteral("The request failed.");
const QString kUnexpectedText = QStringLiteral("Unexpected reply from the server.");
const QString kUnsupportedText = QStringLiteral("Unsupported URL.");
const QString kSignInRequiredText = QStringLiteral("To proceed, you must log in. Thx");

// The completion's two values, from a reply.
std::function<void(const HVReply&)> inTwoValues(HVCompletion completion) {
  // Only the object and the texts are passed on; the failure kind and the HTTP status are dropped
  // here.
  return [completion = std::move(completion)](const HVReply& reply) {
    completion(reply.object, reply.error.texts);
  };
}

}  // namespace

// The thread that reads large replies, one after another in the order they came, and
// the object there that runs each reading.
class HVNetworkHandler::ReplyReader {
 public:
  // The worker is moved before the thread starts, so every queued reading runs on the reader
  // thread, in the order it was queued.
  ReplyReader() {
    m_thread.setObjectName(QStringLiteral("reply reader"));
    m_worker.moveToThread(&m_thread);
    m_thread.start();
  }
  // Readings not yet begun are dropped, and so are their completions.
  ~ReplyReader() {
    m_thread.quit();
    // wait blocks until any reading already running has finished, so destroying the reader can
    // pause the caller.
    m_thread.wait();
  }

  void run(std::function<void()> reading) {
    QMetaObject::invokeMethod(&m_worker, std::move(reading), Qt::QueuedConnection);
  }

 private:
  QThread m_thread;
  QObject m_worker;
};

HVNetworkHandler::HVNetworkHandler(const QUrl& baseURL, std::shared_ptr<halvery::HttpTransport> transport,
                                   QObject* parent)
    : QObject(parent),
      m_baseURL(baseURL),
      m_transport(transport ? std::move(transport) : std::make_shared<halvery::NetworkTransport>()) {}

// The reader stops first: nothing it reads posts to this handler once it is gone.
HVNetworkHandler::~HVNetworkHandler() {
  m_reader.reset();
}

QString HVNetworkHandler::encodeParameters(const HVParameters& parameters) {
  return halvery::formEncoded(parameters);
}

QString HVNetworkHandler::addressForPath(QStringView path) const {
  QString base = m_baseURL.toString(QUrl::FullyEncoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1Char('/') + path.toString();
}

QString HVNetworkHandler::methodName(HVMethod method) {
  // Any method other than Post is named GET.
  return method == HVMethod::Post ? QStringLiteral("POST") : QStringLiteral("GET");
}

void HVNetworkHandler::bound(QNetworkRequest& request, std::chrono::milliseconds deadline) const {
  // Only redirects within the same origin are followed. failureOf reports a refused redirect as
  // unreadable.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  // No transfer timeout beside the deadline: it could end nothing later than the deadline does, and
  // Qt runs it on a coarse timer, which may fire up to 5 % early.
  halvery::setDeadline(request, deadline);
  halvery::setMaxBodySize(request, m_maxReplySize);
}

std::optional<HVURLRequest> HVNetworkHandler::getURLRequestWithMethod(const QString& method,
                                                                      const QString& url,
                                                                      const QString& parameters) const {
  HVURLRequest result;
  // Matching is exact and case-sensitive, so "get" yields no request, which transmit then reports
  // as an unsupported URL.
  if (method == QLatin1String("GET")) {
    const QString address = parameters.isEmpty() ? url : url + QLatin1Char('?') + parameters;
    result.request.setUrl(QUrl(address));
    result.method = "GET";
  } else if (method == QLatin1String("POST")) {
    result.request.setUrl(QUrl(url));
    result.method = "POST";
    result.request.setHeader(QNetworkRequest::ContentTypeHeader,
                             QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    // With empty parameters the form content type is still set, but the body stays empty.
    if (!parameters.isEmpty()) result.body = parameters.toUtf8();
  } else {
    return std::nullopt;
  }
  // Ordinary requests take the handler's own timeout, while multipart uploads take the deadline
  // their caller passes in.
  bound(result.request, m_timeout);
  return result;
}

HVURLRequest HVNetworkHandler::multipartRequest(QStringView path, const QByteArray& form,
                                                std::chrono::milliseconds deadline) const {
  HVURLRequest result;
  result.request.setUrl(QUrl(addressForPath(path)));
  result.method = "POST";
  result.body = form;
  result.request.setRawHeader(
      "Content-Type", QStringLiteral("multipart/form-data; boundary=%1").arg(kHVUploadBoundary).toUtf8());
  result.request.setRawHeader("Content-Length", QByteArray::number(form.size()));
  // A file goes up whole every time, past any cache on the way.
  result.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  bound(result.request, deadline);
  return result;
}

HVRequestError HVRequestError::tooLarge() {
  return {{halvery::tooLargeText()}, HVFailure::TooLarge};
}

HVFailure HVNetworkHandler::failureOf(const halvery::HttpResult& result) {
  // Each failure the transport names maps directly. Only when it names none does the outcome
  // depend on whether any answer came.
  switch (result.failure) {
    case halvery::HttpFailure::TimedOut:
      return HVFailure::TimedOut;
    case halvery::HttpFailure::TooLarge:
      return HVFailure::TooLarge;
    case halvery::HttpFailure::Redirected:
      return HVFailure::Unreadable;
    case halvery::HttpFailure::NoAnswer:
      return HVFailure::NoAnswer;
    case halvery::HttpFailure::None:
      break;
  }
  return result.gotNoAnswer() ? HVFailure::NoAnswer : HVFailure::Unreadable;
}

HVReply HVNetworkHandler::replyOf(const halvery::HttpResult& result) {
  HVReply out;
  const auto fail = [&out, &result](HVFailure failure, const QString& text) {
    out.error = {{text}, failure, result.statusCode};
    return out;
  };
  // A transport error outranks the body: whatever bytes arrived are not parsed.
  if (!result.error.isEmpty()) return fail(failureOf(result), result.error);
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(result.body, &parseError);
  const bool parsed = parseError.error == QJsonParseError::NoError;
  if (!parsed || !document.isObject()) {
    // A proxy's or a crashed server's error page: that the server failed says more than its bytes.
    if (result.statusCode >= 500) {
      return fail(
          HVFailure::Unreadable,
          QStringLiteral("The server failed to answer the request (HTTP status %1). Please try again later.")
              .arg(result.statusCode));
    }
    if (!parsed) {
      return fail(HVFailure::Unreadable,
                  QStringLiteral("The reply could not be read: %1.").arg(parseError.errorString()));
    }
    // Every backend path answers with an object; a list carries no envelope to judge.
    return fail(HVFailure::Unreadable, kUnexpectedText);
  }
  QJsonObject object = document.object();
  // Only the exact string "failed" counts as a failure. A missing status, or any other status,
  // returns the whole object as a success.
  if (object.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("failed"))) {
    // A failed call must never look like a success: keep the texts, or say it failed.
    QStringList texts;
    const QJsonValue given = object.value(QStringLiteral("errors"));
    if (given.isArray()) {
      // Entries that are not strings are skipped. For example, ["Bad email", 3] keeps only "Bad
      // email", while an empty list falls back to the generic failed text.
      for (const QJsonValue& entry : given.toArray()) {
        if (entry.isString()) texts << entry.toString();
      }
    } else if (given.isString()) {
      texts << given.toString();
    }
    if (texts.isEmpty()) texts << kFailedText;
    // The HTTP status is kept so that judge can recognise a 401.
    out.error = {std::move(texts), HVFailure::Refused, result.statusCode};
    return out;
  }
  out.object = std::move(object);
  return out;
}

bool HVNetworkHandler::isBackendAddress(const QUrl& url) const {
  return url.scheme() == m_baseURL.scheme() && url.host() == m_baseURL.host() &&
         url.port(-1) == m_baseURL.port(-1);
}

void HVNetworkHandler::later(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void HVNetworkHandler::judge(HVRequestError& error, const QString& sentToken) {
  // The backend refuses a token it no longer holds (a password changed or the account deleted
  // elsewhere, its database replaced) as unauthorised; a request sent with none was a sign-in.
  if (sentToken.isEmpty() || error.failure != HVFailure::Refused || error.status != 401) return;
  error.failure = HVFailure::SessionEnded;
  emit sessionEnded(sentToken);
}

HVRequestError HVNetworkHandler::signInRequired() {
  return HVRequestError{{kSignInRequiredText}};
}

QString HVNetworkHandler::whatOf(const std::optional<HVURLRequest>& request) {
  if (!request) return QString();
  // Only the path is logged, never the query, so the parameters of a GET do not reach the log. For
  // example: "POST /api/login".
  return QString::fromLatin1(request->method) + u' ' + request->request.url().path();
}

void HVNetworkHandler::logEnd(const QString& what, const QStringList& errors) {
  qCDebug(halvery::lcNetwork).noquote()
      << what
      << (errors.isEmpty() ? QStringLiteral("answered")
                           : QStringLiteral("failed: %1").arg(errors.join(u"; ")));
}

void HVNetworkHandler::readAside(std::function<void()> read, std::function<void()> then) {
  // The thread is started only the first time a reading is needed.
  if (!m_reader) m_reader = std::make_unique<ReplyReader>();
  // The count rises here and falls in the queued call back on the handler's thread, just before
  // the follow-up runs.
  ++m_repliesBeingRead;
  // The handler outlives every reading: its destructor stops the reader first.
  m_reader->run([this, read = std::move(read), then = std::move(then)]() mutable {
    read();
    QMetaObject::invokeMethod(
        this,
        [this, then = std::move(then)] {
          --m_repliesBeingRead;
          then();
        },
        Qt::QueuedConnection);
  });
}

void HVNetworkHandler::freeAside(std::shared_ptr<void> records) {
  // The records ride along in a reading that does nothing, so the copy held here is released on
  // the reader thread. The reader must already exist, made by an earlier readAside.
  m_reader->run([records = std::move(records)] {});
}

void HVNetworkHandler::transmit(const std::optional<HVURLRequest>& request, bool tellsOfTheBackend,
                                HVEndedCompletion done) {
  // A missing or invalid request, an empty URL for example, is answered as NoAnswer with the
  // unsupported-URL text. It is reported as not concerning the backend, so no backend signal
  // follows.
  if (!request || !request->request.url().isValid()) {
    later([done = std::move(done)] {
      halvery::HttpResult result;
      result.error = kUnsupportedText;
      result.failure = halvery::HttpFailure::NoAnswer;
      done(result, false);
    });
    return;
  }
  qCDebug(halvery::lcNetwork).noquote() << whatOf(request);
  // Only requests to the base's scheme, host and port report the backend's state. A request to any
  // other host never changes it.
  const bool tells = tellsOfTheBackend && isBackendAddress(request->request.url());
  m_transport->send(
      request->request, request->method, request->body,
      [tells, done = std::move(done)](const halvery::HttpResult& result) { done(result, tells); });
}

void HVNetworkHandler::tellOfTheBackend(bool tells, bool gotNoAnswer) {
  if (!tells) return;
  if (gotNoAnswer) {
    emit backendGotNoAnswer();
  } else {
    emit backendAnswered();
  }
}

void HVNetworkHandler::exchange(const std::optional<HVURLRequest>& request, bool tellsOfTheBackend,
                                HVReplyCompletion done) {
  transmit(request, tellsOfTheBackend,
           [self = QPointer<HVNetworkHandler>(this), what = whatOf(request), done = std::move(done)](
               const halvery::HttpResult& result, bool tells) {
             const HVReply reply = replyOf(result);
             logEnd(what, reply.error.texts);
             done(reply);
             // The completion runs first and may destroy the handler, so the backend signal is
             // sent only if the handler still exists.
             if (self) self->tellOfTheBackend(tells, result.gotNoAnswer());
           });
}

// The entries of the untyped roads.

void HVNetworkHandler::sendHVRequestWithTrailingURL(const QString& path, const HVParameters& parameters,
                                                    HVCompletion completion) {
  exchange(getURLRequestWithMethod(QStringLiteral("GET"), addressForPath(path), encodeParameters(parameters)),
           true, inTwoValues(std::move(completion)));
}

void HVNetworkHandler::sendHVPostRequestWithTrailingURL(const QString& path, const HVParameters& parameters,
                                                        HVCompletion completion) {
  exchange(
      getURLRequestWithMethod(QStringLiteral("POST"), addressForPath(path), encodeParameters(parameters)),
      true, inTwoValues(std::move(completion)));
}

void HVNetworkHandler::sendHVRequestToTrailingURL(const QString& path, const HVParameters& parameters,
                                                  HVTransportCompletion completion) {
  // The address is built from the path, but the reply comes back unparsed, as for
  // sendRequestToURL.
  sendRequestToURL(addressForPath(path), parameters, std::move(completion));
}

void HVNetworkHandler::sendRequestWithURL(const QString& url, const HVParameters& parameters,
                                          HVCompletion completion) {
  exchange(getURLRequestWithMethod(QStringLiteral("GET"), url, encodeParameters(parameters)), true,
           inTwoValues(std::move(completion)));
}

void HVNetworkHandler::sendRequestToURL(const QString& url, const HVParameters& parameters,
                                        HVTransportCompletion completion) {
  // The raw transport result goes to the completion with no JSON parsing and no end-of-request
  // log. The backend state is still reported afterwards.
  transmit(getURLRequestWithMethod(QStringLiteral("GET"), url, encodeParameters(parameters)), true,
           [self = QPointer<HVNetworkHandler>(this), completion = std::move(completion)](
               const halvery::HttpResult& result, bool tells) {
             completion(result);
             if (self) self->tellOfTheBackend(tells, result.gotNoAnswer());
           });
}
