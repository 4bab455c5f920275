/*
 * Registers the social routes: a demander's favourite talent, a school name search, the reviews a
 * user has received and a signed-in user's statistics. Each handler reads its parameters, calls
 * `check` on them before touching the database, and ends early through `refuse` with an HTTP
 * status. `userIsProvider` serves both as an existence test (empty when no such user) and as the
 * role switch that picks which columns and figures a reply carries. Statistics join three sources:
 * project counts, payment sums and a per-day series filled with zeros where `daily_stats` has no
 * row.
 */
#include <array>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "Api.h"
#include "Auth.h"
#include "Db.h"
#include "Routes.h"
#include "Views.h"

using nlohmann::json;

namespace hvb {

namespace {

json listFavourites(Context& ctx) {
  return favouritesOfUser(ctx.db, ctx.userId, ctx.baseUrl);
}

// The self check needs no database, so it runs before the provider lookup. The insert and the
// daily figure share one transaction, so the favourite and its count commit together or not at
// all.
json createFavourite(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  std::int64_t providerId = ctx.params.id("provider_id");
  ctx.params.check();
  if (userId == providerId) refuse(400, "You cannot add yourself to your favourites.");
  auto provider = userIsProvider(ctx.db, providerId);
  if (!provider) refuse(404, "This user does not exist.");
  if (!*provider) refuse(400, "Only talent can be added to favourites.");
  Transaction tx(ctx.db);
  double now = nowSeconds();
  ctx.db
      .query("INSERT OR IGNORE INTO favourites(demander_id, provider_id, created_at) VALUES (?, ?, ?)",
             userId, providerId, now)
      .run();
  // `INSERT OR IGNORE` makes a repeated favourite a no-op with zero changes, so only a new pair
  // adds 1 to the provider's `favourited_by_demanders` for today.
  if (ctx.db.changes() > 0) addDailyFigure(ctx.db, providerId, "favourited_by_demanders", 1, now);
  tx.commit();
  return json::object();
}

// Deleting a pair that does not exist is not an error: the reply is the same empty object. The
// daily figure is not lowered.
json destroyFavourite(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  std::int64_t providerId = ctx.params.id("provider_id");
  ctx.params.check();
  ctx.db.query("DELETE FROM favourites WHERE demander_id = ? AND provider_id = ?", userId, providerId).run();
  return json::object();
}

// Wraps `text` in `%` for a substring match and puts a backslash before `%`, `_` and `\`, matching
// the `ESCAPE '\'` in the query. For example, `5%_a` becomes `%5\%\_a%`. Empty text gives `%%`,
// which matches every name.
std::string likePattern(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "%";
}

json searchSchools(Context& ctx) {
  // Without `search`, the empty term matches all schools, so the reply is the first 50 names in
  // case-insensitive order.
  std::string term = ctx.params.optText("search", 200).value_or(std::string());
  ctx.params.check();
  json list = json::array();
  enum class C { Id, Name, Count };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::Id, "id"},
      {C::Name, "name"},
  }};
  static_assert(columnsInOrder(kSelect));
  static const std::string sql =
      "SELECT " + selectList(kSelect) +
      " FROM schools WHERE name LIKE ? ESCAPE '\\' ORDER BY name COLLATE NOCASE LIMIT 50";
  auto q = ctx.db.query(sql, likePattern(term));
  while (q.next()) list.push_back({{"_source", {{"id", q.integer(C::Id)}, {"name", q.text(C::Name)}}}});
  return list;
}

// Formats seconds as the UTC date `mm/dd/yyyy`, dropping any fraction. For example, 0 gives
// `01/01/1970`. The 16-byte buffer holds the 10 characters and the terminator.
std::string dateText(double seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m/%d/%Y", &tm);
  return buffer;
}

