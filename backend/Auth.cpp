/*
 * Holds the password, session and sign-in checks of the API, all built on libsodium. Every
 * password hash and verification passes through HashGate, one process-wide counter that lets only
 * a bounded number run at once. Session tokens are random hex handed to the client once, and the
 * sessions table keeps only their digest, so userForToken finds a session by hashing what the
 * caller sends. admitSignInAttempt keeps a per-user attempt count, window start and lock time in
 * signin_attempts. checkAccess applies a route's Access rule, resolving the token before any user
 * parameters.
 */
#include "Auth.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Api.h"
#include "Config.h"
#include "Db.h"

namespace hvb {

namespace {

// call_once makes concurrent first callers wait for a single sodium_init; if it throws, the flag
// stays unset and the next call tries again.
void ensureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

std::string toHex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex writes a closing NUL, hence the extra byte, which is dropped again after: 32
  // bytes give a 65-byte buffer and 64 hex digits.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

// Each hash holds 64 MiB while it runs, and the server runs a thread per connection: without a bound,
// some hundreds of sign-ins at once (no account needed) would take that many times over. One hash a
// core runs at a time, the others wait their turn; none would finish sooner by running beside them.
class HashGate {
 public:
  static HashGate& instance() {
    static HashGate gate;
    return gate;
  }
  std::size_t limit() const { return m_limit; }
  std::size_t peak() {
    std::lock_guard lock(m_mutex);
    return m_peak;
  }
  template <class Hash>
  auto run(Hash&& hash) {
    {
      std::unique_lock lock(m_mutex);
      // A caller blocks here until a slot is free; m_peak keeps the most slots ever held at the
      // same time.
      m_free.wait(lock, [this] { return m_running < m_limit; });
      m_peak = std::max(m_peak, ++m_running);
    }
    // Leave gives the slot back whether run() returns or the hash throws, then wakes one waiter
    // once the lock is released.
    struct Leave {
      HashGate& gate;
      ~Leave() {
        {
          std::lock_guard lock(gate.m_mutex);
          --gate.m_running;
        }
        gate.m_free.notify_one();
      }
    } leave{*this};
    return hash();
  }

 private:
  // hardware_concurrency() may report 0 when the count is unknown, so the gate allows at least
  // two.
  HashGate() : m_limit(std::max(2u, std::thread::hardware_concurrency())) {}

  const std::size_t m_limit;
  std::mutex m_mutex;
  std::condition_variable m_free;
  std::size_t m_running = 0;
  std::size_t m_peak = 0;
};

}  // namespace

std::string hashPassword(const std::string& password) {
  ensureSodium();
  char out[crypto_pwhash_STRBYTES];
  const int failed = HashGate::instance().run([&] {
    return crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                             crypto_pwhash_MEMLIMIT_INTERACTIVE);
  });
  // crypto_pwhash_str returns nonzero when it cannot get its memory.
  if (failed != 0) throw std::runtime_error("out of memory while hashing a password");
  return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  ensureSodium();
  return HashGate::instance().run(
      [&] { return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0; });
}

std::size_t passwordHashLimit() {
  return HashGate::instance().limit();
}

std::size_t passwordHashPeak() {
  return HashGate::instance().peak();
}

void burnPasswordCheck(const std::string& password) {
  // Built on first use from a random password, so the first caller also pays one hash; the
  // verification's result is thrown away and only its time counts.
  static const std::string dummy = hashPassword(randomHex(16));
  verifyPassword(dummy, password);
}

std::string randomHex(std::size_t bytes) {
  ensureSodium();
  std::string buffer(bytes, '\0');
  randombytes_buf(buffer.data(), buffer.size());
  return toHex(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size());
}

std::string tokenDigest(const std::string& token) {
  ensureSodium();
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return toHex(out, sizeof out);
}

std::string issueSession(Connection& db, std::int64_t userId) {
  // 32 random bytes give 64 hex digits, the length userForToken demands; only the caller ever gets
  // the token itself.
  std::string token = randomHex(32);
  db.query("INSERT INTO sessions(token_hash, user_id, created_at) VALUES (?, ?, ?)", tokenDigest(token),
           userId, nowSeconds())
      .run();
  return token;
}

void revokeSession(Connection& db, const std::string& token) {
  db.query("DELETE FROM sessions WHERE token_hash = ?", tokenDigest(token)).run();
}

