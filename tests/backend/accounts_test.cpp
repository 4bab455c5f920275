/*
 * Exercises the account endpoints through the BackendTest fixture, which runs the server in this
 * process and sends form requests with get, post and postReply. Tests sign users up with signUp
 * and judge replies with isSuccess, isFailure or the HTTP status. Some also read the database
 * directly through m_server->database() to see what was stored. Settings changed in m_config, such
 * as a fixed clock, a sign-in window or the server's restart itself, take effect only through
 * restart(), which keeps the database file, so such tests change m_config first and create their
 * accounts afterwards.
 */
#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "Auth.h"
#include "BackendFixture.h"
#include "Db.h"

// An unknown API path, an unknown user action and a missing media file all get the failure
// envelope; the media miss still carries a JSON body beside its 404. get_info shows the server
// does answer successfully.
TEST_F(BackendTest, UnknownPathsAndBadRequestsAnswerTheFailedEnvelope) {
  EXPECT_TRUE(isFailure(get("no/such/path")));
  EXPECT_TRUE(isFailure(post("user/nothing")));
  auto raw = rawGet("/media/avatars/missing.jpg");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->status, 404);
  EXPECT_TRUE(isFailure(Json::parse(raw->body)));
  EXPECT_TRUE(isSuccess(get("get_info")));
}

