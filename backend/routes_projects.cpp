/*
 * Implements the project lifecycle: a client creates a project for one talent directly or posts it
 * openly, and talent applies. The client hires an applicant, the talent accepts or rejects, the
 * client completes it, and each side rates the other. Each handler validates its parameters, then
 * inside a Transaction loads the project with loadProject, checks the caller's role and the
 * project's flags, and writes. Accepting records the budget as a held payment, and completing
 * releases held payments into user totals and daily figures. Most handlers return bookingDict of
 * the project afterwards.
 */
#include <array>
#include <nlohmann/json.hpp>

#include "Api.h"
#include "Auth.h"
#include "Db.h"
#include "Geo.h"
#include "Payments.h"
#include "Routes.h"
#include "Views.h"

using nlohmann::json;

namespace hvb {

namespace {

// kMaxBudget is in whole units. acceptProject stores budget * 100 as cents, so the largest payment
// row is 1,000,000,000 cents.
constexpr std::size_t kLongText = 5000;
constexpr std::int64_t kMaxBudget = 10000000;
// An accepted project whose talent deleted the account can only be deleted.
constexpr const char* kProviderGone = "The talent of this project has closed their account.";

// The project columns the handlers check. providerId is empty until a talent is set, or once that
// talent's account is gone. Each review date stays empty until that side has been rated.
struct Project {
  std::int64_t id;
  std::int64_t demanderId;
  std::optional<std::int64_t> providerId;
  bool posted, accepted, rejected, completed;
  std::int64_t budget;
  std::optional<double> reviewedProvider, reviewedDemander;
};

// Reads one project by id or refuses with 404, and any nonzero flag counts as true. Callers run it
// inside their transaction so their checks see the same row they later update.
Project loadProject(Connection& db, std::int64_t id) {
  enum class C {
    Id,
    DemanderId,
    ProviderId,
    Posted,
    Accepted,
    Rejected,
    Completed,
    Budget,
    DateReviewedProvider,
    DateReviewedDemander,
    Count
  };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::Id, "id"},
      {C::DemanderId, "demander_id"},
      {C::ProviderId, "provider_id"},
      {C::Posted, "posted"},
      {C::Accepted, "accepted"},
      {C::Rejected, "rejected"},
      {C::Completed, "completed"},
      {C::Budget, "budget"},
      {C::DateReviewedProvider, "date_reviewed_provider"},
      {C::DateReviewedDemander, "date_reviewed_demander"},
  }};
  static_assert(columnsInOrder(kSelect));
  static const std::string sql = "SELECT " + selectList(kSelect) + " FROM projects WHERE id = ?";
  auto q = db.query(sql, id);
  if (!q.next()) refuse(404, "This project does not exist.");
  auto flag = [&](C column) { return q.integer(column) != 0; };
  return {q.integer(C::Id),
          q.integer(C::DemanderId),
          q.optInteger(C::ProviderId),
          flag(C::Posted),
          flag(C::Accepted),
          flag(C::Rejected),
          flag(C::Completed),
          q.integer(C::Budget),
          q.optReal(C::DateReviewedProvider),
          q.optReal(C::DateReviewedDemander)};
}

// Ensures the demander can pay: a new card token, or a card already on file.
void requireCard(Context& ctx, std::int64_t demanderId) {
  auto token = ctx.params.raw("stripe_token");
  if (token && !isNoCardToken(*token)) {
    attachCardToken(ctx, demanderId, *token);
    return;
  }
  // Without a usable token, both a missing user row and a NULL customer id give 402.
  auto q = ctx.db.query("SELECT stripe_customer_id FROM users WHERE id = ?", demanderId);
  if (!q.next() || q.isNull(0)) refuse(402, "Please add a card before hiring.");
}