void revokeAllSessions(Connection& db, std::int64_t userId) {
  db.query("DELETE FROM sessions WHERE user_id = ?", userId).run();
}

void admitSignInAttempt(Context& ctx, std::int64_t userId) {
  const Config& config = ctx.config;
  // A clock in the config takes the place of the wall clock when one is set.
  const double now = config.clock ? config.clock() : nowSeconds();
  Transaction tx(ctx.db);
  int attempts = 0;
  double windowStart = now;
  double lockedUntil = 0;
  {
    enum class C { Attempts, WindowStart, LockedUntil, Count };
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
        {C::Attempts, "attempts"},
        {C::WindowStart, "window_start"},
        {C::LockedUntil, "locked_until"},
    }};
    // The enum values index the result columns, so the select list must stay in the enum's order;
    // this is checked at compile time.
    static_assert(columnsInOrder(kSelect));
    static const std::string sql =
        "SELECT " + selectList(kSelect) + " FROM signin_attempts WHERE user_id = ?";
    auto q = ctx.db.query(sql, userId);
    // No row means no attempt yet, and the defaults open a fresh window at now.
    if (q.next()) {
      attempts = static_cast<int>(q.integer(C::Attempts));
      windowStart = q.real(C::WindowStart);
      lockedUntil = q.real(C::LockedUntil);
    }
  }
  if (now < lockedUntil) {
    // Rounded up to whole minutes, and at least one: 90 seconds left reads as 2 minutes.
    int minutes = std::max(1, static_cast<int>(std::ceil((lockedUntil - now) / 60)));
    refuse(429, "Too many failed sign-ins for this account. Please try again in " + std::to_string(minutes) +
                    (minutes == 1 ? " minute." : " minutes."));
  }
  // Reaching here with lockedUntil above zero means the lock has passed, so the count starts over,
  // as it does after an expired window.
  if (now - windowStart >= config.signinWindowSeconds || lockedUntil > 0) {
    attempts = 0;  // a new window, or the lock has run out
    windowStart = now;
    lockedUntil = 0;
  }
  ++attempts;
  // The attempt that reaches the limit is still let through to its password check. With a limit of
  // 5, the fifth attempt is checked and the sixth is refused until the window's length has passed.
  if (attempts >= config.signinAttemptLimit) lockedUntil = now + config.signinWindowSeconds;
  ctx.db
      .query(
          "INSERT OR REPLACE INTO signin_attempts(user_id, attempts, window_start, locked_until) "
          "VALUES (?, ?, ?, ?)",
          userId, attempts, windowStart, lockedUntil)
      .run();
  // Committed before the password is checked, so the attempt stays counted whatever the check then
  // finds.
  tx.commit();
}

void clearSignInAttempts(Connection& db, std::int64_t userId) {
  db.query("DELETE FROM signin_attempts WHERE user_id = ?", userId).run();
}

std::int64_t userForToken(Connection& db, const std::string& token) {
  if (token.empty()) refuse(401, "You must be signed in to do this.");
  // A token of any other length cannot come from issueSession, so it is refused without a lookup.
  if (token.size() != 64) refuse(401, "Your session has ended. Please sign in again.");
  auto q = db.query("SELECT user_id FROM sessions WHERE token_hash = ?", tokenDigest(token));
  if (!q.next()) refuse(401, "Your session has ended. Please sign in again.");
  return q.integer(0);
}

std::int64_t sessionUser(Context& ctx) {
  return userForToken(ctx.db, ctx.params.raw("token").value_or(std::string()));
}

std::int64_t checkAccess(Context& ctx, const Access& access) {
  if (access.kind == Access::Anyone) return 0;
  // The token first: a caller without a session learns nothing from the other parameters.
  const std::int64_t user = sessionUser(ctx);
  if (access.kind == Access::SignedIn) return user;
  bool named = false;
  // The parameter is read on every pass, because `named` stands after the ||. Each missing or
  // malformed parameter therefore adds its error, and check() answers 400 before any 403.
  for (const auto& parameter : access.actingUser) named = ctx.params.id(parameter) == user || named;
  ctx.params.check();
  if (!named) refuse(403, "You may only do this for your own account.");
  return user;
}

}  // namespace hvb
