#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hvb {

class Connection;
class JsonText;
class Query;

// The columns of a user row (users as u, schools as s), named in kUserColumns' order.
enum class UserColumn {
  Id,
  Name,
  Email,
  IsProvider,
  LocationMode,
  Latitude,
  Longitude,
  UserCity,
  State,
  Zip,
  Description,
  Summary,
  Experience,
  Skills,
  Portfolio,
  HourlyRate,
  YearsInIndustry,
  SchoolId,
  SchoolName,
  CategoryId,
  CompanyName,
  CompanyDescription,
  AvatarPath,
  VideoPath,
  DeviceToken,
  LinkedinId,
  StripeCustomerId,
  StripeRecipientId,
  RateProvider,
  RateDemander,
  PaidCents,
  Count
};
extern const std::string kUserColumns;
extern const char* const kUserFrom;

// The columns of a project row (projects as p), named in kProjectColumns' order.
enum class ProjectColumn {
  Id,
  Title,
  Description,
  Budget,
  DueDate,
  CreatedAt,
  Latitude,
  Longitude,
  IcaSent,
  Accepted,
  Rejected,
  Completed,
  Confirmed,
  Paid,
  DatePaid,
  RateProvider,
  RateDemander,
  ReviewProvider,
  ReviewDemander,
  DateReviewedProvider,
  DateReviewedDemander,
  ProviderId,
  DemanderId,
  Posted,
  Skills,
  Zip,
  CategoryId,
  Count
};
extern const std::string kProjectColumns;

enum class UserView {
  Public,  // what any caller may see of another user
  Own,     // the signed-in user's own record, with e-mail, payment identifiers and device token
};

// An identifier list as JSON text, for json_each(): one statement for any number of rows.
std::string idList(const std::vector<std::int64_t>& ids);

// The open projects of the demanders among `users` (rows of kProjectColumns), by demander, each one's
// newest first: one statement however many.
void forEachOpenProjectRow(Connection& db, const std::vector<std::int64_t>& users,
                           const std::function<void(const Query&)>& row);
// The same, each demander's as the text of a JSON array; a demander without one is absent.
std::unordered_map<std::int64_t, std::string> openProjectTexts(Connection& db,
                                                               const std::vector<std::int64_t>& users);

// The public dictionary of the user in a row of kUserColumns, a demander's with `openProjects` (the text of
// its array, from openProjectTexts), written straight as text: for long lists. It is the writer of userDict,
// so the two cannot part.
void writePublicUser(JsonText& out, const Query& q, const std::string& baseUrl,
                     std::string_view openProjects);
// The dictionary of one user, or null when there is none.
nlohmann::json userDict(Connection& db, std::int64_t userId, UserView view, const std::string& baseUrl);

// The dictionary of the project in a row of kProjectColumns, written as text.
void writeBooking(JsonText& out, const Query& q);
nlohmann::json bookingDict(Connection& db, std::int64_t projectId);

// The lists of one user, each read in one snapshot with a fixed number of statements, however long it is.
// Every project the user takes part in (as demander, provider or applicant), newest first, as
// {provider, demander, booking, applicants}; the user's own entries carry the payment identifiers, which the
// projects screen reads before an acceptance.
nlohmann::json bookingsOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl);
// [{sender, unread_messages, last_message}], latest first, without blocked partners.
nlohmann::json conversationsOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl);
// [{provider}]
nlohmann::json favouritesOfUser(Connection& db, std::int64_t userId, const std::string& baseUrl);
nlohmann::json categoriesList(Connection& db);

// The sign-in payload, {user (own, with the session token), bookings, messages, favourites, categories},
// written straight as text from seven statements, however much the account holds.
void writeSignInPayload(JsonText& out, Connection& db, std::int64_t userId, const std::string& token,
                        const std::string& baseUrl);
// {"response": the sign-in payload}
std::string signInReply(Connection& db, std::int64_t userId, const std::string& token,
                        const std::string& baseUrl);

// "blue", "bronze", "silver", "gold" by the money paid through the user's projects; null below the first.
const char* badgeName(std::int64_t paidCents);

std::string mediaUrl(const std::string& baseUrl, const std::optional<std::string>& path);
// Deletes an upload by its stored "/media/..." path; anything else is left alone.
void removeMediaFile(const std::string& dataDir, const std::optional<std::string>& path);

// Whether the user is talent; nothing when there is no such user.
std::optional<bool> userIsProvider(Connection& db, std::int64_t userId);
inline bool userExists(Connection& db, std::int64_t userId) {
  return userIsProvider(db, userId).has_value();
}
// True when either user has blocked the other.
bool blockedEitherWay(Connection& db, std::int64_t a, std::int64_t b);

// Whole days since 1970 (UTC) for a time in seconds.
std::int64_t dayOf(double seconds);
// Adds to one of the daily figures of a user (column name from a fixed list).
void addDailyFigure(Connection& db, std::int64_t userId, const char* column, std::int64_t amount,
                    double when);

}  // namespace hvb
