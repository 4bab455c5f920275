// "users/search_users" with 100,000 seeded users: 8 concurrent HTTP clients on loopback (throughput and
// median latency per client), beside the same search run directly on SQLite in this process.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "Db.h"
#include "Geo.h"
#include "Search.h"
#include "Seed.h"
#include "Server.h"

namespace {

constexpr int kUsers = 100000;

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<hvb::Server> server;
  std::thread thread;
  int port = 0;

  Fixture() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("halvery-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    hvb::Config config;
    config.dbPath = (dir / "bench.db").string();
    config.dataDir = (dir / "data").string();
    config.port = 0;
    config.threads = 16;
    config.logRequests = false;
    {
      hvb::Database seed(config.dbPath);
      hvb::seedUsers(seed, kUsers);
    }
    server = std::make_unique<hvb::Server>(config);
    port = server->bind();
    thread = std::thread([this] { server->run(); });
  }
  ~Fixture() {
    server->stop();
    thread.join();
    server.reset();
    std::filesystem::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

std::string target(std::size_t i) {
  const auto& city = hvb::demoCities()[i % hvb::demoCities().size()];
  char buffer[200];
  std::snprintf(buffer, sizeof buffer,
                "/users/search_users?lat=%f&lon=%f&radius=80.5&type=provider&user_id=7", city.latitude,
                city.longitude);
  return buffer;
}

void BM_SearchUsersHttp(benchmark::State& state) {
  Fixture& f = fixture();
  httplib::Client client("127.0.0.1", f.port);
  client.set_keep_alive(true);
  std::vector<double> latencies;
  std::size_t i = static_cast<std::size_t>(state.thread_index());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto result = client.Get(target(i++));
    auto end = std::chrono::steady_clock::now();
    if (!result || result->status != 200) {
      state.SkipWithError("request failed");
      break;
    }
    bytes += result->body.size();
    latencies.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  if (!latencies.empty()) {
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    state.counters["median_ms"] =
        benchmark::Counter(latencies[latencies.size() / 2], benchmark::Counter::kAvgThreads);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SearchUsersHttp)->Threads(8)->UseRealTime()->MinTime(3.0);

void BM_SearchUsersSqlite(benchmark::State& state) {
  Fixture& f = fixture();
  hvb::Database database(f.server->config().dbPath);
  hvb::Connection& db = database.connection();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& city = hvb::demoCities()[i++ % hvb::demoCities().size()];
    hvb::SearchQuery query;
    query.latitude = city.latitude;
    query.longitude = city.longitude;
    query.radiusMiles = 80.5;
    query.providers = true;
    auto users = hvb::searchUsers(db, query, "http://127.0.0.1");
    benchmark::DoNotOptimize(users);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchUsersSqlite)->UseRealTime()->MinTime(2.0);

// Only the indexed bounding-box scan and the exact distance, without building the user dictionaries.
void BM_SearchUsersBoundingBoxOnly(benchmark::State& state) {
  Fixture& f = fixture();
  hvb::Database database(f.server->config().dbPath);
  hvb::Connection& db = database.connection();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& city = hvb::demoCities()[i++ % hvb::demoCities().size()];
    auto hits = hvb::usersWithinRadius(db, city.latitude, city.longitude, 80.5, true);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchUsersBoundingBoxOnly)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
