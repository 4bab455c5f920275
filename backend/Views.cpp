/*
 * Turns rows of users, projects, applicants, messages and favourites into the JSON dictionaries
 * that replies carry. Fixed column tables give each select list its order, so a row is read by
 * enum rather than by index number. writeBooking and writeUser stream one row into a JsonText. The
 * per-user lists first gather the ids they name, then read every named user in one batched pass
 * through UserDicts, and finally splice those dictionaries in as raw text. The lists and the
 * sign-in payload read inside a ReadSnapshot so that their several statements agree; functions
 * returning json build text first and parse it into a tree.
 */
#include "Views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "Api.h"
#include "Db.h"
#include "JsonText.h"

using nlohmann::json;

namespace hvb {

namespace {

using U = UserColumn;
using P = ProjectColumn;

// Rows are read by UserColumn, so each entry must sit at its enum's position; the assertion below
// stops the build whenever columnsInOrder rejects the table. A new column therefore needs its enum
// entry in the same place as its entry here.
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

// Same arrangement for ProjectColumn: entry order and enum order must agree, or the static_assert
// below fails the build.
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

// Built during static initialisation from the tables above, which are defined earlier in this
// file; kOpenBookingsSql below relies on that order. The left join in kUserFrom leaves s.name NULL
// for a user without a school, and writeUser turns that into a JSON null.
const std::string kUserColumns = selectList(kUserSelect);
const char* const kUserFrom = " FROM users u LEFT JOIN schools s ON s.id = u.school_id ";
const std::string kProjectColumns = selectList(kProjectSelect);

// A project still open to applicants: posted, nobody hired, not finished or turned down.
const char* const kOpenProject =
    "p.posted = 1 AND p.provider_id IS NULL AND p.completed = 0 AND p.rejected = 0";

// A demander's open projects, newest first.
const std::string kOpenBookingsSql = std::string("SELECT ") + kProjectColumns +
                                     " FROM projects p WHERE p.demander_id = ? AND " + kOpenProject +
                                     " ORDER BY p.created_at DESC, p.id DESC";

// A missing or empty path gives an empty string, not the bare base; otherwise the stored path,
// which starts with "/media/", is appended to the base as it stands.
std::string mediaUrl(const std::string& baseUrl, const std::optional<std::string>& path) {
  if (!path || path->empty()) return {};
  return baseUrl + *path;
}

// Only paths under "/media/" are touched. substr(1) drops the leading slash because joining an
// absolute path with operator/ would replace dataDir instead of extending it. Failures, including
// an already missing file, are swallowed through the error code.
void removeMediaFile(const std::string& dataDir, const std::optional<std::string>& path) {
  if (!path || path->rfind("/media/", 0) != 0) return;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(dataDir) / path->substr(1), ec);
}

// nullopt when the user does not exist, so callers can tell "no such user" from "a client".
std::optional<bool> userIsProvider(Connection& db, std::int64_t userId) {
  auto q = db.query("SELECT is_provider FROM users WHERE id = ?", userId);
  if (!q.next()) return std::nullopt;
  return q.integer(0) != 0;
}

// The numbered parameters ?1 and ?2 let each id be bound once and used on both sides of the OR;
// any row at all means a block in either direction.
bool blockedEitherWay(Connection& db, std::int64_t a, std::int64_t b) {
  return db
      .query(
          "SELECT 1 FROM blocks WHERE (user_id = ?1 AND blocked_user_id = ?2) OR (user_id = ?2 AND "
          "blocked_user_id = ?1)",
          a, b)
      .next();
}

// Integer division drops the cents before the thresholds are compared: 999,999 cents is 9,999
// dollars and gives "blue", while 1,000,000 cents gives "silver". Below 1,000 dollars there is no
// badge, and the caller writes null.
const char* badgeName(std::int64_t paidCents) {
  std::int64_t dollars = paidCents / 100;
  if (dollars >= 25000) return "gold";
  if (dollars >= 10000) return "silver";
  if (dollars >= 5000) return "bronze";
  if (dollars >= 1000) return "blue";
  return nullptr;
}

namespace {

// These three helpers write JSON null for an SQL NULL and otherwise the typed value, so a nullable
// column never surfaces as 0 or "".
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
// Unlike mediaUrl, a NULL path becomes JSON null, while an empty path becomes an empty string (the
// base is then left out too). Any other path is written as base and path joined into one string
// without an intermediate copy.
void media(JsonText& out, const Query& q, UserColumn column, const std::string& baseUrl) {
  if (q.isNull(column)) {
    out.null();
  } else {
    const std::string_view path = q.textView(column);
    out.string(path.empty() ? std::string_view() : std::string_view(baseUrl), path);
  }
}

}  // namespace

// Keys are written in alphabetical order. The project row must come from a query using
// kProjectColumns, since every column is read by ProjectColumn.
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
  // The first matching flag wins: a project both rejected and completed reads "rejected".
  // "pending" means a provider is set but not yet accepted, and "open" means no provider at all.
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

// Writes the text form and parses it back, so the tree matches exactly what the streaming writers
// produce.
json bookingFromRow(const Query& q) {
  std::string text;
  JsonText out(text);
  writeBooking(out, q);
  return json::parse(text);
}

// Where a demander's dictionary takes its open projects from.
struct OpenProjects {
  // When both members are set, the text wins, because writeUser tests it first. Neither is used
  // for providers.
  Connection* db = nullptr;                             // a statement of its own
  std::optional<std::string_view> text = std::nullopt;  // or this array, read beforehand with others'
};

// One user's dictionary, a demander's with the open projects; the own view with `token` when one is given.
void writeUser(JsonText& out, const Query& q, UserView view, const std::string& baseUrl, OpenProjects open,
               std::string_view token = {}) {
  // Only the Own view adds device_token, email, the two stripe ids and, when given, the token. A
  // provider gets no open_bookings key, and neither does a demander when OpenProjects carries no
  // source.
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
  if (!provider && open.text) {
    out.key("open_bookings").raw(*open.text);
  } else if (!provider && open.db) {
    out.key("open_bookings").beginArray();
    // A second statement on the same connection, stepped while q still holds its current row.
    auto bookings = open.db->query(kOpenBookingsSql, q.integer(U::Id));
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
  if (own && !token.empty()) out.key("token").string(token);
  out.key("user_city").string(q.textView(U::UserCity));
  media(out.key("video_url"), q, U::VideoPath, baseUrl);
  out.key("years_in_industry").integer(q.integer(U::YearsInIndustry));
  out.key("zip").string(q.textView(U::Zip));
  out.endObject();
}

}  // namespace

void writePublicUser(JsonText& out, const Query& q, const std::string& baseUrl,
                     std::string_view openProjects) {
  // The projects text is spliced in verbatim, so it must already be a JSON array such as the ones
  // openProjectTexts builds.
  writeUser(out, q, UserView::Public, baseUrl, {.text = openProjects});
}

// Returns JSON null when there is no such user. A demander's open projects come from one extra
// statement, run by writeUser.
json userDict(Connection& db, std::int64_t userId, UserView view, const std::string& baseUrl) {
  std::string sql = std::string("SELECT ") + kUserColumns + kUserFrom + "WHERE u.id = ?";
  auto q = db.query(sql, userId);
  if (!q.next()) return nullptr;
  std::string text;
  JsonText out(text);
  writeUser(out, q, view, baseUrl, {.db = &db});
  return json::parse(text);
}

json bookingDict(Connection& db, std::int64_t projectId) {
  std::string sql = std::string("SELECT ") + kProjectColumns + " FROM projects p WHERE p.id = ?";
  auto q = db.query(sql, projectId);
  if (!q.next()) return nullptr;
  return bookingFromRow(q);
}

// Builds the JSON array text that json_each expands in SQL: {3, 7} gives "[3,7]" and an empty list
// gives "[]". The size check puts a comma before every id but the first.
std::string idList(const std::vector<std::int64_t>& ids) {
  std::string list = "[";
  for (std::int64_t id : ids) {
    if (list.size() > 1) list += ',';
    list += std::to_string(id);
  }
  list += ']';
  return list;
}

// The ORDER BY keeps each demander's rows together and newest first, which is what
// openProjectTexts needs in order to build one array per demander by appending.
void forEachOpenProjectRow(Connection& db, const std::vector<std::int64_t>& users,
                           const std::function<void(const Query&)>& row) {
  static const std::string sql =
      std::string("SELECT ") + kProjectColumns +
      " FROM projects p WHERE p.demander_id IN (SELECT value FROM json_each(?)) AND " + kOpenProject +
      " ORDER BY p.demander_id, p.created_at DESC, p.id DESC";
  // With no users there is nothing to ask, so no statement runs.
  if (users.empty()) return;
  auto q = db.query(sql, idList(users));
  while (q.next()) row(q);
}

std::unordered_map<std::int64_t, std::string> openProjectTexts(Connection& db,
                                                               const std::vector<std::int64_t>& users) {
  std::unordered_map<std::int64_t, std::string> open;
  forEachOpenProjectRow(db, users, [&](const Query& q) {
    // The first row of a demander finds an empty string and opens the array with '['; later rows
    // add ','. For example, two open projects of demander 5 end up as "[{...},{...}]" once the
    // loop below closes it.
    std::string& text = open[q.integer(P::DemanderId)];
    text += text.empty() ? '[' : ',';
    JsonText out(text);
    writeBooking(out, q);
  });
  // Demanders without open projects get no entry at all; callers substitute "[]".
  for (auto& [demander, text] : open) text += ']';
  return open;
}

namespace {

// The dictionaries of every user that one reply names, read with two statements whatever their number:
// the open projects of them all, then their rows. Each is written once and copied wherever the reply
// names its user again (a client in each of its projects). The viewer's own dictionary stands in for
// the public one.
class UserDicts {
 public:
  // Only a reference to baseUrl is kept, so the caller's string must outlive this object.
  UserDicts(std::int64_t viewer, const std::string& baseUrl) : m_viewer(viewer), m_baseUrl(baseUrl) {}

