/*
 * Tests the readers behind the sign-in payload: the payload itself, and the lists of projects,
 * conversations and favourites. SignInPayloadTest adds users with unique e-mails, and addActivity
 * fills a client's account with open and hired projects, applicants, messages and favourites. The
 * tests count the SQL statements each reader runs as the data grows, and check that the
 * conversation list keeps only the newest 500. They also check how conversations are ordered, how
 * unread messages are counted and that blocked partners are left out, and that an account which
 * does not exist is refused with 404.
 */
#include <functional>
#include <map>

#include "Api.h"
#include "BackendFixture.h"
#include "Db.h"
#include "JsonText.h"
#include "StatementCount.h"
#include "Views.h"

namespace {

class SignInPayloadTest : public BackendTest {
 protected:
  hvb::Connection& db() { return m_server->database().connection(); }

  // The counter m_users makes each e-mail unique; returns the new user's row id.
  std::int64_t addUser(bool provider) {
    db().query("INSERT INTO users(email, name, is_provider, created_at) VALUES (?, 'Someone', ?, 0)",
               "user" + std::to_string(++m_users) + "@x", provider)
        .run();
    return db().lastInsertId();
  }

  // `n` more of everything the payload lists for the client: open and hired projects with three
  // applicants each, conversations with talent and with other clients (who have open projects of their
  // own), favourites; and the talent applies to each of the projects.
  void addActivity(std::int64_t client, std::int64_t talent, int n) {
    for (int i = 0; i < n; ++i) {
      const std::int64_t hired = addUser(true), partner = addUser(false);
      // The client's project is inserted first, then the partner's, which is what the id taken
      // below relies on.
      for (std::int64_t demander : {client, partner})
        db().query(
                "INSERT INTO projects(demander_id, posted, title, budget, created_at) VALUES (?, 1, 'Open', "
                "100, "
                "?)",
                demander, i)
            .run();
      // The partner's project was inserted last, so the client's open project has the id just
      // before it; this relies on consecutive row ids.
      const std::int64_t open = db().lastInsertId() - 1;
      db().query(
              "INSERT INTO projects(demander_id, provider_id, title, budget, created_at, accepted) VALUES "
              "(?, ?, "
              "'Hired', 100, ?, 1)",
              client, hired, i)
          .run();
      const std::int64_t taken = db().lastInsertId();
      // addUser(true) runs once for each project, so each project gets one new applicant besides
      // the talent and the hired user.
      for (std::int64_t project : {open, taken})
        for (std::int64_t applicant : {talent, hired, addUser(true)})
          db().query("INSERT INTO applicants(project_id, user_id, created_at) VALUES (?, ?, ?)", project,
                     applicant, i)
              .run();
      for (std::int64_t other : {hired, partner})
        db().query("INSERT INTO messages(sender_id, receiver_id, contents, ts) VALUES (?, ?, 'Hi', ?)", other,
                   client, i)
            .run();
      db().query("INSERT INTO favourites(demander_id, provider_id, created_at) VALUES (?, ?, ?)", client,
                 hired, i)
          .run();
    }
  }

  int m_users = 0;
};

}  // namespace

// Each reader's statement count is taken with no activity, may rise once the lists have a first
// entry, and must then stay the same after 12 more of everything.
TEST_F(SignInPayloadTest, ReadsWithTheSameStatementsWhateverTheAccountHolds) {
  db().exec("INSERT INTO categories(id, name) VALUES (1, 'Design')");
  const std::int64_t client = addUser(false), talent = addUser(true);
  const std::string base = "http://127.0.0.1";
  struct Reader {
    const char* name;
    std::function<std::size_t(std::int64_t)> read;  // the reply's size, so that it grows with the data
  };
  const Reader readers[] = {
      {"sign-in payload",
       [&](std::int64_t user) { return hvb::signInReply(db(), user, "token", base).size(); }},
      {"projects", [&](std::int64_t user) { return hvb::bookingsOfUser(db(), user, base).dump().size(); }},
      {"conversations",
       [&](std::int64_t user) { return hvb::conversationsOfUser(db(), user, base).dump().size(); }},
      {"favourites",
       [&](std::int64_t user) { return hvb::favouritesOfUser(db(), user, base).dump().size(); }},
  };
  std::map<std::string, int> statements;
  std::map<std::string, std::size_t> sizes;
  for (int more : {0, 1, 12}) {
    addActivity(client, talent, more);
    for (const Reader& reader : readers) {
      for (std::int64_t user : {client, talent}) {
        const std::string key =
            std::string(reader.name) + (user == client ? " of the client" : " of the talent");
        std::size_t size = 0;
        const int count = statementsDuring(db(), [&] { size = reader.read(user); });
        // An empty list skips the read of its users; from the first entry on the count stays.
        if (more == 0) {
          statements[key] = count;
        } else if (more == 1) {
          EXPECT_LE(statements[key], count) << key;
          statements[key] = count;
        } else {
          EXPECT_EQ(count, statements[key]) << key << " after " << more << " more of everything";
        }
        // Only the client's sizes are required to grow, since every list is built around the
        // client.
        if (more > 0 && user == client) {
          EXPECT_GT(size, sizes[key]) << key;  // the lists did grow
        }
        sizes[key] = size;
      }
    }
  }
  // Seven reads, and the snapshot's BEGIN and COMMIT.
  EXPECT_EQ(statements["sign-in payload of the client"], 9);
}

