// The sign-in of a busy client beside the app's default search of 500 users, on one database: the client has
// 200 projects with 5 applicants each (170 completed and reviewed, 20 under way, 10 open), 200 conversations
// and 100 favourite talents, among 3,000 seeded users. Both replies are built in-process on one connection
// (the storage side: statements, dictionaries, text; timed in this thread's CPU time) and fetched over HTTP
// with gzip as the app fetches them (timed by the clock); each round runs both, so both meet the same machine
// load. The figures are medians and the sign-in's cost as a multiple of the search's. The goal: the search
// reads its users with at most 5 statements, judged after the table (exit status 2 when missed). A reply
// that failed or named nobody fails the benchmark (exit status 1).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Db.h"
#include "LinkedIn.h"
#include "Search.h"
#include "Seed.h"
#include "Server.h"
#include "Views.h"
#include "bench/BenchReporter.h"
#include "tests/backend/StatementCount.h"

namespace {

constexpr int kSeededUsers = 3000;
constexpr int kProjects = 200, kApplicants = 5, kConversations = 200, kFavourites = 100;
constexpr int kOpen = 10, kUnderWay = 20;  // the rest are completed

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<hvb::Server> server;
  std::thread thread;
  std::int64_t client = 0;

  Fixture() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("halvery-bench-signin-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    hvb::Config config;
    config.dbPath = (dir / "bench.db").string();
    config.dataDir = (dir / "data").string();
    config.port = 0;
    config.dev = true;  // the LinkedIn stand-in: a sign-in without the password hash's deliberate cost
    config.logRequests = false;
    {
      hvb::Database database(config.dbPath);
      hvb::seedUsers(database, kSeededUsers);
      addClient(database.connection());
    }
    server = std::make_unique<hvb::Server>(config);
    server->bind();
    thread = std::thread([this] { server->run(); });
  }
  ~Fixture() {
    server->stop();
    thread.join();
    server.reset();
    std::filesystem::remove_all(dir);
  }

  void addClient(hvb::Connection& db) {
    std::mt19937 random(11);
    std::vector<std::int64_t> providers, clients;
    {
      auto q = db.query("SELECT id, is_provider FROM users");
      while (q.next()) (q.integer(1) ? providers : clients).push_back(q.integer(0));
    }
    hvb::Transaction tx(db);
    db.query(
          "INSERT INTO users(email, name, is_provider, latitude, longitude, user_city, state, zip, "
          "company_name, company_description, category_id, linkedin_id, stripe_customer_id, created_at) "
          "VALUES ('busy@bench.halvery.example', 'Busy Client', 0, 40.7, -74.0, 'New York', 'NY', '10001', "
          "'Busy Studio', 'We hire a lot.', 4, ?, 'cus_bench', 0)",
          hvb::linkedInProfileForAccount("client")->linkedinId)
        .run();
    client = db.lastInsertId();
    const double now = hvb::nowSeconds();
    for (int i = 0; i < kProjects; ++i) {
      std::vector<std::int64_t> applicants;
      std::sample(providers.begin(), providers.end(), std::back_inserter(applicants), kApplicants, random);
      std::shuffle(applicants.begin(), applicants.end(), random);
      const bool open = i >= kProjects - kOpen, underWay = !open && i >= kProjects - kOpen - kUnderWay;
      const double created = now - 86400.0 * (kProjects - i);
      db.query(
            "INSERT INTO projects(demander_id, posted, category_id, title, description, skills, zip, "
            "latitude, "
            "longitude, budget, due_date, created_at) VALUES (?, 1, 4, 'Project', 'A project of some length, "
            "as "
            "clients write them, with a line or two on what is needed.', 'Design, branding', '10001', 40.7, "
            "-74.0, 1500, ?, ?)",
            client, created + 86400.0 * 30, created)
          .run();
      const std::int64_t project = db.lastInsertId();
      for (int a = 0; a < kApplicants; ++a)
        db.query(
              "INSERT INTO applicants(project_id, user_id, demander_status, created_at) VALUES (?, ?, ?, ?)",
              project, applicants[static_cast<std::size_t>(a)], !open && a == 0 ? "accepted" : "pending",
              created + a)
            .run();
      if (open) continue;
      db.query("UPDATE projects SET provider_id = ?, accepted = 1 WHERE id = ?", applicants[0], project)
          .run();
      if (underWay) continue;
      db.query(
            "UPDATE projects SET completed = 1, paid = 1, date_paid = ?1, rate_provider = 5, review_provider "
            "= "
            "'Great work, on time.', date_reviewed_provider = ?1, rate_demander = 4, review_demander = "
            "'Clear "
            "brief.', date_reviewed_demander = ?1 WHERE id = ?2",
            created + 86400.0 * 20, project)
          .run();
    }
    std::vector<std::int64_t> partners, favourites;
    std::sample(clients.begin(), clients.end(), std::back_inserter(partners), kConversations / 4, random);
    std::sample(providers.begin(), providers.end(), std::back_inserter(partners),
                kConversations - kConversations / 4, random);
    for (std::size_t i = 0; i < partners.size(); ++i)
      for (int m = 0; m < 3; ++m)
        db.query("INSERT INTO messages(sender_id, receiver_id, contents, ts, read) VALUES (?, ?, ?, ?, ?)",
                 m % 2 ? client : partners[i], m % 2 ? partners[i] : client,
                 "A message of a sentence or two.",
                 now - 3600.0 * static_cast<double>(i * 3 + static_cast<std::size_t>(m)), i % 5 != 0)
            .run();
    std::sample(providers.begin(), providers.end(), std::back_inserter(favourites), kFavourites, random);
    for (std::size_t i = 0; i < favourites.size(); ++i)
      db.query("INSERT INTO favourites(demander_id, provider_id, created_at) VALUES (?, ?, ?)", client,
               favourites[i], now - static_cast<double>(i))
          .run();
    tx.commit();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The app's default search: all places, both kinds of user.
hvb::SearchQuery defaultSearch() {
  hvb::SearchQuery query;
  query.limit = 500;
  return query;
}

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

double timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return milliseconds(std::chrono::steady_clock::now() - start);
}

// This thread's CPU time: on a busy machine other processes preempt this one at random, and that stays
// out of the samples. (The server's threads do the work of an HTTP request, so those are timed by the
// clock.)
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double cpuTimed(const std::function<void()>& work) {
  const double start = threadMilliseconds();
  work();
  return threadMilliseconds() - start;
}

// The users whose dictionaries a reply carries, each counted once.
std::size_t distinctUsers(const std::string& reply) {
  std::set<std::int64_t> ids;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& value) {
    if (value.is_object() && value.contains("is_provider")) ids.insert(value["id"].get<std::int64_t>());
    if (value.is_structured())
      for (const auto& item : value) walk(item);
  };
  walk(nlohmann::json::parse(reply));
  return ids.size();
}

