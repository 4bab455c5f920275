#pragma once

#include <cstdint>
#include <string>

namespace hvb {

struct Context;

// True when the text means "no new card" (absent, empty, or what the app writes for a missing token).
bool isNoCardToken(const std::string& token);
// Puts the card behind a single-use card token on the user's account (a customer identifier is made on
// first use). Refuses a token that is malformed, unknown to the development stand-in, or already used.
void attachCardToken(Context& ctx, std::int64_t userId, const std::string& token);

}  // namespace hvb
