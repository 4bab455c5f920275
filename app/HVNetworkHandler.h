#pragma once
// Sends every backend request and turns each answer into one completion call:
// the decoded reply object, or a list of error texts.
//
// A reply is read (decoded into its records) where it arrives, on the main
// thread, when it is small; a large one on the sender's reader thread, so that
// reading it never stalls the screens, and its completion follows on the main
// thread once it has been read. Completions therefore come in the order the
// replies have been read: a large reply's after those that arrived meanwhile.

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/requests/HVRequest.h"
#include "platform/networking/HttpTransport.h"

// Exactly one of the two is given: the reply object, or at least one error text.
using HVCompletion = std::function<void(const std::optional<QJsonObject>& reply, const QStringList& errors)>;
// The transport's own result, undecoded.
using HVTransportCompletion = std::function<void(const halvery::HttpResult& result)>;

// What became of one request, as the sender reads the transport's result.
struct HVReply {
  std::optional<QJsonObject> object;  // a good reply, whole
  HVRequestError error;               // when there is no object: why (its texts never empty)
};

// A request ready for the transport.
struct HVURLRequest {
  QNetworkRequest request;
  QByteArray method;
  QByteArray body;  // POST only: the encoded parameters in UTF-8, or a multipart form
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
  // The largest reply body read where it arrives, on the main thread: a few
  // milliseconds of work at most. A larger one is read on the reader thread.
  static constexpr qsizetype kReadAtOnceUpTo = 1024 * 1024;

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

  // The one reading of a transport result: the reply object of a good answer,
  // or the failure (the transport's, a body that is no reply, or "status"
  // "failed" with its "errors"), with the HTTP status of the answer.
  static HVReply replyOf(const halvery::HttpResult& result);
  // The kind of a transport result's failure.
  static HVFailure failureOf(const halvery::HttpResult& result);

  QUrl baseURL() const { return m_baseURL; }
  // Every request's deadline (but a type's own): past it the request fails as timed out.
  std::chrono::milliseconds timeout() const { return m_timeout; }
  void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
  // The largest reply body taken: a larger one fails as too large.
  qint64 maxReplySize() const { return m_maxReplySize; }
  void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }
  // How many replies are being read on the reader thread, their completions still to come.
  int repliesBeingRead() const { return m_repliesBeingRead; }

 signals:
  // A request to the backend got no answer at all; emitted after its completion.
  void backendGotNoAnswer();
  // A request to the backend got an answer (of any status, failed or not); emitted
  // after its completion. Unlike a connect probe, a server that takes connections
  // but leaves them unanswered never gives this.
  void backendAnswered();
  // The backend refused a typed request sent with `token` because it no longer holds that
  // session; emitted before the request's completion, whose failure is SessionEnded.
  void sessionEnded(const QString& token);

 private:
  using HVReplyCompletion = std::function<void(const HVReply& reply)>;

  QString addressForPath(QStringView path) const;
  static QString methodName(HVMethod method);
  bool isBackendAddress(const QUrl& url) const;
  // The redirect policy, deadline and largest reply every request carries.
  void bound(QNetworkRequest& request, std::chrono::milliseconds deadline) const;
  // A POST of a multipart form to a backend path.
  HVURLRequest multipartRequest(QStringView path, const QByteArray& form,
                                std::chrono::milliseconds deadline) const;

  // The core, the one road to the transport: sends `request` and hands over the
  // transport's result, with whether its end tells of the backend (a request to
  // the backend, unless `tellsOfTheBackend` is false); whoever ends the request
  // then calls tellOfTheBackend after its completion. A request that was not built
  // (or has no valid address) fails as an unsupported address, after this returns.
  using HVEndedCompletion = std::function<void(const halvery::HttpResult& result, bool tells)>;
  void transmit(const std::optional<HVURLRequest>& request, bool tellsOfTheBackend, HVEndedCompletion done);
  // After a request's completion: backendGotNoAnswer() or backendAnswered(), when it `tells`.
  void tellOfTheBackend(bool tells, bool gotNoAnswer);
  // transmit, with the result read by replyOf.
  void exchange(const std::optional<HVURLRequest>& request, bool tellsOfTheBackend, HVReplyCompletion done);
  // The outcome of a typed request's result: read from the raw body by a type that
  // reads it itself, or from the reply object.
  template <HVRequestType R>
  static HVOutcome<typename R::Result> outcomeOf(const halvery::HttpResult& result);
  // `end(read(result))`: read here for a small body; for a large one read on the
  // reader thread and ended here once read, after the replies read there before it.
  template <class Outcome>
  void readThen(const halvery::HttpResult& result, std::function<Outcome(const halvery::HttpResult&)> read,
                std::function<void(Outcome&&)> end);
  // Runs `read` on the reader thread, then `then` on this object's thread.
  void readAside(std::function<void()> read, std::function<void()> then);
  // Lets go of `records` on the reader thread: what a completion left of a large
  // reply's records (all of them, when it kept none) is many small blocks, whose
  // freeing would stall this thread as long as reading them did.
  void freeAside(std::shared_ptr<void> records);
  // Calls `call` on the main thread once this call has returned, unless the handler is gone.
  void later(std::function<void()> call);
  // Marks `error` SessionEnded, and tells of it, when it refuses the session `sentToken`.
  void judge(HVRequestError& error, const QString& sentToken);
  // What the log says of a typed request's end.
  static void logEnd(const QString& what, const QStringList& errors);
  // What the log says of a request: its method and path, never its query or body
  // (they may carry tokens and passwords).
  static QString whatOf(const std::optional<HVURLRequest>& request);
  // The refusal of a request that needs a signed-in user while nobody is.
  static HVRequestError signInRequired();

  class ReplyReader;
  QUrl m_baseURL;
  std::shared_ptr<halvery::HttpTransport> m_transport;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
  qint64 m_maxReplySize = kDefaultMaxReplySize;
  CredentialsSource m_credentials;
  std::unique_ptr<ReplyReader> m_reader;  // made on first need
  int m_repliesBeingRead = 0;
};