TEST_F(BackendTest, SignUpSignInAndSignOut) {
  Account client = signUp("carl@example.com", false);
  ASSERT_GT(client.id, 0);
  // A session token is expected to be exactly 64 characters long.
  EXPECT_EQ(client.token.size(), 64u);

  // A password with reserved characters survives decoding; the e-mail's case does not matter.
  Account other = signUp("pat@example.com", false, "p&ss=w rd+#ü");
  // The password holds &, =, a space, + and # plus a non-ASCII letter, each of which must survive
  // the fixture's form encoding. The second sign-in upper-cases the e-mail's local part and must
  // reach the same account.
  Json byForm = post("user/signin", {{"email", "pat@example.com"}, {"password", "p&ss=w rd+#ü"}});
  Json again = post("user/signin", {{"email", "PAT@example.com"}, {"password", "p&ss=w rd+#ü"}});
  ASSERT_TRUE(isSuccess(byForm));
  ASSERT_TRUE(isSuccess(again));
  EXPECT_EQ(byForm["response"]["user"]["id"], other.id);
  // Each of these lists must be an array even for a fresh account that has nothing in it.
  for (const char* key : {"bookings", "messages", "favourites", "categories"})
    EXPECT_TRUE(byForm["response"][key].is_array()) << key;
  // Every sign-in opens its own session, so two sign-ins of one user yield different tokens.
  EXPECT_NE(byForm["response"]["user"]["token"], again["response"]["user"]["token"]);

  EXPECT_TRUE(isFailure(post("user/signin", {{"email", "pat@example.com"}, {"password", "wrong"}})));
  EXPECT_TRUE(isFailure(post("user/signin", {{"email", "nobody@example.com"}, {"password", "whatever"}})));
  // This e-mail differs from carl's only in case, so the sign-up is refused as a duplicate.
  EXPECT_TRUE(isFailure(post("user/signup", {{"email", "CARL@example.com"},
                                             {"password", "secret-1"},
                                             {"password_confirmation", "secret-1"},
                                             {"is_provider", "0"},
                                             {"location_mode", "address"},
                                             {"name", "Again"},
                                             {"zip", "10001"}})));

  // Only an Argon2id hash is stored.
  auto q = m_server->database().connection().query("SELECT password_hash FROM users WHERE id = ?", other.id);
  ASSERT_TRUE(q.next());
  // rfind with position 0 tests for a prefix: the stored hash must start with the Argon2id tag,
  // and no piece of the plain password may appear in it.
  EXPECT_EQ(q.text(0).rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(q.text(0).find("p&ss"), std::string::npos);

  Fields logout{{"user_id", std::to_string(client.id)}, {"token", client.token}};
  EXPECT_TRUE(isSuccess(post("user/logout", logout)));
  // The very fields that logged out are refused afterwards, so the token is revoked on the server
  // and not just dropped by the client.
  EXPECT_TRUE(isFailure(get("user/show", logout)));  // the token is revoked
}

TEST_F(BackendTest, SignUpValidation) {
  struct Case {
    const char* what;
    Fields fields;
  };
  // A complete, valid sign-up; each case changes a single field so that a failure points at that
  // field alone.
  Fields base{{"email", "x@example.com"},
              {"password", "secret-1"},
              {"password_confirmation", "secret-1"},
              {"is_provider", "0"},
              {"location_mode", "address"},
              {"name", "X Y"},
              {"zip", "10001"}};
  // with copies base and replaces one field's value; without copies it and drops the field.
  auto with = [&](const std::string& name, const std::string& value) {
    Fields f = base;
    for (auto& [n, v] : f)
      if (n == name) v = value;
    return f;
  };
  auto without = [&](const std::string& name) {
    Fields f;
    for (auto& p : base)
      if (p.first != name) f.push_back(p);
    return f;
  };
  // The zip case carries SQL text and must fail validation; the huge name is 100000 characters;
  // the talent case fails because base carries no category.
  std::vector<Case> cases = {
      {"bad e-mail", with("email", "not-an-address")},
      {"short password", with("password", "1234")},
      {"confirmation differs", with("password_confirmation", "secret-2")},
      {"role not a flag", with("is_provider", "maybe")},
      {"unknown location mode", with("location_mode", "moon")},
      {"no name", without("name")},
      {"bad zip", with("zip", "1000'; DROP TABLE users; --")},
      {"huge name", with("name", std::string(100000, 'a'))},
      {"talent without category", with("is_provider", "1")},
  };
  // Every case is posted on its own, and c.what names it in the failure message.
  for (const auto& c : cases) EXPECT_TRUE(isFailure(post("user/signup", c.fields))) << c.what;
}

TEST_F(BackendTest, OnlyTheUsersOwnRecordCarriesItsEmail) {
  Account a = signUp("a@example.com", false);
  Account b = signUp("b@example.com", true);
  std::string ida = std::to_string(a.id), idb = std::to_string(b.id);
  // The favourite and the message make each user's record appear in the other's lists.
  ASSERT_TRUE(
      isSuccess(post("favourite/create", {{"token", a.token}, {"demander_id", ida}, {"provider_id", idb}})));
  ASSERT_TRUE(isSuccess(post("message/create", {{"token", a.token},
                                                {"sender_id", ida},
                                                {"receiver_id", idb},
                                                {"contents", "hello"},
                                                {"date", "1700000000.000000"}})));
  // Every dictionary of another user in these replies comes without an address.
  int others = 0;
  // walk visits every nested value. An object with both is_provider and id counts as a user
  // record, and when its id is not the viewer's it must lack email. A viewer of 0 makes every user
  // record count as someone else's.
  std::function<void(const Json&, std::int64_t)> walk = [&](const Json& value, std::int64_t viewer) {
    if (value.is_object() && value.contains("is_provider") && value.contains("id") && value["id"] != viewer) {
      ++others;
      EXPECT_FALSE(value.contains("email")) << value.dump();
    }
    if (value.is_structured())
      for (const auto& item : value) walk(item, viewer);
  };
  walk(get("users/search_users"), 0);  // a search speaks to anybody
  walk(get("favourites/list", {{"token", a.token}, {"demander_id", ida}}), a.id);
  walk(get("messages/list", {{"user_id", idb}, {"token", b.token}}), b.id);
  walk(get("messages/get_unread", {{"receiver_id", idb}, {"token", b.token}}), b.id);
  Json shown = get("user/show", {{"user_id", ida}, {"token", a.token}});
  walk(shown, a.id);
  Json signedIn = post("user/signin", {{"email", "b@example.com"}, {"password", "secret-1"}});
  walk(signedIn, b.id);
  // The user's own record keeps it.
  EXPECT_EQ(shown["response"]["user"]["email"], "a@example.com");
  EXPECT_EQ(signedIn["response"]["user"]["email"], "b@example.com");
  // At least four records of others must have been met, so the check cannot pass by finding no
  // records at all.
  EXPECT_GE(others, 4);
}

TEST_F(BackendTest, RepeatedFailedSignInsLockTheAccountForAWhile) {
  // The clock is a static atomic so the lambda stored in m_config needs no capture and the
  // server's threads can read it safely while the test moves it forward by hand.
  static std::atomic<double> now{1700000000};
  m_config.clock = [] { return now.load(); };
  m_config.signinWindowSeconds = 600;
  restart();
  signUp("pat@example.com", false);
  signUp("sam@example.com", false);
  auto signIn = [&](const char* email, const char* password) {
    return postReply("user/signin", {{"email", email}, {"password", password}});
  };

  // Attempts spread over more than a window never add up to the limit, and a success forgets them.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn("pat@example.com", "wrong-1").status, 401);
  // Moving 601 seconds on puts the first four failures outside the 600-second window, so the next
  // four make only four within it, under the limit.
  now = now + 601;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn("pat@example.com", "wrong-1").status, 401);
  // A success clears the count, so four more failures after it again stay under the limit.
  EXPECT_EQ(signIn("pat@example.com", "secret-1").status, 200);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn("pat@example.com", "wrong-1").status, 401);
  EXPECT_EQ(signIn("PAT@example.com", "secret-1").status, 200);

  // The fifth failure in a row locks the account: even the right password is refused, with a clear reason.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn("pat@example.com", "wrong-1").status, 401);
  // This follows five failures in a row, so even the right password is refused. The status is 429,
  // and the message gives the time left rounded up to minutes: 600 seconds gives 10.
  Reply locked = signIn("pat@example.com", "secret-1");
  EXPECT_EQ(locked.status, 429);
  ASSERT_TRUE(isFailure(locked.body));
  EXPECT_EQ(locked.body["errors"][0],
            "Too many failed sign-ins for this account. Please try again in 10 minutes.");
  EXPECT_EQ(signIn("sam@example.com", "secret-1").status, 200);  // other accounts are not touched
  // After 599.5 of the 600 seconds, half a second remains, which the message rounds up to 1
  // minute.
  now = now + 599.5;
  EXPECT_EQ(signIn("pat@example.com", "secret-1").body["errors"][0],
            "Too many failed sign-ins for this account. Please try again in 1 minute.");

  // Later it works again, and the count starts afresh.
  now = now + 1;
  // The clock now stands half a second past the lock's end. A wrong password gets 401 rather than
  // 429, and the right one succeeds, so the old failures no longer count.
  EXPECT_EQ(signIn("pat@example.com", "wrong-1").status, 401);
  EXPECT_EQ(signIn("pat@example.com", "secret-1").status, 200);
}