json reviews(Context& ctx) {
  std::int64_t userId = ctx.params.id("user_id");
  ctx.params.check();
  // An empty result means no such user, giving 404. Its value chooses whether the user was
  // reviewed as provider or as demander.
  auto kind = userIsProvider(ctx.db, userId);
  if (!kind) refuse(404, "This user does not exist.");
  const bool provider = *kind;
  json list = json::array();
  // Reviews the user received in their own role, newest first, with the reviewer's name.
  enum class C { Reviewer, Review, Rate, DateReviewed, Count };
  // Both column sets use the same `C` order, so one read loop works for whichever query runs. Only
  // the JSON key names differ by role.
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kOfProvider{{
      {C::Reviewer, "u.name"},
      {C::Review, "p.review_provider"},
      {C::Rate, "p.rate_provider"},
      {C::DateReviewed, "p.date_reviewed_provider"},
  }};
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kOfDemander{{
      {C::Reviewer, "u.name"},
      {C::Review, "p.review_demander"},
      {C::Rate, "p.rate_demander"},
      {C::DateReviewed, "p.date_reviewed_demander"},
  }};
  static_assert(columnsInOrder(kOfProvider) && columnsInOrder(kOfDemander));
  static const std::string ofProvider =
      "SELECT " + selectList(kOfProvider) +
      " FROM projects p JOIN users u ON u.id = p.demander_id WHERE p.provider_id = ? AND "
      "p.date_reviewed_provider IS NOT NULL ORDER BY p.date_reviewed_provider DESC LIMIT 200";
  static const std::string ofDemander =
      "SELECT " + selectList(kOfDemander) +
      " FROM projects p JOIN users u ON u.id = p.provider_id WHERE p.demander_id = ? AND "
      "p.date_reviewed_demander IS NOT NULL ORDER BY p.date_reviewed_demander DESC LIMIT 200";
  // At most the 200 newest reviews, since both queries sort by review date descending.
  auto q = ctx.db.query(provider ? ofProvider : ofDemander, userId);
  while (q.next()) {
    if (provider) {
      list.push_back({{"demander", q.text(C::Reviewer)},
                      {"review_provider", q.text(C::Review)},
                      {"rate_provider", q.integer(C::Rate)},
                      {"date_reviewed_provider", dateText(q.real(C::DateReviewed))}});
    } else {
      list.push_back({{"provider", q.text(C::Reviewer)},
                      {"review_demander", q.text(C::Review)},
                      {"rate_demander", q.integer(C::Rate)},
                      {"date_reviewed_demander", dateText(q.real(C::DateReviewed))}});
    }
  }
  return list;
}

