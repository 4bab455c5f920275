// The OAuth 2 client against the backend's development LinkedIn stand-in: the
// whole authorization-code flow on loopback with a network client in place of
// the browser, the state check, a declined authorization, and the reading of
// token answers.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "common/BackendProcess.h"
#include "common/BackendSuite.h"
#include "common/BrowserStandIn.h"
#include "common/HostileServer.h"
#include "common/TestSupport.h"
#include "platform/networking/OAuth2Client.h"
#include "platform/storage/KeychainStore.h"

using halvery::OAuth2Client;
using halvery_test::waitUntil;

namespace {

// Fixture built on BackendSuite, whose `backend` serves the development authorization and token
// endpoints that every test points the client at.
class OAuth2ClientTest : public halvery_test::BackendSuite<> {
 protected:
  // Builds the client's configuration against the running backend. The configured redirect carries
  // port 0, yet the flow test expects the redirect_uri sent to the page to have a port above zero,
  // so a real listening port takes its place when authorization starts.
  OAuth2Client::Application application() const {
    return {QUrl(backend->baseUrl() + QStringLiteral("/dev/linkedin/oauth/v2/authorization")),
            QUrl(backend->baseUrl() + QStringLiteral("/dev/linkedin/oauth/v2/accessToken")),
            QUrl(QStringLiteral("http://127.0.0.1:0/linkedin")),
            QStringLiteral("test-client"),
            QStringLiteral("test-secret"),
            {QStringLiteral("r_basicprofile"), QStringLiteral("r_emailaddress")},
            QStringLiteral("LinkedInAccessToken")};
  }

  // Must stay declared before keychain: members are built in declaration order, so the folder
  // exists when keychain takes a path inside it.
  QTemporaryDir dir;
  // A file-backed store inside the temporary folder, so tokens written by a test live only there
  // and vanish with the folder.
  halvery::KeychainStore keychain{QStringLiteral("halvery-test"), dir.filePath(QStringLiteral("keychain")),
                                  halvery::KeychainStore::Backend::File};
};

}  // namespace

TEST_F(OAuth2ClientTest, TheWholeFlowOnLoopbackEndsInAKeptToken) {
  BrowserStandIn browser(QStringLiteral("talent"));
  OAuth2Client client(application(), &keychain);
  QSignalSpy granted(&client, &OAuth2Client::granted);
  QSignalSpy failed(&client, &OAuth2Client::failed);
  client.authorize();
  // Waits for whichever signal ends the flow first; the next line prints the failure's message,
  // the signal's second argument, if it was a failure.
  ASSERT_TRUE(waitUntil([&] { return !granted.isEmpty() || !failed.isEmpty(); }));
  ASSERT_TRUE(failed.isEmpty()) << failed.first().at(1).toString().toStdString();
  // The granted signal's first argument is the access token, which the development backend issues
  // with an li_ prefix.
  const QString token = granted.first().first().toString();
  EXPECT_TRUE(token.startsWith(QStringLiteral("li_")));
  EXPECT_FALSE(client.isAuthorizing());

  // The page was asked with the app's identity, scopes, a fresh state and the loopback listener.
  ASSERT_EQ(browser.opened.size(), 1);
  const QUrlQuery query(browser.opened.first());
  EXPECT_EQ(query.queryItemValue("response_type"), "code");
  EXPECT_EQ(query.queryItemValue("client_id"), "test-client");
  EXPECT_EQ(QUrl::fromPercentEncoding(query.queryItemValue("scope").toUtf8()),
            "r_basicprofile r_emailaddress");
  // The state must be at least 40 characters long.
  EXPECT_GE(query.queryItemValue("state").size(), 40);
  // The redirect is read decoded; its port is the one the client listens on, not the 0 of the
  // configuration.
  const QUrl redirect(QUrl::fromPercentEncoding(query.queryItemValue("redirect_uri").toUtf8()));
  EXPECT_EQ(redirect.host(), "127.0.0.1");
  EXPECT_EQ(redirect.path(), "/linkedin");
  EXPECT_GT(redirect.port(), 0);
  // The client secret belongs only to the token request and never appears in the URL the browser
  // opens.
  EXPECT_FALSE(browser.opened.first().toString().contains(QStringLiteral("test-secret")));

  // Kept in the keychain store, with its expiry.
  EXPECT_EQ(client.storedAccessToken(), token);
  // The stored expiry must lie more than 59 days from now, so an unset or past expiry fails here.
  EXPECT_GT(client.storedExpiry(), QDateTime::currentDateTimeUtc().addDays(59));
}