// Creates a project for the signed-in client. With provider_id it is a direct hire of that talent
// and posted is 0. Without it the project is posted openly and needs a category, skills and a zip,
// with an optional pair of coordinates.
json createBooking(Context& ctx) {
  Params& p = ctx.params;
  const std::int64_t demanderId = ctx.userId;
  auto providerId = p.optId("provider_id");
  const bool direct = p.has("provider_id");
  std::string title = p.text("title", 200);
  std::int64_t budget = p.integer("budget", 1, kMaxBudget);
  double dueDate = p.number("due_date", 0, 1e11);
  std::string description = p.text("description", kLongText);
  bool icaSent = false;
  std::optional<std::int64_t> categoryId;
  std::optional<std::string> skills, zip;
  std::optional<double> latitude, longitude;
  if (direct) {
    icaSent = p.optFlag("ica_sent").value_or(false);
  } else {
    categoryId = p.id("category_id");
    skills = p.text("skills", kLongText);
    zip = p.text("zip", 10);
    latitude = p.optNumber("latitude", -90, 90);
    longitude = p.optNumber("longitude", -180, 180);
    // Sending exactly one coordinate is recorded as a parameter error, which check below acts on
    // together with any others.
    if (p.has("latitude") != p.has("longitude"))
      p.addError("\"latitude\" and \"longitude\" must be given together.");
  }
  p.check();
  if (direct) {
    auto provider = userIsProvider(ctx.db, *providerId);
    if (!provider) refuse(404, "This user does not exist.");
    if (!*provider) refuse(400, "Only talent can be hired.");
    if (*providerId == demanderId) refuse(400, "You cannot hire yourself.");
    if (blockedEitherWay(ctx.db, demanderId, *providerId)) refuse(403, "You cannot hire this user.");
  } else {
    if (!ctx.db.query("SELECT 1 FROM categories WHERE id = ?", *categoryId).next())
      refuse(400, "Please choose an industry from the list.");
    // Without coordinates, the zip's place supplies both. If the zip is unknown, both stay empty
    // and are stored as 0 below.
    if (!latitude && zip) {
      if (const auto place = placeOfPostalCode(*zip)) {
        latitude = place->latitude;
        longitude = place->longitude;
      }
    }
  }
  // A user that is not found counts as not a provider here, through value_or(false).
  if (userIsProvider(ctx.db, demanderId).value_or(false))
    refuse(403, "Only clients can hire talent or post projects.");
  double now = nowSeconds();
  Transaction tx(ctx.db);
  // This runs inside the transaction before the insert, so a 402 comes before any project row is
  // written.
  requireCard(ctx, demanderId);
  ctx.db
      .query(
          "INSERT INTO projects(demander_id, provider_id, posted, category_id, title, description, skills, "
          "zip, "
          "latitude, longitude, budget, due_date, created_at, ica_sent) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          demanderId, providerId, !direct, categoryId, title, description, skills, zip, latitude.value_or(0),
          longitude.value_or(0), budget, dueDate, now, icaSent)
      .run();
  std::int64_t id = ctx.db.lastInsertId();
  // Counts the new project in the client's demanded_bookings daily figure, dated now.
  addDailyFigure(ctx.db, demanderId, "demanded_bookings", 1, now);
  tx.commit();
  return bookingDict(ctx.db, id);
}

// Adds the signed-in talent as an applicant to an open project. The project must be posted, have
// no talent set, be neither completed nor rejected, and have no block between the two users.
json addApplicant(Context& ctx) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  const std::int64_t applicantId = ctx.userId;
  ctx.params.check();
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (!userIsProvider(ctx.db, applicantId).value_or(false)) refuse(403, "Only talent can apply to projects.");
  if (project.demanderId == applicantId) refuse(400, "You cannot apply to your own project.");
  if (!project.posted || project.providerId || project.completed || project.rejected)
    refuse(409, "This project is no longer open.");
  if (blockedEitherWay(ctx.db, project.demanderId, applicantId))
    refuse(403, "You cannot apply to this project.");
  ctx.db
      .query("INSERT OR IGNORE INTO applicants(project_id, user_id, created_at) VALUES (?, ?, ?)", bookingId,
             applicantId, nowSeconds())
      .run();
  // changes() is 0 when OR IGNORE skipped the insert, and that is reported as a repeated
  // application.
  if (ctx.db.changes() == 0) refuse(409, "You have already applied to this project.");
  tx.commit();
  return json::object();
}

json listAllBookings(Context& ctx) {
  return bookingsOfUser(ctx.db, ctx.userId, ctx.baseUrl);
}

// Lets a talent take the project. On a direct hire, the caller must be the talent already set. On
// a posted project, the caller must be an applicant the client hired who has not rejected.
json acceptProject(Context& ctx) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  const std::int64_t applicantId = ctx.userId;
  ctx.params.check();
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (project.rejected || project.completed) refuse(409, "This project is closed.");
  if (project.accepted) refuse(409, "This project was already accepted.");
  if (project.providerId) {
    if (*project.providerId != applicantId) refuse(403, "Only the hired talent can accept this project.");
  } else {
    auto q = ctx.db.query(
        "SELECT 1 FROM applicants WHERE project_id = ? AND user_id = ? AND demander_status = 'accepted' AND "
        "provider_status <> 'rejected'",
        bookingId, applicantId);
    if (!q.next()) refuse(403, "Only the hired talent can accept this project.");
  }
  // The client must have a customer id on file, or the request gets 402 before any write.
  std::string customer;
  {
    auto q = ctx.db.query("SELECT stripe_customer_id FROM users WHERE id = ?", project.demanderId);
    if (!q.next() || q.isNull(0)) refuse(402, "The client has no card on file.");
    customer = q.text(0);
  }
  double now = nowSeconds();
  // Setting provider_id here is what closes a posted project to further applicants and hiring. For
  // example, a budget of 250 becomes a held payment of 25000 cents below.
  ctx.db.query("UPDATE projects SET provider_id = ?, accepted = 1 WHERE id = ?", applicantId, bookingId)
      .run();
  // The budget is held on the client's card until the work is completed; no money moves here.
  ctx.db
      .query(
          "INSERT INTO payments(project_id, demander_id, provider_id, customer_id, amount_cents, status, "
          "held_at) "
          "VALUES (?, ?, ?, ?, ?, 'held', ?)",
          bookingId, project.demanderId, applicantId, customer, project.budget * 100, now)
      .run();
  // Counts the project in the talent's provided_bookings daily figure.
  addDailyFigure(ctx.db, applicantId, "provided_bookings", 1, now);
  tx.commit();
  return bookingDict(ctx.db, bookingId);
}