void BM_SignInBesideSearchInProcess(benchmark::State& state) {
  Fixture& f = fixture();
  hvb::Database database(f.server->config().dbPath);
  hvb::Connection& db = database.connection();
  const std::string base = "http://127.0.0.1:8765";
  std::string signInReply, searchReply;
  const int signInStatements =
      statementsDuring(db, [&] { signInReply = hvb::signInReply(db, f.client, "token", base); });
  const int searchStatements =
      statementsDuring(db, [&] { searchReply = hvb::searchReplyText(db, defaultSearch(), base); });
  std::vector<double> signIn, search;
  for (auto _ : state) {
    signIn.push_back(
        cpuTimed([&] { benchmark::DoNotOptimize(hvb::signInReply(db, f.client, "token", base)); }));
    search.push_back(
        cpuTimed([&] { benchmark::DoNotOptimize(hvb::searchReplyText(db, defaultSearch(), base)); }));
  }
  state.counters["signin_ms"] = median(signIn);
  state.counters["search_ms"] = median(search);
  state.counters["x_signin_over_search"] = median(signIn) / median(search);
  state.counters["signin_statements"] = signInStatements;
  state.counters["search_statements"] = searchStatements;
  state.counters["signin_kB"] = static_cast<double>(signInReply.size()) / 1000.0;
  state.counters["search_kB"] = static_cast<double>(searchReply.size()) / 1000.0;
  const auto signInUsers = static_cast<double>(distinctUsers(signInReply)),
             searchUsers = static_cast<double>(distinctUsers(searchReply));
  state.counters["signin_users"] = signInUsers;
  state.counters["search_users"] = searchUsers;
  if (signInUsers == 0 || searchUsers == 0)
    return state.SkipWithError("a reply named nobody: nothing was measured");
  // The same per user whose dictionary the reply carries.
  state.counters["x_per_user"] = (median(signIn) / signInUsers) / (median(search) / searchUsers);
}
BENCHMARK(BM_SignInBesideSearchInProcess)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_SignInBesideSearchOverHttp(benchmark::State& state) {
  Fixture& f = fixture();
  httplib::Client client("127.0.0.1", f.server->port());
  client.set_keep_alive(true);
  const httplib::Headers gzip{{"Accept-Encoding", "gzip, deflate"}};
  std::string accessToken;
  {
    hvb::Database database(f.server->config().dbPath);
    accessToken = hvb::issueLinkedInToken(database.connection(), "client");
  }
  bool failed = false;
  // A reply the app takes: a 200 with a payload, not the failure envelope.
  const auto taken = [&](const httplib::Result& result) {
    if (!result || result->status != 200 || result->body.rfind("{\"response\":", 0) != 0) failed = true;
  };
  // The access token goes in a form body, as the app sends it.
  const std::string form = "access_token=" + accessToken;
  std::vector<double> signIn, search;
  for (auto _ : state) {
    signIn.push_back(timed([&] {
      taken(client.Post("/user/linkedin_signin", gzip, form, "application/x-www-form-urlencoded"));
    }));
    search.push_back(timed([&] { taken(client.Get("/users/search_users", gzip)); }));
  }
  if (failed) return state.SkipWithError("a sign-in or a search over HTTP failed or was refused");
  state.counters["signin_ms"] = median(signIn);
  state.counters["search_ms"] = median(search);
  state.counters["x_signin_over_search"] = median(signIn) / median(search);
}
BENCHMARK(BM_SignInBesideSearchOverHttp)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  halvery::bench::Reporter reporter({{"statements the default search reads",
                                      "BM_SignInBesideSearchInProcess/:search_statements", 5, 0, ""}});
  return halvery::bench::runBenchmarks(argc, argv, reporter);
}
