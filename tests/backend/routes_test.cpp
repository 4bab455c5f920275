// The route table as a whole: who may call each path, and by which methods.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "BackendFixture.h"
#include "Db.h"
#include "Routes.h"

namespace {

// A 204-byte binary payload, 4 header bytes then 200 filler bytes, used as the avatar file part.
// The length argument keeps all four bytes whatever their values.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'j');
// A 28-byte payload used as the video file part. The explicit lengths are needed because the
// literals contain NUL bytes, which would otherwise end each string early.
const std::string kMovie = std::string("\x00\x00\x00\x14", 4) + "ftypqt  " + std::string(8, '\0') +
                           std::string("\x00\x00\x00\x08", 4) + "mdat";

// Every row of every table and every stored file, as text: equal snapshots mean nothing changed.
std::string snapshot(hvb::Connection& db, const std::filesystem::path& dataDir) {
  std::string out;
  std::vector<std::string> tables;
  {
    // Table names come sorted, so two snapshots list their tables in the same order.
    auto q = db.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.next()) tables.push_back(q.text(0));
  }
  for (const auto& table : tables) {
    out += "# " + table + "\n";
    // Each table name is quoted so any name can be used in the query.
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    sqlite3_stmt* stmt = nullptr;
    // A table that cannot be read is reported as a test failure and skipped, so the snapshot still
    // covers the other tables.
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db.handle());
      continue;
    }
    std::multiset<std::string> rows;  // in no particular order: some tables have no rowid
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      // Each column is read as text, with NULL written for a null value and a bar after every
      // column, giving one line per row.
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* text = sqlite3_column_text(stmt, c);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
        row += '|';
      }
      rows.insert(row);
    }
    sqlite3_finalize(stmt);
    // The multiset yields rows sorted, so the query's row order does not change the snapshot.
    for (const auto& row : rows) out += row + "\n";
  }
  // Stored files add only their paths, so a file added or removed shows up as a change.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir))
    out += entry.path().string() + "\n";
  return out;
}

}  // namespace

class RoutesTest : public BackendTest {
 protected:
  // A small world: a client and a talent with projects in each state, an agreement, a message and a
  // favourite between them, and a third account that tries to act for them.
  void SetUp() override {
    // The base setup runs first, because signUp and post need its server.
    BackendTest::SetUp();
    client = signUp("client@example.com", false);
    talent = signUp("talent@example.com", true);
    // The stranger holds a valid session for neither the client nor the talent, which turns its
    // token into the 403 case below.
    stranger = signUp("stranger@example.com", false);
    ids = {{"client", std::to_string(client.id)}, {"talent", std::to_string(talent.id)}};
    // Records a failed setup step without stopping setup, and passes the reply on so its id can be
    // read.
    auto ok = [](const Json& reply) {
      EXPECT_TRUE(isSuccess(reply)) << reply.dump();
      return reply;
    };
    // A card saved on file lets the later creates pass the "(null)" stripe token and still
    // succeed.
    ok(post("user/set_credit_card",
            {{"user_id", ids["client"]}, {"token", client.token}, {"stripe_token", cardToken()}}));
    // Creates a direct hire of the talent by the client and returns its id.
    auto hire = [&] {
      return ok(post("booking/create", {{"demander_id", ids["client"]},
                                        {"provider_id", ids["talent"]},
                                        {"title", "Brochure"},
                                        {"stripe_token", "(null)"},
                                        {"token", client.token},
                                        {"budget", "250"},
                                        {"due_date", "1900000000.000000"},
                                        {"description", "Four pages"},
                                        {"ica_sent", "0"}}))["response"]["id"]
          .get<std::int64_t>();
    };
    // Acts on a booking for who, with who's own id as applicant_id, the form accept, complete and
    // apply all take here.
    auto act = [&](const char* path, const Account& who, std::int64_t booking) {
      ok(post(path, {{"token", who.token},
                     {"booking_id", std::to_string(booking)},
                     {"applicant_id", std::to_string(who.id)}}));
    };
    // Four bookings in distinct states: offered and never answered, accepted, accepted and
    // completed, and a posted project the talent has applied to.
    ids["offered"] = std::to_string(hire());
    const std::int64_t accepted = hire();
    act("booking/accept_project", talent, accepted);
    ids["accepted"] = std::to_string(accepted);
    const std::int64_t completed = hire();
    act("booking/accept_project", talent, completed);
    act("booking/complete", client, completed);
    ids["completed"] = std::to_string(completed);
    Fields postForm = projectForm(client);
    postForm.emplace_back("stripe_token", "(null)");
    const std::int64_t posted = ok(post("booking/create", postForm))["response"]["id"];
    act("booking/add_applicant", talent, posted);
    ids["posted"] = std::to_string(posted);
    // The agreement's id is kept so the nda/accept case can name it.
    ids["nda"] = std::to_string(ok(post("nda/create", {{"user_id_1", ids["client"]},
                                                       {"user_id_2", ids["talent"]},
                                                       {"token", client.token},
                                                       {"user_name_1", "C"},
                                                       {"user_name_2", "T"}}))["response"]["id"]
                                    .get<std::int64_t>());
    ok(post("message/create", {{"token", talent.token},
                               {"sender_id", ids["talent"]},
                               {"receiver_id", ids["client"]},
                               {"contents", "Hello"},
                               {"date", "1"}}));
    ok(post("favourite/create",
            {{"token", client.token}, {"demander_id", ids["client"]}, {"provider_id", ids["talent"]}}));
  }