// The talent already set may reject the whole project (rejected = 1) as long as they have not
// accepted it. Any other caller can only turn down their own application.
json rejectProject(Context& ctx) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  const std::int64_t applicantId = ctx.userId;
  ctx.params.check();
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (project.completed) refuse(409, "This project is closed.");
  if (project.providerId && *project.providerId == applicantId) {
    if (project.accepted) refuse(409, "You have already accepted this project.");
    ctx.db.query("UPDATE projects SET rejected = 1 WHERE id = ?", bookingId).run();
  } else {
    ctx.db
        .query("UPDATE applicants SET provider_status = 'rejected' WHERE project_id = ? AND user_id = ?",
               bookingId, applicantId)
        .run();
    // No row changed means the caller has no application on this project, so they get 403.
    if (ctx.db.changes() == 0) refuse(403, "You were not offered this project.");
  }
  tx.commit();
  return bookingDict(ctx.db, bookingId);
}

// Only the client can complete a project, and only one that is accepted, not rejected, and whose
// talent still has an account.
json completeProject(Context& ctx) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  ctx.params.check();
  const std::int64_t userId = ctx.userId;
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (project.demanderId != userId) refuse(403, "Only the client of this project can complete it.");
  if (project.completed) refuse(409, "This project is already completed.");
  if (!project.accepted || project.rejected) refuse(409, "The talent has not accepted this project yet.");
  if (!project.providerId) refuse(409, kProviderGone);
  double now = nowSeconds();
  ctx.db.query("UPDATE projects SET completed = 1, paid = 1, date_paid = ? WHERE id = ?", now, bookingId)
      .run();
  // Sums the held payments before they are marked released, so inside the transaction the sum and
  // the release cover the same rows. COALESCE makes the sum 0 when there are none.
  std::int64_t cents = 0;
  {
    auto q = ctx.db.query(
        "SELECT COALESCE(SUM(amount_cents), 0) FROM payments WHERE project_id = ? AND status = "
        "'held'",
        bookingId);
    q.next();
    cents = q.integer(0);
  }
  ctx.db
      .query(
          "UPDATE payments SET status = 'released', released_at = ? WHERE project_id = ? AND status = 'held'",
          now, bookingId)
      .run();
  ctx.db
      .query("UPDATE users SET paid_cents = paid_cents + ? WHERE id IN (?, ?)", cents, userId,
             *project.providerId)
      .run();
  // The released sum counts toward the talent's earnings_cents figure for now.
  addDailyFigure(ctx.db, *project.providerId, "earnings_cents", cents, now);
  tx.commit();
  return bookingDict(ctx.db, bookingId);
}

