#pragma once
// Sends every backend request and turns each answer into one completion call:
// the decoded reply object, or a list of error texts.

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/requests/HVRequest.h"

namespace halvery {
class HttpTransport;
struct HttpResult;
}  // namespace halvery

// Exactly one of the two is given: the reply object, or at least one error text.
using HVCompletion = std::function<void(const std::optional<QJsonObject>& reply, const QStringList& errors)>;
// The transport's own result, undecoded.
using HVTransportCompletion = std::function<void(const halvery::HttpResult& result)>;

// A request ready for the transport.
struct HVURLRequest {
  QNetworkRequest request;
  QByteArray method;
  QByteArray body;  // POST only: the encoded parameters in UTF-8
};

class HVNetworkHandler : public QObject {
  Q_OBJECT

 public:
  // The deadline of a whole request, from sending to the last byte of its answer.
  static constexpr std::chrono::milliseconds kDefaultTimeout{40000};
  // The largest reply taken. The largest the backend sends is a conversation of its
  // 500 latest messages, each of 10,000 bytes with both parties' user dictionaries,
  // every text of theirs at the backend's limit (five of 5,000 bytes, the others of 200
  // or 500) and every byte escaped: 500 x (20 KB + 2 x 54.5 KB) = about 64.6 MB. The
  // 500 users of a search at their limits are about 27 MB. Real replies are far
  // smaller: a search of 500 demo users is some 380 KB.
  static constexpr qint64 kDefaultMaxReplySize = qint64{64} * 1024 * 1024;

  // `baseURL` holds the scheme and host (and port) of the backend. Without a
  // transport the handler makes its own on QNetworkAccessManager.
  explicit HVNetworkHandler(const QUrl& baseURL, std::shared_ptr<halvery::HttpTransport> transport = nullptr,
                            QObject* parent = nullptr);
  ~HVNetworkHandler() override;

  // Sends a typed request (app/requests/): its parameters with the signed-in
  // user's credentials, by its method; the completion gets its decoded result
  // or its error, always on the main thread and never before this returns.
  template <HVRequestType R>
  void send(const R& request, HVRequestCompletion<R> completion);

  // Where typed requests take the signed-in user's id and token from; without
  // a source, or when it gives none, nobody is signed in.
  using CredentialsSource = std::function<HVCredentials()>;
  void setCredentialsSource(CredentialsSource source) { m_credentials = std::move(source); }
  HVCredentials credentials() const { return m_credentials ? m_credentials() : HVCredentials{}; }

  // GET base URL + "/" + path, parameters as query string.
  void sendHVRequestWithTrailingURL(const QString& path, const HVParameters& parameters,
                                    HVCompletion completion);
  // POST base URL + "/" + path, parameters as a form body: for requests that
  // carry passwords, bank account numbers or card tokens, which must not
  // travel in the address.
  void sendHVPostRequestWithTrailingURL(const QString& path, const HVParameters& parameters,
                                        HVCompletion completion);
  // GET base URL + "/" + path and hand over the transport's result undecoded,
  // for a large reply that its reader decodes in one streaming pass.
  void sendHVRequestToTrailingURL(const QString& path, const HVParameters& parameters,
                                  HVTransportCompletion completion);
  // GET a full address outside the backend (directions), same reply handling.
  void sendRequestWithURL(const QString& url, const HVParameters& parameters, HVCompletion completion);
  // GET a full address and hand over the transport's result undecoded.
  void sendRequestToURL(const QString& url, const HVParameters& parameters, HVTransportCompletion completion);

  // "GET": the address gains "?" + parameters when they are not empty.
  // "POST": the parameters become a form body. Any other method: nothing.
  // Every request follows redirects only within its own scheme, host and port
  // (a query carries the session token, a sign-in body the password), and
  // carries the deadline and the largest reply taken.
  std::optional<HVURLRequest> getURLRequestWithMethod(const QString& method, const QString& url,
                                                      const QString& parameters) const;

  // Percent-encodes every name and value in UTF-8 (all bytes but ASCII
  // letters, digits and "-._~"), joined with "=" and "&".
  static QString encodeParameters(const HVParameters& parameters);