  void add(std::int64_t id) { m_ids.push_back(id); }

  // Reads the users added so far; the viewer's dictionary also once more with `token`, when one is given.
  void read(Connection& db, std::string_view token = {}) {
    // Many list entries can name the same user. Sorting and removing duplicates reads each user
    // once, and also gives idList a stable order.
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    if (m_ids.empty()) return;
    const auto open = openProjectTexts(db, m_ids);
    static const std::string sql =
        std::string("SELECT ") + kUserColumns + kUserFrom + "WHERE u.id IN (SELECT value FROM json_each(?))";
    auto q = db.query(sql, idList(m_ids));
    // A demander without open projects still gets an empty open_bookings array instead of no key.
    static const std::string none = "[]";
    while (q.next()) {
      const std::int64_t id = q.integer(U::Id);
      auto it = open.find(id);
      const std::string& projects = it == open.end() ? none : it->second;
      const bool viewer = id == m_viewer;
      // Rows of ids that no longer exist never arrive here, so dict() and has() later report them
      // as missing.
      std::string& dict = m_dicts[id];
      // Reserving ahead avoids regrowing the string while the row is written.
      dict.reserve(1024 + projects.size());  // a dictionary is some 700 bytes beside its projects
      JsonText out(dict);
      writeUser(out, q, viewer ? UserView::Own : UserView::Public, m_baseUrl, {.text = projects});
      // With a token, the viewer is written twice: the plain own dictionary for embedding inside
      // lists, and a copy carrying the token for the reply's "user" key.
      if (viewer && !token.empty()) {
        JsonText withToken(m_viewerWithToken);
        writeUser(withToken, q, UserView::Own, m_baseUrl, {.text = projects}, token);
      }
    }
  }

