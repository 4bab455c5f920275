// Start-up sign-in, installing a user, the device token and sign-out, against
// a real backend.

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/HostileServer.h"
#include "platform/system/Timer.h"
#include "platform/widgets/AlertView.h"
#include "session_backend.h"

namespace {

// A LinkedIn access token from the backend's OAuth stand-in, for a demo account.
QString linkedInToken(const QString& base, const QString& account) {
  // This runs the OAuth authorization-code flow in two steps. A GET to the authorization address
  // yields a redirect carrying the code, and a form POST then trades that code for an access
  // token.
  QNetworkAccessManager network;
  // Manual redirects keep the redirect reply itself, so its Location header can be read instead of
  // the client fetching the redirect address.
  network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  // OAuth requires the token request to repeat the same redirect address that the authorization
  // request used.
  const QString redirect = QStringLiteral("http://127.0.0.1:8766/linkedin");
  QUrl authorize(base + QStringLiteral("/dev/linkedin/oauth/v2/authorization"));
  QUrlQuery q;
  q.addQueryItem("response_type", "code");
  q.addQueryItem("client_id", "halvery-test");
  q.addQueryItem("redirect_uri", redirect);
  q.addQueryItem("state", "s1");
  // The account item chooses which demo account the backend's authorization page signs in.
  q.addQueryItem("account", account);
  authorize.setQuery(q);
  QNetworkReply* first = network.get(QNetworkRequest(authorize));
  // This uses EXPECT rather than ASSERT, so a timeout lets the helper go on and return an empty
  // token. The callers reject an empty token with ASSERT_FALSE.
  EXPECT_TRUE(waitUntil([&] { return first->isFinished(); }));
  const QUrl location(QString::fromUtf8(first->rawHeader("Location")));
  first->deleteLater();
  // The code is read fully decoded, so it is the raw value the backend issued.
  const QString code = QUrlQuery(location).queryItemValue("code", QUrl::FullyDecoded);
  EXPECT_FALSE(code.isEmpty());

  QNetworkRequest tokenRequest(QUrl(base + QStringLiteral("/dev/linkedin/oauth/v2/accessToken")));
  tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  QUrlQuery form;
  form.addQueryItem("grant_type", "authorization_code");
  form.addQueryItem("code", QString::fromLatin1(QUrl::toPercentEncoding(code)));
  form.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
  form.addQueryItem("client_id", "halvery-test");
  form.addQueryItem("client_secret", "secret");
  QNetworkReply* second = network.post(tokenRequest, form.query(QUrl::FullyEncoded).toUtf8());
  EXPECT_TRUE(waitUntil([&] { return second->isFinished(); }));
  // A reply body without a string access_token yields an empty string.
  const QString token = QJsonDocument::fromJson(second->readAll()).object().value("access_token").toString();
  second->deleteLater();
  return token;
}

}  // namespace

TEST_F(SessionBackendTest, StartUpWithStoredEmailCredentials) {
  LoginListener listener;
  session().setLoginDelegate(&listener);
  std::optional<bool> result;
  bool categoriesDuringCompletion = true;
  // AccountType "HV" marks stored e-mail credentials.
  session().cacheLoginInfo({{"AccountType", "HV"}, {"Email", kClientEmail}, {"Password", kClientPassword}});
  session().attemptLoginWithCompletionHandler([&](bool loggedIn) {
    result = loggedIn;
    categoriesDuringCompletion = session().workCategories().has_value();
  });
  // loggingIn is already true before the reply arrives, so the flag is set when the request is
  // sent.
  EXPECT_TRUE(session().loggingIn());
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_FALSE(session().loggingIn());
  // The completion runs before the reply's categories are stored.
  EXPECT_FALSE(categoriesDuringCompletion);
  ASSERT_TRUE(session().workCategories().has_value());
  EXPECT_FALSE(session().workCategories()->isEmpty());

  ASSERT_TRUE(session().loggedIn());
  ASSERT_TRUE(session().loggedInUser());
  EXPECT_EQ(session().loggedInUser()->userEmail, kClientEmail);
  ASSERT_EQ(listener.signedIn.size(), 1);
  EXPECT_EQ(listener.signedIn.first(), session().loggedInUser());
  EXPECT_FALSE(session().favourites().isEmpty());  // the demo client keeps favourites
  EXPECT_FALSE(session().inboxInfo().isEmpty());
  // After sign-in, a polling timer runs every 5000 ms.
  ASSERT_NE(session().unreadPollTimer(), nullptr);
  EXPECT_TRUE(session().unreadPollTimer()->isActive());
  EXPECT_EQ(session().unreadPollTimer()->interval(), 5000);
  // The stored credentials are written again after the sign-in.
  EXPECT_EQ(session().getCachedLoginInfo().value("Password"), kClientPassword);
  // The password travels in the body, never in the address.
  const auto signin = f->transport->sentTo(QStringLiteral("user/signin"));
  ASSERT_EQ(signin.size(), 1u);
  EXPECT_EQ(signin.front().method, "POST");
  EXPECT_FALSE(signin.front().url.toString().contains(kClientPassword));
  // The sign-in sends the e-mail and the password as its only parameters.
  EXPECT_EQ(parametersSentTo(QStringLiteral("user/signin")), (QStringList{"email", "password"}));
}