// Each password check holds 64 MiB while it runs. Sign-ins sent at once, more than the checks that may run
// side by side, wait their turn instead of each taking that memory, and every one is answered. Unknown
// e-mails spend a check as known ones do, and no account's lock gets in the way.
TEST_F(BackendTest, PasswordChecksSentAtOnceRunAFewAtATimeAndAllAreAnswered) {
  // Three times as many senders as checks allowed at once, so most of them must wait.
  const std::size_t senders = hvb::passwordHashLimit() * 3;
  std::vector<int> statuses(senders, 0);
  // The latch holds every thread until all have built their request, so the sign-ins arrive as
  // close together as possible.
  std::latch start(static_cast<std::ptrdiff_t>(senders));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < senders; ++i) {
    threads.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", m_server->port());
      // Long read timeout: a sign-in may queue behind many password checks before it is answered.
      client.set_read_timeout(120, 0);
      const std::string body =
          query({{"email", "nobody" + std::to_string(i) + "@example.com"}, {"password", "secret-1"}});
      start.arrive_and_wait();
      auto result = client.Post("/user/signin", body, "application/x-www-form-urlencoded");
      // A status of 0 stays when no reply came, which then fails the 401 check below.
      if (result) statuses[i] = result->status;
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < senders; ++i) EXPECT_EQ(statuses[i], 401) << i;
  // The peak is the largest number of checks seen running at once; it must never pass the limit.
  EXPECT_LE(hvb::passwordHashPeak(), hvb::passwordHashLimit());
}

