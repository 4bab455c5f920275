#include "Views.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Db.h"
#include "JsonText.h"

using nlohmann::json;

namespace hvb {

namespace {

using U = UserColumn;
using P = ProjectColumn;

constexpr std::array<Column<UserColumn>, static_cast<std::size_t>(U::Count)> kUserSelect{{
    {U::Id, "u.id"},
    {U::Name, "u.name"},
    {U::Email, "u.email"},
    {U::IsProvider, "u.is_provider"},
    {U::LocationMode, "u.location_mode"},
    {U::Latitude, "u.latitude"},
    {U::Longitude, "u.longitude"},
    {U::UserCity, "u.user_city"},
    {U::State, "u.state"},
    {U::Zip, "u.zip"},
    {U::Description, "u.description"},
    {U::Summary, "u.summary"},
    {U::Experience, "u.experience"},
    {U::Skills, "u.skills"},
    {U::Portfolio, "u.portfolio"},
    {U::HourlyRate, "u.hourly_rate"},
    {U::YearsInIndustry, "u.years_in_industry"},
    {U::SchoolId, "u.school_id"},
    {U::SchoolName, "s.name"},
    {U::CategoryId, "u.category_id"},
    {U::CompanyName, "u.company_name"},
    {U::CompanyDescription, "u.company_description"},
    {U::AvatarPath, "u.avatar_path"},
    {U::VideoPath, "u.video_path"},
    {U::DeviceToken, "u.device_token"},
    {U::LinkedinId, "u.linkedin_id"},
    {U::StripeCustomerId, "u.stripe_customer_id"},
    {U::StripeRecipientId, "u.stripe_recipient_id"},
    {U::RateProvider, "u.rate_provider"},
    {U::RateDemander, "u.rate_demander"},
    {U::PaidCents, "u.paid_cents"},
}};
static_assert(columnsInOrder(kUserSelect));

constexpr std::array<Column<ProjectColumn>, static_cast<std::size_t>(P::Count)> kProjectSelect{{
    {P::Id, "p.id"},
    {P::Title, "p.title"},
    {P::Description, "p.description"},
    {P::Budget, "p.budget"},
    {P::DueDate, "p.due_date"},
    {P::CreatedAt, "p.created_at"},
    {P::Latitude, "p.latitude"},
    {P::Longitude, "p.longitude"},
    {P::IcaSent, "p.ica_sent"},
    {P::Accepted, "p.accepted"},
    {P::Rejected, "p.rejected"},
    {P::Completed, "p.completed"},
    {P::Confirmed, "p.confirmed"},
    {P::Paid, "p.paid"},
    {P::DatePaid, "p.date_paid"},
    {P::RateProvider, "p.rate_provider"},
    {P::RateDemander, "p.rate_demander"},
    {P::ReviewProvider, "p.review_provider"},
    {P::ReviewDemander, "p.review_demander"},
    {P::DateReviewedProvider, "p.date_reviewed_provider"},
    {P::DateReviewedDemander, "p.date_reviewed_demander"},
    {P::ProviderId, "p.provider_id"},
    {P::DemanderId, "p.demander_id"},
    {P::Posted, "p.posted"},
    {P::Skills, "p.skills"},
    {P::Zip, "p.zip"},
    {P::CategoryId, "p.category_id"},
}};
static_assert(columnsInOrder(kProjectSelect));

}  // namespace

const std::string kUserColumns = selectList(kUserSelect);
const char* const kUserFrom = " FROM users u LEFT JOIN schools s ON s.id = u.school_id ";
const std::string kProjectColumns = selectList(kProjectSelect);

// A demander's open projects, newest first.
const std::string kOpenBookingsSql =
    std::string("SELECT ") + kProjectColumns +
    " FROM projects p WHERE p.demander_id = ? AND p.posted = 1 AND p.provider_id IS NULL "
    "AND p.completed = 0 AND p.rejected = 0 ORDER BY p.created_at DESC, p.id DESC";

std::string mediaUrl(const std::string& baseUrl, const std::optional<std::string>& path) {
  if (!path || path->empty()) return {};
  return baseUrl + *path;
}

void removeMediaFile(const std::string& dataDir, const std::optional<std::string>& path) {
  if (!path || path->rfind("/media/", 0) != 0) return;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(dataDir) / path->substr(1), ec);
}

std::optional<bool> userIsProvider(Connection& db, std::int64_t userId) {
  auto q = db.query("SELECT is_provider FROM users WHERE id = ?", userId);
  if (!q.next()) return std::nullopt;
  return q.integer(0) != 0;
}

