// "users/search_users" with 100,000 seeded users, talent and clients (some with open projects) within 80.5
// miles of a city: 8 concurrent HTTP clients on loopback that take gzip as the app does, beside 8 threads
// reading the same rows straight from SQLite (the same statements in one snapshot, every column read,
// nothing built). Each round runs both, so both meet the same machine load; the figures are the median and
// the 99th percentile of every request's time, and their ratios. The goal: the HTTP median at most 1.5 x the
// SQLite one, judged after the table (exit status 2 when missed). A request that fails or finds nobody fails
// the benchmark (exit status 1).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Db.h"
#include "Geo.h"
#include "Search.h"
#include "Seed.h"
#include "Server.h"
#include "Views.h"
#include "bench/BenchReporter.h"

namespace {

constexpr int kUsers = 100000;
constexpr int kClients = 8;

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

hvb::SearchQuery queryAt(std::size_t i) {
  const auto& city = hvb::demoCities()[i % hvb::demoCities().size()];
  hvb::SearchQuery query;
  query.latitude = city.latitude;
  query.longitude = city.longitude;
  query.radiusMiles = 80.5;
  return query;
}

std::string target(std::size_t i) {
  const hvb::SearchQuery query = queryAt(i);
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "/users/search_users?lat=%f&lon=%f&radius=80.5&user_id=7",
                *query.latitude, *query.longitude);
  return buffer;
}

// Every column of a user row, read as the dictionary reads it, without building anything.
std::size_t readUserRow(const hvb::Query& q) {
  using C = hvb::UserColumn;
  std::size_t sum = 0;
  for (int i = 0; i < static_cast<int>(C::Count); ++i) {
    const auto c = static_cast<C>(i);
    if (q.isNull(c)) continue;
    switch (c) {
      case C::Latitude:
      case C::Longitude:
        sum += static_cast<std::size_t>(q.real(c));
        break;
      case C::Id:
      case C::IsProvider:
      case C::HourlyRate:
      case C::YearsInIndustry:
      case C::SchoolId:
      case C::CategoryId:
      case C::RateProvider:
      case C::RateDemander:
      case C::PaidCents:
        sum += static_cast<std::size_t>(q.integer(c));
        break;
      default:
        sum += q.textView(c).size();
    }
  }
  return sum;
}

// Every column of a project row, the same way.
std::size_t readProjectRow(const hvb::Query& q) {
  using C = hvb::ProjectColumn;
  std::size_t sum = 0;
  for (int i = 0; i < static_cast<int>(C::Count); ++i) {
    const auto c = static_cast<C>(i);
    if (q.isNull(c)) continue;
    switch (c) {
      case C::DueDate:
      case C::CreatedAt:
      case C::Latitude:
      case C::Longitude:
      case C::DatePaid:
      case C::DateReviewedProvider:
      case C::DateReviewedDemander:
        sum += static_cast<std::size_t>(q.real(c));
        break;
      case C::Title:
      case C::Description:
      case C::ReviewProvider:
      case C::ReviewDemander:
      case C::Skills:
      case C::Zip:
        sum += q.textView(c).size();
        break;
      default:
        sum += static_cast<std::size_t>(q.integer(c));
    }
  }
  return sum;
}

// A reply the app would take: a 200 with the search's list, not the failure envelope.
bool isSearchReply(const httplib::Result& result, const std::string& body) {
  return result && result->status == 200 && body.rfind("{\"response\":[", 0) == 0;
}

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs `perThread` requests on each of kClients threads at once; every request's time in milliseconds.
template <class MakeWorker>
std::vector<double> concurrently(int perThread, MakeWorker makeWorker) {
  std::vector<double> times;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&, t] {
      auto work = makeWorker(t);
      std::vector<double> mine;
      for (int i = 0; i < perThread; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work(static_cast<std::size_t>(t * perThread + i));
        mine.push_back(milliseconds(std::chrono::steady_clock::now() - start));
      }
      std::lock_guard lock(mutex);
      times.insert(times.end(), mine.begin(), mine.end());
    });
  }
  for (auto& thread : threads) thread.join();
  return times;
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  const auto at = samples.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), at, samples.end());
  return *at;
}

