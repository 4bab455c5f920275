#include "platform/networking/OAuth2Client.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <functional>

#include "platform/storage/KeychainStore.h"

namespace halvery {

namespace {

// The token answer is read here rather than by Qt, which drops failed and
// malformed answers without a word; each answer reaches `answer` exactly once.
class LoopbackReplyHandler : public QOAuthHttpServerReplyHandler {
 public:
  // Listens on loopback only (the constructors without an address listen on
  // every interface).
  LoopbackReplyHandler(quint16 port, QObject* parent)
      : QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), port, parent) {}

  void networkReplyFinished(QNetworkReply* reply) override {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status still carries the server's explanation.
    const bool transportFailed =
        reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    const QString transportError =
        transportFailed ? QStringLiteral("The token service could not be reached.") : QString();
    if (answer) answer(reply->readAll(), status, transportError);
  }

  std::function<void(const QByteArray&, int, const QString&)> answer;
};

// The address Qt would write to the log when no browser takes it: it holds
// the client identifier and the state, which the log never gets.
QString g_unloggedAddress;
QtMessageHandler g_previousHandler = nullptr;

void dropAddressMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!g_unloggedAddress.isEmpty() && message.contains(g_unloggedAddress)) return;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// Opens the address in the browser with nothing of it in the log.
bool openInBrowser(const QUrl& url) {
  g_unloggedAddress = url.toString();
  g_previousHandler = qInstallMessageHandler(dropAddressMessages);
  const bool opened = QDesktopServices::openUrl(url);
  qInstallMessageHandler(g_previousHandler);
  g_previousHandler = nullptr;
  g_unloggedAddress.clear();
  return opened;
}

bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QString tokenError(const QByteArray& body, int httpStatus) {
  const QJsonObject object = QJsonDocument::fromJson(body).object();
  const QString description = object.value(QStringLiteral("error_description")).toString();
  if (!description.isEmpty()) return description;
  const QString error = object.value(QStringLiteral("error")).toString();
  if (!error.isEmpty()) return error;
  return QStringLiteral("The token service answered with status %1.").arg(httpStatus);
}

}  // namespace

class OAuth2Client::Attempt {
 public:
  // Children of the client; deleted later, as an attempt often ends inside
  // their own signal handling.
  QPointer<QOAuth2AuthorizationCodeFlow> flow;
  QPointer<LoopbackReplyHandler> handler;
  QString state;
  bool exchanging = false;  // the code came back; the token is being asked for

  ~Attempt() {
    if (handler) {
      handler->answer = nullptr;
      handler->close();
      handler->deleteLater();
    }
    if (flow) {
      QObject::disconnect(flow, nullptr, nullptr, nullptr);
      flow->deleteLater();
    }
  }
};

