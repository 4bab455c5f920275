/*
 * Checks that the backend's schema upgrades keep every row and refuse what they cannot handle.
 * OldDatabaseTest copies in a fixture written before schema versions existed and reads its tables
 * straight through sqlite3, once before and once after the server opens it. It then compares each
 * account's sign-in reply with the line recorded for it, after putting the placeholders TOKEN and
 * BASE in place of the token and the server address. SchemaStepsTest runs hvb::upgradeSchema over
 * one scratch file with made-up step lists, checking the version, the rows and foreign keys after
 * each run. It also checks that a newer file is refused and left unchanged, and that a new file
 * starts at the current version.
 */
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "BackendFixture.h"
#include "Db.h"
#include "LinkedIn.h"
#include "Schema.h"

namespace {

// One account of the old database and the reply "user/signin" gave it there.
struct OldSignIn {
  std::string email, password, payload;  // payload: token as TOKEN, the server's address as BASE
};

// Each line holds the e-mail, the password and the payload, split at the first two tabs, so the
// payload keeps any tabs of its own; a missing file gives an empty list, which the count check in
// the test catches.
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

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again: replacing "a" with "aa" in "a" gives "aa", and the next search starts at 2 and
// stops.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Every row of every table, each row as the text of its values, read past the backend's own code.
using Tables = std::map<std::string, std::vector<std::string>>;

// An unopenable file gives an empty map. Each row becomes its columns' text, each quoted or NULL
// and each followed by '|', so (1, NULL) becomes "'1'|NULL|". Numbers come out as text, so 1 and
// '1' compare equal.
Tables readTables(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  Tables tables;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return tables;
  }
  // A statement that fails to prepare records a test failure and yields no rows, so the comparison
  // goes on and reports everything else.
  auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db);
      return;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
  };
  std::vector<std::string> names;
  each("SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt* s) {
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  });
  for (const auto& name : names) {
    // The entry is made before any row is read, so an empty table still shows up in the map and is
    // not mistaken for a missing one.
    auto& rows = tables[name];
    each("SELECT * FROM \"" + name + "\"", [&](sqlite3_stmt* s) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        // The length comes from sqlite3_column_bytes, so a value with a NUL inside keeps its full
        // text.
        row += text ? "'" + std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) + "'"
                    : "NULL";
        row += '|';
      }
      rows.push_back(std::move(row));
    });
    // Sorting makes the comparison independent of the order in which the rows are stored.
    std::sort(rows.begin(), rows.end());
  }
  sqlite3_close(db);
  return tables;
}

int userVersion(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return version;
}

// The whole file is read as raw bytes, so a refused open can be shown to have written nothing at
// all.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each step raises the version by one from 0, so the current version is the number of steps: three
// steps end at version 3 in the test below.
const int kCurrentVersion = static_cast<int>(hvb::schemaSteps().size());

}  // namespace

// A database written by the last build before schema versions (see fixtures/README.md), opened by this one.
class OldDatabaseTest : public BackendTest {
 protected:
  // The server is stopped before the fixture replaces test.db, so the server that starts next
  // opens the copy; m_before is read from that copy before the upgrade runs.
  void SetUp() override {
    BackendTest::SetUp();
    stopServer();
    std::filesystem::copy_file(std::string(HALVERY_BACKEND_FIXTURES) + "/schema-1.db", m_dir / "test.db",
                               std::filesystem::copy_options::overwrite_existing);
    m_before = readTables(m_dir / "test.db");
    startServer(false);
  }

  // The reply's payload as the old build's line keeps it.
  std::string payloadOf(const httplib::Result& result) {
    // A failure reply comes back whole, so a mismatch shows what the server said. For a success,
    // the payload is the text inside {"response": … }: with the token "abc",
    // {"response":{"user":{"token":"abc"}}} gives {"user":{"token":"TOKEN"}}.
    if (!result) return "no reply";
    std::string body = result->body;
    const Json reply = Json::parse(body, nullptr, false);
    if (!isSuccess(reply)) return body;
    const std::string prefix = "{\"response\":";
    if (body.rfind(prefix, 0) != 0 || body.back() != '}') return body;
    std::string payload = body.substr(prefix.size(), body.size() - prefix.size() - 1);
    // The token is taken from the reply itself, since it changes on each sign-in.
    replaceAll(payload, reply["response"]["user"]["token"].get<std::string>(), "TOKEN");
    replaceAll(payload, "http://127.0.0.1:" + std::to_string(m_server->port()), "BASE");
    return payload;
  }
  std::string signInPayload(const OldSignIn& account) {
    return payloadOf(m_client->Post("/user/signin",
                                    query({{"email", account.email}, {"password", account.password}}),
                                    "application/x-www-form-urlencoded"));
  }