bool blockedEitherWay(Connection& db, std::int64_t a, std::int64_t b) {
  return db
      .query(
          "SELECT 1 FROM blocks WHERE (user_id = ?1 AND blocked_user_id = ?2) OR (user_id = ?2 AND "
          "blocked_user_id = ?1)",
          a, b)
      .next();
}

const char* badgeName(std::int64_t paidCents) {
  std::int64_t dollars = paidCents / 100;
  if (dollars >= 25000) return "gold";
  if (dollars >= 10000) return "silver";
  if (dollars >= 5000) return "bronze";
  if (dollars >= 1000) return "blue";
  return nullptr;
}

namespace {

template <class E>
void optText(JsonText& out, const Query& q, E column) {
  if (q.isNull(column)) {
    out.null();
  } else {
    out.string(q.textView(column));
  }
}
template <class E>
void optInteger(JsonText& out, const Query& q, E column) {
  if (q.isNull(column)) {
    out.null();
  } else {
    out.integer(q.integer(column));
  }
}
template <class E>
void optReal(JsonText& out, const Query& q, E column) {
  if (q.isNull(column)) {
    out.null();
  } else {
    out.real(q.real(column));
  }
}
void media(JsonText& out, const Query& q, UserColumn column, const std::string& baseUrl) {
  if (q.isNull(column)) {
    out.null();
  } else {
    const std::string_view path = q.textView(column);
    out.string(path.empty() ? std::string_view() : std::string_view(baseUrl), path);
  }
}

}  // namespace

void writeBooking(JsonText& out, const Query& q) {
  const bool accepted = q.integer(P::Accepted) != 0, rejected = q.integer(P::Rejected) != 0,
             completed = q.integer(P::Completed) != 0;
  const bool hasProvider = !q.isNull(P::ProviderId);
  out.beginObject();
  out.key("accepted").boolean(accepted);
  out.key("budget").integer(q.integer(P::Budget));
  optInteger(out.key("category_id"), q, P::CategoryId);
  out.key("completed").boolean(completed);
  out.key("confirmed").boolean(q.integer(P::Confirmed) != 0);
  out.key("created_at").real(q.real(P::CreatedAt));
  optReal(out.key("date_paid"), q, P::DatePaid);
  optReal(out.key("date_reviewed_demander"), q, P::DateReviewedDemander);
  optReal(out.key("date_reviewed_provider"), q, P::DateReviewedProvider);
  out.key("description").string(q.textView(P::Description));
  optReal(out.key("due_date"), q, P::DueDate);
  out.key("ica_sent").boolean(q.integer(P::IcaSent) != 0);
  out.key("id").integer(q.integer(P::Id));
  out.key("latitude").real(q.real(P::Latitude));
  out.key("longitude").real(q.real(P::Longitude));
  out.key("paid").boolean(q.integer(P::Paid) != 0);
  out.key("rate_demander").integer(q.integer(P::RateDemander));
  out.key("rate_provider").integer(q.integer(P::RateProvider));
  out.key("rejected").boolean(rejected);
  optText(out.key("review_demander"), q, P::ReviewDemander);
  optText(out.key("review_provider"), q, P::ReviewProvider);
  optText(out.key("skills"), q, P::Skills);
  out.key("status").string(rejected      ? "rejected"
                           : completed   ? "completed"
                           : accepted    ? "accepted"
                           : hasProvider ? "pending"
                                         : "open");
  out.key("title").string(q.textView(P::Title));
  optText(out.key("zip"), q, P::Zip);
  out.endObject();
}