TEST_F(OAuth2ClientTest, EachAuthorizationHasAFreshStateAndListensOnLoopbackOnly) {
  BrowserStandIn browser(QString(), false);
  OAuth2Client client(application(), &keychain);
  client.authorize();
  const QString first = client.state();
  const QUrl listener = client.redirectURL();
  // A second authorize while the first is pending starts over: a new state, a second page opened
  // and a new listener.
  client.authorize();
  EXPECT_NE(client.state(), first);
  EXPECT_EQ(browser.opened.size(), 2);

  EXPECT_NE(client.redirectURL(), listener);

  // The listener answers on loopback, and on no other address of the machine.
  const quint16 port = static_cast<quint16>(client.redirectURL().port());
  QTcpSocket local;
  local.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  EXPECT_TRUE(local.waitForConnected(5000));
  // Every non-loopback IPv4 address of the machine must refuse the port, so the listener is bound
  // to loopback and not to all interfaces; IPv6 addresses are skipped, and each attempt may take
  // up to the 5 second wait.
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
    QTcpSocket outside;
    outside.connectToHost(address, port);
    EXPECT_FALSE(outside.waitForConnected(5000)) << address.toString().toStdString();
  }
  // Cancelling ends the pending authorization and leaves the client idle.
  client.cancelAuthorization();
  EXPECT_FALSE(client.isAuthorizing());
}

TEST_F(OAuth2ClientTest, AnAnswerWithAnotherStateIsIgnored) {
  BrowserStandIn browser(QString(), false);
  OAuth2Client client(application(), &keychain);
  QSignalSpy granted(&client, &OAuth2Client::granted);
  QSignalSpy failed(&client, &OAuth2Client::failed);
  QSignalSpy cancelled(&client, &OAuth2Client::cancelled);
  client.authorize();
  ASSERT_EQ(browser.opened.size(), 1);

  // A forged answer: someone else's state, and a forged refusal.
  QUrl forged = client.redirectURL();
  // Code and state are both wrong; only an answer with the client's own state would get its code
  // exchanged.
  forged.setQuery(QStringLiteral("code=forged&state=not-the-state"));
  browser.visit(forged);
  QUrl refusal = client.redirectURL();
  refusal.setQuery(QStringLiteral("error=access_denied&state=not-the-state"));
  browser.visit(refusal);
  // pending counts visits not yet answered, so waiting for zero lets the client handle both forged
  // answers before the checks.
  ASSERT_TRUE(waitUntil([&] { return browser.pending == 0; }));
  EXPECT_TRUE(granted.isEmpty());
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_TRUE(cancelled.isEmpty());
  // Neither answer ended the flow; the listener keeps waiting for one that carries its own state.
  EXPECT_TRUE(client.isAuthorizing());

  // The person's own answer still counts.
  browser.follow(browser.opened.first(), QStringLiteral("client"));
  ASSERT_TRUE(waitUntil([&] { return !granted.isEmpty() || !failed.isEmpty(); }));
  EXPECT_EQ(granted.size(), 1);
}

TEST_F(OAuth2ClientTest, ADeclinedAuthorizationIsACancellation) {
  BrowserStandIn browser(QString(), false);
  OAuth2Client client(application(), &keychain);
  QSignalSpy cancelled(&client, &OAuth2Client::cancelled);
  QSignalSpy failed(&client, &OAuth2Client::failed);
  client.authorize();
  QUrl declined = client.redirectURL();
  // The same error shape as the refusal above, but with the client's own state, so this one is
  // acted on.
  declined.setQuery(QStringLiteral("error=user_cancelled_authorize&state=") + client.state());
  browser.visit(declined);
  // A decline is reported as cancelled, not failed, and stores no token.
  ASSERT_TRUE(waitUntil([&] { return !cancelled.isEmpty(); }));
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_FALSE(client.isAuthorizing());
  EXPECT_TRUE(client.storedAccessToken().isEmpty());
}