TEST_F(SessionBackendTest, StartUpWithAStoredLinkedInTokenAndItsContacts) {
  const QString token = linkedInToken(backend.baseUrl(), "talent");
  ASSERT_FALSE(token.isEmpty());
  // A stored login of type "LI" signs in with the LinkedIn access token.
  ASSERT_TRUE(signInAtStartUp({{"AccountType", "LI"}, {"LinkedInUserToken", token}}));
  EXPECT_EQ(session().loggedInUser()->userEmail, kTalentEmail);
  // The stored login info is left exactly as it was given, with nothing added or dropped.
  EXPECT_EQ(session().getCachedLoginInfo(),
            (HVLoginInfo{{"AccountType", "LI"}, {"LinkedInUserToken", token}}));

  // The LinkedIn sign-in sends only the access token. The contacts request sends the user id, the
  // LinkedIn token and the session token.
  EXPECT_EQ(parametersSentTo(QStringLiteral("user/linkedin_signin")), QStringList{"access_token"});
  EXPECT_EQ(parametersSentTo(QStringLiteral("user/find_linkedin_connections")),
            (QStringList{"user_id", "access_token", "token"}));

  // The contacts arrive after the sign-in; the demo client is one of them.
  const auto [clientID, clientToken] = otherUser(kClientEmail, kClientPassword);
  HVUser client;
  client.userID = clientID;
  // The contacts arrive after the sign-in completes, so the test waits for them.
  ASSERT_TRUE(waitUntil([&] { return session().isUserConnectedOnLinkedIn(client); }));
  HVUser stranger;
  // This id belongs to no contact.
  stranger.userID = 999999;
  EXPECT_FALSE(session().isUserConnectedOnLinkedIn(stranger));
}

TEST_F(SessionBackendTest, EmailAccountsAskForNoLinkedInContacts) {
  ASSERT_TRUE(signIn(kTalentEmail, kTalentPassword));
  // A sign-in with e-mail sends no contacts request at all.
  EXPECT_TRUE(f->transport->sentTo(QStringLiteral("user/find_linkedin_connections")).empty());
  HVUser client;
  client.userID = otherUser(kClientEmail, kClientPassword).first;
  EXPECT_FALSE(session().isUserConnectedOnLinkedIn(client));
}

