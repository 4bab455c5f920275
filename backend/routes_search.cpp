#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Api.h"
#include "Config.h"
#include "Db.h"
#include "Geo.h"
#include "JsonText.h"
#include "Routes.h"
#include "Search.h"
#include "Views.h"

using nlohmann::json;

namespace hvb {

namespace {

// A user's place and kind, as the search by place selects them.
enum class PlaceColumn { Id, Latitude, Longitude, IsProvider, Count };
constexpr std::array<Column<PlaceColumn>, static_cast<std::size_t>(PlaceColumn::Count)> kPlaceSelect{{
    {PlaceColumn::Id, "id"},
    {PlaceColumn::Latitude, "latitude"},
    {PlaceColumn::Longitude, "longitude"},
    {PlaceColumn::IsProvider, "is_provider"},
}};
static_assert(columnsInOrder(kPlaceSelect));

}  // namespace

std::vector<SearchHit> usersWithinRadius(Connection& db, double lat, double lon, double radiusMiles,
                                         std::optional<bool> providers) {
  // Bounding box on the (latitude, longitude) index, then the exact distance. The box is the exact one
  // of a circle on the sphere: its widest longitude lies off the centre's parallel, so r / cos(lat) alone
  // would cut off users near the edge.
  constexpr double kDeg = 180.0 / M_PI;
  constexpr double kSlack = 1e-7;  // degrees, so rounding never drops a user on the edge
  const double angle = radiusMiles / kEarthRadiusMiles;
  const double minLat = lat - angle * kDeg - kSlack, maxLat = lat + angle * kDeg + kSlack;
  double minLon = -180.0, maxLon = 180.0;
  if (minLat > -90.0 && maxLat < 90.0) {
    const double dLon = std::asin(std::sin(angle) / std::cos(lat / kDeg)) * kDeg + kSlack;
    if (lon - dLon >= -180.0 && lon + dLon <= 180.0) {
      minLon = lon - dLon;
      maxLon = lon + dLon;
    }
  }
  // The index covers every column read here, so the scan never touches the table.
  using C = PlaceColumn;
  static const std::string sql = "SELECT " + selectList(kPlaceSelect) +
                                 " FROM users INDEXED BY users_position "
                                 "WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?";
  auto q = db.query(sql, minLat, maxLat, minLon, maxLon);
  std::vector<SearchHit> hits;
  while (q.next()) {
    if (providers && (q.integer(C::IsProvider) != 0) != *providers) continue;
    const double miles = distanceMiles(lat, lon, q.real(C::Latitude), q.real(C::Longitude));
    if (miles <= radiusMiles) hits.push_back({miles, q.integer(C::Id)});
  }
  return hits;
}

std::vector<std::int64_t> searchUserIds(Connection& db, const SearchQuery& query) {
  std::vector<std::int64_t> ids;
  const bool byPlace = query.latitude && query.longitude;
  if (byPlace) {
    double lat = *query.latitude, lon = *query.longitude;
    std::vector<SearchHit> hits;
    if (query.radiusMiles) {
      hits = usersWithinRadius(db, lat, lon, *query.radiusMiles, query.providers);
    } else {
      using C = PlaceColumn;
      static const std::string sql = "SELECT " + selectList(kPlaceSelect) + " FROM users";
      auto q = db.query(sql);
      while (q.next()) {
        if (query.providers && (q.integer(C::IsProvider) != 0) != *query.providers) continue;
        hits.push_back(
            {distanceMiles(lat, lon, q.real(C::Latitude), q.real(C::Longitude)), q.integer(C::Id)});
      }
    }
    std::size_t keep = std::min<std::size_t>(hits.size(), static_cast<std::size_t>(query.limit));
    auto closer = [](const SearchHit& a, const SearchHit& b) {
      return a.miles < b.miles || (a.miles == b.miles && a.id < b.id);
    };
    std::partial_sort(hits.begin(), hits.begin() + keep, hits.end(), closer);
    ids.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) ids.push_back(hits[i].id);
  } else {
    auto q = query.providers ? db.query("SELECT id FROM users WHERE is_provider = ? ORDER BY id DESC LIMIT ?",
                                        *query.providers, query.limit)
                             : db.query("SELECT id FROM users ORDER BY id DESC LIMIT ?", query.limit);
    while (q.next()) ids.push_back(q.integer(0));
  }
  return ids;
}

void forEachUserRow(Connection& db, const std::vector<std::int64_t>& ids,
                    const std::function<void(const Query&)>& row) {
  if (ids.empty()) return;
  // The identifiers as one JSON list, walked in its order: one statement for all users instead of one each.
  static const std::string sql = std::string("SELECT ") + kUserColumns +
                                 " FROM json_each(?) j JOIN users u ON u.id = j.value "
                                 "LEFT JOIN schools s ON s.id = u.school_id ORDER BY j.key";
  auto q = db.query(sql, idList(ids));
  while (q.next()) row(q);
}

std::string searchReplyText(Connection& db, const SearchQuery& query, const std::string& baseUrl) {
  // Three statements however many users and projects: the users, their open projects, their rows; read in
  // one snapshot, so that a project taken meanwhile is not shown as open.
  ReadSnapshot snapshot(db);
  const std::vector<std::int64_t> ids = searchUserIds(db, query);
  const auto open = openProjectTexts(db, ids);
  std::string text;
  std::size_t projectBytes = 0;
  for (const auto& [demander, projects] : open) projectBytes += projects.size();
  // A user is some 700 bytes: the text grows only for long ones.
  text.reserve(64 + ids.size() * 1024 + projectBytes);
  JsonText out(text);
  out.beginObject().key("response").beginArray();
  forEachUserRow(db, ids, [&](const Query& q) {
    const auto projects = open.find(q.integer(UserColumn::Id));
    writePublicUser(out, q, baseUrl, projects == open.end() ? std::string_view("[]") : projects->second);
  });
  out.endArray().endObject();
  return text;
}

namespace {

json searchRoute(Context& ctx) {
  Params& p = ctx.params;
  SearchQuery query;
  query.limit = ctx.config.maxSearchResults;
  query.latitude = p.optNumber("lat", -90, 90);
  query.longitude = p.optNumber("lon", -180, 180);
  query.radiusMiles = p.optNumber("radius", 0, 25000);
  if (p.has("lat") != p.has("lon")) p.addError("\"lat\" and \"lon\" must be given together.");
  if (p.has("radius") && !(p.has("lat") && p.has("lon"))) p.addError("\"radius\" needs \"lat\" and \"lon\".");
  if (auto type = p.raw("type")) {
    if (*type == "provider") {
      query.providers = true;
    } else if (*type == "demander") {
      query.providers = false;
    } else {
      p.addError("\"type\" must be provider or demander.");
    }
  }
  p.optId("user_id");
  p.check();
  ctx.replyText = searchReplyText(ctx.db, query, ctx.baseUrl);
  return nullptr;
}

}  // namespace

void addSearchRoutes(RouteTable& routes) {
  routes["users/search_users"] = {kGetOrPost, anyone(), searchRoute};
}

}  // namespace hvb