  // A request that would do its work for its user with that user's token: the fields without the token.
  struct Case {
    // The same field list is sent once for each token variant in the access test.
    Fields fields;
    std::string file = {};  // multipart: the file part's name, the fields are its other parts
  };
  // One case per path that needs a session, keyed by path. Each acts for the client or on the
  // client-talent pair. Booking ids are chosen so the action fits the booking's state: offered for
  // accept and reject, accepted for complete, completed for the ratings, and posted for applying,
  // hiring and deleting.
  std::map<std::string, Case> cases() {
    const std::string c = ids["client"], t = ids["talent"];
    return {
        {"user/logout", {{{"user_id", c}}}},
        {"user/show", {{{"user_id", c}}}},
        {"user/set_device_token", {{{"user_id", c}, {"device_token", "abc123"}}}},
        {"user/set_details",
         {{{"user_id", c}, {"attr[name]", "Renamed"}, {"attr[password]", "new-secret-1"}}}},
        {"user/set_bank_account",
         {{{"user_id", c},
           {"name", "C"},
           {"type", "individual"},
           {"routing_number", "110000000"},
           {"account_number", "000123456789"}}}},
        {"user/set_credit_card", {{{"user_id", c}, {"stripe_token", cardToken()}}}},
        {"user/destroy", {{{"user_id", c}}}},
        {"user/find_linkedin_connections", {{{"user_id", c}, {"access_token", "x"}}}},
        {"favourites/list", {{{"demander_id", c}}}},
        {"favourite/create", {{{"demander_id", c}, {"provider_id", t}}}},
        {"favourite/destroy", {{{"demander_id", c}, {"provider_id", t}}}},
        {"messages/list", {{{"user_id", c}}}},
        {"messages/conversation", {{{"user_id_1", c}, {"user_id_2", t}}}},
        {"messages/viewed", {{{"receiver_id", c}, {"sender_id", t}, {"ts", "1900000000.0"}}}},
        {"message/create", {{{"sender_id", c}, {"receiver_id", t}, {"contents", "hi"}, {"date", "1"}}}},
        {"messages/get_unread", {{{"receiver_id", c}}}},
        {"messages/block_user", {{{"user_id", c}, {"blocked_user_id", t}}}},
        {"nda/show", {{{"user_id_1", c}, {"user_id_2", t}}}},
        {"nda/create", {{{"user_id_1", c}, {"user_id_2", t}, {"user_name_1", "C"}, {"user_name_2", "T"}}}},
        {"nda/accept", {{{"nda_id", ids["nda"]}}}},
        {"bookings/list_all_bookings", {{{"user_id", c}}}},
        {"stats/show", {{{"user_id", c}, {"timeframe", "7"}}}},
        {"booking/create",
         {{{"demander_id", c},
           {"provider_id", t},
           {"title", "T"},
           {"stripe_token", "(null)"},
           {"budget", "100"},
           {"due_date", "1900000000.000000"},
           {"description", "D"},
           {"ica_sent", "0"}}}},
        {"booking/add_applicant", {{{"booking_id", ids["posted"]}, {"applicant_id", t}}}},
        {"booking/accept_project", {{{"booking_id", ids["offered"]}, {"applicant_id", t}}}},
        {"booking/reject_project", {{{"booking_id", ids["offered"]}, {"applicant_id", t}}}},
        {"booking/complete", {{{"booking_id", ids["accepted"]}}}},
        {"booking/rate_provider", {{{"booking_id", ids["completed"]}, {"rate", "5"}, {"review", "Good"}}}},
        {"booking/rate_demander", {{{"booking_id", ids["completed"]}, {"rate", "5"}, {"review", "Good"}}}},
        {"booking/hire_applicant", {{{"booking_id", ids["posted"]}, {"applicant_id", t}, {"ica", "1"}}}},
        {"booking/destroy", {{{"booking_id", ids["posted"]}}}},
        {"user/set_avatar", {{{"user_id", c}}, "avatar"}},
        {"user/set_video", {{{"user_id", c}}, "video"}},
    };
  }