// The contacts mark talent for the account that asked for them only: an answer that comes after
// another account signed in is dropped, and another account's sign-in or a sign-out forgets them.
TEST_F(SessionBackendTest, LinkedInContactsLeaveWithTheirAccount) {
  const QString token = linkedInToken(backend.baseUrl(), "talent");
  ASSERT_FALSE(token.isEmpty());
  const HVLoginInfo linkedIn{{"AccountType", "LI"}, {"LinkedInUserToken", token}};
  const QString contactsPath = QStringLiteral("user/find_linkedin_connections");
  // The demo client is one of the talent's contacts.
  HVUser client;
  client.userID = otherUser(kClientEmail, kClientPassword).first;
  const auto knowsClient = [&] { return session().isUserConnectedOnLinkedIn(client); };
  // A proxy in front of the backend can hold the contacts request until it is released.
  halvery_test::HostileServer proxy(backend.baseUrl());
  proxy.set("/user/find_linkedin_connections", halvery_test::HostileServer::hold());
  // This handler goes through the proxy but borrows the fixture handler's credentials, and the
  // session's context is pointed at it.
  HVNetworkHandler throughProxy(QUrl(proxy.baseURL()), f->transport);
  throughProxy.setCredentialsSource([this] { return f->handler.credentials(); });
  f->context.handler = &throughProxy;

  ASSERT_TRUE(signInAtStartUp(linkedIn));
  // The test waits until the proxy holds exactly one contacts request, so the request is in flight
  // before the other account signs in.
  ASSERT_TRUE(waitUntil([&] { return proxy.count("/user/find_linkedin_connections") == 1; }));
  // The client account signs in while the talent's contacts answer is still held.
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  // The held answer is released, and the test waits until the transport has seen it answered. That
  // late answer must not mark the client as a contact.
  proxy.release();
  ASSERT_TRUE(waitUntil([&] { return f->transport->answeredTo(contactsPath) == 1; }));
  EXPECT_FALSE(knowsClient());

  // Second round: the contacts do arrive, and then a different account's sign-in forgets them.
  ASSERT_TRUE(signInAtStartUp(linkedIn));
  ASSERT_TRUE(waitUntil(knowsClient));
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  EXPECT_FALSE(knowsClient());

  // Third round: the contacts arrive, and a sign-out that the backend accepts with no errors
  // forgets them.
  ASSERT_TRUE(signInAtStartUp(linkedIn));
  ASSERT_TRUE(waitUntil(knowsClient));
  std::optional<QStringList> errors;
  session().logoutWithCompletionHandler(
      [&](const HVOutcome<HVNoResult>& outcome) { errors = outcome.errors(); });
  ASSERT_TRUE(waitUntil([&] { return errors.has_value(); }));
  ASSERT_TRUE(errors->isEmpty());
  EXPECT_FALSE(knowsClient());
  // The context is pointed back at the fixture's handler, because throughProxy is a local that is
  // destroyed when the test ends.
  f->context.handler = &f->handler;
}

TEST_F(SessionBackendTest, FirstStartAfterInstallationForgetsOldCredentials) {
  // Removing the launched flag makes the session treat this start as the first after installation.
  f->defaults.remove(HVLoginModel::kHasLaunchedKey);
  session().cacheLoginInfo({{"AccountType", "HV"}, {"Email", kClientEmail}, {"Password", kClientPassword}});
  std::optional<bool> result;
  session().attemptLoginWithCompletionHandler([&](bool loggedIn) { result = loggedIn; });
  // Emptied and flagged before anything is sent.
  EXPECT_TRUE(session().getCachedLoginInfo().isEmpty());
  EXPECT_TRUE(f->defaults.boolForKey(HVLoginModel::kHasLaunchedKey));
  // loggingIn stays false because the emptied credentials leave nothing to sign in with.
  EXPECT_FALSE(session().loggingIn());
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  // The completion still runs, and it reports false.
  EXPECT_FALSE(*result);
  EXPECT_FALSE(session().loggedIn());
  // "get_info" brought the categories, and wrote the file.
  ASSERT_TRUE(session().workCategories().has_value());
  EXPECT_FALSE(session().workCategories()->isEmpty());
  EXPECT_TRUE(QFile::exists(f->context.documentsFolder + u'/' + HVLoginModel::kCategoriesFileName));
}

// A sign-in answer whose user the backend could not have sent (no identifier, or one of
// the wrong kind) signs nobody in: every request would carry user 0 or a negative one.
TEST_F(SessionBackendTest, AStartUpAnswerWithoutAUserTheBackendCouldNameSignsNobodyIn) {
  // Every backend answer passes through a proxy that can rewrite the sign-in reply.
  halvery_test::HostileServer proxy(backend.baseUrl());
  HVNetworkHandler throughProxy(QUrl(proxy.baseURL()), f->transport);
  f->context.handler = &throughProxy;
  const HVLoginInfo stored{{"AccountType", "HV"}, {"Email", kClientEmail}, {"Password", kClientPassword}};
  // Each value takes the place of the user's id: zero, a negative number, a string, null, and
  // 1e308, which no 32-bit integer can hold.
  for (const char* id : {"0", "-5", "\"abc\"", "null", "1e308"}) {
    SCOPED_TRACE(id);
    proxy.set("/user/signin", halvery_test::HostileServer::rewrite([id](const std::string& body) {
                // The user's own "id": the first after "user", whose keys come in order.
                const std::string user = "\"user\":{";
                // The search finds the first "id": after "user":{. For example,
                // "user":{"id":12,"name" becomes "user":{"id":-5,"name".
                const std::size_t at = body.find("\"id\":", body.find(user));
                // The number ends at the next comma or closing brace.
                const std::size_t end = body.find_first_of(",}", at + 5);
                // The splice keeps everything up to and including the five characters of "id":,
                // inserts the new value, and keeps the rest from the end of the old number.
                return body.substr(0, at + 5) + id + body.substr(end);
              }));
    LoginListener listener;
    session().setLoginDelegate(&listener);
    EXPECT_FALSE(signInAtStartUp(stored));
    EXPECT_FALSE(session().loggedIn());
    EXPECT_TRUE(listener.signedIn.isEmpty());
    EXPECT_EQ(session().getCachedLoginInfo(), stored);  // tried again at the next start
    // The delegate is cleared before this iteration's listener is destroyed.
    session().setLoginDelegate(nullptr);
  }
  // With rewriting stopped, the same stored login signs in. This shows that the failures came only
  // from the rewritten id.
  proxy.passOn("/user/signin");
  EXPECT_TRUE(signInAtStartUp(stored));
  f->context.handler = &f->handler;
}

