#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace hvb {

// An enum that names the columns of a SELECT list in their order.
template <class E>
concept ColumnName = std::is_enum_v<E>;

// One prepared statement in use. Cached statements are reset on destruction; a statement that was
// already busy (nested use of the same SQL) is prepared afresh and finalized instead.
class Query {
 public:
  Query(sqlite3_stmt* stmt, bool owned);
  Query(Query&& other) noexcept;
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query();

  Query& bind(int index, std::int64_t value);
  Query& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Query& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Query& bind(int index, double value);
  Query& bind(int index, std::string_view value);
  Query& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Query& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Query& bind(int index, std::nullptr_t);
  template <class T>
  Query& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }

  // Steps once; true while a row is available.
  bool next();
  // Runs a statement that returns no rows.
  void run();

  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  // Valid until the next step; empty for NULL.
  std::string_view textView(int column) const;
  bool isNull(int column) const;
  std::optional<std::string> optText(int column) const;
  std::optional<std::int64_t> optInteger(int column) const;
  std::optional<double> optReal(int column) const;

  // The same, by the enum that names a SELECT list's columns (see Column below).
  template <ColumnName E>
  std::int64_t integer(E column) const {
    return integer(static_cast<int>(column));
  }
  template <ColumnName E>
  double real(E column) const {
    return real(static_cast<int>(column));
  }
  template <ColumnName E>
  std::string text(E column) const {
    return text(static_cast<int>(column));
  }
  template <ColumnName E>
  std::string_view textView(E column) const {
    return textView(static_cast<int>(column));
  }
  template <ColumnName E>
  bool isNull(E column) const {
    return isNull(static_cast<int>(column));
  }
  template <ColumnName E>
  std::optional<std::int64_t> optInteger(E column) const {
    return optInteger(static_cast<int>(column));
  }
  template <ColumnName E>
  std::optional<std::string> optText(E column) const {
    return optText(static_cast<int>(column));
  }
  template <ColumnName E>
  std::optional<double> optReal(E column) const {
    return optReal(static_cast<int>(column));
  }

 private:
  sqlite3_stmt* m_stmt;
  bool m_owned;
};

// One column of a SELECT list: the enum value that names it, and its SQL. A list is an array of these in
// its enum's order (columnsInOrder checks that at compile time), so its rows are read by name and the SQL
// and the reader cannot drift apart. A statement that selects one value (`SELECT id`, `SELECT COUNT(*)`)
// reads it as column 0: with no order to keep, a name would guard nothing.
template <class E>
struct Column {
  E name;
  std::string_view sql;
};

template <class E, std::size_t N>
constexpr bool columnsInOrder(const std::array<Column<E>, N>& columns) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(columns[i].name) != i) return false;
  return true;
}

// The columns' SQL joined with ", ", for a SELECT.
template <class E, std::size_t N>
std::string selectList(const std::array<Column<E>, N>& columns) {
  std::string list;
  for (const auto& column : columns) {
    if (!list.empty()) list += ", ";
    list += column.sql;
  }
  return list;
}

// One SQLite connection, used by a single thread only, with its prepared-statement cache.
class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  template <class... Args>
  Query query(std::string_view sql, const Args&... args) {
    Query q = prepare(sql);
    int index = 1;
    (q.bind(index++, args), ...);
    return q;
  }
  void exec(const char* sql);
  std::int64_t lastInsertId() const;
  int changes() const;
  sqlite3* handle() const { return m_db; }

 private:
  Query prepare(std::string_view sql);

  sqlite3* m_db = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

// A write transaction (BEGIN IMMEDIATE, so writers queue on the lock instead of failing on upgrade);
// rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& db);
  ~Transaction();
  void commit();

 private:
  Connection& m_db;
  bool m_done = false;
};

// Several reads that see one state of the database, whatever commits beside them: a deferred transaction
// from construction to destruction. Inside a transaction already, it adds nothing.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& db);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  Connection& m_db;
  bool m_began = false;
};

// The database file: hands each thread its own connection, created on first use.
class Database {
 public:
  explicit Database(std::string path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Connection& connection();
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  std::uint64_t m_id;
};

struct DbError : std::exception {
  explicit DbError(std::string m) : message(std::move(m)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

double nowSeconds();

}  // namespace hvb