template <HVRequestType R>
void HVNetworkHandler::send(const R& request, HVRequestCompletion<R> completion) {
  const HVCredentials me = credentials();
  if (R::kSignIn == HVSignIn::Required && !me.signedIn()) {
    // Nothing speaks for nobody: fail as a refusal would, after this returns.
    later([completion = std::move(completion)] {
      if (completion) completion(signInRequired());
    });
    return;
  }
  // The session the request speaks for, to know it when the backend refuses it: the signed-in
  // user's, or that of a user the request names who is the signed-in one.
  QString sentToken;
  if constexpr (HVNamedUserRequest<R>) {
    if (request.user.token == me.token) sentToken = me.token;
  } else if (R::kSignIn != HVSignIn::None) {
    sentToken = me.token;
  }
  std::optional<HVURLRequest> built;
  // An upload's silence is as likely its large body outlasting its deadline on a slow
  // line as the backend gone, and its answer only ends that upload: it tells nothing.
  bool tellsOfTheBackend = true;
  if constexpr (HVMultipartRequest<R>) {
    built = multipartRequest(R::kPath, request.body(me), R::kDeadline);
    tellsOfTheBackend = false;
  } else if constexpr (HVAddressedRequest<R>) {
    static_assert(R::kSignIn == HVSignIn::None, "credentials never go to another service");
    built = getURLRequestWithMethod(methodName(R::kMethod), QUrl(request.address).toString(),
                                    encodeParameters(request.parameters(HVCredentials{})));
  } else {
    built = getURLRequestWithMethod(methodName(R::kMethod), addressForPath(R::kPath),
                                    encodeParameters(request.parameters(me)));
  }
  using Outcome = HVOutcome<typename R::Result>;
  transmit(built, tellsOfTheBackend,
           [self = QPointer<HVNetworkHandler>(this), sentToken, what = whatOf(built),
            completion = std::move(completion)](const halvery::HttpResult& result, bool tells) {
             const bool gotNoAnswer = result.gotNoAnswer();
             std::function<void(Outcome &&)> end = [self, sentToken, what, completion, tells,
                                                    gotNoAnswer](Outcome&& outcome) {
               if (!outcome && self) self->judge(outcome.error(), sentToken);
               logEnd(what, outcome.errors());
               if (completion) completion(std::move(outcome));
               if (self) self->tellOfTheBackend(tells, gotNoAnswer);
             };
             if (!self) return end(outcomeOf<R>(result));
             self->readThen<Outcome>(result, &outcomeOf<R>, std::move(end));
           });
}

template <HVRequestType R>
HVOutcome<typename R::Result> HVNetworkHandler::outcomeOf(const halvery::HttpResult& result) {
  HVOutcome<typename R::Result> outcome = [&result]() -> HVOutcome<typename R::Result> {
    if constexpr (HVRawBodyRequest<R>) {
      return R::decodeBody(result);
    } else {
      HVReply reply = replyOf(result);
      if (!reply.object) return std::move(reply.error);
      return R::decode(*reply.object);
    }
  }();
  // A refusal of the reader's own (a list past its limit) answered too.
  if (!outcome) outcome.error().status = result.statusCode;
  return outcome;
}

template <class Outcome>
void HVNetworkHandler::readThen(const halvery::HttpResult& result,
                                std::function<Outcome(const halvery::HttpResult&)> read,
                                std::function<void(Outcome&&)> end) {
  if (result.body.size() <= kReadAtOnceUpTo) return end(read(result));
  auto slot = std::make_shared<std::optional<Outcome>>();
  readAside([slot, read = std::move(read), result] { slot->emplace(read(result)); },
            [this, slot, end = std::move(end)]() mutable {
              end(std::move(**slot));
              freeAside(std::move(slot));
            });
}