// Shared by both rating routes. rateProvider true means the client rates the talent, and false
// means the talent rates the client. Each side may rate once, after completion.
json rate(Context& ctx, bool rateProvider) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  std::int64_t rating = ctx.params.integer("rate", 1, 5);
  std::string review = ctx.params.optText("review", kLongText).value_or(std::string());
  ctx.params.check();
  const std::int64_t userId = ctx.userId;
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (rateProvider && project.demanderId != userId)
    refuse(403, "Only the client of this project can rate its talent.");
  // An empty providerId never equals userId, so on such a project the talent route is refused here
  // with 403, before the kProviderGone check.
  if (!rateProvider && project.providerId != userId)
    refuse(403, "Only the talent of this project can rate its client.");
  if (!project.completed) refuse(409, "A project can be rated once it is completed.");
  if (!project.providerId) refuse(409, kProviderGone);
  // The review date serves as the has-rated marker, and the update below sets it together with the
  // rating.
  if ((rateProvider ? project.reviewedProvider : project.reviewedDemander).has_value())
    refuse(409, "You have already rated this project.");
  const char* sql = rateProvider ? "UPDATE projects SET rate_provider = ?, review_provider = ?, "
                                   "date_reviewed_provider = ? WHERE id = ?"
                                 : "UPDATE projects SET rate_demander = ?, review_demander = ?, "
                                   "date_reviewed_demander = ? WHERE id = ?";
  ctx.db.query(sql, rating, review, nowSeconds(), bookingId).run();
  // The user's rating in that role: the rounded mean of the ratings received.
  std::int64_t rated = rateProvider ? *project.providerId : project.demanderId;
  const char* mean =
      rateProvider
          ? "UPDATE users SET rate_provider = (SELECT CAST(ROUND(AVG(rate_provider)) AS INTEGER) "
            "FROM projects WHERE provider_id = ?1 AND date_reviewed_provider IS NOT NULL) WHERE id = ?1"
          : "UPDATE users SET rate_demander = (SELECT CAST(ROUND(AVG(rate_demander)) AS INTEGER) "
            "FROM projects WHERE demander_id = ?1 AND date_reviewed_demander IS NOT NULL) WHERE id = ?1";
  // Runs after the new rating is written in this transaction, so that rating is included. For
  // example, ratings of 4, 5 and 5 average 4.67 and are stored as 5.
  ctx.db.query(mean, rated).run();
  tx.commit();
  return bookingDict(ctx.db, bookingId);
}

// The client marks an applicant as hired (demander_status = 'accepted') without setting
// provider_id. The talent becomes the project's provider only through acceptProject.
json hireApplicant(Context& ctx) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  std::int64_t applicantId = ctx.params.id("applicant_id");
  bool ica = ctx.params.optFlag("ica").value_or(false);
  ctx.params.check();
  const std::int64_t userId = ctx.userId;
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (project.demanderId != userId) refuse(403, "Only the client of this project can hire for it.");
  if (project.providerId || project.completed || project.rejected)
    refuse(409, "This project is no longer open.");
  ctx.db
      .query(
          "UPDATE applicants SET demander_status = 'accepted', ica = ? WHERE project_id = ? AND user_id = ? "
          "AND "
          "provider_status <> 'rejected'",
          ica, bookingId, applicantId)
      .run();
  // No row changes when the user never applied or has rejected, and both cases give 404.
  if (ctx.db.changes() == 0) refuse(404, "This talent has not applied to this project.");
  // ica_sent is only ever set to 1 here, so a false ica leaves the project's value as it was.
  if (ica) ctx.db.query("UPDATE projects SET ica_sent = 1 WHERE id = ?", bookingId).run();
  tx.commit();
  return json::object();
}

// The client may delete the project unless the talent has accepted it and it is not yet completed.
// Once the accepted talent's account is gone and providerId is empty, deletion is allowed, as
// kProviderGone says.
json destroyBooking(Context& ctx) {
  std::int64_t bookingId = ctx.params.id("booking_id");
  ctx.params.check();
  const std::int64_t userId = ctx.userId;
  Transaction tx(ctx.db);
  Project project = loadProject(ctx.db, bookingId);
  if (project.demanderId != userId) refuse(403, "Only the client of this project can delete it.");
  if (project.accepted && !project.completed && project.providerId)
    refuse(409, "A project that the talent has accepted cannot be deleted before it is completed.");
  ctx.db.query("DELETE FROM projects WHERE id = ?", bookingId).run();
  tx.commit();
  return json::object();
}

}  // namespace

// Only booking/create is limited to POST. Routes that pass a user-id parameter name go through
// signedInAs.
void addProjectRoutes(RouteTable& routes) {
  // A card token comes in a form body only.
  routes["booking/create"] = {kPost, signedInAs({"demander_id"}), createBooking};
  routes["booking/add_applicant"] = {kGetOrPost, signedInAs({"applicant_id"}), addApplicant};
  routes["bookings/list_all_bookings"] = {kGetOrPost, signedInAs({"user_id"}), listAllBookings};
  routes["booking/accept_project"] = {kGetOrPost, signedInAs({"applicant_id"}), acceptProject};
  routes["booking/reject_project"] = {kGetOrPost, signedInAs({"applicant_id"}), rejectProject};
  // Only a party of the project may act on it: the handlers check which one.
  routes["booking/complete"] = {kGetOrPost, signedIn(), completeProject};
  routes["booking/rate_provider"] = {kGetOrPost, signedIn(), [](Context& ctx) { return rate(ctx, true); }};
  routes["booking/rate_demander"] = {kGetOrPost, signedIn(), [](Context& ctx) { return rate(ctx, false); }};
  routes["booking/hire_applicant"] = {kGetOrPost, signedIn(), hireApplicant};
  routes["booking/destroy"] = {kGetOrPost, signedIn(), destroyBooking};
}

}  // namespace hvb