TEST_F(SessionBackendTest, TheDeviceTokenIsSentOnceTheBackendLacksIt) {
  f->deviceToken = QStringLiteral("1a2b3c4d5e6f7081");
  ASSERT_TRUE(signIn(kTalentEmail, kTalentPassword));
  const std::int32_t id = session().loggedInUser()->userID;
  const QString token = session().loggedInUser()->userToken;
  // The token reaches the backend some time after the sign-in, so the test polls user/show until
  // the stored device_token matches.
  ASSERT_TRUE(waitUntil([&] {
    const Reply r = call(f->handler, "user/show", {{"user_id", QString::number(id)}, {"token", token}});
    return r.response().toObject().value("user").toObject().value("device_token").toString() ==
           f->deviceToken;
  }));
}

// A sign-out that the backend agrees to: nobody signed in and the listener told, the polls
// stopped, the stored password gone and the e-mail kept; the lists stay in memory.
TEST_F(SessionBackendTest, SignOutResetsAndKeepsTheEmail) {
  LoginListener listener;
  session().setLoginDelegate(&listener);
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  // The number of favourites is kept to show that the list survives the sign-out.
  const qsizetype favourites = session().favourites().size();
  ASSERT_NE(session().unreadPollTimer(), nullptr);

  std::optional<QStringList> errors;
  session().logoutWithCompletionHandler(
      [&](const HVOutcome<HVNoResult>& outcome) { errors = outcome.errors(); });
  ASSERT_TRUE(waitUntil([&] { return errors.has_value(); }));
  EXPECT_TRUE(errors->isEmpty());
  EXPECT_FALSE(session().loggedIn());
  EXPECT_FALSE(session().loggedInUser());
  EXPECT_EQ(listener.signedOut, 1);
  EXPECT_EQ(session().menuMessagesCount(), 0);
  EXPECT_EQ(session().menuBookingsCount(), 0);
  // Only the e-mail remains in the stored login info, and the AccountType and Password are gone.
  EXPECT_EQ(session().getCachedLoginInfo(), (HVLoginInfo{{"Email", kClientEmail}}));
  EXPECT_EQ(session().favourites().size(), favourites);
  EXPECT_EQ(session().unreadPollTimer(), nullptr);
  // Nothing that signs in is stored: the next start asks only for the start-up information.
  f->makeSession();
  std::optional<bool> result;
  session().attemptLoginWithCompletionHandler([&](bool loggedIn) { result = loggedIn; });
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  // The sign-in count stays at the one request from the earlier signIn, so the new start sent no
  // sign-in. One get_info request went out in all.
  EXPECT_EQ(f->transport->sentTo(QStringLiteral("user/signin")).size(), 1u);
  EXPECT_EQ(f->transport->sentTo(QStringLiteral("get_info")).size(), 1u);
}

TEST_F(SessionBackendTest, TheLoginInfoLivesOnlyInTheKeychain) {
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  // sync writes the defaults to disk so that the file below holds them.
  f->defaults.sync();
  QFile defaults(f->defaults.filePath());
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  const QByteArray text = defaults.readAll();
  // Neither the password nor the session token appears in the defaults file.
  EXPECT_FALSE(text.contains(kClientPassword.toUtf8()));
  EXPECT_FALSE(text.contains(session().loggedInUser()->userToken.toUtf8()));
  // The login info is stored in the keychain under kLoginInfoKey.
  ASSERT_TRUE(f->keychain.data(HVLoginModel::kLoginInfoKey).has_value());
}
