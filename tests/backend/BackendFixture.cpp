/*
 * Runs a real backend server for each test, on a loopback port in its own thread, with a fresh
 * temporary directory that holds its database and data files. SetUp creates the directory and
 * starts the server, and TearDown stops it and deletes the directory. Between the two, stopServer
 * and startServer can restart the server, for example with a different dev flag, reusing the same
 * config and files. Tests reach the server through one HTTP client, with helpers that send
 * form-encoded requests and parse the JSON reply. Further helpers build sign-up and project forms,
 * create accounts, fetch card tokens from the server's dev payment endpoint and check the success
 * and failure envelope shapes.
 */
#include "BackendFixture.h"

#include <random>

#include "Db.h"

void BackendTest::SetUp() {
  // Two random_device draws go into the directory name, so concurrent runs are unlikely to share a
  // directory.
  std::random_device rd;
  m_dir = std::filesystem::temp_directory_path() /
          ("halvery-backend-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(m_dir);
  // The server drops a client that stalls mid-request after 5 s. Under ThreadSanitizer or on a loaded
  // machine this test client can pause that long inside a 50 MB upload, which the server then answered
  // with 400 and a closed socket; it gets the same generous bound as the client. Tests of stalled
  // clients set their own.
  m_config.readTimeoutMs = 120000;
  startServer(true);
}

void BackendTest::TearDown() {
  stopServer();
  // The error_code overload keeps a failed removal from throwing during teardown.
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

void BackendTest::startServer(bool dev) {
  m_config.dbPath = (m_dir / "test.db").string();
  m_config.dataDir = (m_dir / "data").string();
  m_config.host = "127.0.0.1";
  // Port 0 lets bind pick a free port, and bind returns it. A result that is not positive fails
  // the test.
  m_config.port = 0;
  m_config.dev = dev;
  m_server = std::make_unique<hvb::Server>(m_config);
  int port = m_server->bind();
  ASSERT_GT(port, 0);
  // run blocks on its own thread until stopServer calls stop.
  m_thread = std::thread([this] { m_server->run(); });
  m_client = std::make_unique<httplib::Client>("127.0.0.1", port);
  // Generous bounds: under ThreadSanitizer the server takes tens of seconds over a 50 MB upload.
  m_client->set_read_timeout(120, 0);
  m_client->set_write_timeout(120, 0);
}

void BackendTest::stopServer() {
  m_client.reset();
  if (m_server) m_server->stop();
  // The thread is joined before the server is destroyed, because the thread is still inside
  // m_server->run until stop takes effect.
  if (m_thread.joinable()) m_thread.join();
  m_server.reset();
}

// Percent-encodes everything except letters, digits and -._~. For example, a space (0x20) becomes
// hex[2] and hex[0], giving "%20", and "@" becomes "%40".
std::string BackendTest::encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Joins the fields into name=value pairs separated by &, encoding each name and value and keeping
// the given order.
std::string BackendTest::query(const Fields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += encode(name) + "=" + encode(value);
  }
  return out;
}

static Json parse(const httplib::Result& result) {
  // A transport failure becomes an object with a transport_error code, so callers always get JSON
  // back.
  if (!result) return Json{{"transport_error", static_cast<int>(result.error())}};
  // With exceptions turned off, a body that is not JSON parses to a discarded value instead of
  // throwing.
  return Json::parse(result->body, nullptr, false);
}

Json BackendTest::get(const std::string& path, const Fields& fields) {
  std::string target = "/" + path;
  if (!fields.empty()) target += "?" + query(fields);
  return parse(m_client->Get(target));
}

Json BackendTest::post(const std::string& path, const Fields& fields) {
  return parse(m_client->Post("/" + path, query(fields), "application/x-www-form-urlencoded"));
}

Reply BackendTest::postReply(const std::string& path, const Fields& fields) {
  auto result = m_client->Post("/" + path, query(fields), "application/x-www-form-urlencoded");
  // When no response arrives, a default Reply is returned.
  if (!result) return {};
  return {result->status, Json::parse(result->body, nullptr, false)};
}

httplib::Result BackendTest::rawGet(const std::string& target) {
  return m_client->Get(target);
}

httplib::Result BackendTest::multipart(const std::string& path,
                                       const httplib::MultipartFormDataItems& items) {
  return m_client->Post("/" + path, items);
}

Fields BackendTest::signUpForm(const std::string& email, bool provider, const std::string& password,
                               const std::string& name, const std::string& zip, const std::string& mode) {
  Fields fields{{"email", email},
                {"password", password},
                {"password_confirmation", password},
                {"is_provider", provider ? "1" : "0"},
                {"location_mode", mode},
                {"name", name},
                {"zip", zip}};
  // Talent also needs category 1, skills, rate, years and a description. The category id depends
  // on a category row with id 1 existing.
  if (provider) {
    fields.insert(fields.end(), {{"category_id", "1"},
                                 {"skills", "Logo design"},
                                 {"hourly_rate", "40"},
                                 {"years_in_industry", "5"},
                                 {"description", "Designer"}});
  }
  return fields;
}

Fields BackendTest::projectForm(const Account& client, const std::string& zip) {
  return {{"token", client.token},
          {"demander_id", std::to_string(client.id)},
          {"category_id", "1"},
          {"budget", "500"},
          {"due_date", "1900000000.000000"},
          {"title", "Logo"},
          {"description", "A new logo"},
          {"skills", "Logo design"},
          {"zip", zip}};
}

Account BackendTest::signUp(const std::string& email, bool provider, const std::string& password) {
  const Fields fields =
      signUpForm(email, provider, password, provider ? "Tara Talent" : "Carl Client", "10001");
  // When get_info lists no categories, ids 1 and 2 are written straight into the database. INSERT
  // OR IGNORE leaves any rows that already exist.
  if (provider) {
    // A category must exist for talent.
    Json info = get("get_info");
    if (info["response"]["categories"].empty()) {
      hvb::Connection& db = m_server->database().connection();
      db.exec("INSERT OR IGNORE INTO categories(id, name) VALUES (1, 'Design'), (2, 'Software')");
    }
  }
  Json reply = post("user/signup", fields);
  EXPECT_TRUE(isSuccess(reply)) << reply.dump();
  Account account;
  // When the reply has no response, the returned account keeps its default id and token.
  if (reply.contains("response")) {
    account.id = reply["response"]["user"]["id"].get<std::int64_t>();
    account.token = reply["response"]["user"]["token"].get<std::string>();
  }
  return account;
}

std::string BackendTest::cardToken(const std::string& number) {
  httplib::Headers headers{{"Authorization", "Bearer pk_test_local"}};
  auto result = m_client->Post("/dev/stripe/v1/tokens", headers,
                               query({{"card[number]", number},
                                      {"card[cvc]", "123"},
                                      {"card[exp_month]", "12"},
                                      {"card[exp_year]", "2099"}}),
                               "application/x-www-form-urlencoded");
  Json reply = parse(result);
  // The token is the reply's id field, or an empty string when the reply has none.
  return reply.value("id", std::string());
}

::testing::AssertionResult isFailure(const Json& reply) {
  // A failure envelope has status "failed" and an errors array whose first item is a non-empty
  // string.
  if (reply.is_object() && reply.value("status", "") == "failed" && reply["errors"].is_array() &&
      !reply["errors"].empty() && reply["errors"][0].is_string() &&
      !reply["errors"][0].get<std::string>().empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not a failed envelope: " << reply.dump();
}

::testing::AssertionResult isSuccess(const Json& reply) {
  // A success envelope has a response key and no status key.
  if (reply.is_object() && reply.contains("response") && !reply.contains("status"))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not a good envelope: " << reply.dump();
}
