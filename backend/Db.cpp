#include "Db.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Schema.h"

namespace hvb {

namespace {

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(db));
}

std::atomic<std::uint64_t> nextDatabaseId{1};

struct ThreadConnections {
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> byDatabase;
};
thread_local ThreadConnections threadConnections;

// Once, before the first connection: SQLite's global memory statistics put every allocation of every
// connection behind one mutex, and a busy server's threads then mostly wait on it.
void configureSqlite() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

double nowSeconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
}

Query::Query(sqlite3_stmt* stmt, bool owned) : stmt_(stmt), owned_(owned) {}

Query::Query(Query&& other) noexcept : stmt_(other.stmt_), owned_(other.owned_) {
  other.stmt_ = nullptr;
}

Query::~Query() {
  if (!stmt_) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Query& Query::bind(int index, std::int64_t value) {
  check(sqlite3_db_handle(stmt_), sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Query& Query::bind(int index, double value) {
  check(sqlite3_db_handle(stmt_), sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Query& Query::bind(int index, std::string_view value) {
  check(sqlite3_db_handle(stmt_),
        sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Query& Query::bind(int index, std::nullptr_t) {
  check(sqlite3_db_handle(stmt_), sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Query::next() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

void Query::run() {
  while (next()) {
  }
}

std::int64_t Query::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}
double Query::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}
std::string_view Query::textView(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string_view(p, sqlite3_column_bytes(stmt_, column)) : std::string_view();
}
std::string Query::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, sqlite3_column_bytes(stmt_, column)) : std::string();
}
bool Query::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
std::optional<std::string> Query::optText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}
std::optional<std::int64_t> Query::optInteger(int column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}
std::optional<double> Query::optReal(int column) const {
  if (isNull(column)) return std::nullopt;
  return real(column);
}

Connection::Connection(const std::string& path) {
  configureSqlite();
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open database";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(message);
  }
  sqlite3_busy_timeout(db_, 10000);
  exec("PRAGMA foreign_keys = ON");
  // A commit is on disk before the reply goes out.
  exec("PRAGMA synchronous = FULL");
}

Connection::~Connection() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Query Connection::prepare(std::string_view sql) {
  std::string key(sql);
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    if (!sqlite3_stmt_busy(it->second)) return Query(it->second, false);
    sqlite3_stmt* fresh = nullptr;
    check(db_, sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &fresh, nullptr));
    return Query(fresh, true);
  }
  sqlite3_stmt* stmt = nullptr;
  check(db_, sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr));
  cache_.emplace(std::move(key), stmt);
  return Query(stmt, false);
}

void Connection::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "sqlite error";
    sqlite3_free(err);
    throw DbError(message);
  }
}

std::int64_t Connection::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}
int Connection::changes() const {
  return sqlite3_changes(db_);
}

Transaction::Transaction(Connection& db) : db_(db) {
  db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

ReadSnapshot::ReadSnapshot(Connection& db) : db_(db) {
  if (sqlite3_get_autocommit(db_.handle()) == 0) return;
  db_.exec("BEGIN");
  began_ = true;
}

ReadSnapshot::~ReadSnapshot() {
  if (!began_) return;
  try {
    db_.exec("COMMIT");
  } catch (...) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

Database::Database(std::string path) : path_(std::move(path)), id_(nextDatabaseId++) {
  try {
    Connection& db = connection();
    upgradeSchema(db);
    db.exec("PRAGMA journal_mode = WAL");
  } catch (const DbError& e) {
    threadConnections.byDatabase.erase(id_);
    throw DbError(path_ + ": " + e.message);
  } catch (...) {
    threadConnections.byDatabase.erase(id_);
    throw;
  }
}

Database::~Database() {
  threadConnections.byDatabase.erase(id_);
}

Connection& Database::connection() {
  auto& slot = threadConnections.byDatabase[id_];
  if (!slot) slot = std::make_unique<Connection>(path_);
  return *slot;
}

}  // namespace hvb