  // Turns a transport result into the completion's two values.
  static void decodeReply(const halvery::HttpResult& result, std::optional<QJsonObject>& reply,
                          QStringList& errors);

  // Inside a completion: true when the request got no answer at all (the
  // backend could not be reached), false after any answer, failed or not.
  bool lastRequestGotNoAnswer() const { return m_lastRequestGotNoAnswer; }

  QUrl baseURL() const { return m_baseURL; }
  // Every request's deadline: past it the request fails as timed out.
  std::chrono::milliseconds timeout() const { return m_timeout; }
  void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
  // The largest reply body taken: a larger one fails as too large.
  qint64 maxReplySize() const { return m_maxReplySize; }
  void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }

 signals:
  // A request to the backend got no answer at all; emitted after its completion.
  void backendGotNoAnswer();
  // A request to the backend got an answer (of any status, failed or not); emitted
  // after its completion. Unlike a connect probe, a server that takes connections
  // but leaves them unanswered never gives this.
  void backendAnswered();

 private:
  QString addressForPath(const QString& path) const;
  bool isBackendAddress(const QUrl& url) const;
  // The completion, followed for a backend request by backendGotNoAnswer() or backendAnswered().
  HVTransportCompletion watchingForAnAnswer(const QUrl& url, HVTransportCompletion completion);
  void send(const QString& method, const QString& url, const HVParameters& parameters,
            HVCompletion completion);
  // The untyped road of send<R>: the completion also learns whether the
  // backend gave no answer at all.
  using HVTypedCompletion =
      std::function<void(const std::optional<QJsonObject>& reply, const QStringList& errors, bool noAnswer)>;
  void sendTyped(HVMethod method, QStringView path, HVSignIn signIn,
                 const std::function<HVParameters(const HVCredentials&)>& parameters,
                 HVTypedCompletion completion);
  // The road of a request that reads the transport's raw result (a GET):
  // `refused` instead when it needs a signed-in user and there is none.
  void sendTypedRaw(QStringView path, HVSignIn signIn,
                    const std::function<HVParameters(const HVCredentials&)>& parameters,
                    HVTransportCompletion completion, std::function<void(const QStringList& errors)> refused);
  // The road of a request to a full address of its own.
  void sendTo(HVMethod method, const QUrl& address, const HVParameters& parameters,
              HVTypedCompletion completion);

  QUrl m_baseURL;
  std::shared_ptr<halvery::HttpTransport> m_transport;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
  qint64 m_maxReplySize = kDefaultMaxReplySize;
  bool m_lastRequestGotNoAnswer = false;
  CredentialsSource m_credentials;
};

template <HVRequestType R>
void HVNetworkHandler::send(const R& request, HVRequestCompletion<R> completion) {
  const auto parameters = [&request](const HVCredentials& me) { return request.parameters(me); };
  if constexpr (HVRawBodyRequest<R>) {
    auto shared = std::make_shared<HVRequestCompletion<R>>(std::move(completion));
    sendTypedRaw(
        R::kPath, R::kSignIn, parameters,
        [shared](const halvery::HttpResult& result) {
          if (*shared) (*shared)(R::decodeBody(result));
        },
        [shared](const QStringList& errors) {
          if (*shared) (*shared)(HVRequestError{errors, false});
        });
  } else {
    // The decoded reply, or the error.
    HVTypedCompletion decoded = [completion = std::move(completion)](const std::optional<QJsonObject>& reply,
                                                                     const QStringList& errors,
                                                                     bool noAnswer) {
      if (!completion) return;
      if (!errors.isEmpty()) {
        completion(HVRequestError{errors, noAnswer});
      } else {
        completion(R::decode(reply.value_or(QJsonObject())));
      }
    };
    if constexpr (HVAddressedRequest<R>) {
      static_assert(R::kSignIn == HVSignIn::None, "credentials never go to another service");
      sendTo(R::kMethod, QUrl(request.address), parameters(HVCredentials{}), std::move(decoded));
    } else {
      sendTyped(R::kMethod, R::kPath, R::kSignIn, parameters, std::move(decoded));
    }
  }
}
