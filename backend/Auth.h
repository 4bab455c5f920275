#pragma once

#include <cstdint>
#include <string>

namespace hvb {

struct Access;
class Connection;
struct Context;

// Argon2id hash in libsodium's string form.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);
// At most this many hashes or verifications run at once (each holds 64 MiB while it runs); the most
// that ever ran at once.
std::size_t passwordHashLimit();
std::size_t passwordHashPeak();
// Spends the time of a verification, so an unknown e-mail answers as slowly as a wrong password.
void burnPasswordCheck(const std::string& password);

// `bytes` random bytes as lower-case hex (two digits a byte).
std::string randomHex(std::size_t bytes);
// BLAKE2b digest used to store tokens and codes; only the digest reaches the database. The
// tokens are random, so an unkeyed hash is enough: a stolen table gives no usable token.
std::string tokenDigest(const std::string& token);

// Issues a new session token for the user and stores its digest.
std::string issueSession(Connection& db, std::int64_t userId);
void revokeSession(Connection& db, const std::string& token);
void revokeAllSessions(Connection& db, std::int64_t userId);

// Counts a password sign-in attempt of the user before its password is checked, so that parallel guesses
// are counted too; refuses (429) while the account is locked after too many failed attempts.
void admitSignInAttempt(Context& ctx, std::int64_t userId);
// Forgets the user's counted attempts after a successful sign-in.
void clearSignInAttempts(Connection& db, std::int64_t userId);

// The user a session token belongs to; refuses without a valid token.
std::int64_t userForToken(Connection& db, const std::string& token);
// The user the "token" parameter belongs to; refuses without a valid token.
std::int64_t sessionUser(Context& ctx);
// The route table's check, run before every handler: the signed-in user the request acts for (0 where
// anyone may call). Refuses without a valid token (401), with malformed user parameters (400), and for
// another user's token (403).
std::int64_t checkAccess(Context& ctx, const Access& access);

}  // namespace hvb
