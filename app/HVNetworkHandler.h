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

namespace halvery {
class HttpTransport;
struct HttpResult;
}  // namespace halvery

// Ordered name/value pairs; callers format the values (integers in decimal,
// decimals with six places, flags 0 or 1, texts as typed).
using HVParameters = QList<QPair<QString, QString>>;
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
  static constexpr std::chrono::milliseconds kDefaultTimeout{40000};

  // `baseURL` holds the scheme and host (and port) of the backend. Without a
  // transport the handler makes its own on QNetworkAccessManager.
  explicit HVNetworkHandler(const QUrl& baseURL, std::shared_ptr<halvery::HttpTransport> transport = nullptr,
                            QObject* parent = nullptr);
  ~HVNetworkHandler() override;

  // The one context's instance, or null.
  static HVNetworkHandler* getHandler();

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
  std::chrono::milliseconds timeout() const { return m_timeout; }
  void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

 signals:
  // A request to the backend got no answer at all; emitted after its completion.
  void backendGotNoAnswer();

 private:
  QString addressForPath(const QString& path) const;
  bool isBackendAddress(const QUrl& url) const;
  // The completion, followed by backendGotNoAnswer() when a backend request got no answer.
  HVTransportCompletion watchingForNoAnswer(const QUrl& url, HVTransportCompletion completion);
  void send(const QString& method, const QString& url, const HVParameters& parameters,
            HVCompletion completion);

  QUrl m_baseURL;
  std::shared_ptr<halvery::HttpTransport> m_transport;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
  bool m_lastRequestGotNoAnswer = false;
};