TEST_F(OAuth2ClientTest, ARedirectOffThisMachineIsRefused) {
  OAuth2Client::Application app = application();
  app.redirectURL = QUrl(QStringLiteral("https://halvery.example/linkedin"));
  OAuth2Client client(app, &keychain);
  QSignalSpy failed(&client, &OAuth2Client::failed);
  client.authorize();
  // failed is checked right after authorize without waiting, so the refusal is immediate, and its
  // stage names the authorization-code step.
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed.first().first().value<OAuth2Client::Stage>(), OAuth2Client::Stage::AuthorizationCode);
  EXPECT_FALSE(client.isAuthorizing());
}

// readTokenAnswer is static and takes the body and HTTP status, so token answers are checked
// without any network.
TEST(OAuth2TokenAnswer, OnlyANonEmptyTextIsAToken) {
  struct Case {
    int status;
    const char* body;
    const char* token;
    const char* error;
  };
  // Each case gives status, body, expected token and expected error; an empty error means success.
  // A number, null, empty string, missing key or form-encoded body all give the same error; a 400
  // carries the server's error_description, and a 500 with no body names its status.
  const Case cases[] = {
      {200, R"({"access_token": "abc", "expires_in": 60})", "abc", ""},
      {200, R"({"access_token": ""})", "", "The token answer held no access token."},
      {200, R"({"access_token": 12345})", "", "The token answer held no access token."},
      {200, R"({"access_token": null})", "", "The token answer held no access token."},
      {200, R"({"token": "abc"})", "", "The token answer held no access token."},
      {200, R"(access_token=abc)", "", "The token answer held no access token."},
      {400, R"({"error": "invalid_grant", "error_description": "The code is not valid."})", "",
       "The code is not valid."},
      {500, "", "", "The token service answered with status 500."},
  };
  for (const Case& c : cases) {
    const OAuth2Client::TokenAnswer answer = OAuth2Client::readTokenAnswer(c.body, c.status);
    EXPECT_EQ(answer.accessToken, c.token) << c.body;
    EXPECT_EQ(answer.error, c.error) << c.body;
  }
  // expires_in is copied into expiresIn.
  EXPECT_EQ(OAuth2Client::readTokenAnswer(R"({"access_token": "a", "expires_in": 60})", 200).expiresIn, 60);
}

TEST_F(OAuth2ClientTest, TheSecretIsNotSentOnToWhereARedirectPoints) {
  halvery_test::HostileServer elsewhere(backend->baseUrl());
  halvery_test::HostileServer tokens(backend->baseUrl());
  // The token endpoint answers with a 307 to a second server. A 307 keeps the method and body, so
  // following it would resend the code and the client secret there.
  tokens.set("/dev/linkedin/oauth/v2/accessToken",
             halvery_test::HostileServer::redirectTo(elsewhere.baseURL(), 307));
  OAuth2Client::Application app = application();
  app.tokenURL = QUrl(tokens.baseURL() + QStringLiteral("/dev/linkedin/oauth/v2/accessToken"));
  BrowserStandIn browser(QStringLiteral("talent"));
  OAuth2Client client(app, &keychain);
  QSignalSpy granted(&client, &OAuth2Client::granted);
  QSignalSpy failed(&client, &OAuth2Client::failed);
  client.authorize();
  ASSERT_TRUE(waitUntil([&] { return !granted.isEmpty() || !failed.isEmpty(); }));
  EXPECT_TRUE(granted.isEmpty());
  // The token request reached the first server exactly once and nothing reached the second, so the
  // redirect was not followed and the flow ended in failure.
  EXPECT_EQ(tokens.count("/dev/linkedin/oauth/v2/accessToken"), 1u);
  EXPECT_EQ(elsewhere.received().size(), 0u);
}
