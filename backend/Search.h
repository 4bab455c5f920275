#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace hvb {

class Connection;

struct SearchQuery {
  std::optional<double> latitude, longitude, radiusMiles;
  std::optional<bool> providers;  // none: both kinds
  int limit = 500;
};

// The user dictionaries of the search, nearest first when a place is given (newest first otherwise),
// demanders with their open projects.
nlohmann::json searchUsers(Connection& db, const SearchQuery& query, const std::string& baseUrl);

}  // namespace hvb
