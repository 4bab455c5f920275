// The end of a session that the backend no longer holds, a stored sign-in that it
// refuses, and a sign-out that fails, against a real backend, with plain calls to
// the backend as the person's other device.

#include <chrono>

#include "app/HVUser.h"
#include "common/HostileServer.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/AlertView.h"
#include "session_backend.h"

using namespace std::chrono_literals;

namespace {

const QString kSessionEnded = QStringLiteral("Your session has ended. Please sign in again.");
const QString kStoredSignInRefused =
    QStringLiteral("Your saved sign-in was not accepted. Please sign in again.");

QStringList alertMessages() {
  QStringList messages;
  for (const halvery::AlertView* alert : halvery_test::openAlerts()) messages << alert->message();
  return messages;
}

class SessionEndTest : public SessionBackendTest {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    SessionBackendTest::SetUp();
  }
  void TearDown() override { halvery_test::dismissAlerts(); }

  // As the person's other device: signs in with `password` and changes it.
  void changePasswordElsewhere(const QString& email, const QString& password, const QString& newPassword) {
    const auto [id, token] = otherUser(email, password);
    const Reply r =
        call(f->handler, QStringLiteral("user/set_details"),
             {{"user_id", QString::number(id)}, {"token", token}, {"attr[password]", newPassword}}, true);
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join(u' ').toStdString();
  }
  // As the person's other device: signs in and deletes the account.
  void deleteAccountElsewhere(const QString& email, const QString& password) {
    const auto [id, token] = otherUser(email, password);
    const Reply r = call(f->handler, QStringLiteral("user/destroy"),
                         {{"user_id", QString::number(id)}, {"token", token}});
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join(u' ').toStdString();
  }
};

}  // namespace