  // The user's dictionary, or null when there is no such user.
  std::string_view dict(std::int64_t id) const {
    auto it = m_dicts.find(id);
    return it == m_dicts.end() ? std::string_view("null") : std::string_view(it->second);
  }
  bool has(std::int64_t id) const { return m_dicts.count(id) != 0; }
  const std::string& viewerWithToken() const { return m_viewerWithToken; }

 private:
  const std::int64_t m_viewer;
  const std::string& m_baseUrl;
  std::vector<std::int64_t> m_ids;
  std::unordered_map<std::int64_t, std::string> m_dicts;
  std::string m_viewerWithToken;
};

// The projects the user takes part in, as demander, provider or applicant, newest first, with their
// applicants: two statements.
class UserProjects {
 public:
  // The mine subquery covers projects where the user is demander or provider, plus those applied
  // to; UNION removes duplicates. Both statements repeat it and can agree only because callers
  // hold a ReadSnapshot.
  void read(Connection& db, std::int64_t userId, UserDicts& users) {
    // The same projects for both statements; within one snapshot they agree.
    static const std::string mine =
        "(SELECT id FROM projects WHERE demander_id = ?1 OR provider_id = ?1 "
        "UNION SELECT project_id FROM applicants WHERE user_id = ?1)";
    {
      static const std::string sql = std::string("SELECT ") + kProjectColumns +
                                     " FROM projects p WHERE p.id IN " + mine + " ORDER BY p.id DESC";
      auto q = db.query(sql, userId);
      while (q.next()) {
        // The booking text is written now, while the row is at hand; the demander and provider
        // dictionaries are filled in after UserDicts has read them.
        Project project{q.integer(P::Id), q.integer(P::DemanderId), q.optInteger(P::ProviderId), {}};
        JsonText out(project.booking);
        writeBooking(out, q);
        users.add(project.demander);
        if (project.provider) users.add(*project.provider);
        m_projects.push_back(std::move(project));
      }
    }
    // Applicants are sorted by project id descending, the same order as the projects, so write()
    // can pair them up in a single pass.
    static const std::string sql = "SELECT " + selectList(kApplicantSelect) +
                                   " FROM applicants a WHERE a.project_id IN " + mine +
                                   " ORDER BY a.project_id DESC, a.created_at, a.user_id";
    auto q = db.query(sql, userId);
    while (q.next()) {
      m_applicants.push_back({q.integer(A::ProjectId), q.integer(A::UserId), q.text(A::DemanderStatus),
                              q.text(A::ProviderStatus), q.integer(A::Ica) != 0});
      users.add(m_applicants.back().user);
    }
  }

