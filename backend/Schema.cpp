#include "Schema.h"

#include <cstdio>
#include <string>

#include "Db.h"

namespace hvb {

namespace {

// Version 1: the schema as it stood when databases began to record their version. Its statements keep
// IF NOT EXISTS, so that a database of the builds before (version 0, with these tables) takes this step
// unchanged.
void firstVersion(Connection& db) {
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS categories (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS schools (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS schools_name ON schools(name COLLATE NOCASE);

CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  name TEXT NOT NULL,
  is_provider INTEGER NOT NULL DEFAULT 0,
  location_mode TEXT NOT NULL DEFAULT 'address',
  latitude REAL NOT NULL DEFAULT 0,
  longitude REAL NOT NULL DEFAULT 0,
  user_city TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT '',
  zip TEXT NOT NULL DEFAULT '',
  description TEXT,
  summary TEXT,
  experience TEXT,
  skills TEXT,
  portfolio TEXT,
  hourly_rate INTEGER NOT NULL DEFAULT 0,
  years_in_industry INTEGER NOT NULL DEFAULT 0,
  school_id INTEGER REFERENCES schools(id) ON DELETE SET NULL,
  category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
  company_name TEXT,
  company_description TEXT,
  avatar_path TEXT,
  video_path TEXT,
  device_token TEXT,
  linkedin_id TEXT UNIQUE,
  stripe_customer_id TEXT,
  card_brand TEXT,
  card_last4 TEXT,
  stripe_recipient_id TEXT,
  bank_holder_name TEXT,
  bank_type TEXT,
  bank_routing_number TEXT,
  bank_account_last4 TEXT,
  rate_provider INTEGER NOT NULL DEFAULT 0,
  rate_demander INTEGER NOT NULL DEFAULT 0,
  paid_cents INTEGER NOT NULL DEFAULT 0,
  profile_views INTEGER NOT NULL DEFAULT 0,
  video_views INTEGER NOT NULL DEFAULT 0,
  created_at REAL NOT NULL
);
-- Serves the radius search: a bounding box on latitude, then longitude inside the index.
CREATE INDEX IF NOT EXISTS users_position ON users(latitude, longitude, is_provider);
CREATE INDEX IF NOT EXISTS users_kind ON users(is_provider);

CREATE TABLE IF NOT EXISTS sessions (
  token_hash BLOB PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at REAL NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);

-- Sign-in attempts of an account in the current window; the account is locked once they reach the limit.
CREATE TABLE IF NOT EXISTS signin_attempts (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  attempts INTEGER NOT NULL,
  window_start REAL NOT NULL,
  locked_until REAL NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS projects (
  id INTEGER PRIMARY KEY,
  demander_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  posted INTEGER NOT NULL DEFAULT 0,
  category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  skills TEXT,
  zip TEXT,
  latitude REAL NOT NULL DEFAULT 0,
  longitude REAL NOT NULL DEFAULT 0,
  budget INTEGER NOT NULL,
  due_date REAL,
  created_at REAL NOT NULL,
  ica_sent INTEGER NOT NULL DEFAULT 0,
  accepted INTEGER NOT NULL DEFAULT 0,
  rejected INTEGER NOT NULL DEFAULT 0,
  completed INTEGER NOT NULL DEFAULT 0,
  confirmed INTEGER NOT NULL DEFAULT 0,
  paid INTEGER NOT NULL DEFAULT 0,
  date_paid REAL,
  rate_provider INTEGER NOT NULL DEFAULT 0,
  rate_demander INTEGER NOT NULL DEFAULT 0,
  review_provider TEXT,
  review_demander TEXT,
  date_reviewed_provider REAL,
  date_reviewed_demander REAL
);
CREATE INDEX IF NOT EXISTS projects_demander ON projects(demander_id);
CREATE INDEX IF NOT EXISTS projects_provider ON projects(provider_id);

CREATE TABLE IF NOT EXISTS applicants (
  project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  demander_status TEXT NOT NULL DEFAULT 'pending',
  provider_status TEXT NOT NULL DEFAULT 'pending',
  ica INTEGER NOT NULL DEFAULT 0,
  created_at REAL NOT NULL,
  PRIMARY KEY (project_id, user_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS applicants_user ON applicants(user_id);

CREATE TABLE IF NOT EXISTS favourites (
  demander_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at REAL NOT NULL,
  PRIMARY KEY (demander_id, provider_id)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY,
  sender_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  receiver_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  contents TEXT NOT NULL,
  ts REAL NOT NULL,
  read INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS messages_pair ON messages(sender_id, receiver_id, ts);
CREATE INDEX IF NOT EXISTS messages_unread ON messages(receiver_id, read);

CREATE TABLE IF NOT EXISTS blocks (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blocked_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at REAL NOT NULL,
  PRIMARY KEY (user_id, blocked_user_id)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS agreements (
  id INTEGER PRIMARY KEY,
  user_id_1 INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  user_id_2 INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  user_name_1 TEXT NOT NULL,
  user_name_2 TEXT NOT NULL,
  user_accepted_1 INTEGER NOT NULL DEFAULT 0,
  user_accepted_2 INTEGER NOT NULL DEFAULT 0,
  created_at REAL NOT NULL,
  accepted_at REAL
);
CREATE INDEX IF NOT EXISTS agreements_pair ON agreements(user_id_1, user_id_2);

-- Card tokens issued by the development stand-in; each is used once.
CREATE TABLE IF NOT EXISTS card_tokens (
  id TEXT PRIMARY KEY,
  brand TEXT NOT NULL,
  last4 TEXT NOT NULL,
  created_at REAL NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;

-- The ledger: a charge is held when the provider accepts and released when the demander completes.
CREATE TABLE IF NOT EXISTS payments (
  id INTEGER PRIMARY KEY,
  project_id INTEGER NOT NULL,
  demander_id INTEGER NOT NULL,
  provider_id INTEGER NOT NULL,
  customer_id TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  status TEXT NOT NULL,
  held_at REAL NOT NULL,
  released_at REAL
);
CREATE INDEX IF NOT EXISTS payments_project ON payments(project_id);
CREATE INDEX IF NOT EXISTS payments_provider ON payments(provider_id, status);
CREATE INDEX IF NOT EXISTS payments_demander ON payments(demander_id, status);

-- Daily figures for the statistics screen; day = whole days since 1970 (UTC).
CREATE TABLE IF NOT EXISTS daily_stats (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  day INTEGER NOT NULL,
  provided_bookings INTEGER NOT NULL DEFAULT 0,
  demanded_bookings INTEGER NOT NULL DEFAULT 0,
  favourited_by_demanders INTEGER NOT NULL DEFAULT 0,
  earnings_cents INTEGER NOT NULL DEFAULT 0,
  profile_views INTEGER NOT NULL DEFAULT 0,
  video_views INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, day)
) WITHOUT ROWID;

-- Development stand-in of LinkedIn: authorization codes and access tokens (hashed).
CREATE TABLE IF NOT EXISTS oauth_codes (
  code_hash BLOB PRIMARY KEY,
  account TEXT NOT NULL,
  client_id TEXT NOT NULL,
  redirect_uri TEXT NOT NULL,
  created_at REAL NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS linkedin_tokens (
  token_hash BLOB PRIMARY KEY,
  account TEXT NOT NULL,
  expires_at REAL NOT NULL
) WITHOUT ROWID;
)SQL");
}

// How to change the schema
//
// Never edit a step that has shipped: databases in use have run it already. Add one at the end of
// kSteps; the schema version is the number of steps, so adding one is all it takes to raise it. A step
// takes a database of the version before it to the next and keeps every row:
//  - a new column: ALTER TABLE ... ADD COLUMN, with a DEFAULT (or filled by an UPDATE in the same step);
//  - a new table or index: CREATE TABLE / CREATE INDEX;
//  - a changed column or constraint: rebuild the table in the step (CREATE TABLE x_new ...; INSERT INTO x_new
//    SELECT ... FROM x; DROP TABLE x; ALTER TABLE x_new RENAME TO x; then its indexes again). Foreign keys
//    are off while steps run, so the DROP cascades nothing; they are checked before the step commits.
// Each step runs in one transaction with the version it reaches, so a failed step leaves the database at
// the version before it, whole. A build refuses a database whose version is past its last step. Keep a
// database made by the build before the new step as a test fixture (tests/backend/fixtures/README.md), so
// that the upgrade test opens it.
constexpr SchemaStep kSteps[] = {
    {"the first versioned schema", firstVersion},
};

void setVersion(Connection& db, int version) {
  db.exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

// Foreign keys stay off while the steps run (they cannot be switched inside a transaction), and come back
// on whatever happens.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Connection& db) : m_db(db) { m_db.exec("PRAGMA foreign_keys = OFF"); }
  ~ForeignKeysOff() {
    try {
      m_db.exec("PRAGMA foreign_keys = ON");
    } catch (...) {
    }
  }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

 private:
  Connection& m_db;
};

}  // namespace

std::span<const SchemaStep> schemaSteps() {
  return kSteps;
}

int schemaVersion(Connection& db) {
  auto q = db.query("PRAGMA user_version");
  q.next();
  return static_cast<int>(q.integer(0));
}

void upgradeSchema(Connection& db, std::span<const SchemaStep> steps) {
  const int target = static_cast<int>(steps.size());
  auto refuseNewer = [&](int version) {
    if (version > target)
      throw DbError("the database has schema version " + std::to_string(version) +
                    ", newer than this halvery-backend knows (up to " + std::to_string(target) +
                    "); run the build that wrote it, or a newer one");
  };
  int version = schemaVersion(db);
  refuseNewer(version);
  if (version == target) return;
  // Databases made from nothing need no word; one that holds data is told of.
  const bool existing = version > 0 || db.query("SELECT 1 FROM sqlite_master").next();
  ForeignKeysOff foreignKeysOff(db);
  for (;;) {
    Transaction tx(db);
    // Read again under the write lock: another process may have run the step meanwhile.
    version = schemaVersion(db);
    refuseNewer(version);
    if (version == target) {
      tx.commit();
      return;
    }
    const SchemaStep& step = steps[static_cast<std::size_t>(version)];
    if (existing)
      std::fprintf(stderr, "upgrading the database from schema version %d to %d: %s\n", version, version + 1,
                   step.description);
    try {
      step.apply(db);
      if (db.query("PRAGMA foreign_key_check").next()) throw DbError("it leaves rows without their parent");
    } catch (const std::exception& e) {
      throw DbError("upgrading the database from schema version " + std::to_string(version) + " to " +
                    std::to_string(version + 1) + " (" + step.description + ") failed: " + e.what() +
                    "; the database stays at version " + std::to_string(version));
    }
    setVersion(db, version + 1);
    tx.commit();
  }
}

}  // namespace hvb