TEST_F(BackendTest, SetDetailsChangesOnlyKnownFieldsAndPasswordRevokesOtherSessions) {
  Account a = signUp("a@example.com", true);
  // A second session for the same user, used below to show that a password change revokes it.
  Json second = post("user/signin", {{"email", "a@example.com"}, {"password", "secret-1"}});
  std::string otherToken = second["response"]["user"]["token"];
  std::string id = std::to_string(a.id);
  Json reply = post("user/set_details", {{"user_id", id},
                                         {"token", a.token},
                                         {"attr[latitude]", "40.714353"},
                                         {"attr[longitude]", "-74.005973"},
                                         {"attr[location_mode]", "current_location"},
                                         {"attr[user_city]", "New York"},
                                         {"attr[state]", "NY"},
                                         {"attr[hourly_rate]", "55"},
                                         {"attr[school_id]", ""}});
  ASSERT_TRUE(isSuccess(reply));
  EXPECT_DOUBLE_EQ(reply["response"]["latitude"].get<double>(), 40.714353);
  EXPECT_EQ(reply["response"]["hourly_rate"], 55);
  // The set_details reply leaves out the session token.
  EXPECT_FALSE(reply["response"].contains("token"));

  // The role cannot be changed, latitude must be numeric and within 90 degrees, and category 999
  // does not exist; each refusal comes alone in its own request.
  EXPECT_TRUE(
      isFailure(post("user/set_details", {{"user_id", id}, {"token", a.token}, {"attr[is_provider]", "0"}})));
  EXPECT_TRUE(isFailure(
      post("user/set_details", {{"user_id", id}, {"token", a.token}, {"attr[latitude]", "north"}})));
  EXPECT_TRUE(
      isFailure(post("user/set_details", {{"user_id", id}, {"token", a.token}, {"attr[latitude]", "91"}})));
  EXPECT_TRUE(isFailure(
      post("user/set_details", {{"user_id", id}, {"token", a.token}, {"attr[category_id]", "999"}})));

  // A new password keeps the session that changed it (a.token) but revokes otherToken, and the new
  // password then signs in.
  ASSERT_TRUE(isSuccess(
      post("user/set_details", {{"user_id", id}, {"token", a.token}, {"attr[password]", "brand-new"}})));
  EXPECT_TRUE(isSuccess(get("user/show", {{"user_id", id}, {"token", a.token}})));
  EXPECT_TRUE(isFailure(get("user/show", {{"user_id", id}, {"token", otherToken}})));
  EXPECT_TRUE(isSuccess(post("user/signin", {{"email", "a@example.com"}, {"password", "brand-new"}})));
}