  // About the bytes that write() takes.
  std::size_t size(const UserDicts& users) const {
    // An estimate used for reserving, not an exact count: the fixed figures cover keys and
    // punctuation, and 4 stands for "null" where there is no provider.
    std::size_t bytes = 2;
    for (const Project& p : m_projects)
      bytes += 80 + p.booking.size() + users.dict(p.demander).size() +
               (p.provider ? users.dict(*p.provider).size() : 4);
    for (const Applicant& a : m_applicants) bytes += 96 + users.dict(a.user).size();
    return bytes;
  }

  // [{applicants, booking, demander, provider}]
  void write(JsonText& out, const UserDicts& users) const {
    out.beginArray();
    std::size_t next = 0;  // applicants run in the projects' order
    for (const Project& project : m_projects) {
      while (next < m_applicants.size() && m_applicants[next].project > project.id) ++next;
      out.beginObject();
      out.key("applicants").beginArray();
      for (; next < m_applicants.size() && m_applicants[next].project == project.id; ++next) {
        const Applicant& a = m_applicants[next];
        out.beginObject();
        out.key("applicant").raw(users.dict(a.user));
        out.key("demander_status").string(a.demanderStatus);
        out.key("ica").boolean(a.ica);
        out.key("provider_status").string(a.providerStatus);
        out.endObject();
      }
      out.endArray();
      out.key("booking").raw(project.booking);
      out.key("demander").raw(users.dict(project.demander));
      if (project.provider) {
        out.key("provider").raw(users.dict(*project.provider));
      } else {
        out.key("provider").null();
      }
      out.endObject();
    }
    out.endArray();
  }

 private:
  // Order must match kApplicantSelect below, since rows are read by these enum values.
  enum class A { ProjectId, UserId, DemanderStatus, ProviderStatus, Ica, Count };
  static constexpr std::array<Column<A>, static_cast<std::size_t>(A::Count)> kApplicantSelect{{
      {A::ProjectId, "a.project_id"},
      {A::UserId, "a.user_id"},
      {A::DemanderStatus, "a.demander_status"},
      {A::ProviderStatus, "a.provider_status"},
      {A::Ica, "a.ica"},
  }};
  static_assert(columnsInOrder(kApplicantSelect));

  struct Project {
    std::int64_t id, demander;
    std::optional<std::int64_t> provider;
    std::string booking;
  };
  struct Applicant {
    std::int64_t project, user;
    std::string demanderStatus, providerStatus;
    bool ica;
  };
  std::vector<Project> m_projects;
  std::vector<Applicant> m_applicants;
};

// The user's conversations, latest first, one entry per partner: one statement.
class UserConversations {
 public:
  // The newest this many: as for every other list, the app refuses a longer one.
  static constexpr std::size_t kMaxConversations = 500;