  Tables m_before;
};

TEST_F(OldDatabaseTest, OpensAtTheCurrentVersionWithEveryRowAsItWas) {
  // The fixture must still be unversioned, or this test would not be checking an upgrade.
  ASSERT_EQ(userVersion(std::string(HALVERY_BACKEND_FIXTURES) + "/schema-1.db"), 0);
  EXPECT_EQ(userVersion(m_dir / "test.db"), kCurrentVersion);
  const Tables after = readTables(m_dir / "test.db");
  // At least 16 tables, and the loop below requires each of them to hold rows, so every table is
  // checked with real data.
  ASSERT_GE(m_before.size(), 16u);  // every table of the schema, each with rows
  for (const auto& [table, rows] : m_before) {
    EXPECT_FALSE(rows.empty()) << table << " has no rows in the fixture";
    auto it = after.find(table);
    ASSERT_NE(it, after.end()) << table;
    EXPECT_EQ(it->second.size(), rows.size()) << table;
    EXPECT_EQ(it->second, rows) << table;
  }
  // Opening it again changes nothing.
  restart();
  EXPECT_EQ(readTables(m_dir / "test.db"), after);
}

TEST_F(OldDatabaseTest, EveryAccountSignsInToTheBytesTheOldBuildGave) {
  const auto accounts = oldSignIns();
  // The fixture file holds exactly seven accounts; a missing or unreadable file fails here.
  ASSERT_EQ(accounts.size(), 7u);
  for (const auto& account : accounts) EXPECT_EQ(signInPayload(account), account.payload) << account.email;
  // The accounts tied to LinkedIn sign in that way too, to the same payload.
  for (const auto& profile : hvb::linkedInProfiles()) {
    const auto account = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const OldSignIn& a) { return a.email == profile.email; });
    ASSERT_NE(account, accounts.end()) << profile.email;
    // The token is issued straight on the server's own connection, so the LinkedIn route can find
    // it.
    const std::string token = hvb::issueLinkedInToken(m_server->database().connection(), profile.account);
    EXPECT_EQ(payloadOf(m_client->Post("/user/linkedin_signin", query({{"access_token", token}}),
                                       "application/x-www-form-urlencoded")),
              account->payload)
        << profile.email;
  }
}

namespace {

// A database file of its own for the steps below, opened without the backend's schema.
class SchemaStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // A random directory name keeps test runs that overlap apart.
    m_dir = std::filesystem::temp_directory_path() / ("halvery-schema-test-" + std::to_string(rd()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    // The connection is closed before the directory is removed.
    m_connection.reset();
    std::filesystem::remove_all(m_dir);
  }
  hvb::Connection& db() {
    // The file is opened on first use, so each test starts from an empty database.
    if (!m_connection) m_connection = std::make_unique<hvb::Connection>((m_dir / "steps.db").string());
    return *m_connection;
  }
  std::int64_t count(const char* sql) {
    auto q = db().query(sql);
    // Gives -1 when the query yields no row.
    return q.next() ? q.integer(0) : -1;
  }

  std::filesystem::path m_dir;
  std::unique_ptr<hvb::Connection> m_connection;
};

void notesTable(hvb::Connection& db) {
  db.exec(
      "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL); INSERT INTO notes(text) VALUES "
      "('one'), ('two')");
}
void notesAuthor(hvb::Connection& db) {
  db.exec("ALTER TABLE notes ADD COLUMN author TEXT NOT NULL DEFAULT ''; UPDATE notes SET author = 'ann'");
}
// Inserts a row and then throws, so the test can see that the step's insert is rolled back with
// it: the notes table stays at 2 rows.
void notesFails(hvb::Connection& db) {
  db.exec("INSERT INTO notes(text) VALUES ('three')");
  throw hvb::DbError("no room");
}
void notesThree(hvb::Connection& db) {
  db.exec("INSERT INTO notes(text, author) VALUES ('three', 'bob')");
}
// Points a tag at note 99, which does not exist, so only a foreign key check can fail this step;
// the test expects the tags table to be gone afterwards.
void orphanTags(hvb::Connection& db) {
  db.exec("CREATE TABLE tags (note_id INTEGER NOT NULL REFERENCES notes(id)); INSERT INTO tags VALUES (99)");
}

}  // namespace

