#pragma once
// An OAuth 2 client of the authorization-code grant on Qt NetworkAuth: the
// authorization page opens in the system browser, its answer comes back to a
// listener on loopback, and the code is exchanged for an access token, which
// is kept (with its expiry) in the keychain store only.
//
// Each authorization carries a fresh, unpredictable state; an answer is taken
// only when it carries that state back. Everything runs on the main thread.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace halvery {

class KeychainStore;

class OAuth2Client : public QObject {
  Q_OBJECT

 public:
  struct Application {
    QUrl authorizationURL;
    QUrl tokenURL;
    // An http address on this machine; its port (none or 0: any free port)
    // and path are where the answer is listened for.
    QUrl redirectURL;
    QString clientID;
    QString clientSecret;  // never logged
    QStringList scopes;
    // The keychain item that keeps the token and its expiry.
    QString keychainKey;
  };

  enum class Stage { AuthorizationCode, AccessToken };

  // `network` and `keychain` may be null (a network of its own; the token is
  // then not kept).
  OAuth2Client(Application application, KeychainStore* keychain, QNetworkAccessManager* network = nullptr,
               QObject* parent = nullptr);
  ~OAuth2Client() override;

  // Starts an authorization, ending one that was still waiting: a new state,
  // a new listener, and the authorization page asked to open in the browser.
  void authorize();
  // Ends a waiting authorization without an answer.
  void cancelAuthorization();
  bool isAuthorizing() const;

  // The address the answer comes back to while authorizing (the listener's).
  QUrl redirectURL() const;
  // The state of the running authorization (tests).
  QString state() const;

  // The kept token and its expiry, when one is kept and still valid.
  QString storedAccessToken() const;
  QDateTime storedExpiry() const;

  // A fresh state: 32 random bytes of the system's generator, base64url.
  static QString makeState();

  // What a token answer says: an access token only when "access_token" is a
  // non-empty text; else the error to report.
  struct TokenAnswer {
    QString accessToken;
    qint64 expiresIn = 0;  // seconds; 0 when not given
    QString error;
  };
  static TokenAnswer readTokenAnswer(const QByteArray& body, int httpStatus);

 signals:
  // The browser could not be opened: a person can still open `url` by hand.
  void openInBrowserFailed(const QUrl& url);
  // The access token ("access_token" of the token answer, a non-empty text).
  void granted(const QString& accessToken);
  // The person declined on the authorization page.
  void cancelled();
  void failed(halvery::OAuth2Client::Stage stage, const QString& error);

 private:
  class Attempt;
  void callbackReceived(const QVariantMap& values);
  void tokenAnswerReceived(const QByteArray& body, int httpStatus, const QString& transportError);
  void endAttempt();
  void storeToken(const QString& accessToken, qint64 expiresIn);

  Application m_application;
  KeychainStore* m_keychain = nullptr;
  QPointer<QNetworkAccessManager> m_network;
  std::unique_ptr<Attempt> m_attempt;
};

}  // namespace halvery