// Past 500 partners, the newest 500 conversations: the app refuses a longer list.
TEST_F(SignInPayloadTest, TheConversationsAreTheNewest500) {
  // 501 partners write with ts 1000 to 1500; the one at 1000, the oldest, must be dropped, leaving
  // 1500 first and 1001 last.
  const std::int64_t client = addUser(false);
  std::int64_t oldest = 0;
  for (int i = 0; i < 501; ++i) {
    const std::int64_t partner = addUser(true);
    if (i == 0) oldest = partner;
    db().query("INSERT INTO messages(sender_id, receiver_id, contents, ts) VALUES (?, ?, 'Hi', ?)", partner,
               client, 1000 + i)
        .run();
  }
  const Json listed = hvb::conversationsOfUser(db(), client, "http://127.0.0.1");
  const Json payload =
      Json::parse(hvb::signInReply(db(), client, "token", "http://127.0.0.1"))["response"]["messages"];
  for (const Json& conversations : {listed, payload}) {
    ASSERT_EQ(conversations.size(), 500u);
    EXPECT_EQ(conversations.front()["last_message"]["ts"], 1500.0);
    EXPECT_EQ(conversations.back()["last_message"]["ts"], 1001.0);
    for (const Json& entry : conversations) EXPECT_NE(entry["sender"]["id"], oldest);
  }
}

TEST_F(SignInPayloadTest, AnAccountGoneBeforeItsPayloadIsRefusedNotAnsweredEmpty) {
  std::string text;
  hvb::JsonText out(text);
  try {
    // No user was added, so id 12345 does not exist.
    hvb::writeSignInPayload(out, db(), 12345, "token", "http://127.0.0.1");
    ADD_FAILURE() << "answered " << text;
  } catch (const hvb::ApiError& e) {
    EXPECT_EQ(e.status, 404);
  }
}

TEST_F(SignInPayloadTest, ConversationsShowEachPartnersLatestMessageAndUnreadCount) {
  const std::int64_t me = addUser(false), ann = addUser(true), bob = addUser(true), cat = addUser(true),
                     dan = addUser(true), eve = addUser(true);
  struct Message {
    std::int64_t from, to;
    const char* contents;
    double ts;
    bool read;
  };
  // Expected: bob's latest is the second of two at ts 30, with 1 unread. Ann's latest is my reply
  // at 20, with her 2 unread. Cat ties ann at 20 and comes after her by partner. Dan and eve are
  // left out by the blocks.
  const Message messages[] = {
      {ann, me, "ann 1", 10, false},
      {me, ann, "to ann", 20, false},  // my own unread ones do not count
      {ann, me, "ann 2", 15, false},   // unread, though older than my reply
      {bob, me, "bob first of two at 30", 30, true},
      {bob, me, "bob second of two at 30", 30, false},
      {cat, me, "cat", 20, true},  // ties with ann's latest: by partner
      {dan, me, "dan", 40, false},
      {me, eve, "eve", 50, true},  // both blocked, one each way
  };
  for (const Message& m : messages)
    db().query("INSERT INTO messages(sender_id, receiver_id, contents, ts, read) VALUES (?, ?, ?, ?, ?)",
               m.from, m.to, m.contents, m.ts, m.read)
        .run();
  db().query("INSERT INTO blocks(user_id, blocked_user_id, created_at) VALUES (?, ?, 0), (?, ?, 0)", me, dan,
             eve, me)
      .run();
  const Json list = hvb::conversationsOfUser(db(), me, "http://127.0.0.1");
  ASSERT_EQ(list.size(), 3u) << list.dump();
  struct Expected {
    std::int64_t partner;
    const char* contents;
    double ts;
    int unread;
  };
  const Expected expected[] = {
      {bob, "bob second of two at 30", 30, 1}, {ann, "to ann", 20, 2}, {cat, "cat", 20, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]["sender"]["id"], expected[i].partner) << i;
    EXPECT_EQ(list[i]["last_message"]["contents"], expected[i].contents) << i;
    EXPECT_EQ(list[i]["last_message"]["ts"], expected[i].ts) << i;
    EXPECT_EQ(list[i]["unread_messages"], expected[i].unread) << i;
  }
  // The payload carries the same list.
  const Json payload = Json::parse(hvb::signInReply(db(), me, "token", "http://127.0.0.1"));
  EXPECT_EQ(payload["response"]["messages"], list);
}