  void read(Connection& db, std::int64_t userId, UserDicts& users) {
    // The user's messages by partner, latest first (the last written of equal times), without partners
    // either side has blocked; folded here into one entry per partner with the count received unread.
    static const std::string sql =
        "SELECT " + selectList(kMessageSelect) +
        " FROM (SELECT CASE WHEN sender_id = ?1 THEN receiver_id ELSE sender_id END AS partner, id, ts, "
        "contents, receiver_id = ?1 AND read = 0 AS unread FROM messages WHERE sender_id = ?1 OR receiver_id "
        "= "
        "?1) m WHERE NOT EXISTS (SELECT 1 FROM blocks b WHERE (b.user_id = ?1 AND b.blocked_user_id = "
        "m.partner) OR (b.user_id = m.partner AND b.blocked_user_id = ?1)) "
        "ORDER BY m.partner, m.ts DESC, m.id DESC";
    auto q = db.query(sql, userId);
    while (q.next()) {
      // Rows arrive grouped by partner, newest first, so a partner's first row supplies the
      // entry's time and contents. Unread sums every row, each of which is 1 or 0 from the
      // comparison in the SQL.
      const std::int64_t partner = q.integer(M::Partner);
      if (m_entries.empty() || m_entries.back().partner != partner)
        m_entries.push_back({partner, q.real(M::Ts), q.text(M::Contents), 0});
      m_entries.back().unread += q.integer(M::Unread);
    }
    // Regrouped by latest time, newest first; equal times fall back to the lower partner id, so
    // the order is deterministic.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
      return a.ts > b.ts || (a.ts == b.ts && a.partner < b.partner);
    });
    // Truncating after the sort keeps the newest 500. Partners are added to UserDicts only
    // afterwards, so dropped conversations cost no user reads.
    if (m_entries.size() > kMaxConversations) m_entries.resize(kMaxConversations);
    for (const Entry& e : m_entries) users.add(e.partner);
  }

  // About the bytes that write() takes.
  std::size_t size(const UserDicts& users) const {
    std::size_t bytes = 2;
    for (const Entry& e : m_entries) bytes += 96 + e.contents.size() + users.dict(e.partner).size();
    return bytes;
  }

  // [{last_message: {contents, ts}, sender, unread_messages}]
  void write(JsonText& out, const UserDicts& users) const {
    out.beginArray();
    for (const Entry& e : m_entries) {
      // A partner whose account is gone is left out instead of showing a null sender.
      if (!users.has(e.partner)) continue;
      out.beginObject();
      out.key("last_message").beginObject();
      out.key("contents").string(e.contents);
      out.key("ts").real(e.ts);
      out.endObject();
      out.key("sender").raw(users.dict(e.partner));
      out.key("unread_messages").integer(e.unread);
      out.endObject();
    }
    out.endArray();
  }

 private:
  // Order must match kMessageSelect, whose names come from the aliases in the inner select.
  enum class M { Partner, Ts, Contents, Unread, Count };
  static constexpr std::array<Column<M>, static_cast<std::size_t>(M::Count)> kMessageSelect{{
      {M::Partner, "m.partner"},
      {M::Ts, "m.ts"},
      {M::Contents, "m.contents"},
      {M::Unread, "m.unread"},
  }};
  static_assert(columnsInOrder(kMessageSelect));

  struct Entry {
    std::int64_t partner;
    double ts;
    std::string contents;
    std::int64_t unread;
  };
  std::vector<Entry> m_entries;
};

// The talent a client keeps as favourites, oldest first: one statement.
class UserFavourites {
 public:
  // Ordered by creation time, with the provider id breaking ties, so the list is stable between
  // calls.
  void read(Connection& db, std::int64_t userId, UserDicts& users) {
    auto q = db.query(
        "SELECT provider_id FROM favourites WHERE demander_id = ? ORDER BY created_at, provider_id", userId);
    while (q.next()) {
      m_providers.push_back(q.integer(0));
      users.add(m_providers.back());
    }
  }

  // About the bytes that write() takes.
  std::size_t size(const UserDicts& users) const {
    std::size_t bytes = 2;
    // The 16 bytes per entry cover the "provider" key and the braces.
    for (std::int64_t id : m_providers) bytes += 16 + users.dict(id).size();
    return bytes;
  }

  // [{provider}]
  void write(JsonText& out, const UserDicts& users) const {
    out.beginArray();
    for (std::int64_t id : m_providers) {
      out.beginObject();
      out.key("provider").raw(users.dict(id));
      out.endObject();
    }
    out.endArray();
  }

 private:
  std::vector<std::int64_t> m_providers;
};

