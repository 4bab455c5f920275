#include <fstream>
#include <sstream>

#include "BackendFixture.h"

namespace {

// One account of the old database and the reply "user/signin" gave it there.
struct OldSignIn {
  std::string email, password, payload;  // payload: token as TOKEN, the server's address as BASE
};

std::vector<OldSignIn> oldSignIns() {
  std::ifstream file(std::string(HALVERY_BACKEND_FIXTURES) + "/schema-1-signins.txt");
  std::vector<OldSignIn> out;
  std::string line;
  while (std::getline(file, line)) {
    const auto first = line.find('\t'), second = line.find('\t', first + 1);
    out.push_back(
        {line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// A database written by the last build before schema versions (see fixtures/README.md).
class OldDatabaseTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    stopServer();
    std::filesystem::copy_file(std::string(HALVERY_BACKEND_FIXTURES) + "/schema-1.db", dir_ / "test.db",
                               std::filesystem::copy_options::overwrite_existing);
    startServer(false);
  }

  // The reply's payload as the old build's line keeps it.
  std::string signInPayload(const OldSignIn& account) {
    auto result =
        client_->Post("/user/signin", query({{"email", account.email}, {"password", account.password}}),
                      "application/x-www-form-urlencoded");
    if (!result) return "no reply";
    std::string body = result->body;
    const Json reply = Json::parse(body, nullptr, false);
    if (!isSuccess(reply)) return body;
    const std::string prefix = "{\"response\":";
    if (body.rfind(prefix, 0) != 0 || body.back() != '}') return body;
    std::string payload = body.substr(prefix.size(), body.size() - prefix.size() - 1);
    replaceAll(payload, reply["response"]["user"]["token"].get<std::string>(), "TOKEN");
    replaceAll(payload, "http://127.0.0.1:" + std::to_string(server_->port()), "BASE");
    return payload;
  }
};

TEST_F(OldDatabaseTest, EveryAccountSignsInToTheBytesTheOldBuildGave) {
  const auto accounts = oldSignIns();
  ASSERT_EQ(accounts.size(), 7u);
  for (const auto& account : accounts) EXPECT_EQ(signInPayload(account), account.payload) << account.email;
}