  // Appends the token last when one is given and sends a plain form. A case with a file is sent as
  // multipart instead, with the fields as its other parts.
  Reply send(const std::string& path, const Case& c, const std::optional<std::string>& token) {
    Fields fields = c.fields;
    if (token) fields.emplace_back("token", *token);
    if (c.file.empty()) return postReply(path, fields);
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
    // The video path gets the 28-byte payload and every other path the JPEG payload. Both are
    // named "file" and sent with type image/jpeg.
    items.push_back({c.file, c.file == "video" ? kMovie : kJpeg, "file", "image/jpeg"});
    auto result = multipart(path, items);
    // No HTTP result yields a default Reply, so the status check below reports it.
    if (!result) return {};
    // Parsing with exceptions off turns a body that is not JSON into a discarded value instead of
    // throwing.
    return {result->status, Json::parse(result->body, nullptr, false)};
  }

  Account client, talent, stranger;
  std::map<std::string, std::string> ids;
};

// Every path that acts for a user, walked from the server's own table: without a token, with a made-up
// one and with another user's, each request is refused by the access check and changes nothing.
TEST_F(RoutesTest, EveryPathRefusesCallersWithoutTheSessionOfItsUser) {
  // The routes come from the server's own table, so a new route that needs a session and has no
  // case fails this test.
  const hvb::RouteTable table = hvb::apiRoutes();
  auto known = cases();
  hvb::Connection& db = m_server->database().connection();
  // Taken before any refused request, so the final comparison shows whether any of them changed
  // the database or the files.
  const std::string before = snapshot(db, m_dir / "data");
  std::set<std::string> open;
  for (const auto& [path, route] : table) {
    // Routes open to anyone are collected and compared with the expected list at the end instead
    // of being probed.
    if (route.access.kind == hvb::Access::Anyone) {
      open.insert(path);
      continue;
    }
    auto c = known.find(path);
    if (c == known.end()) {
      ADD_FAILURE() << path << " needs a session but has no case here";
      continue;
    }
    // Missing and unknown tokens expect 401, and a valid session of the wrong user expects 403.
    // The made-up token is 64 'a' characters.
    for (const auto& [what, token, status] :
         {std::tuple{"without a token", std::optional<std::string>(), 401},
          std::tuple{"with a made-up token", std::optional<std::string>(std::string(64, 'a')), 401},
          std::tuple{"with another user's token", std::optional<std::string>(stranger.token), 403}}) {
      Reply reply = send(path, c->second, token);
      EXPECT_EQ(reply.status, status) << path << " " << what << ": " << reply.body.dump();
      EXPECT_TRUE(isFailure(reply.body)) << path << " " << what;
    }
  }
  // The cases include destroy, logout and password changes, so an equal snapshot means every
  // refusal happened before any work.
  EXPECT_EQ(snapshot(db, m_dir / "data"), before);
  // Paths open to anyone are these, and no others.
  EXPECT_EQ(open, (std::set<std::string>{
                      "get_info", "schools/search", "user/check_linkedin_user", "user/get_reviews",
                      "user/increment_profile_views", "user/increment_video_views", "user/linkedin_signin",
                      "user/linkedin_signup", "user/signin", "user/signup", "users/search_users"}));
}

