/*
 * Wraps SQLite for the server: a Database gives each thread its own Connection, kept in a
 * thread-local map keyed by a per-Database id, and each Connection caches its prepared statements
 * by SQL text. Connection::query hands out a Query over a cached statement, and the Query resets
 * that statement on destruction so the next query of the same SQL can reuse it. Transaction and
 * ReadSnapshot bracket work on one Connection with BEGIN and then COMMIT or ROLLBACK. SQLite
 * failures surface as a DbError carrying SQLite's message.
 */
#include "Db.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Schema.h"

namespace hvb {

namespace {

// ROW and DONE count as success, so step results can go through the same check as bind and prepare
// results.
void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(db));
}

// Ids start at 1 and never repeat in a run, so a Database made where an earlier one was freed
// cannot pick up that one's connections.
std::atomic<std::uint64_t> nextDatabaseId{1};

struct ThreadConnections {
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> byDatabase;
};
// Each thread keeps its own connections, one per Database id; they close when the thread ends or
// when that Database is destroyed on that thread.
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

Query::Query(sqlite3_stmt* stmt, bool owned) : m_stmt(stmt), m_owned(owned) {}

// The source's handle is cleared so that its destructor neither resets nor finalizes the statement
// now held here.
Query::Query(Query&& other) noexcept : m_stmt(other.m_stmt), m_owned(other.m_owned) {
  other.m_stmt = nullptr;
}

Query::~Query() {
  if (!m_stmt) return;
  // An owned statement was prepared for this Query alone and is freed; a cached one goes back to
  // its start with no bindings, so the next Query of the same SQL begins clean.
  if (m_owned) {
    sqlite3_finalize(m_stmt);
  } else {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
}

Query& Query::bind(int index, std::int64_t value) {
  check(sqlite3_db_handle(m_stmt), sqlite3_bind_int64(m_stmt, index, value));
  return *this;
}

Query& Query::bind(int index, double value) {
  check(sqlite3_db_handle(m_stmt), sqlite3_bind_double(m_stmt, index, value));
  return *this;
}

Query& Query::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may end right after the bind.
  check(sqlite3_db_handle(m_stmt),
        sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Query& Query::bind(int index, std::nullptr_t) {
  check(sqlite3_db_handle(m_stmt), sqlite3_bind_null(m_stmt, index));
  return *this;
}

bool Query::next() {
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other result, such as a constraint failure or a busy timeout, becomes a DbError.
  throw DbError(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
}

void Query::run() {
  while (next()) {
  }
}

std::int64_t Query::integer(int column) const {
  return sqlite3_column_int64(m_stmt, column);
}
double Query::real(int column) const {
  return sqlite3_column_double(m_stmt, column);
}
std::string_view Query::textView(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
  // A NULL column gives a null pointer, read as empty text; the view points into SQLite's row and
  // lasts only until the next step, reset or finalize.
  return p ? std::string_view(p, sqlite3_column_bytes(m_stmt, column)) : std::string_view();
}
std::string Query::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
  return p ? std::string(p, sqlite3_column_bytes(m_stmt, column)) : std::string();
}
bool Query::isNull(int column) const {
  return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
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
  // NOMUTEX drops SQLite's locking inside the connection, which each connection can do without
  // because only one thread uses it.
  int rc = sqlite3_open_v2(path.c_str(), &m_db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // On a failed open SQLite may still have allocated a handle; it carries the message and still
    // has to be closed.
    std::string message = m_db ? sqlite3_errmsg(m_db) : "cannot open database";
    sqlite3_close(m_db);
    m_db = nullptr;
    throw DbError(message);
  }
  // A statement waits up to 10 seconds for another connection's lock before it fails as busy.
  sqlite3_busy_timeout(m_db, 10000);
  // Foreign keys are a per-connection setting, so every thread's connection turns them on.
  exec("PRAGMA foreign_keys = ON");
  // A commit is on disk before the reply goes out.
  exec("PRAGMA synchronous = FULL");
}

Connection::~Connection() {
  for (auto& [sql, stmt] : m_cache) sqlite3_finalize(stmt);
  sqlite3_close(m_db);
}

Query Connection::prepare(std::string_view sql) {
  std::string key(sql);
  auto it = m_cache.find(key);
  if (it != m_cache.end()) {
    // A cached statement still being stepped by a live Query (the same SQL run while its own rows
    // are read) cannot be reused; a second copy is prepared and owned by the new Query.
    if (!sqlite3_stmt_busy(it->second)) return Query(it->second, false);
    sqlite3_stmt* fresh = nullptr;
    check(m_db, sqlite3_prepare_v2(m_db, key.c_str(), static_cast<int>(key.size()), &fresh, nullptr));
    return Query(fresh, true);
  }
  sqlite3_stmt* stmt = nullptr;
  // PERSISTENT tells SQLite the statement is kept long, as cached ones are until the connection
  // closes.
  check(m_db, sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                 &stmt, nullptr));
  m_cache.emplace(std::move(key), stmt);
  return Query(stmt, false);
}

void Connection::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "sqlite error";
    sqlite3_free(err);
    throw DbError(message);
  }
}

std::int64_t Connection::lastInsertId() const {
  return sqlite3_last_insert_rowid(m_db);
}
int Connection::changes() const {
  return sqlite3_changes(m_db);
}

Transaction::Transaction(Connection& db) : m_db(db) {
  m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // An uncommitted transaction, including one whose COMMIT threw, is rolled back; a failed
  // rollback is swallowed because a destructor must not throw.
  if (!m_done) {
    try {
      m_db.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  m_db.exec("COMMIT");
  // Set only once COMMIT has succeeded, so a failed commit still rolls back.
  m_done = true;
}

ReadSnapshot::ReadSnapshot(Connection& db) : m_db(db) {
  // Autocommit off means a transaction is already open on this connection: a second BEGIN would
  // fail, and the open one already gives a single view.
  if (sqlite3_get_autocommit(m_db.handle()) == 0) return;
  m_db.exec("BEGIN");
  m_began = true;
}

ReadSnapshot::~ReadSnapshot() {
  if (!m_began) return;
  try {
    // The snapshot only reads, so COMMIT just ends it; if that fails, ROLLBACK ends it instead.
    m_db.exec("COMMIT");
  } catch (...) {
    try {
      m_db.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

Database::Database(std::string path) : m_path(std::move(path)), m_id(nextDatabaseId++) {
  try {
    // Makes this thread's connection and upgrades the schema through it; WAL mode is stored in the
    // file, so connections opened later on any thread use it too.
    Connection& db = connection();
    upgradeSchema(db);
    db.exec("PRAGMA journal_mode = WAL");
  } catch (const DbError& e) {
    // A failed Database leaves no connection in this thread's map, and its message gains the file
    // path.
    threadConnections.byDatabase.erase(m_id);
    throw DbError(m_path + ": " + e.message);
  } catch (...) {
    threadConnections.byDatabase.erase(m_id);
    throw;
  }
}

Database::~Database() {
  // Only the destroying thread's connection closes here; those of other threads stay until their
  // threads end.
  threadConnections.byDatabase.erase(m_id);
}

Connection& Database::connection() {
  // operator[] makes an empty slot on a thread's first call, which is then filled with a new
  // connection.
  auto& slot = threadConnections.byDatabase[m_id];
  if (!slot) slot = std::make_unique<Connection>(m_path);
  return *slot;
}

}  // namespace hvb