TEST_F(SchemaStepsTest, EachStepCommitsWithItsVersionAndAFailedOneLeavesTheOneBefore) {
  const hvb::SchemaStep failing[] = {
      {"notes", notesTable}, {"authors", notesAuthor}, {"a third", notesFails}};
  const hvb::SchemaStep orphans[] = {{"notes", notesTable}, {"authors", notesAuthor}, {"tags", orphanTags}};
  const hvb::SchemaStep fixed[] = {{"notes", notesTable}, {"authors", notesAuthor}, {"a third", notesThree}};
  struct Case {
    const char* name;
    std::span<const hvb::SchemaStep> steps;
    const char* error;  // nullptr: the upgrade succeeds
    int version;
    std::int64_t notes;
  };
  // One file through all the cases, in order, as a database meets one build after another.
  const Case cases[] = {
      {"a step that throws", failing, "from schema version 2 to 3 (a third) failed: no room", 2, 2},
      {"a step that orphans rows", orphans, "from schema version 2 to 3 (tags) failed", 2, 2},
      {"the same steps, mended", fixed, nullptr, 3, 3},
      {"nothing left to do", fixed, nullptr, 3, 3},
      {"an older build", std::span(fixed).first(2),
       "schema version 3, newer than this halvery-backend knows (up to 2)", 3, 3},
  };
  // The cases share one file, in order. First, steps 1 and 2 commit at version 2 and step 3's row
  // is rolled back. Second, only the tags step runs, and it fails. Third, notesThree brings the
  // file to version 3 with 3 notes. Fourth, there is nothing to do. Last, two known steps against
  // version 3 are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      hvb::upgradeSchema(db(), c.steps);
      EXPECT_EQ(c.error, nullptr) << "no error";
    } catch (const hvb::DbError& e) {
      ASSERT_NE(c.error, nullptr) << e.message;
      EXPECT_NE(e.message.find(c.error), std::string::npos) << e.message;
    }
    EXPECT_EQ(hvb::schemaVersion(db()), c.version);
    EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), c.notes);
    // Stays at 2 in every case, because the only note added later has author 'bob'.
    EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE author = 'ann'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'tags'"), 0);
    EXPECT_EQ(count("PRAGMA foreign_keys"), 1);  // back on after the steps
  }
}

// The file is made at the current version, then a raw connection raises it by one; both the
// library and the program must refuse it, and its bytes must not change.
TEST_F(SchemaStepsTest, ANewerDatabaseIsRefusedWithItsVersionAndLeftAsItWas) {
  const std::filesystem::path file = m_dir / "newer.db";
  { hvb::Database database(file.string()); }
  {
    hvb::Connection raw(file.string());
    raw.exec(("PRAGMA user_version = " + std::to_string(kCurrentVersion + 1)).c_str());
  }
  const std::string bytes = fileBytes(file);
  const std::string expected =
      file.string() + ": the database has schema version " + std::to_string(kCurrentVersion + 1) +
      ", newer than this halvery-backend knows (up to " + std::to_string(kCurrentVersion) + ")";
  try {
    hvb::Database database(file.string());
    ADD_FAILURE() << "opened";
  } catch (const hvb::DbError& e) {
    EXPECT_NE(e.message.find(expected), std::string::npos) << e.message;
  }
  EXPECT_EQ(fileBytes(file), bytes);

  // The program says so and stops with an error.
  const std::string command = std::string(HALVERY_BACKEND_PATH) + " --db " + file.string() + " --port 0 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  EXPECT_NE(output.find("halvery-backend: " + expected), std::string::npos) << output;
  // The program must stop before it starts serving.
  EXPECT_EQ(output.find("listening"), std::string::npos) << output;
  EXPECT_EQ(fileBytes(file), bytes);
}

// A fresh file must get every table and end at the current version, with no upgrade step needed.
TEST_F(SchemaStepsTest, ANewDatabaseStartsAtTheCurrentVersion) {
  const std::filesystem::path file = m_dir / "new.db";
  { hvb::Database database(file.string()); }
  EXPECT_EQ(userVersion(file), kCurrentVersion);
  EXPECT_GE(readTables(file).size(), 16u);
}