// A secret (password, LinkedIn access token, card token, bank numbers) is taken from a form body only, so it
// never stands in an address or a log line; every path answers a method it does not take with 405 and the
// failed envelope.
TEST_F(RoutesTest, MethodsComeFromTheTableAndSecretsArePostOnly) {
  const hvb::RouteTable table = hvb::apiRoutes();
  // Paths whose forms carry passwords, tokens, card or bank data, or files.
  const std::set<std::string> secrets = {"user/signin",
                                         "user/signup",
                                         "user/linkedin_signin",
                                         "user/linkedin_signup",
                                         "user/check_linkedin_user",
                                         "user/find_linkedin_connections",
                                         "user/set_details",
                                         "user/set_bank_account",
                                         "user/set_credit_card",
                                         "booking/create",
                                         "user/set_avatar",
                                         "user/set_video"};
  for (const auto& path : secrets) {
    ASSERT_TRUE(table.count(path)) << path;
    // The methods must equal POST exactly, so a route that also accepted GET would fail here.
    EXPECT_EQ(table.at(path).methods, hvb::kPost) << path;
  }
  for (const auto& [path, route] : table) {
    const std::string target = "/" + path;
    struct Attempt {
      const char* method;
      bool allowed;
      httplib::Result result;
    };
    std::vector<Attempt> attempts;
    // A method counts as allowed when its bit is set in the route's method mask.
    attempts.push_back({"GET", (route.methods & hvb::kGet) != 0, m_client->Get(target)});
    // An empty POST body still counts as allowed as long as the reply is not 405. The reply may
    // fail for other reasons.
    attempts.push_back({"POST", (route.methods & hvb::kPost) != 0,
                        m_client->Post(target, "", "application/x-www-form-urlencoded")});
    // PUT, DELETE, PATCH and OPTIONS are expected to be refused on every route.
    attempts.push_back({"PUT", false, m_client->Put(target, "a=1", "application/x-www-form-urlencoded")});
    attempts.push_back({"DELETE", false, m_client->Delete(target)});
    attempts.push_back({"PATCH", false, m_client->Patch(target, "a=1", "application/x-www-form-urlencoded")});
    attempts.push_back({"OPTIONS", false, m_client->Options(target)});
    for (auto& attempt : attempts) {
      // A missing result means the server gave no reply at all, and the test stops there.
      ASSERT_TRUE(attempt.result) << attempt.method << " " << path;
      if (attempt.allowed) {
        EXPECT_NE(attempt.result->status, 405) << attempt.method << " " << path;
        continue;
      }
      EXPECT_EQ(attempt.result->status, 405) << attempt.method << " " << path;
      EXPECT_TRUE(isFailure(Json::parse(attempt.result->body, nullptr, false)))
          << attempt.method << " " << path;
      // Each 405 must also name the accepted methods in an Allow header.
      EXPECT_NE(attempt.result->get_header_value("Allow"), "") << attempt.method << " " << path;
    }
  }

  // Right credentials in an address are refused before anything is read, also with POST: no session, no
  // counted attempt.
  hvb::Connection& db = m_server->database().connection();
  const std::string before = snapshot(db, m_dir / "data");
  // Valid credentials for the client, sent in the query string.
  const std::string inAddress = "/user/signin?email=client%40example.com&password=secret-1";
  auto refused = m_client->Get(inAddress);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 405);
  // GET is refused by method, and the Allow header names POST alone.
  EXPECT_EQ(refused->get_header_value("Allow"), "POST");
  refused = m_client->Post(inAddress, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  // POST with the same query string is refused with 400, even though the method is allowed.
  EXPECT_EQ(refused->status, 400);
  EXPECT_TRUE(isFailure(Json::parse(refused->body, nullptr, false))) << refused->body;
  // Neither refusal changed anything, so no session was created and no sign-in attempt was stored.
  EXPECT_EQ(snapshot(db, m_dir / "data"), before);
}
