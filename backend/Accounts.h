#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hvb {

struct Context;

// Reads and checks the sign-up parameters of the role, then creates the account; returns its id.
// The caller runs it inside a transaction.
std::int64_t createAccountFromParams(Context& ctx, const std::string& email,
                                     const std::optional<std::string>& passwordHash,
                                     const std::optional<std::string>& linkedinId);

bool isValidEmail(const std::string& email);

}  // namespace hvb
