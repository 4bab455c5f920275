#include "Search.h"
#include "BackendFixture.h"
#include "Db.h"
#include "Geo.h"
#include "Seed.h"
#include "StatementCount.h"
#include "Views.h"

class SearchTest : public BackendTest {
 protected:
  void addUser(const std::string& email, bool provider, double lat, double lon) {
    m_server->database()
        .connection()
        .query(
            "INSERT INTO users(email, name, is_provider, latitude, longitude, created_at) VALUES (?, ?, ?, "
            "?, ?, 0)",
            email, email, provider, lat, lon)
        .run();
  }
  // The reply's text as the library writes the same values.
  static std::string dumped(const Json& users) {
    return Json{{"response", users}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // Users are told apart by name, which addUser sets to the e-mail (search replies carry no e-mail).
  std::vector<std::string> emails(const Json& reply) {
    std::vector<std::string> out;
    for (const auto& u : reply["response"]) out.push_back(u["name"]);
    return out;
  }
};

TEST_F(SearchTest, FiltersByRadiusAndKindNearestFirst) {
  addUser("manhattan@x", true, 40.7580, -73.9855);
  addUser("newark@x", false, 40.7357, -74.1724);   // about 10 miles away
  addUser("philadelphia@x", true, 39.95, -75.02);  // about 75 miles: inside 80.5
  addUser("boston@x", true, 42.3601, -71.0589);    // about 190 miles
  addUser("nowhere@x", true, 0, 0);
  Fields nyc{{"lat", "40.714353"}, {"lon", "-74.005973"}, {"radius", "80.5"}};
  EXPECT_EQ(emails(get("users/search_users", nyc)),
            (std::vector<std::string>{"manhattan@x", "newark@x", "philadelphia@x"}));
  Fields providers = nyc;
  providers.emplace_back("type", "provider");
  EXPECT_EQ(emails(get("users/search_users", providers)),
            (std::vector<std::string>{"manhattan@x", "philadelphia@x"}));
  Fields demanders = nyc;
  demanders.emplace_back("type", "demander");
  Json reply = get("users/search_users", demanders);
  ASSERT_EQ(emails(reply), std::vector<std::string>{"newark@x"});
  EXPECT_TRUE(reply["response"][0]["open_bookings"].is_array());
  EXPECT_FALSE(reply["response"][0].contains("token"));
  EXPECT_FALSE(reply["response"][0].contains("stripe_customer_id"));
  // No place: every user; no parameters at all is a valid search.
  EXPECT_EQ(get("users/search_users")["response"].size(), 5u);
  EXPECT_EQ(get("users/search_users", {{"type", "demander"}, {"user_id", "42"}})["response"].size(), 1u);
}

TEST_F(SearchTest, RadiusReachesTheWholeCircleNearTheEquator) {
  // On the circle's edge the widest longitude lies off the centre's parallel; a box of r / cos(lat) misses
  // it.
  addUser("inside@x", true, 0.0, -77.3355);   // 80.46 miles due east of the centre
  addUser("outside@x", true, 0.0, -77.3334);  // 80.60 miles
  addUser("north@x", true, 1.1640, -78.5);    // 80.42 miles due north
  EXPECT_EQ(
      emails(get("users/search_users", {{"lat", "0.000000"}, {"lon", "-78.500000"}, {"radius", "80.5"}})),
      (std::vector<std::string>{"north@x", "inside@x"}));
}

TEST_F(SearchTest, RefusesBadAndHostileParametersWithoutTouchingTheData) {
  addUser("one@x", true, 40.7, -74.0);
  const std::vector<std::string> hostile = {"' OR '1'='1",
                                            "1; DROP TABLE users; --",
                                            "1) OR (1=1",
                                            "0 UNION SELECT password_hash FROM users",
                                            "provider' --",
                                            std::string(100000, '9'),
                                            "nan",
                                            "inf",
                                            "1e999",
                                            "0x10",
                                            ""};
  for (const char* name : {"lat", "lon", "radius", "type", "user_id"}) {
    for (const auto& value : hostile) {
      Fields f{{"lat", "40.7"}, {"lon", "-74.0"}, {"radius", "80.5"}, {"type", "provider"}, {"user_id", "1"}};
      for (auto& [n, v] : f)
        if (n == name) v = value;
      Json reply = get("users/search_users", f);
      EXPECT_TRUE(isFailure(reply)) << name << " = " << value.substr(0, 40);
    }
  }
  EXPECT_TRUE(isFailure(get("users/search_users", {{"lat", "91"}, {"lon", "0"}})));
  EXPECT_TRUE(isFailure(get("users/search_users", {{"lat", "40"}})));
  EXPECT_TRUE(isFailure(get("users/search_users", {{"radius", "10"}})));
  auto q = m_server->database().connection().query("SELECT COUNT(*) FROM users");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.integer(0), 1);
  EXPECT_EQ(
      get("users/search_users", {{"lat", "40.7"}, {"lon", "-74.0"}, {"radius", "80.5"}})["response"].size(),
      1u);
}

TEST_F(SearchTest, SchoolSearchTreatsWildcardsAsText) {
  hvb::Connection& db = m_server->database().connection();
  db.exec(
      "INSERT INTO schools(id, name) VALUES (1, 'Rice University'), (2, 'Pratt Institute'), (3, '100% "
      "College')");
  Json rice = get("schools/search", {{"search", "rice"}});
  ASSERT_EQ(rice["response"].size(), 1u);
  EXPECT_EQ(rice["response"][0]["_source"]["name"], "Rice University");
  EXPECT_EQ(rice["response"][0]["_source"]["id"], 1);
  EXPECT_EQ(get("schools/search", {{"search", "%"}})["response"].size(), 1u);
  EXPECT_EQ(get("schools/search", {{"search", "_"}})["response"].size(), 0u);
  EXPECT_TRUE(get("schools/search", {{"search", "' OR 1=1 --"}})["response"].empty());
}

TEST_F(SearchTest, DemoDataHasTalentAndClientsAroundEveryCity) {
  hvb::seedDemo(m_server->database());
  for (const hvb::City& city : hvb::demoCities()) {
    for (const char* kind : {"provider", "demander"}) {
      Json reply = get("users/search_users", {{"lat", std::to_string(city.latitude)},
                                              {"lon", std::to_string(city.longitude)},
                                              {"radius", "30"},
                                              {"type", kind}});
      ASSERT_TRUE(isSuccess(reply)) << city.locality;
      EXPECT_GE(reply["response"].size(), 3u) << kind << " around " << city.locality;
    }
  }
}

// The search reads all its users' rows in one statement: each user must come out exactly as the user's
// own dictionary (school, media addresses, a demander's open projects), in the ranked order, none dropped.
TEST_F(SearchTest, UsersComeOutAsTheirOwnDictionariesInRankedOrder) {
  hvb::seedDemo(m_server->database());
  hvb::Connection& db = m_server->database().connection();
  const std::string baseUrl = "http://127.0.0.1:" + std::to_string(m_server->port());
  const hvb::City& city = hvb::demoCities().front();
  struct Case {
    const char* name;
    Fields fields;
    hvb::SearchQuery query;
  };
  hvb::SearchQuery nearby;
  nearby.latitude = city.latitude;
  nearby.longitude = city.longitude;
  nearby.radiusMiles = 60;
  hvb::SearchQuery newest;  // no place: newest first
  hvb::SearchQuery demanders = newest;
  demanders.providers = false;
  const Case cases[] = {
      {"nearby",
       {{"lat", std::to_string(city.latitude)}, {"lon", std::to_string(city.longitude)}, {"radius", "60"}},
       nearby},
      {"newest", {}, newest},
      {"demanders", {{"type", "demander"}}, demanders},
  };
  bool school = false, media = false, openProject = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto raw = rawGet("/users/search_users?" + query(c.fields));
    ASSERT_TRUE(raw);
    Json reply = Json::parse(raw->body);
    ASSERT_TRUE(isSuccess(reply));
    const std::vector<std::int64_t> ranked = hvb::searchUserIds(db, c.query);
    ASSERT_GT(ranked.size(), 10u);
    std::vector<std::int64_t> ids;
    for (const Json& user : reply["response"]) {
      const std::int64_t id = user["id"];
      ids.push_back(id);
      EXPECT_EQ(user, hvb::userDict(db, id, hvb::UserView::Public, baseUrl)) << "user " << id;
      school = school || !user["school_name"].is_null();
      media = media || !user["video_url"].is_null() || !user["avatar_url"].is_null();
      openProject = openProject || (user.contains("open_bookings") && !user["open_bookings"].empty());
    }
    EXPECT_EQ(ids, ranked);
    EXPECT_TRUE(raw->body == dumped(reply["response"]));  // the very bytes, in the same key order
  }
  // The demo data gives these checks something to compare.
  EXPECT_TRUE(school);
  EXPECT_TRUE(media);
  EXPECT_TRUE(openProject);
}