// The whole categories table by id. It is not snapshot-bound by itself, but callers inside a
// ReadSnapshot read it in theirs.
void writeCategories(JsonText& out, Connection& db) {
  enum class C { Id, Name, Count };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::Id, "id"},
      {C::Name, "name"},
  }};
  static_assert(columnsInOrder(kSelect));
  static const std::string sql = "SELECT " + selectList(kSelect) + " FROM categories ORDER BY id";
  out.beginArray();
  auto q = db.query(sql);
  while (q.next()) {
    out.beginObject();
    out.key("id").integer(q.integer(C::Id));
    out.key("name").string(q.textView(C::Name));
    out.endObject();
  }
  out.endArray();
}

// One of the user's lists, read in one snapshot, as the tree its text parses to.
template <class List>
json listOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  // The order matters: the list's read names the users, UserDicts reads them all at once, then
  // size() can measure their dictionaries for the reservation before write() splices them in.
  ReadSnapshot snapshot(db);
  UserDicts users(userId, baseUrl);
  List list;
  list.read(db, userId, users);
  users.read(db);
  std::string text;
  JsonText out(text);
  out.reserve(list.size(users));
  list.write(out, users);
  return json::parse(text);
}

}  // namespace

json bookingsOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  return listOfUser<UserProjects>(db, userId, baseUrl);
}

json conversationsOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  return listOfUser<UserConversations>(db, userId, baseUrl);
}

json favouritesOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl) {
  return listOfUser<UserFavourites>(db, userId, baseUrl);
}

json categoriesList(Connection& db) {
  std::string text;
  JsonText out(text);
  writeCategories(out, db);
  return json::parse(text);
}

// userId is added before any list, so the viewer's own dictionary is read even for an account with
// no projects, messages or favourites. The keys are written in alphabetical order.
void writeSignInPayload(JsonText& out, Connection& db, std::int64_t userId, const std::string& token,
                        const std::string& baseUrl) {
  // Seven statements, however many projects, applicants, conversations and favourites the account has.
  ReadSnapshot snapshot(db);
  UserDicts users(userId, baseUrl);
  users.add(userId);
  UserProjects projects;
  projects.read(db, userId, users);
  UserConversations conversations;
  conversations.read(db, userId, users);
  UserFavourites favourites;
  favourites.read(db, userId, users);
  users.read(db, token);
  // Without the viewer's row there is no "user" to send, so refuse is called with 404 before
  // anything is written.
  if (!users.has(userId)) refuse(404, "This account no longer exists.");
  // The categories are a few kilobytes at most.
  out.reserve(projects.size(users) + conversations.size(users) + favourites.size(users) +
              users.viewerWithToken().size() + 8192);
  out.beginObject();
  projects.write(out.key("bookings"), users);
  writeCategories(out.key("categories"), db);
  favourites.write(out.key("favourites"), users);
  conversations.write(out.key("messages"), users);
  out.key("user").raw(users.viewerWithToken());
  out.endObject();
}

// Wraps the payload as {"response": ...} and returns the text itself, without parsing it into a
// tree.
std::string signInReply(Connection& db, std::int64_t userId, const std::string& token,
                        const std::string& baseUrl) {
  std::string text;
  JsonText out(text);
  out.beginObject().key("response");
  writeSignInPayload(out, db, userId, token, baseUrl);
  out.endObject();
  return text;
}

// floor rather than truncation, so times before the epoch fall on the previous day: -1 gives day
// -1, 86399 gives day 0, and 86400 gives day 1.
std::int64_t dayOf(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds / 86400.0));
}

void addDailyFigure(Connection& db, std::int64_t userId, const char* column, std::int64_t amount,
                    double when) {
  static const char* const allowed[] = {"provided_bookings", "demanded_bookings", "favourited_by_demanders",
                                        "earnings_cents",    "profile_views",     "video_views"};
  // Column names cannot be bound as parameters, so the name is spliced into the SQL only after
  // matching one of the fixed names; any other name throws logic_error.
  bool ok = false;
  for (const char* name : allowed) ok = ok || std::strcmp(name, column) == 0;
  if (!ok) throw std::logic_error("unknown daily figure");
  // An upsert: the day's first figure inserts the row, and later ones add to the stored column
  // through excluded. Amounts 3 and then 2 on the same day leave 5. The ON CONFLICT target
  // requires a unique constraint on (user_id, day).
  std::string sql = std::string("INSERT INTO daily_stats(user_id, day, ") + column + ") VALUES (?, ?, ?) " +
                    "ON CONFLICT(user_id, day) DO UPDATE SET " + column + " = " + column + " + excluded." +
                    column;
  db.query(sql, userId, dayOf(when), amount).run();
}

}  // namespace hvb
