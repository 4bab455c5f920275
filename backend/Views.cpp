#include "Views.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Db.h"
#include "JsonText.h"

using nlohmann::json;

namespace hvb {

const char* const kUserColumns =
    "u.id, u.name, u.email, u.is_provider, u.location_mode, u.latitude, u.longitude, u.user_city, u.state, "
    "u.zip, "
    "u.description, u.summary, u.experience, u.skills, u.portfolio, u.hourly_rate, u.years_in_industry, "
    "u.school_id, s.name, u.category_id, u.company_name, u.company_description, u.avatar_path, u.video_path, "
    "u.device_token, u.linkedin_id, u.stripe_customer_id, u.stripe_recipient_id, u.rate_provider, "
    "u.rate_demander, u.paid_cents";
const char* const kUserFrom = " FROM users u LEFT JOIN schools s ON s.id = u.school_id ";

const char* const kProjectColumns =
    "p.id, p.title, p.description, p.budget, p.due_date, p.created_at, p.latitude, p.longitude, p.ica_sent, "
    "p.accepted, p.rejected, p.completed, p.confirmed, p.paid, p.date_paid, p.rate_provider, "
    "p.rate_demander, "
    "p.review_provider, p.review_demander, p.date_reviewed_provider, p.date_reviewed_demander, "
    "p.provider_id, "
    "p.posted, p.skills, p.zip, p.category_id";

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

json userDict(Connection& db, std::int64_t userId, UserView view, const std::string& baseUrl) {
  std::string sql = std::string("SELECT ") + kUserColumns + kUserFrom + "WHERE u.id = ?";
  auto q = db.query(sql, userId);
  if (!q.next()) return nullptr;
  json u = userFromRow(q, 0, view, baseUrl);
  if (!u["is_provider"].get<bool>()) u["open_bookings"] = openBookings(db, userId);
  return u;
}

json openBookings(Connection& db, std::int64_t demanderId) {
  json list = json::array();
  auto q = db.query(kOpenBookingsSql, demanderId);
  while (q.next()) list.push_back(bookingFromRow(q, 0));
  return list;
}

json bookingDict(Connection& db, std::int64_t projectId) {
  std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects p WHERE p.id = ?";
  auto q = db.query(sql, projectId);
  if (!q.next()) return nullptr;
  return bookingFromRow(q, 0);
}

json bookingEnvelope(Connection& db, std::int64_t projectId, std::int64_t viewerId,
                     const std::string& baseUrl) {
  std::int64_t demanderId = 0;
  std::optional<std::int64_t> providerId;
  json booking;
  {
    std::string sql =
        std::string("SELECT ") + kProjectColumns + ", p.demander_id FROM projects p WHERE p.id = ?";
    auto q = db.query(sql, projectId);
    if (!q.next()) return nullptr;
    booking = bookingFromRow(q, 0);
    providerId = q.optInteger(21);
    demanderId = q.integer(26);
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

namespace {

void optText(JsonText& out, const Query& q, int column) {
  if (q.isNull(column)) {
    out.null();
  } else {
    out.string(q.textView(column));
  }
}
void optInteger(JsonText& out, const Query& q, int column) {
  if (q.isNull(column)) {
    out.null();
  } else {
    out.integer(q.integer(column));
  }
}
void optReal(JsonText& out, const Query& q, int column) {
  if (q.isNull(column)) {
    out.null();
  } else {
    out.real(q.real(column));
  }
}
void media(JsonText& out, const Query& q, int column, const std::string& baseUrl) {
  if (q.isNull(column)) {
    out.null();
  } else {
    const std::string_view path = q.textView(column);
    out.string(path.empty() ? std::string_view() : std::string_view(baseUrl), path);
  }
}

}  // namespace

void writeBooking(JsonText& out, const Query& q, int c) {
  const bool accepted = q.integer(c + 9) != 0, rejected = q.integer(c + 10) != 0,
             completed = q.integer(c + 11) != 0;
  const bool hasProvider = !q.isNull(c + 21);
  out.beginObject();
  out.key("accepted").boolean(accepted);
  out.key("budget").integer(q.integer(c + 3));
  optInteger(out.key("category_id"), q, c + 25);
  out.key("completed").boolean(completed);
  out.key("confirmed").boolean(q.integer(c + 12) != 0);
  out.key("created_at").real(q.real(c + 5));
  optReal(out.key("date_paid"), q, c + 14);
  optReal(out.key("date_reviewed_demander"), q, c + 20);
  optReal(out.key("date_reviewed_provider"), q, c + 19);
  out.key("description").string(q.textView(c + 2));
  optReal(out.key("due_date"), q, c + 4);
  out.key("ica_sent").boolean(q.integer(c + 8) != 0);
  out.key("id").integer(q.integer(c + 0));
  out.key("latitude").real(q.real(c + 6));
  out.key("longitude").real(q.real(c + 7));
  out.key("paid").boolean(q.integer(c + 13) != 0);
  out.key("rate_demander").integer(q.integer(c + 16));
  out.key("rate_provider").integer(q.integer(c + 15));
  out.key("rejected").boolean(rejected);
  optText(out.key("review_demander"), q, c + 18);
  optText(out.key("review_provider"), q, c + 17);
  optText(out.key("skills"), q, c + 23);
  out.key("status").string(rejected      ? "rejected"
                           : completed   ? "completed"
                           : accepted    ? "accepted"
                           : hasProvider ? "pending"
                                         : "open");
  out.key("title").string(q.textView(c + 1));
  optText(out.key("zip"), q, c + 24);
  out.endObject();
}

namespace {

// One user's dictionary; a demander's with the open projects when `openProjectsFrom` is given.
void writeUser(JsonText& out, const Query& q, int c, UserView view, const std::string& baseUrl,
               Connection* openProjectsFrom) {
  const bool provider = q.integer(c + 3) != 0;
  const bool own = view == UserView::Own;
  out.beginObject();
  media(out.key("avatar_url"), q, c + 22, baseUrl);
  const char* badge = badgeName(q.integer(c + 30));
  if (badge) {
    out.key("badge").string(badge);
  } else {
    out.key("badge").null();
  }
  optInteger(out.key("category_id"), q, c + 19);
  optText(out.key("company_description"), q, c + 21);
  optText(out.key("company_name"), q, c + 20);
  optText(out.key("description"), q, c + 10);
  if (own) optText(out.key("device_token"), q, c + 24);
  if (own) out.key("email").string(q.textView(c + 2));  // nobody else sees a user's e-mail address
  optText(out.key("experience"), q, c + 12);
  out.key("hourly_rate").integer(q.integer(c + 15));
  out.key("id").integer(q.integer(c + 0));
  out.key("is_provider").boolean(provider);
  out.key("latitude").real(q.real(c + 5));
  optText(out.key("linkedin_id"), q, c + 25);
  out.key("location_mode").string(q.textView(c + 4));
  out.key("longitude").real(q.real(c + 6));
  out.key("name").string(q.textView(c + 1));
  if (openProjectsFrom && !provider) {
    out.key("open_bookings").beginArray();
    auto bookings = openProjectsFrom->query(kOpenBookingsSql, q.integer(c + 0));
    while (bookings.next()) writeBooking(out, bookings, 0);
    out.endArray();
  }
  optText(out.key("portfolio"), q, c + 14);
  out.key("rate_demander").integer(q.integer(c + 29));
  out.key("rate_provider").integer(q.integer(c + 28));
  optInteger(out.key("school_id"), q, c + 17);
  optText(out.key("school_name"), q, c + 18);
  optText(out.key("skills"), q, c + 13);
  out.key("state").string(q.textView(c + 8));
  if (own) optText(out.key("stripe_customer_id"), q, c + 26);
  if (own) optText(out.key("stripe_recipient_id"), q, c + 27);
  optText(out.key("summary"), q, c + 11);
  out.key("user_city").string(q.textView(c + 7));
  media(out.key("video_url"), q, c + 23, baseUrl);
  out.key("years_in_industry").integer(q.integer(c + 16));
  out.key("zip").string(q.textView(c + 9));
  out.endObject();
}

}  // namespace

void writePublicUser(JsonText& out, Connection& db, const Query& q, int c, const std::string& baseUrl) {
  writeUser(out, q, c, UserView::Public, baseUrl, &db);
}

// The dictionaries are the text writers' output read back, so that each record is written by one piece.
json userFromRow(const Query& q, int c, UserView view, const std::string& baseUrl) {
  std::string text;
  JsonText out(text);
  writeUser(out, q, c, view, baseUrl, nullptr);
  return json::parse(text);
}

json bookingFromRow(const Query& q, int c) {
  std::string text;
  JsonText out(text);
  writeBooking(out, q, c);
  return json::parse(text);
}

}  // namespace hvb