void BM_SearchUsersBesideSqlite(benchmark::State& state) {
  Fixture& f = fixture();
  constexpr int kPerThread = 25;
  std::vector<double> http, sqlite;
  std::atomic<std::size_t> replyBytes = 0, rows = 0, projects = 0;
  std::atomic<bool> failed = false;
  for (auto _ : state) {
    auto httpTimes = concurrently(kPerThread, [&](int) {
      auto client = std::make_shared<httplib::Client>("127.0.0.1", f.port);
      client->set_keep_alive(true);
      // One buffer a client for the inflated reply, kept from request to request as a client that reads
      // many such replies keeps one: what is timed is the server and the transfer, not the growing of a
      // fresh string.
      auto body = std::make_shared<std::string>();
      body->reserve(std::size_t{1} << 20);
      return [client, body, &failed, &replyBytes](std::size_t i) {
        body->clear();
        // What QNetworkAccessManager sends; the reply is inflated as it does.
        auto result = client->Get(target(i), {{"Accept-Encoding", "gzip, deflate"}},
                                  [&](const char* data, std::size_t size) {
                                    body->append(data, size);
                                    return true;
                                  });
        if (!isSearchReply(result, *body))
          failed = true;
        else
          replyBytes = body->size();
      };
    });
    auto sqliteTimes = concurrently(kPerThread, [&](int) {
      auto database = std::make_shared<hvb::Database>(f.server->config().dbPath);
      return [database, &rows, &projects](std::size_t i) {
        hvb::Connection& db = database->connection();
        hvb::ReadSnapshot snapshot(db);
        std::size_t users = 0, open = 0, sum = 0;
        const std::vector<std::int64_t> ids = hvb::searchUserIds(db, queryAt(i));
        hvb::forEachOpenProjectRow(db, ids, [&](const hvb::Query& q) {
          sum += readProjectRow(q);
          ++open;
        });
        hvb::forEachUserRow(db, ids, [&](const hvb::Query& q) {
          sum += readUserRow(q);
          ++users;
        });
        benchmark::DoNotOptimize(sum);
        rows = users;
        projects = open;
      };
    });
    http.insert(http.end(), httpTimes.begin(), httpTimes.end());
    sqlite.insert(sqlite.end(), sqliteTimes.begin(), sqliteTimes.end());
  }
  if (failed) return state.SkipWithError("a search over HTTP failed or was refused");
  if (rows == 0 || projects == 0)
    return state.SkipWithError("the search found no users or no open projects: nothing was measured");
  const double httpMedian = percentile(http, 0.5), sqliteMedian = percentile(sqlite, 0.5);
  const double httpP99 = percentile(http, 0.99), sqliteP99 = percentile(sqlite, 0.99);
  state.counters["http_median_ms"] = httpMedian;
  state.counters["http_p99_ms"] = httpP99;
  state.counters["sqlite_median_ms"] = sqliteMedian;
  state.counters["sqlite_p99_ms"] = sqliteP99;
  state.counters["x_median"] = httpMedian / sqliteMedian;
  state.counters["x_p99"] = httpP99 / sqliteP99;
  state.counters["rows"] = static_cast<double>(rows.load());
  state.counters["open_projects"] = static_cast<double>(projects.load());
  state.counters["reply_kB"] = static_cast<double>(replyBytes.load()) / 1000.0;
}
BENCHMARK(BM_SearchUsersBesideSqlite)->Iterations(4)->Unit(benchmark::kMillisecond);

// Only the indexed bounding-box scan and the exact distance, without reading the user rows.
void BM_SearchUsersBoundingBoxOnly(benchmark::State& state) {
  Fixture& f = fixture();
  hvb::Database database(f.server->config().dbPath);
  hvb::Connection& db = database.connection();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& city = hvb::demoCities()[i++ % hvb::demoCities().size()];
    auto hits = hvb::usersWithinRadius(db, city.latitude, city.longitude, 80.5, std::nullopt);
    if (hits.empty()) {
      state.SkipWithError("nobody within the radius: nothing was measured");
      break;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchUsersBoundingBoxOnly)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  halvery::bench::Reporter reporter({{"the search's median over HTTP / the same reads' on SQLite",
                                      "BM_SearchUsersBesideSqlite/:x_median", 1.5}});
  return halvery::bench::runBenchmarks(argc, argv, reporter);
}