TEST_F(BackendTest, BankAccountAndCardGivePaymentIdentifiersWithoutKeepingNumbers) {
  Account a = signUp("a@example.com", false);
  std::string id = std::to_string(a.id);
  // Refused: the account type savings and a two-digit routing number are not accepted.
  EXPECT_TRUE(isFailure(post("user/set_bank_account", {{"user_id", id},
                                                       {"token", a.token},
                                                       {"name", "A"},
                                                       {"type", "savings"},
                                                       {"routing_number", "12"},
                                                       {"account_number", "x"}})));
  // Only the last four digits of the account number are expected to be stored, checked by the
  // query below.
  ASSERT_TRUE(isSuccess(post("user/set_bank_account", {{"user_id", id},
                                                       {"token", a.token},
                                                       {"name", "A"},
                                                       {"type", "individual"},
                                                       {"routing_number", "110000000"},
                                                       {"account_number", "000123456789"}})));
  std::string token = cardToken();
  ASSERT_FALSE(token.empty());
  // A card token is taken once: the first use succeeds and the same token is refused after.
  ASSERT_TRUE(isSuccess(
      post("user/set_credit_card", {{"user_id", id}, {"token", a.token}, {"stripe_token", token}})));
  // A card token is good once.
  EXPECT_TRUE(isFailure(
      post("user/set_credit_card", {{"user_id", id}, {"token", a.token}, {"stripe_token", token}})));
  Json shown = get("user/show", {{"user_id", id}, {"token", a.token}});
  // After the bank account and card calls the user record carries both payment identifiers as
  // strings.
  EXPECT_TRUE(shown["response"]["user"]["stripe_customer_id"].is_string());
  EXPECT_TRUE(shown["response"]["user"]["stripe_recipient_id"].is_string());
  auto q =
      m_server->database().connection().query("SELECT COUNT(*) FROM users WHERE bank_account_last4 = '6789'");
  ASSERT_TRUE(q.next());
  // Exactly one row holds 6789, the last four digits of the account number sent above.
  EXPECT_EQ(q.integer(0), 1);
}

TEST_F(BackendTest, DeletingTheAccountRevokesItsSessions) {
  Account a = signUp("a@example.com", false);
  Fields fields{{"user_id", std::to_string(a.id)}, {"token", a.token}};
  // After destroy, both the old token and the old credentials are refused.
  ASSERT_TRUE(isSuccess(post("user/destroy", fields)));
  EXPECT_TRUE(isFailure(get("user/show", fields)));
  EXPECT_TRUE(isFailure(post("user/signin", {{"email", "a@example.com"}, {"password", "secret-1"}})));
}

TEST_F(BackendTest, RestartKeepsEveryAcknowledgedWrite) {
  Account a = signUp("a@example.com", false);
  Account b = signUp("b@example.com", true);
  std::string ida = std::to_string(a.id), idb = std::to_string(b.id);
  ASSERT_TRUE(
      isSuccess(post("favourite/create", {{"token", a.token}, {"demander_id", ida}, {"provider_id", idb}})));
  ASSERT_TRUE(isSuccess(post("message/create", {{"token", a.token},
                                                {"sender_id", ida},
                                                {"receiver_id", idb},
                                                {"contents", "Hello after restart"},
                                                {"date", "1"}})));
  ASSERT_TRUE(
      isSuccess(post("user/set_details", {{"user_id", ida}, {"token", a.token}, {"attr[name]", "Renamed"}})));
  // This call needs no token; its effect is checked through stats after the restart.
  ASSERT_TRUE(isSuccess(post("user/increment_profile_views", {{"user_id", idb}})));

  // The server is stopped and started on the same database file, so only writes that reached the
  // file are seen afterwards.
  restart();

  Json favourites = get("favourites/list", {{"token", a.token}, {"demander_id", ida}});
  ASSERT_TRUE(isSuccess(favourites));
  ASSERT_EQ(favourites["response"].size(), 1u);
  Json unread = get("messages/get_unread", {{"receiver_id", idb}, {"token", b.token}});
  ASSERT_EQ(unread["response"].size(), 1u);
  EXPECT_EQ(unread["response"][0]["message"]["contents"], "Hello after restart");
  EXPECT_EQ(get("user/show", {{"user_id", ida}, {"token", a.token}})["response"]["user"]["name"], "Renamed");
  Json stats = get("stats/show", {{"user_id", idb}, {"token", b.token}, {"timeframe", "7"}});
  ASSERT_TRUE(isSuccess(stats));
  // A timeframe of 7 gives seven entries, and the last one holds the single view counted before
  // the restart.
  EXPECT_EQ(stats["response"]["stats"].size(), 7u);
  EXPECT_EQ(stats["response"]["stats"].back()["profile_views"], 1);
}
