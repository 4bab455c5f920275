#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace hvb {

class Connection;
class Query;

struct SearchQuery {
  std::optional<double> latitude, longitude, radiusMiles;
  std::optional<bool> providers;  // none: both kinds
  int limit = 500;
};

struct SearchHit {
  double miles;
  std::int64_t id;
};

// The users within `radiusMiles` of a place (of one kind when `providers` is given), unordered: an
// indexed bounding-box scan, then the exact distance.
std::vector<SearchHit> usersWithinRadius(Connection& db, double lat, double lon, double radiusMiles,
                                         std::optional<bool> providers);

// The users of the search: nearest first when a place is given (newest first otherwise), at most
// query.limit.
std::vector<std::int64_t> searchUserIds(Connection& db, const SearchQuery& query);

// Steps through the user rows of `ids` in that order, in one query, columns as kUserColumns lists them.
void forEachUserRow(Connection& db, const std::vector<std::int64_t>& ids,
                    const std::function<void(const Query&)>& row);

// The search's whole reply, {"response": [users]}, demanders with their open projects: written straight from
// the rows as the users' dictionaries would dump.
std::string searchReplyText(Connection& db, const SearchQuery& query, const std::string& baseUrl);

}  // namespace hvb