// Texts and numbers of every kind are written exactly as the users' own dictionaries dump them: escapes,
// text beyond ASCII, broken UTF-8 (replaced), whole and tiny numbers, missing values, media addresses.
TEST_F(SearchTest, TextsAndNumbersAreWrittenAsTheDictionariesDumpThem) {
  using namespace std::string_literals;
  hvb::Connection& db = m_server->database().connection();
  struct Row {
    std::string text;
    double latitude;
    double longitude;
  };
  const Row rows[] = {
      {"plain", 40.0, -74.0},
      {"quote \" backslash \\ slash /", -0.0, 1e-7},
      {"controls \x01\x1f\b\f\n\r\t and DEL \x7f and NUL \0 inside"s, 12345678.9, -1e21},
      {"Jos\xc3\xa9 M\xc3\xbcller \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x9a\x80", 89.999999999999,
       -73.98756702385172},
      {"broken \xff\xfe end", 0.1, 0.2},
      {"cut \xe6\x9d", 1.5e-300, 33.3},
      {"overlong \xc0\xaf and surrogate \xed\xa0\x80", 5e-324, 1.7976931348623157e308},
      {"", 0, 0},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string email = "user" + std::to_string(++n) + "@x";
    const bool provider = n % 2 == 0;
    db.query(
          "INSERT INTO users(email, name, is_provider, latitude, longitude, user_city, description, skills, "
          "avatar_path, video_path, company_name, paid_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?, "
          "?, ?, 0)",
          email, row.text, provider, row.latitude, row.longitude, row.text, row.text, row.text,
          n % 3 == 0 ? std::string() : "/media/" + row.text, "/media/v" + std::to_string(n), row.text,
          static_cast<std::int64_t>(n) * 300000)
        .run();
    if (!provider) {
      db.query(
            "INSERT INTO projects(demander_id, posted, title, description, skills, budget, due_date, "
            "created_at, "
            "latitude, longitude) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
            db.lastInsertId(), row.text, row.text, row.text, static_cast<std::int64_t>(n), row.latitude,
            row.longitude, row.latitude, row.longitude)
          .run();
    }
  }
  // Missing values where the columns allow them.
  db.exec("INSERT INTO users(email, name, created_at) VALUES ('bare@x', 'Bare', 0)");

  const std::string baseUrl = "http://127.0.0.1:" + std::to_string(m_server->port());
  Json expected = Json::array();
  for (std::int64_t id : hvb::searchUserIds(db, hvb::SearchQuery{})) {
    expected.push_back(hvb::userDict(db, id, hvb::UserView::Public, baseUrl));
  }
  ASSERT_EQ(expected.size(), std::size(rows) + 1);
  auto raw = rawGet("/users/search_users");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->body, dumped(expected));
}