OAuth2Client::OAuth2Client(Application application, KeychainStore* keychain, QNetworkAccessManager* network,
                           QObject* parent)
    : QObject(parent), m_application(std::move(application)), m_keychain(keychain), m_network(network) {
  if (!m_network) {
    m_network = new QNetworkAccessManager(this);
    // The token request carries the client secret and the code: it goes to the token address's own
    // origin only, never on to where a redirect points.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  }
}

OAuth2Client::~OAuth2Client() = default;

QString OAuth2Client::makeState() {
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool OAuth2Client::isAuthorizing() const {
  return m_attempt != nullptr;
}

QUrl OAuth2Client::redirectURL() const {
  if (!m_attempt || !m_attempt->handler) return {};
  return QUrl(m_attempt->handler->callback());
}

QString OAuth2Client::state() const {
  return m_attempt ? m_attempt->state : QString();
}

void OAuth2Client::cancelAuthorization() {
  endAttempt();
}

void OAuth2Client::endAttempt() {
  m_attempt.reset();
}

void OAuth2Client::authorize() {
  endAttempt();
  const QUrl redirect = m_application.redirectURL;
  if (redirect.scheme() != u"http" || !isLoopback(redirect)) {
    emit failed(Stage::AuthorizationCode,
                QStringLiteral("The redirect address must be an http address on this machine."));
    return;
  }

  auto attempt = std::make_unique<Attempt>();
  attempt->handler = new LoopbackReplyHandler(static_cast<quint16>(qMax(0, redirect.port(0))), this);
  if (!attempt->handler->isListening()) {
    emit failed(Stage::AuthorizationCode,
                QStringLiteral("Could not listen for the answer on port %1 of this machine.")
                    .arg(qMax(0, redirect.port(0))));
    return;
  }
  attempt->handler->setCallbackPath(redirect.path());
  attempt->handler->setCallbackText(
      QStringLiteral("You are signed in. You can close this page and go back to Halvery."));
  attempt->handler->answer = [this](const QByteArray& body, int status, const QString& transportError) {
    tokenAnswerReceived(body, status, transportError);
  };

  attempt->flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
  attempt->flow->setAuthorizationUrl(m_application.authorizationURL);
  attempt->flow->setAccessTokenUrl(m_application.tokenURL);
  attempt->flow->setClientIdentifier(m_application.clientID);
  attempt->flow->setClientIdentifierSharedKey(m_application.clientSecret);
  attempt->flow->setScope(m_application.scopes.join(u' '));
  attempt->state = makeState();
  attempt->flow->setState(attempt->state);
  attempt->flow->setReplyHandler(attempt->handler);
  // Connected before the flow connects its own handling, so the state is
  // checked here first.
  connect(attempt->handler, &QAbstractOAuthReplyHandler::callbackReceived, this,
          &OAuth2Client::callbackReceived);
  connect(attempt->flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
    if (!openInBrowser(url)) emit openInBrowserFailed(url);
  });

  QOAuth2AuthorizationCodeFlow* flow = attempt->flow;
  m_attempt = std::move(attempt);
  // grant() builds the authorization address and asks for the browser.
  flow->grant();
}

void OAuth2Client::callbackReceived(const QVariantMap& values) {
  if (!m_attempt || m_attempt->exchanging) return;
  const QString state = QUrl::fromPercentEncoding(values.value(QStringLiteral("state")).toByteArray());
  // An answer without this authorization's state is someone else's: ignored
  // (the flow ignores it too), the real one may still come.
  if (state.isEmpty() || state != m_attempt->state) return;

  const QString error = QUrl::fromPercentEncoding(values.value(QStringLiteral("error")).toByteArray());
  if (!error.isEmpty()) {
    endAttempt();
    if (error == u"access_denied" || error == u"user_cancelled_login" ||
        error == u"user_cancelled_authorize") {
      emit cancelled();
    } else {
      const QString description =
          QUrl::fromPercentEncoding(values.value(QStringLiteral("error_description")).toByteArray());
      emit failed(Stage::AuthorizationCode, description.isEmpty() ? error : description);
    }
    return;
  }
  if (values.value(QStringLiteral("code")).toString().isEmpty()) {
    endAttempt();
    emit failed(Stage::AuthorizationCode, QStringLiteral("The answer carried no authorization code."));
    return;
  }
  // The flow goes on to ask for the token; its answer comes to the handler.
  m_attempt->exchanging = true;
}

void OAuth2Client::tokenAnswerReceived(const QByteArray& body, int httpStatus,
                                       const QString& transportError) {
  if (!m_attempt) return;
  // Ends the listener later: this runs inside its own reply handling.
  endAttempt();
  if (!transportError.isEmpty()) {
    emit failed(Stage::AccessToken, transportError);
    return;
  }
  const TokenAnswer answer = readTokenAnswer(body, httpStatus);
  if (answer.accessToken.isEmpty()) {
    emit failed(Stage::AccessToken, answer.error);
    return;
  }
  storeToken(answer.accessToken, answer.expiresIn);
  emit granted(answer.accessToken);
}

OAuth2Client::TokenAnswer OAuth2Client::readTokenAnswer(const QByteArray& body, int httpStatus) {
  TokenAnswer answer;
  if (httpStatus < 200 || httpStatus >= 300) {
    answer.error = tokenError(body, httpStatus);
    return answer;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  const QJsonValue token = document.object().value(QStringLiteral("access_token"));
  if (parseError.error != QJsonParseError::NoError || !token.isString() || token.toString().isEmpty()) {
    answer.error = QStringLiteral("The token answer held no access token.");
    return answer;
  }
  answer.accessToken = token.toString();
  const QJsonValue expiresIn = document.object().value(QStringLiteral("expires_in"));
  if (expiresIn.isDouble() && expiresIn.toDouble() > 0 && expiresIn.toDouble() < 1e12)
    answer.expiresIn = static_cast<qint64>(expiresIn.toDouble());
  return answer;
}

void OAuth2Client::storeToken(const QString& accessToken, qint64 expiresIn) {
  if (!m_keychain || m_application.keychainKey.isEmpty()) return;
  QJsonObject item{{QStringLiteral("access_token"), accessToken}};
  if (expiresIn > 0) {
    item.insert(QStringLiteral("expires_at"),
                static_cast<double>(QDateTime::currentSecsSinceEpoch() + expiresIn));
  }
  m_keychain->setData(m_application.keychainKey, QJsonDocument(item).toJson(QJsonDocument::Compact));
}

QString OAuth2Client::storedAccessToken() const {
  if (!m_keychain || m_application.keychainKey.isEmpty()) return {};
  const std::optional<QByteArray> data = m_keychain->data(m_application.keychainKey);
  if (!data) return {};
  const QJsonObject item = QJsonDocument::fromJson(*data).object();
  const QDateTime expiry = storedExpiry();
  if (expiry.isValid() && expiry <= QDateTime::currentDateTimeUtc()) return {};
  return item.value(QStringLiteral("access_token")).toString();
}

QDateTime OAuth2Client::storedExpiry() const {
  if (!m_keychain || m_application.keychainKey.isEmpty()) return {};
  const std::optional<QByteArray> data = m_keychain->data(m_application.keychainKey);
  if (!data) return {};
  const QJsonValue at = QJsonDocument::fromJson(*data).object().value(QStringLiteral("expires_at"));
  if (!at.isDouble()) return {};
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(at.toDouble()), Qt::UTC);
}

}  // namespace halvery
