#include "Auth.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

#include "Api.h"
#include "Db.h"

namespace hvb {

namespace {

void ensureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

std::string toHex(const unsigned char* data, std::size_t size) {
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

}  // namespace

std::string hashPassword(const std::string& password) {
  ensureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  ensureSodium();
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void burnPasswordCheck(const std::string& password) {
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

std::int64_t userForToken(Connection& db, const std::string& token) {
  if (token.empty()) refuse(401, "You must be signed in to do this.");
  if (token.size() != 64) refuse(401, "Your session has ended. Please sign in again.");
  auto q = db.query("SELECT user_id FROM sessions WHERE token_hash = ?", tokenDigest(token));
  if (!q.next()) refuse(401, "Your session has ended. Please sign in again.");
  return q.integer(0);
}

std::int64_t sessionUser(Context& ctx) {
  return userForToken(ctx.db, ctx.params.raw("token").value_or(std::string()));
}

void requireSessionFor(Context& ctx, std::int64_t userId) {
  if (sessionUser(ctx) != userId) refuse(403, "You may only do this for your own account.");
}

}  // namespace hvb