namespace {

json bookingFromRow(const Query& q) {
  std::string text;
  JsonText out(text);
  writeBooking(out, q);
  return json::parse(text);
}

// One user's dictionary; a demander's with the open projects when `openProjectsFrom` is given.
void writeUser(JsonText& out, const Query& q, UserView view, const std::string& baseUrl,
               Connection* openProjectsFrom) {
  const bool provider = q.integer(U::IsProvider) != 0;
  const bool own = view == UserView::Own;
  out.beginObject();
  media(out.key("avatar_url"), q, U::AvatarPath, baseUrl);
  const char* badge = badgeName(q.integer(U::PaidCents));
  if (badge) {
    out.key("badge").string(badge);
  } else {
    out.key("badge").null();
  }
  optInteger(out.key("category_id"), q, U::CategoryId);
  optText(out.key("company_description"), q, U::CompanyDescription);
  optText(out.key("company_name"), q, U::CompanyName);
  optText(out.key("description"), q, U::Description);
  if (own) optText(out.key("device_token"), q, U::DeviceToken);
  if (own) out.key("email").string(q.textView(U::Email));  // nobody else sees a user's e-mail address
  optText(out.key("experience"), q, U::Experience);
  out.key("hourly_rate").integer(q.integer(U::HourlyRate));
  out.key("id").integer(q.integer(U::Id));
  out.key("is_provider").boolean(provider);
  out.key("latitude").real(q.real(U::Latitude));
  optText(out.key("linkedin_id"), q, U::LinkedinId);
  out.key("location_mode").string(q.textView(U::LocationMode));
  out.key("longitude").real(q.real(U::Longitude));
  out.key("name").string(q.textView(U::Name));
  if (openProjectsFrom && !provider) {
    out.key("open_bookings").beginArray();
    auto bookings = openProjectsFrom->query(kOpenBookingsSql, q.integer(U::Id));
    while (bookings.next()) writeBooking(out, bookings);
    out.endArray();
  }
  optText(out.key("portfolio"), q, U::Portfolio);
  out.key("rate_demander").integer(q.integer(U::RateDemander));
  out.key("rate_provider").integer(q.integer(U::RateProvider));
  optInteger(out.key("school_id"), q, U::SchoolId);
  optText(out.key("school_name"), q, U::SchoolName);
  optText(out.key("skills"), q, U::Skills);
  out.key("state").string(q.textView(U::State));
  if (own) optText(out.key("stripe_customer_id"), q, U::StripeCustomerId);
  if (own) optText(out.key("stripe_recipient_id"), q, U::StripeRecipientId);
  optText(out.key("summary"), q, U::Summary);
  out.key("user_city").string(q.textView(U::UserCity));
  media(out.key("video_url"), q, U::VideoPath, baseUrl);
  out.key("years_in_industry").integer(q.integer(U::YearsInIndustry));
  out.key("zip").string(q.textView(U::Zip));
  out.endObject();
}

}  // namespace

void writePublicUser(JsonText& out, Connection& db, const Query& q, const std::string& baseUrl) {
  writeUser(out, q, UserView::Public, baseUrl, &db);
}

json userDict(Connection& db, std::int64_t userId, UserView view, const std::string& baseUrl) {
  std::string sql = std::string("SELECT ") + kUserColumns + kUserFrom + "WHERE u.id = ?";
  auto q = db.query(sql, userId);
  if (!q.next()) return nullptr;
  std::string text;
  JsonText out(text);
  writeUser(out, q, view, baseUrl, &db);
  return json::parse(text);
}

json openBookings(Connection& db, std::int64_t demanderId) {
  json list = json::array();
  auto q = db.query(kOpenBookingsSql, demanderId);
  while (q.next()) list.push_back(bookingFromRow(q));
  return list;
}

json bookingDict(Connection& db, std::int64_t projectId) {
  std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects p WHERE p.id = ?";
  auto q = db.query(sql, projectId);
  if (!q.next()) return nullptr;
  return bookingFromRow(q);
}

json bookingEnvelope(Connection& db, std::int64_t projectId, std::int64_t viewerId,
                     const std::string& baseUrl) {
  std::int64_t demanderId = 0;
  std::optional<std::int64_t> providerId;
  json booking;
  {
    std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects p WHERE p.id = ?";
    auto q = db.query(sql, projectId);
    if (!q.next()) return nullptr;
    booking = bookingFromRow(q);
    providerId = q.optInteger(P::ProviderId);
    demanderId = q.integer(P::DemanderId);
  }
  auto party = [&](std::int64_t id) {
    return userDict(db, id, id == viewerId ? UserView::Own : UserView::Public, baseUrl);
  };
  json envelope;
  envelope["booking"] = std::move(booking);
  envelope["demander"] = party(demanderId);
  envelope["provider"] = providerId ? party(*providerId) : json(nullptr);
  json applicants = json::array();
  std::vector<std::tuple<std::int64_t, std::string, std::string, bool>> rows;
  {
    auto q = db.query(
        "SELECT user_id, demander_status, provider_status, ica FROM applicants WHERE project_id = ? "
        "ORDER BY created_at, user_id",
        projectId);
    while (q.next()) rows.emplace_back(q.integer(0), q.text(1), q.text(2), q.integer(3) != 0);
  }
  for (auto& [userId, demanderStatus, providerStatus, ica] : rows) {
    json entry;
    entry["applicant"] = party(userId);
    entry["demander_status"] = demanderStatus;
    entry["provider_status"] = providerStatus;
    entry["ica"] = ica;
    applicants.push_back(std::move(entry));
  }
  envelope["applicants"] = std::move(applicants);
  return envelope;
}

json bookingsOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  std::vector<std::int64_t> ids;
  {
    auto q = db.query(
        "SELECT id FROM projects WHERE demander_id = ?1 OR provider_id = ?1 "
        "UNION SELECT project_id FROM applicants WHERE user_id = ?1 ORDER BY 1 DESC",
        userId);
    while (q.next()) ids.push_back(q.integer(0));
  }
  json list = json::array();
  for (std::int64_t id : ids) list.push_back(bookingEnvelope(db, id, userId, baseUrl));
  return list;
}

json conversationsOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  struct Entry {
    std::int64_t partner;
    double ts;
    std::string contents;
    std::int64_t unread;
  };
  std::vector<Entry> entries;
  {
    // The latest message per partner, skipping partners either side has blocked.
    auto q = db.query(
        "WITH mine AS ("
        "  SELECT CASE WHEN sender_id = ?1 THEN receiver_id ELSE sender_id END AS partner, id, ts, contents"
        "  FROM messages WHERE sender_id = ?1 OR receiver_id = ?1),"
        " latest AS (SELECT partner, MAX(ts) AS ts FROM mine GROUP BY partner) "
        "SELECT l.partner, l.ts, (SELECT contents FROM mine m WHERE m.partner = l.partner AND m.ts = l.ts "
        "  ORDER BY m.id DESC LIMIT 1),"
        " (SELECT COUNT(*) FROM messages WHERE sender_id = l.partner AND receiver_id = ?1 AND read = 0) "
        "FROM latest l WHERE NOT EXISTS (SELECT 1 FROM blocks b WHERE (b.user_id = ?1 AND b.blocked_user_id "
        "= "
        "l.partner) OR (b.user_id = l.partner AND b.blocked_user_id = ?1)) ORDER BY l.ts DESC",
        userId);
    while (q.next()) entries.push_back({q.integer(0), q.real(1), q.text(2), q.integer(3)});
  }
  json list = json::array();
  for (auto& e : entries) {
    json sender = userDict(db, e.partner, UserView::Public, baseUrl);
    if (sender.is_null()) continue;
    list.push_back({{"sender", std::move(sender)},
                    {"unread_messages", e.unread},
                    {"last_message", {{"ts", e.ts}, {"contents", e.contents}}}});
  }
  return list;
}

json favouritesOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  std::vector<std::int64_t> ids;
  {
    auto q = db.query(
        "SELECT provider_id FROM favourites WHERE demander_id = ? ORDER BY created_at, provider_id", userId);
    while (q.next()) ids.push_back(q.integer(0));
  }
  json list = json::array();
  for (auto id : ids) list.push_back({{"provider", userDict(db, id, UserView::Public, baseUrl)}});
  return list;
}

json categoriesList(Connection& db) {
  json list = json::array();
  auto q = db.query("SELECT id, name FROM categories ORDER BY id");
  while (q.next()) list.push_back({{"id", q.integer(0)}, {"name", q.text(1)}});
  return list;
}

json signInPayload(Connection& db, std::int64_t userId, const std::string& token,
                   const std::string& baseUrl) {
  json user = userDict(db, userId, UserView::Own, baseUrl);
  user["token"] = token;
  return {{"user", std::move(user)},
          {"bookings", bookingsOfUser(db, userId, baseUrl)},
          {"messages", conversationsOfUser(db, userId, baseUrl)},
          {"favourites", favouritesOfUser(db, userId, baseUrl)},
          {"categories", categoriesList(db)}};
}

std::int64_t dayOf(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds / 86400.0));
}

void addDailyFigure(Connection& db, std::int64_t userId, const char* column, std::int64_t amount,
                    double when) {
  static const char* const allowed[] = {"provided_bookings", "demanded_bookings", "favourited_by_demanders",
                                        "earnings_cents",    "profile_views",     "video_views"};
  bool ok = false;
  for (const char* name : allowed) ok = ok || std::strcmp(name, column) == 0;
  if (!ok) throw std::logic_error("unknown daily figure");
  std::string sql = std::string("INSERT INTO daily_stats(user_id, day, ") + column + ") VALUES (?, ?, ?) " +
                    "ON CONFLICT(user_id, day) DO UPDATE SET " + column + " = " + column + " + excluded." +
                    column;
  db.query(sql, userId, dayOf(when), amount).run();
}

}  // namespace hvb
