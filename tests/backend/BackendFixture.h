#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Config.h"
#include "Server.h"

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A reply with its HTTP status, for checks that must not pass for another reason.
struct Reply {
  int status = 0;  // 0 when the request did not get through
  Json body;
};

struct Account {
  std::int64_t id = 0;
  std::string token;
};

// A server in this process on a free port with its own database file; restart() keeps the file.
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void startServer(bool dev);
  void stopServer();
  void restart() {
    bool dev = m_config.dev;
    stopServer();
    startServer(dev);
  }

  Json get(const std::string& path, const Fields& fields = {});
  Json post(const std::string& path, const Fields& fields = {});
  Reply postReply(const std::string& path, const Fields& fields = {});
  httplib::Result rawGet(const std::string& target);
  httplib::Result multipart(const std::string& path, const httplib::MultipartFormDataItems& items);

  // The sign-up form of a client or a talent (category 1, which the caller makes sure of) at `zip`.
  static Fields signUpForm(const std::string& email, bool provider, const std::string& password,
                           const std::string& name, const std::string& zip,
                           const std::string& mode = "address");
  // The form of a project `client` posts at `zip` (category 1); callers add a position or a card.
  static Fields projectForm(const Account& client, const std::string& zip = "10001");
  // Signs up a talent or a client in New York (ZIP 10001) and returns its id and token.
  Account signUp(const std::string& email, bool provider, const std::string& password = "secret-1");
  // A card token from the development stand-in (the server must run with --dev).
  std::string cardToken(const std::string& number = "4242424242424242");

  static std::string encode(const std::string& text);
  static std::string query(const Fields& fields);

  std::filesystem::path m_dir;
  hvb::Config m_config;
  std::unique_ptr<hvb::Server> m_server;
  std::thread m_thread;
  std::unique_ptr<httplib::Client> m_client;
};

::testing::AssertionResult isFailure(const Json& reply);
::testing::AssertionResult isSuccess(const Json& reply);
