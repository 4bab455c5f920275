// Runs the real halvery-backend: demo seed, then serving on a free port.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

// The environment block passed to posix_spawn, so the child inherits the test's environment.
extern char** environ;

namespace {

// A pid and descriptor of -1 mark a spawn that failed; out is the read end of a pipe carrying the
// child's standard output.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts args[0] with the remaining arguments and its standard output sent to a pipe; on any
// failure it returns an empty Child.
Child spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the pipe's write end becomes its standard output and the read end is closed, so
  // only the parent reads.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] must be a path to the binary.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that once the child exits, read returns 0 and readLine stops
  // instead of blocking for ever.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// Reads until a line ends (blocking read; the child writes and flushes its line, or exits).
std::string readLine(int fd) {
  // Reads one byte at a time so nothing past the newline is consumed; end of stream or an error
  // also ends the line, giving an empty string once output is over.
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit code, or -1 when the child ended otherwise, for example by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(BackendBinary, SeedsDemoDataAndServesTheDemoAccounts) {
  std::random_device rd;
  // A random suffix keeps test runs running side by side from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("halvery-binary-test-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  std::string db = (dir / "demo.db").string();
  const std::string binary = HALVERY_BACKEND_PATH;

  Child seed = spawn({binary, "--db", db, "--seed", "demo"});
  ASSERT_GT(seed.pid, 0);
  std::string output;
  // Collects the seed's output until an empty line or the end of output; the demo accounts'
  // e-mails must appear in it.
  for (std::string line = readLine(seed.out); !line.empty(); line = readLine(seed.out)) output += line + "\n";
  close(seed.out);
  ASSERT_EQ(waitExit(seed.pid), 0);
  EXPECT_NE(output.find("talent@demo.halvery.example"), std::string::npos);
  EXPECT_NE(output.find("client@demo.halvery.example"), std::string::npos);

  // Seeding again refuses: the database exists.
  Child again = spawn({binary, "--db", db, "--seed", "demo"});
  // Only the exit code matters here, so the output pipe is closed at once.
  close(again.out);
  EXPECT_NE(waitExit(again.pid), 0);

  // Port 0 lets the system choose a free port; the server's first line names it.
  Child server =
      spawn({binary, "--db", db, "--host", "127.0.0.1", "--port", "0", "--data", (dir / "data").string()});
  ASSERT_GT(server.pid, 0);
  std::string line = readLine(server.out);
  ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
  // The port is the number after the last colon of that line.
  int port = std::stoi(line.substr(line.rfind(':') + 1));
  httplib::Client client("127.0.0.1", port);
  for (auto [email, password, provider] :
       {std::tuple{"talent@demo.halvery.example", "demo-talent-1", true},
        std::tuple{"client@demo.halvery.example", "demo-client-1", false}}) {
    auto result = client.Post("/user/signin", httplib::Params{{"email", email}, {"password", password}});
    ASSERT_TRUE(result);
    auto reply = nlohmann::json::parse(result->body);
    ASSERT_TRUE(reply.contains("response")) << result->body;
    EXPECT_EQ(reply["response"]["user"]["is_provider"], provider);
    // The demo seed gives both demo accounts bookings and messages, and the reply lists
    // categories.
    EXPECT_FALSE(reply["response"]["bookings"].empty());
    EXPECT_FALSE(reply["response"]["messages"].empty());
    EXPECT_FALSE(reply["response"]["categories"].empty());
  }
  auto search = client.Get("/users/search_users");
  ASSERT_TRUE(search);
  // The demo search reply holds more than 200 users.
  EXPECT_GT(nlohmann::json::parse(search->body)["response"].size(), 200u);
  // Without --dev the stand-ins are not there.
  EXPECT_EQ(client.Get("/dev/directions/json?origin=1,1&destination=2,2&sensor=true")->status, 404);

  // SIGTERM must end the server with exit code 0.
  kill(server.pid, SIGTERM);
  EXPECT_EQ(waitExit(server.pid), 0);
  close(server.out);
  std::filesystem::remove_all(dir);
}

TEST(BackendBinary, AcknowledgedWritesSurviveAKilledProcess) {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("halvery-binary-test-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  const std::vector<std::string> args = {HALVERY_BACKEND_PATH,
                                         "--db",
                                         (dir / "kill.db").string(),
                                         "--host",
                                         "127.0.0.1",
                                         "--port",
                                         "0",
                                         "--data",
                                         (dir / "data").string()};
  // Spawns a server and returns the port from its first line; EXPECT rather than ASSERT because
  // the lambda returns a value.
  auto start = [&](Child& child) {
    child = spawn(args);
    std::string line = readLine(child.out);
    EXPECT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
    return std::stoi(line.substr(line.rfind(':') + 1));
  };
  Child first;
  httplib::Client before("127.0.0.1", start(first));
  auto signup = before.Post("/user/signup", httplib::Params{{"email", "kept@example.com"},
                                                            {"password", "secret-1"},
                                                            {"password_confirmation", "secret-1"},
                                                            {"is_provider", "0"},
                                                            {"location_mode", "address"},
                                                            {"name", "Kept Client"},
                                                            {"zip", "10001"}});
  ASSERT_TRUE(signup);
  auto user = nlohmann::json::parse(signup->body)["response"]["user"];
  std::string id = std::to_string(user["id"].get<std::int64_t>()), token = user["token"];
  auto renamed = before.Post("/user/set_details",
                             httplib::Params{{"user_id", id}, {"token", token}, {"attr[name]", "Renamed"}});
  ASSERT_TRUE(renamed);
  ASSERT_EQ(renamed->status, 200) << renamed->body;
  // No clean shutdown: whatever was acknowledged must already be on disk.
  kill(first.pid, SIGKILL);
  // Reaps the killed child; its status is ignored, since it ended by a signal.
  waitExit(first.pid);
  close(first.out);

  Child second;
  httplib::Client after("127.0.0.1", start(second));
  // The token issued by the killed process still works in the new one, so the session was on disk
  // too.
  auto shown = after.Get("/user/show?user_id=" + id + "&token=" + token);
  ASSERT_TRUE(shown);
  EXPECT_EQ(nlohmann::json::parse(shown->body)["response"]["user"]["name"], "Renamed") << shown->body;
  kill(second.pid, SIGTERM);
  EXPECT_EQ(waitExit(second.pid), 0);
  close(second.out);
  std::filesystem::remove_all(dir);
}