// However many users and open projects a search finds, it reads them with the same five statements (the
// snapshot's BEGIN and COMMIT, the users, their open projects, their rows), and each user comes out byte for
// byte as its own dictionary, read with statements of its own, writes it: a client's open projects newest
// first (the later posted of two at the same time first), taken ones left out.
TEST_F(SearchTest, ReadsAnyNumberOfUsersAndProjectsWithTheSameStatements) {
  hvb::Connection& db = m_server->database().connection();
  const std::string base = "http://127.0.0.1";
  hvb::SearchQuery newest, nearby, clients;
  nearby.latitude = 40.7;
  nearby.longitude = -74.0;
  nearby.radiusMiles = 80.5;
  clients.providers = false;
  int added = 0;
  for (int more : {1, 30}) {
    for (int i = 0; i < more; ++i, ++added) {
      addUser("talent" + std::to_string(added) + "@x", true, 40.7, -74.0);
      const std::int64_t talent = db.lastInsertId();
      addUser("client" + std::to_string(added) + "@x", false, 40.71, -74.01);
      const std::int64_t client = db.lastInsertId();
      for (int created : {1, 2, 2})
        db.query(
              "INSERT INTO projects(demander_id, posted, title, budget, created_at) VALUES (?, 1, ?, 100, ?)",
              client, "Open " + std::to_string(created), created)
            .run();
      db.query(
            "INSERT INTO projects(demander_id, provider_id, posted, title, budget, created_at) VALUES (?, ?, "
            "1, "
            "'Taken', 100, 3)",
            client, talent)
          .run();
    }
    for (const auto& [name, query] :
         {std::pair{"newest", newest}, {"nearby", nearby}, {"clients", clients}}) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(added) + " clients");
      std::string reply;
      EXPECT_EQ(statementsDuring(db, [&] { reply = hvb::searchReplyText(db, query, base); }), 5);
      Json expected = Json::array();
      for (std::int64_t id : hvb::searchUserIds(db, query))
        expected.push_back(hvb::userDict(db, id, hvb::UserView::Public, base));
      EXPECT_EQ(reply, dumped(expected));
      EXPECT_EQ(expected.size(), static_cast<std::size_t>(query.providers ? added : 2 * added));
    }
  }
}