json stats(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  // `timeframe` is the number of days in the series, from 1 to 366, ending today.
  std::int64_t timeframe = ctx.params.integer("timeframe", 1, 366);
  ctx.params.check();
  auto kind = userIsProvider(ctx.db, userId);
  if (!kind) refuse(404, "This user does not exist.");
  const bool provider = *kind;
  json out;
  // `role` is one of two fixed column names and is pasted into the payments SQL.
  const char* role = provider ? "provider_id" : "demander_id";
  {
    // Counted as the app's projects lists sort them, so the figures and the lists agree: a project is
    // current once its provider has accepted it and until the user has rated the other party after
    // completion, and completed from then on. Posted projects and hires not yet accepted are pending.
    enum class C { Current, Completed, Count };
    // For a provider, an accepted unfinished project is current. A completed one stays current
    // until the demander's review date is set, and then counts as completed.
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kOfProvider{{
        {C::Current,
         "COALESCE(SUM((completed = 0 AND accepted = 1) OR (completed = 1 AND date_reviewed_demander IS "
         "NULL)), "
         "0)"},
        {C::Completed, "COALESCE(SUM(completed = 1 AND date_reviewed_demander IS NOT NULL), 0)"},
    }};
    // For a demander, an accepted unfinished project counts as current only once `provider_id` is
    // set. Completion is judged by the provider's review date.
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kOfDemander{{
        {C::Current,
         "COALESCE(SUM((completed = 0 AND accepted = 1 AND provider_id IS NOT NULL) OR (completed = 1 AND "
         "date_reviewed_provider IS NULL)), 0)"},
        {C::Completed, "COALESCE(SUM(completed = 1 AND date_reviewed_provider IS NOT NULL), 0)"},
    }};
    static_assert(columnsInOrder(kOfProvider) && columnsInOrder(kOfDemander));
    static const std::string ofProvider =
        "SELECT " + selectList(kOfProvider) + " FROM projects WHERE rejected = 0 AND provider_id = ?";
    static const std::string ofDemander =
        "SELECT " + selectList(kOfDemander) + " FROM projects WHERE rejected = 0 AND demander_id = ?";
    auto q = ctx.db.query(provider ? ofProvider : ofDemander, userId);
    // An aggregate without `GROUP BY` returns exactly one row, even for no projects. `COALESCE`
    // turns the NULL sum of an empty set into 0.
    q.next();
    out[provider ? "provided_bookings_current" : "demanded_bookings_current"] = q.integer(C::Current);
    out[provider ? "provided_bookings_completed" : "demanded_bookings_completed"] = q.integer(C::Completed);
  }
  {
    enum class C { HeldCents, ReleasedCents, Count };
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
        {C::HeldCents, "COALESCE(SUM(CASE WHEN status = 'held' THEN amount_cents END), 0)"},
        {C::ReleasedCents, "COALESCE(SUM(CASE WHEN status = 'released' THEN amount_cents END), 0)"},
    }};
    static_assert(columnsInOrder(kSelect));
    auto q = ctx.db.query("SELECT " + selectList(kSelect) + " FROM payments WHERE " + role + " = ?", userId);
    q.next();
    // Sums are stored in cents and sent as currency units. For example, 12345 held cents gives an
    // unpaid value of 123.45.
    out["unpaid"] = q.integer(C::HeldCents) / 100.0;
    out["paid"] = q.integer(C::ReleasedCents) / 100.0;
  }
  // One entry per day of the timeframe, oldest first, days without activity as zeros.
  std::int64_t today = dayOf(nowSeconds());
  // The range is inclusive. For example, today 20000 and timeframe 7 give first 19994, which is
  // seven days.
  std::int64_t first = today - timeframe + 1;
  enum class C {
    Day,
    ProvidedBookings,
    DemandedBookings,
    FavouritedByDemanders,
    EarningsCents,
    ProfileViews,
    VideoViews,
    Count
  };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::Day, "day"},
      {C::ProvidedBookings, "provided_bookings"},
      {C::DemandedBookings, "demanded_bookings"},
      {C::FavouritedByDemanders, "favourited_by_demanders"},
      {C::EarningsCents, "earnings_cents"},
      {C::ProfileViews, "profile_views"},
      {C::VideoViews, "video_views"},
  }};
  static_assert(columnsInOrder(kSelect));
  struct Figures {
    std::int64_t providedBookings = 0, demandedBookings = 0, favouritedByDemanders = 0, earningsCents = 0,
                 profileViews = 0, videoViews = 0;
  };
  // Only days with a row are stored. The loop below gives missing days a zero-filled `Figures`.
  std::map<std::int64_t, Figures> days;
  {
    static const std::string sql =
        "SELECT " + selectList(kSelect) + " FROM daily_stats WHERE user_id = ? AND day BETWEEN ? AND ?";
    auto q = ctx.db.query(sql, userId, first, today);
    while (q.next())
      days[q.integer(C::Day)] = {q.integer(C::ProvidedBookings),      q.integer(C::DemandedBookings),
                                 q.integer(C::FavouritedByDemanders), q.integer(C::EarningsCents),
                                 q.integer(C::ProfileViews),          q.integer(C::VideoViews)};
  }
  json series = json::array();
  for (std::int64_t day = first; day <= today; ++day) {
    Figures v;
    if (auto it = days.find(day); it != days.end()) v = it->second;
    // `date` is the day number times 86400.
    json entry{{"date", day * 86400}};
    // Providers get five daily figures. Demanders get only bookings and profile views.
    if (provider) {
      entry["provided_bookings"] = v.providedBookings;
      entry["favourited_by_demanders"] = v.favouritedByDemanders;
      entry["earnings"] = v.earningsCents / 100.0;
      entry["profile_views"] = v.profileViews;
      entry["video_views"] = v.videoViews;
    } else {
      entry["demanded_bookings"] = v.demandedBookings;
      entry["profile_views"] = v.profileViews;
    }
    series.push_back(std::move(entry));
  }
  out["stats"] = std::move(series);
  return out;
}

}  // namespace

// Favourite routes require a signed-in demander and `stats/show` a signed-in user. School search
// and reviews are open to anyone.
void addSocialRoutes(RouteTable& routes) {
  routes["favourites/list"] = {kGetOrPost, signedInAs({"demander_id"}), listFavourites};
  routes["favourite/create"] = {kGetOrPost, signedInAs({"demander_id"}), createFavourite};
  routes["favourite/destroy"] = {kGetOrPost, signedInAs({"demander_id"}), destroyFavourite};
  routes["schools/search"] = {kGetOrPost, anyone(), searchSchools};
  routes["user/get_reviews"] = {kGetOrPost, anyone(), reviews};
  routes["stats/show"] = {kGetOrPost, signedInAs({"user_id"}), stats};
}

}  // namespace hvb
