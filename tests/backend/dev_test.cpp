/*
 * Exercises the /dev routes that mimic directions, Stripe card tokens and LinkedIn OAuth, and the
 * LinkedIn sign-up, sign-in and lookup endpoints built on them. Every request goes through the
 * BackendTest fixture helpers (rawGet, post, query, cardToken) against a live server. The LinkedIn
 * flow must run in order: authorize for a code, exchange it once for an access token, then check,
 * sign up and sign in with that token. The race test bypasses the exchange by issuing tokens
 * straight into the server's database, then fires parallel sign-ups from separate connections.
 */
#include <latch>

#include "BackendFixture.h"
#include "Db.h"
#include "LinkedIn.h"

TEST_F(BackendTest, StandInsAreAbsentWithoutDev) {
  restart();  // with dev
  // The server is stopped and started again with false, which this test expects to leave every
  // /dev path unanswered.
  stopServer();
  startServer(false);
  for (const char* path : {"/dev/directions/json?origin=1,1&destination=2,2&sensor=true",
                           "/dev/linkedin/oauth/v2/authorization?response_type=code"}) {
    auto result = rawGet(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << path;
    // Even the 404 must carry a body that parses as a failure reply, not an empty or HTML page.
    EXPECT_TRUE(isFailure(Json::parse(result->body))) << path;
  }
}

TEST_F(BackendTest, DirectionsAndCardTokenStandIns) {
  Json route =
      Json::parse(rawGet("/dev/directions/json?origin=40.7,-74.0&destination=40.8,-73.9&sensor=true")->body);
  EXPECT_EQ(route["status"], "OK");
  EXPECT_FALSE(route["routes"][0]["overview_polyline"]["points"].get<std::string>().empty());

  // rfind with position 0 only matches at the start, so this checks that the token begins with
  // "tok_".
  EXPECT_EQ(cardToken().rfind("tok_", 0), 0u);
  EXPECT_TRUE(cardToken("4000000000000002").empty());  // declined
  EXPECT_TRUE(cardToken("4242424242424241").empty());  // fails the check digit
  // The raw form post is needed because cardToken only yields the token, and this checks the HTTP
  // status and Stripe-style error body of a declined card.
  auto declined =
      m_client->Post("/dev/stripe/v1/tokens", httplib::Headers{{"Authorization", "Bearer pk_test"}},
                     query({{"card[number]", "4000000000000002"},
                            {"card[cvc]", "123"},
                            {"card[exp_month]", "1"},
                            {"card[exp_year]", "2099"}}),
                     "application/x-www-form-urlencoded");
  ASSERT_TRUE(declined);
  // 402 is the status the route returns for a declined card, distinct from the 400-class failures
  // of the other endpoints.
  EXPECT_EQ(declined->status, 402);
  EXPECT_EQ(Json::parse(declined->body)["error"]["message"], "Your card was declined.");
}

namespace {

std::string codeFrom(const std::string& location) {
  auto at = location.find("code=");
  auto end = location.find('&', at);
  return location.substr(at + 5, end - at - 5);
}

}  // namespace

TEST_F(BackendTest, LinkedInSignUpThenSignInThroughTheStandIn) {
  const std::string redirect = "http://127.0.0.1:53682/callback";
  // The account parameter picks which demo profile the authorization grants; the redirect must
  // start with the redirect_uri plus "?code=" and echo the state.
  auto authorize = [&](const std::string& account) {
    auto result =
        rawGet("/dev/linkedin/oauth/v2/authorization?response_type=code&client_id=client1&redirect_uri=" +
               encode(redirect) + "&state=s7&scope=r_basicprofile&account=" + account);
    EXPECT_EQ(result->status, 302);
    std::string location = result->get_header_value("Location");
    EXPECT_EQ(location.rfind(redirect + "?code=", 0), 0u);
    EXPECT_NE(location.find("&state=s7"), std::string::npos);
    return codeFrom(location);
  };
  // Exchanges a code at the token endpoint with the same redirect_uri and client_id that were used
  // to authorize it.
  auto exchange = [&](const std::string& code) {
    return post("dev/linkedin/oauth/v2/accessToken", {{"grant_type", "authorization_code"},
                                                      {"code", code},
                                                      {"redirect_uri", redirect},
                                                      {"client_id", "client1"},
                                                      {"client_secret", "secret"}});
  };
  // Without an account parameter the endpoint answers with a page offering the profiles as links,
  // one of which carries account=talent.
  auto page = rawGet("/dev/linkedin/oauth/v2/authorization?response_type=code&client_id=c&redirect_uri=" +
                     encode(redirect) + "&state=s&scope=x");
  EXPECT_NE(page->body.find("account=talent"), std::string::npos);
  // A redirect_uri on this other host is refused with 400 instead of being redirected to.
  EXPECT_EQ(rawGet("/dev/linkedin/oauth/v2/authorization?response_type=code&client_id=c&redirect_uri=" +
                   encode("http://evil.example/cb") + "&state=s&account=talent")
                ->status,
            400);

  std::string code = authorize("new");
  Json token = exchange(code);
  ASSERT_TRUE(token.contains("access_token")) << token.dump();
  // 5184000 seconds is 60 days (60 × 86400).
  EXPECT_EQ(token["expires_in"], 5184000);
  EXPECT_FALSE(exchange(code).contains("access_token"));  // a code is good once
  std::string access = token["access_token"];

  // Before sign-up the token resolves to a profile that is not yet registered, whose data
  // pre-fills the sign-up form.
  Json check = post("user/check_linkedin_user", {{"access_token", access}});
  ASSERT_TRUE(isSuccess(check));
  EXPECT_EQ(check["response"]["registered"], false);
  EXPECT_EQ(check["response"]["data"]["linkedin_id"], "li-demo-new");
  EXPECT_EQ(check["response"]["data"]["hourly_rate"], 45);
  // A profile without a rate gives null, which leaves the sign-up form's rate empty rather than 0.
  Json client = post("user/check_linkedin_user",
                     {{"access_token", exchange(authorize("client")).value("access_token", "")}});
  ASSERT_TRUE(isSuccess(client));
  EXPECT_TRUE(client["response"]["data"]["hourly_rate"].is_null());
  // Sign-in with a token whose profile has no account must fail until the sign-up below.
  EXPECT_TRUE(isFailure(post("user/linkedin_signin", {{"access_token", access}})));

  Json signup = post("user/linkedin_signup", {{"access_token", access},
                                              {"id", "li-demo-new"},
                                              {"email", "jordan@example.com"},
                                              {"is_provider", "0"},
                                              {"location_mode", "address"},
                                              {"name", "Jordan Reyes"},
                                              {"zip", "10001"}});
  ASSERT_TRUE(isSuccess(signup)) << signup.dump();
  EXPECT_EQ(signup["response"]["user"]["linkedin_id"], "li-demo-new");
  // Placed at its ZIP code like an e-mail sign-up, so searches find it.
  EXPECT_EQ(signup["response"]["user"]["user_city"], "New York");
  // Nonzero latitude shows the ZIP code 10001 was resolved to a place at sign-up.
  EXPECT_NE(signup["response"]["user"]["latitude"], 0.0);
  Json signin = post("user/linkedin_signin", {{"access_token", access}});
  ASSERT_TRUE(isSuccess(signin));
  EXPECT_EQ(signin["response"]["user"]["email"], "jordan@example.com");
  Json again = post("user/check_linkedin_user", {{"access_token", access}});
  EXPECT_EQ(again["response"]["registered"], true);
  // Once registered, the check also returns the user with a session token, so the app can skip the
  // sign-in call.
  EXPECT_TRUE(again["response"]["data"]["user"]["token"].is_string());

  Account me{signin["response"]["user"]["id"], signin["response"]["user"]["token"]};
  Json connections =
      post("user/find_linkedin_connections",
           {{"user_id", std::to_string(me.id)}, {"access_token", access}, {"token", me.token}});
  ASSERT_TRUE(isSuccess(connections));
  EXPECT_TRUE(connections["response"].is_array());
  // A token the server never issued is refused rather than treated as an unknown profile.
  EXPECT_TRUE(isFailure(post("user/check_linkedin_user", {{"access_token", "li_forged"}})));
}

TEST_F(BackendTest, SimultaneousLinkedInSignUpsCreateOneAccount) {
  // Sign-ups of one LinkedIn profile sent at the same moment from separate connections.
  auto race = [&](const std::string& account, const std::vector<std::string>& emails) {
    // The token is written directly into the database, skipping the authorize and exchange steps,
    // so every thread shares one valid token.
    std::string access = hvb::issueLinkedInToken(m_server->database().connection(), account);
    const std::string linkedinId = hvb::linkedInProfileForAccount(account)->linkedinId;
    std::vector<Reply> replies(emails.size());
    // Each thread builds its body first and then waits here, so all posts leave as close together
    // as possible.
    std::latch start(static_cast<std::ptrdiff_t>(emails.size()));
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < emails.size(); ++i) {
      senders.emplace_back([&, i] {
        // One client per thread gives each sign-up its own connection; a shared client would
        // serialize them.
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_read_timeout(30, 0);
        std::string body = query({{"access_token", access},
                                  {"id", linkedinId},
                                  {"email", emails[i]},
                                  {"is_provider", "0"},
                                  {"location_mode", "address"},
                                  {"name", "Jordan Reyes"},
                                  {"zip", "10001"}});
        start.arrive_and_wait();
        auto result = client.Post("/user/linkedin_signup", body, "application/x-www-form-urlencoded");
        // Each thread writes only its own slot, and the joins below finish before the vector is
        // read; a failed request leaves the slot default.
        if (result) replies[i] = {result->status, Json::parse(result->body, nullptr, false)};
      });
    }
    for (auto& sender : senders) sender.join();
    return replies;
  };
  auto accountsWith = [&](const std::string& linkedinId) {
    auto q = m_server->database().connection().query("SELECT COUNT(*) FROM users WHERE linkedin_id = ?",
                                                     linkedinId);
    q.next();
    return q.integer(0);
  };
  // Every reply that is not a success must be a 409 with the expected refusal text, and exactly
  // one must be a success.
  auto expectOneAccount = [&](const std::vector<Reply>& replies, const std::string& refusal) {
    int created = 0;
    for (const Reply& reply : replies) {
      if (isSuccess(reply.body)) {
        ++created;
        continue;
      }
      EXPECT_EQ(reply.status, 409) << reply.body.dump();
      ASSERT_TRUE(isFailure(reply.body));
      EXPECT_EQ(reply.body["errors"][0], refusal);
    }
    EXPECT_EQ(created, 1);
  };

  // Six identical e-mails: the losers are refused on the e-mail address.
  expectOneAccount(race("new", std::vector<std::string>(6, "jordan@example.com")),
                   "An account with this e-mail address already exists.");
  EXPECT_EQ(accountsWith("li-demo-new"), 1);

  // The same profile under different addresses: still one account for it.
  std::vector<std::string> emails;
  for (int i = 0; i < 6; ++i) emails.push_back("client" + std::to_string(i) + "@example.com");
  std::string clientId = hvb::linkedInProfileForAccount("client")->linkedinId;
  // Six distinct e-mails for one profile: the losers are refused on the LinkedIn id instead.
  expectOneAccount(race("client", emails), "This LinkedIn account is already registered.");
  EXPECT_EQ(accountsWith(clientId), 1);
}