// However the backend came to end the session, the first refusal of it ends it here, once:
// one alert, nobody signed in and the listener told, the poll stopped, the token and the
// password gone and the e-mail kept. The other requests sent with it show nothing more.
TEST_F(SessionEndTest, TheFirstRefusalOfTheSessionEndsItOnce) {
  struct Case {
    const char* name;
    QString email;
    QString password;
    std::function<void(HVUser& me)> endElsewhere;
  };
  const Case cases[] = {
      // As after the backend's database was replaced.
      {"a token the backend does not know", kClientEmail, kClientPassword,
       [](HVUser& me) { me.userToken = QString(64, u'0'); }},
      {"the password changed on another device", kClientEmail, kClientPassword,
       [this](HVUser&) {
         changePasswordElsewhere(kClientEmail, kClientPassword, QStringLiteral("changed-1"));
       }},
      {"the account deleted on another device", kTalentEmail, kTalentPassword,
       [this](HVUser&) { deleteAccountElsewhere(kTalentEmail, kTalentPassword); }},
  };
  const auto favourite = HVUser::initWithDictionary({{"id", 999999}, {"name", "Someone"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    halvery_test::dismissAlerts();
    f->makeSession();
    LoginListener listener;
    session().setLoginDelegate(&listener);
    ASSERT_TRUE(signIn(c.email, c.password));
    ASSERT_NE(session().unreadPollTimer(), nullptr);
    c.endElsewhere(*session().loggedInUser());

    // The poll, the conversations and a favourite, all sent with the ended session.
    const QStringList paths{"messages/get_unread", "messages/list", "favourite/create"};
    QList<int> answered;
    for (const QString& path : paths) answered << f->transport->answeredTo(path);
    session().getUnreadMessages();
    session().retrieveInboxInfo();
    session().createFavouriteWithUser(favourite);
    ASSERT_TRUE(waitUntil([&] {
      for (qsizetype i = 0; i < paths.size(); ++i)
        if (f->transport->answeredTo(paths[i]) == answered[i]) return false;
      return true;
    }));

    EXPECT_EQ(alertMessages(), QStringList{kSessionEnded});
    ASSERT_EQ(halvery_test::openAlerts().size(), 1);
    EXPECT_EQ(halvery_test::openAlerts().first()->buttonTitles(), (QStringList{"OK", "Sign In"}));
    EXPECT_FALSE(session().loggedIn());
    EXPECT_EQ(listener.signedOut, 1);
    EXPECT_EQ(session().unreadPollTimer(), nullptr);
    EXPECT_EQ(session().getCachedLoginInfo(), (HVLoginInfo{{"Email", c.email}}));
    EXPECT_FALSE(session().isUserInFavourites(*favourite));
    // Nothing more is sent for the person: the poll has stopped.
    const int polls = int(f->transport->sentTo(QStringLiteral("messages/get_unread")).size());
    session().getUnreadMessages();
    EXPECT_EQ(f->transport->sentTo(QStringLiteral("messages/get_unread")).size(), std::size_t(polls));
  }
}

// Sign-out keeps the user signed in when it fails on the way (nothing answered in time),
// but a sign-out that the backend refuses because the session has ended already signs out,
// as one that it agrees to does, without a word of the session's end.
TEST_F(SessionEndTest, ASignOutFindingTheSessionEndedSignsOutOneThatTimesOutDoesNot) {
  halvery_test::HostileServer proxy(backend.baseUrl());
  SessionFixture g(QUrl(proxy.baseURL()));
  g.context.timers = &timers;
  g.defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
  ASSERT_TRUE(halvery_test::signInAtStartUp(*g.session, kClientEmail, kClientPassword));
  LoginListener listener;
  g.session->setLoginDelegate(&listener);
  const auto signOut = [&] {
    std::optional<HVOutcome<HVNoResult>> ended;
    g.session->logoutWithCompletionHandler([&](const HVOutcome<HVNoResult>& outcome) { ended = outcome; });
    EXPECT_TRUE(waitUntil([&] { return ended.has_value(); }));
    return ended.value_or(HVRequestError{});
  };

  proxy.set("/user/logout", halvery_test::HostileServer::hang());
  g.handler.setTimeout(500ms);
  const HVOutcome<HVNoResult> timedOut = signOut();
  ASSERT_FALSE(timedOut.ok());
  EXPECT_EQ(timedOut.error().failure, HVFailure::TimedOut);
  EXPECT_TRUE(g.session->loggedIn());
  EXPECT_EQ(listener.signedOut, 0);
  EXPECT_EQ(g.session->getCachedLoginInfo().value("Password"), kClientPassword);

  proxy.passOn("/user/logout");
  g.handler.setTimeout(HVNetworkHandler::kDefaultTimeout);
  changePasswordElsewhere(kClientEmail, kClientPassword, QStringLiteral("changed-2"));
  const HVOutcome<HVNoResult> ended = signOut();
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.error().failure, HVFailure::SessionEnded);
  EXPECT_FALSE(g.session->loggedIn());
  EXPECT_EQ(listener.signedOut, 1);
  EXPECT_EQ(g.session->getCachedLoginInfo(), (HVLoginInfo{{"Email", kClientEmail}}));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

// A stored sign-in that the backend refuses is never sent again (six starts would lock the
// account): its password or LinkedIn token goes, the e-mail stays, and the person is told
// once. One that nothing answered stays for the next start, without a word.
TEST_F(SessionEndTest, AStoredSignInTheBackendRefusesIsForgottenAndToldOnce) {
  SessionFixture unanswered;  // nobody listens at its address
  unanswered.defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
  struct Case {
    const char* name;
    SessionFixture* fixture;
    HVLoginInfo stored;
    HVLoginInfo kept;
    QStringList alerts;
  };
  const HVLoginInfo wrongPassword{
      {"AccountType", "HV"}, {"Email", kClientEmail}, {"Password", "changed-elsewhere"}};
  const Case cases[] = {
      {"a password changed elsewhere",
       f.get(),
       wrongPassword,
       {{"Email", kClientEmail}},
       {kStoredSignInRefused}},
      {"a LinkedIn sign-in that expired",
       f.get(),
       {{"AccountType", "LI"}, {"LinkedInUserToken", "expired-token"}},
       {},
       {kStoredSignInRefused}},
      {"nothing answered", &unanswered, wrongPassword, wrongPassword, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    halvery_test::dismissAlerts();
    SessionFixture& at = *c.fixture;
    at.makeSession();
    const auto start = [&at] {
      std::optional<bool> result;
      at.session->attemptLoginWithCompletionHandler([&](bool loggedIn) { result = loggedIn; });
      EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
      return result.value_or(true);
    };
    at.session->cacheLoginInfo(c.stored);
    EXPECT_FALSE(start());
    EXPECT_EQ(at.session->getCachedLoginInfo(), c.kept);
    EXPECT_EQ(alertMessages(), c.alerts);
    EXPECT_FALSE(at.session->workCategories().has_value());
    halvery_test::dismissAlerts();

    // The next start sends the stored sign-in only when it was kept, and says nothing.
    const std::size_t sent =
        at.transport->sentTo("user/signin").size() + at.transport->sentTo("user/linkedin_signin").size();
    at.makeSession();
    EXPECT_FALSE(start());
    const std::size_t sentAgain =
        at.transport->sentTo("user/signin").size() + at.transport->sentTo("user/linkedin_signin").size();
    EXPECT_EQ(sentAgain, sent + (c.kept == c.stored ? 1 : 0));
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  }
}
