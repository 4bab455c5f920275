/*
 * Handles the account routes: e-mail and LinkedIn sign-in and sign-up, profile edits, bank and
 * card details, deletion and view counters, all registered by addAccountRoutes with their access
 * rule. Handlers read request fields through ctx.params, collecting validation errors and calling
 * check before writing. Multi-step writes run inside a Transaction. Each sign-in or sign-up that
 * succeeds issues a session and writes the sign-in payload into ctx.replyText. Passwords are
 * hashed before the transaction opens, while e-mail and LinkedIn uniqueness are checked inside it
 * by createAccountFromParams.
 */
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

#include "Accounts.h"
#include "Api.h"
#include "Auth.h"
#include "Config.h"
#include "Db.h"
#include "Geo.h"
#include "JsonText.h"
#include "LinkedIn.h"
#include "Payments.h"
#include "Routes.h"
#include "Views.h"

using nlohmann::json;

namespace hvb {

namespace {

// Upper bound for the long free-text profile fields; short text fields use 200 instead.
constexpr std::size_t kLongText = 5000;
// Byte lengths of the raw password accepted by passwordParam; signin applies only the upper one.
constexpr std::size_t kMinPassword = 5;
constexpr std::size_t kMaxPassword = 200;

// Five digits with an optional four-digit suffix: "12345" and "12345-6789" pass, "1234" and
// "12345-67" fail.
bool isZip(const std::string& zip) {
  static const std::regex shape("^[0-9]{5}(-[0-9]{4})?$");
  return std::regex_match(zip, shape);
}

// The table name is spliced into the SQL text; callers in this file pass only the literals
// "schools" and "categories". True when a row with that id exists.
bool exists(Connection& db, const char* table, std::int64_t id) {
  std::string sql = std::string("SELECT 1 FROM ") + table + " WHERE id = ?";
  return db.query(sql, id).next();
}

// Returns the raw password only when it is 5 to 200 bytes long. Missing or empty input adds an
// error only when required, so an optional password simply yields nothing.
std::optional<std::string> passwordParam(Params& p, const std::string& name, bool required) {
  auto value = p.raw(name);
  if (!value || value->empty()) {
    if (required) p.addError("Please enter your password.");
    return std::nullopt;
  }
  if (value->size() < kMinPassword || value->size() > kMaxPassword) {
    p.addError("Please enter a valid password (5 to 200 characters).");
    return std::nullopt;
  }
  return value;
}

// Reads a number typed by the user ("25", "25.50") as whole units.
std::optional<std::int64_t> typedWhole(Params& p, const std::string& name, std::int64_t max, bool required) {
  auto value = p.raw(name);
  if (!value || value->empty()) {
    if (required) p.addError("\"" + name + "\" is missing.");
    return std::nullopt;
  }
  auto number = parseNumber(*value);
  if (!number || *number < 0 || *number > static_cast<double>(max)) {
    p.addError("\"" + name + "\" must be a number between 0 and " + std::to_string(max) + ".");
    return std::nullopt;
  }
  // The fraction is cut off, not rounded: "25.50" parses to 25.5 and gives 25, and "99.9" with max
  // 100 gives 99.
  return static_cast<std::int64_t>(*number);
}

// The stored addresses of the user's photo and video.
std::vector<std::optional<std::string>> userMedia(Connection& db, std::int64_t userId) {
  enum class C { AvatarPath, VideoPath, Count };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::AvatarPath, "avatar_path"},
      {C::VideoPath, "video_path"},
  }};
  static_assert(columnsInOrder(kSelect));
  static const std::string sql = "SELECT " + selectList(kSelect) + " FROM users WHERE id = ?";
  auto q = db.query(sql, userId);
  // An unknown user gives an empty vector, so a caller removing media files removes none.
  if (!q.next()) return {};
  return {q.optText(C::AvatarPath), q.optText(C::VideoPath)};
}

// Answers with the sign-in payload, written straight as text.
json signedIn(Context& ctx, std::int64_t userId, const std::string& token) {
  ctx.replyText = signInReply(ctx.db, userId, token, ctx.baseUrl);
  // The null result leaves the answer to ctx.replyText, as checkLinkedinUser also does.
  return nullptr;
}

json signin(Context& ctx) {
  std::string email = ctx.params.text("email", 254);
  auto password = ctx.params.raw("password");
  if (!password || password->empty()) ctx.params.addError("Please enter your password.");
  ctx.params.check();
  // An over-long password is refused with the same message as a wrong one, before any lookup or
  // hashing.
  if (password->size() > kMaxPassword) refuse(401, "The e-mail address or password is not correct.");
  std::int64_t userId = 0;
  std::optional<std::string> hash;
  {
    enum class C { Id, PasswordHash, Count };
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
        {C::Id, "id"},
        {C::PasswordHash, "password_hash"},
    }};
    static_assert(columnsInOrder(kSelect));
    static const std::string sql = "SELECT " + selectList(kSelect) + " FROM users WHERE email = ?";
    auto q = ctx.db.query(sql, email);
    if (q.next()) {
      userId = q.integer(C::Id);
      hash = q.optText(C::PasswordHash);
    }
  }
  // An unknown e-mail, or an account stored without a password hash, still runs burnPasswordCheck
  // and then gets the same 401 as a wrong password.
  if (!hash) {
    burnPasswordCheck(*password);
    refuse(401, "The e-mail address or password is not correct.");
  }
  // Attempts are admitted for the found account before the password is verified. They are cleared
  // only after a match, in the same transaction that issues the session.
  admitSignInAttempt(ctx, userId);
  if (!verifyPassword(*hash, *password)) refuse(401, "The e-mail address or password is not correct.");
  Transaction tx(ctx.db);
  clearSignInAttempts(ctx.db, userId);
  std::string token = issueSession(ctx.db, userId);
  tx.commit();
  return signedIn(ctx, userId, token);
}

json signup(Context& ctx) {
  Params& p = ctx.params;
  std::string email = p.text("email", 254);
  if (!email.empty() && !isValidEmail(email)) p.addError("Please enter a valid e-mail address.");
  auto password = passwordParam(p, "password", true);
  auto confirmation = p.raw("password_confirmation");
  // A missing confirmation counts as a mismatch. The comparison is skipped when the password
  // itself was rejected, so only one password error is shown.
  if (password && (!confirmation || *confirmation != *password))
    p.addError("Please make sure your passwords match.");
  p.check();
  // The hash is computed before the transaction opens; the new account and its session are then
  // committed together.
  std::string hash = hashPassword(*password);
  Transaction tx(ctx.db);
  std::int64_t userId = createAccountFromParams(ctx, email, hash, std::nullopt);
  std::string token = issueSession(ctx.db, userId);
  tx.commit();
  return signedIn(ctx, userId, token);
}

json logout(Context& ctx) {
  // Hands the token sent with this request to revokeSession and always answers with an empty
  // object.
  revokeSession(ctx.db, *ctx.params.raw("token"));
  return json::object();
}

json getInfo(Context& ctx) {
  return {{"categories", categoriesList(ctx.db)}};
}

json showUser(Context& ctx) {
  return {{"user", userDict(ctx.db, ctx.userId, UserView::Own, ctx.baseUrl)}};
}

json setDeviceToken(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  std::string device = ctx.params.text("device_token", 200);
  static const std::regex shape("^[A-Za-z0-9:_\\-]+$");
  // Allows letters, digits, colon, underscore and hyphen. An empty value skips the check and is
  // written as is, replacing any stored token.
  if (!device.empty() && !std::regex_match(device, shape))
    ctx.params.addError("\"device_token\" contains characters that are not allowed.");
  ctx.params.check();
  ctx.db.query("UPDATE users SET device_token = ? WHERE id = ?", device, userId).run();
  return json::object();
}

// One editable account field: its attr[...] name, column and kind.
struct Attribute {
  const char* name;
  // Column written by setDetails; it equals name except for password, which goes to password_hash.
  const char* column;
  // Picks the validation branch in setDetails. For Latitude, Longitude, Zip and Mode it also sets
  // the role of the change in placeAtChangedZip.
  enum Kind {
    Text,
    LongText,
    Name,
    Zip,
    Mode,
    Latitude,
    Longitude,
    Rate,
    Years,
    School,
    Category,
    Password
  } kind;
};

// The names accepted inside attr[...] by setDetails. A name outside this table is rejected there,
// and attributeNamed throws for it.
const Attribute kAttributes[] = {
    {"latitude", "latitude", Attribute::Latitude},
    {"longitude", "longitude", Attribute::Longitude},
    {"location_mode", "location_mode", Attribute::Mode},
    {"user_city", "user_city", Attribute::Text},
    {"state", "state", Attribute::Text},
    {"zip", "zip", Attribute::Zip},
    {"hourly_rate", "hourly_rate", Attribute::Rate},
    {"name", "name", Attribute::Name},
    {"skills", "skills", Attribute::LongText},
    {"category_id", "category_id", Attribute::Category},
    {"years_in_industry", "years_in_industry", Attribute::Years},
    {"school_id", "school_id", Attribute::School},
    {"experience", "experience", Attribute::LongText},
    {"description", "description", Attribute::LongText},
    {"summary", "summary", Attribute::LongText},
    {"portfolio", "portfolio", Attribute::Text},
    {"company_name", "company_name", Attribute::Text},
    {"company_description", "company_description", Attribute::LongText},
    {"password", "password_hash", Attribute::Password},
};

// One validated update for setDetails. For a password the value holds the plain text until it is
// replaced by its hash just before the transaction.
struct Change {
  const Attribute* attribute;
  json value;  // string, number or null
};

const Attribute& attributeNamed(std::string_view name) {
  // Linear lookup by name; placeAtChangedZip passes only names listed in kAttributes.
  for (const auto& a : kAttributes)
    if (name == a.name) return a;
  throw std::logic_error("no such attribute");
}

// A ZIP code that a change gives places the account there, unless the change gives a position itself:
// always for an account placed by its ZIP code ("address"), and otherwise only while its place is none
// or its old ZIP code's own, so that a position that came from the device stays. A code that the
// directory does not know leaves the place as it is.
void placeAtChangedZip(Connection& db, std::int64_t userId, std::vector<Change>& changes) {
  const Change* zip = nullptr;
  std::optional<std::string> mode;
  bool givesCity = false, givesState = false;
  for (const auto& change : changes) {
    const std::string_view name = change.attribute->name;
    if (change.attribute->kind == Attribute::Latitude || change.attribute->kind == Attribute::Longitude)
      return;
    if (change.attribute->kind == Attribute::Zip) zip = &change;
    // A mode given in the same request takes precedence over the stored one in the test below.
    if (change.attribute->kind == Attribute::Mode) mode = change.value.get<std::string>();
    givesCity = givesCity || name == "user_city";
    givesState = givesState || name == "state";
  }
  if (!zip) return;
  const auto place = placeOfPostalCode(zip->value.get<std::string>());
  if (!place) return;
  enum class C { Mode, Latitude, Longitude, Zip, Count };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::Mode, "location_mode"},
      {C::Latitude, "latitude"},
      {C::Longitude, "longitude"},
      {C::Zip, "zip"},
  }};
  static_assert(columnsInOrder(kSelect));
  static const std::string sql = "SELECT " + selectList(kSelect) + " FROM users WHERE id = ?";
  auto stored = db.query(sql, userId);
  if (!stored.next()) return;
  const double latitude = stored.real(C::Latitude), longitude = stored.real(C::Longitude);
  // Example: a current_location account stored at 40.1, -75.2 from its device, whose old ZIP code
  // lies at 40.0, -75.0, keeps its position. Stored at exactly the old code's point, or at 0, 0,
  // it moves to the new code.
  bool placedByZip = mode.value_or(stored.text(C::Mode)) == "address" || (latitude == 0 && longitude == 0);
  if (!placedByZip) {
    const auto old = placeOfPostalCode(stored.optText(C::Zip).value_or(""));
    placedByZip =
        old && std::abs(old->latitude - latitude) < 1e-6 && std::abs(old->longitude - longitude) < 1e-6;
  }
  if (!placedByZip) return;
  // These added changes are written by setDetails's update loop, in the same transaction as the
  // ZIP code itself.
  changes.push_back({&attributeNamed("latitude"), place->latitude});
  changes.push_back({&attributeNamed("longitude"), place->longitude});
  if (!givesCity) changes.push_back({&attributeNamed("user_city"), place->city});
  if (!givesState) changes.push_back({&attributeNamed("state"), place->state});
}

json setDetails(Context& ctx) {
  Params& p = ctx.params;
  const std::int64_t userId = ctx.userId;
  std::vector<Change> changes;
  for (const auto& [key, value] : p.all()) {
    // Fields not named attr[...] are ignored here.
    if (key.rfind("attr[", 0) != 0) continue;
    // "attr[]" is 6 characters and is rejected; "attr[name]" gives substr(5, 4), which is "name".
    if (key.size() < 7 || key.back() != ']') {
      p.addError("\"" + key.substr(0, 40) + "\" is not a field of an account.");
      continue;
    }
    std::string name = key.substr(5, key.size() - 6);
    const Attribute* attribute = nullptr;
    for (const auto& a : kAttributes)
      if (name == a.name) attribute = &a;
    if (!attribute) {
      p.addError("\"" + key.substr(0, 40) + "\" is not a field that can be changed.");
      continue;
    }
    switch (attribute->kind) {
      case Attribute::Text:
      case Attribute::LongText:
      case Attribute::Name: {
        // Long-text kinds allow kLongText characters, the others 200. Only a name may not be
        // emptied.
        auto text = p.optText(key, attribute->kind == Attribute::LongText ? kLongText : 200);
        if (!text) continue;
        if (attribute->kind == Attribute::Name && text->empty()) {
          p.addError("Please enter your name.");
          continue;
        }
        changes.push_back({attribute, *text});
        break;
      }
      case Attribute::Zip:
        if (!isZip(value)) {
          p.addError("Please enter a valid zip.");
          continue;
        }
        changes.push_back({attribute, value});
        break;
      case Attribute::Mode:
        if (value != "current_location" && value != "address") {
          p.addError("\"attr[location_mode]\" must be current_location or address.");
          continue;
        }
        changes.push_back({attribute, value});
        break;
      case Attribute::Latitude:
      case Attribute::Longitude: {
        // Latitude must lie in -90..90 and longitude in -180..180.
        double limit = attribute->kind == Attribute::Latitude ? 90 : 180;
        auto number = p.optNumber(key, -limit, limit);
        if (number) changes.push_back({attribute, *number});
        break;
      }
      case Attribute::Rate:
      case Attribute::Years: {
        // hourly_rate is a whole number up to 100000 and years_in_industry up to 100, both
        // required once the field is sent.
        auto whole = typedWhole(p, key, attribute->kind == Attribute::Rate ? 100000 : 100, true);
        if (whole) changes.push_back({attribute, *whole});
        break;
      }
      case Attribute::School:
      case Attribute::Category: {
        // Empty or "0" clears the link by storing NULL instead of looking up an id.
        if (value.empty() || value == "0") {
          changes.push_back({attribute, nullptr});
          break;
        }
        auto id = p.optId(key);
        if (!id) continue;
        const char* table = attribute->kind == Attribute::School ? "schools" : "categories";
        if (!exists(ctx.db, table, *id)) {
          p.addError(attribute->kind == Attribute::School ? "Please choose a school from the list."
                                                          : "Please choose an industry from the list.");
          continue;
        }
        changes.push_back({attribute, *id});
        break;
      }
      case Attribute::Password: {
        auto password = passwordParam(p, key, true);
        if (password) changes.push_back({attribute, *password});
        break;
      }
    }
  }
  p.check();
  // Hash outside the write lock: Argon2id takes a while on purpose.
  for (auto& change : changes)
    if (change.attribute->kind == Attribute::Password)
      change.value = hashPassword(change.value.get<std::string>());

  Transaction tx(ctx.db);
  // Runs inside the transaction, so the stored mode and position it reads belong to the same write
  // as the changes it adds.
  placeAtChangedZip(ctx.db, userId, changes);
  for (const auto& change : changes) {
    // The column name comes from kAttributes, not from the request key.
    std::string sql = std::string("UPDATE users SET ") + change.attribute->column + " = ? WHERE id = ?";
    auto q = ctx.db.query(sql, userId);  // value bound below
    // Parameter 1 is rebound according to the JSON kind. A latitude of 40.5 binds as a double, an
    // hourly rate of 25 as an int64, and a cleared school as NULL.
    if (change.value.is_null()) {
      q.bind(1, nullptr);
    } else if (change.value.is_string()) {
      q.bind(1, change.value.get<std::string>());
    } else if (change.value.is_number_integer()) {
      q.bind(1, change.value.get<std::int64_t>());
    } else {
      q.bind(1, change.value.get<double>());
    }
    q.bind(2, userId);
    q.run();
    // Sessions are matched by token digest, so the session that made this request survives the
    // password change.
    if (change.attribute->kind == Attribute::Password) {
      // A new password ends every other session of the account.
      ctx.db
          .query("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?", userId,
                 tokenDigest(*ctx.params.raw("token")))
          .run();
    }
  }
  tx.commit();
  // Answers with the account as stored after the commit, including any position placed by ZIP
  // code.
  return userDict(ctx.db, userId, UserView::Own, ctx.baseUrl);
}

json destroyUser(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  Transaction tx(ctx.db);
  // Media paths are read before the row is deleted, because they go with it.
  const auto media = userMedia(ctx.db, userId);
  // Held charges of the user's unfinished projects are let go; the ledger keeps the rows.
  ctx.db
      .query(
          "UPDATE payments SET status = 'void', released_at = ? WHERE status = 'held' AND "
          "(demander_id = ?2 OR provider_id = ?2)",
          nowSeconds(), userId)
      .run();
  // In the update above, the release time binds as ?1 and userId fills both ?2 slots, so held
  // charges where the user is either party are voided. The sessions and the user row then go in
  // the same transaction.
  revokeAllSessions(ctx.db, userId);
  ctx.db.query("DELETE FROM users WHERE id = ?", userId).run();
  tx.commit();
  // Only once the account is gone: a deletion that fails keeps them.
  for (const auto& path : media) removeMediaFile(ctx.config.dataDir, path);
  return json::object();
}

json setBankAccount(Context& ctx) {
  Params& p = ctx.params;
  const std::int64_t userId = ctx.userId;
  std::string name = p.text("name", 200);
  std::string type = p.text("type", 20);
  std::string routing = p.text("routing_number", 20);
  std::string account = p.text("account_number", 30);
  if (!type.empty() && type != "individual" && type != "corporation")
    p.addError("Please choose individual or corporation as the account type.");
  static const std::regex routingShape("^[0-9]{9}$"), accountShape("^[0-9]{4,17}$");
  if (!routing.empty() && !std::regex_match(routing, routingShape))
    p.addError("Please enter a valid routing number (9 digits).");
  if (!account.empty() && !std::regex_match(account, accountShape))
    p.addError("Please enter a valid account number (4 to 17 digits).");
  // COALESCE keeps a recipient id already stored; the freshly generated rp_ id is used only when
  // the column is NULL.
  p.check();
  // Only the last four digits of the account number are kept.
  ctx.db
      .query(
          "UPDATE users SET stripe_recipient_id = COALESCE(stripe_recipient_id, ?), bank_holder_name = ?, "
          "bank_type = ?, bank_routing_number = ?, bank_account_last4 = ? WHERE id = ?",
          "rp_" + randomHex(7), name, type, routing, account.substr(account.size() - 4), userId)
      .run();
  return json::object();
}

json setCreditCard(Context& ctx) {
  std::string token = ctx.params.text("stripe_token", 100);
  ctx.params.check();
  Transaction tx(ctx.db);
  // The card token is attached inside the transaction, which commits only after attachCardToken
  // returns.
  attachCardToken(ctx, ctx.userId, token);
  tx.commit();
  return json::object();
}

// The column name is spliced into the SQL; the routes pass only profile_views or video_views. A
// changes() count of 0 means that no user has the id.
json incrementViews(Context& ctx, const char* column) {
  std::int64_t userId = ctx.params.id("user_id");
  ctx.params.check();
  Transaction tx(ctx.db);
  std::string sql = std::string("UPDATE users SET ") + column + " = " + column + " + 1 WHERE id = ?";
  ctx.db.query(sql, userId).run();
  if (ctx.db.changes() == 0) refuse(404, "This user does not exist.");
  // The same increment goes into the day's figure at nowSeconds, in the same transaction as the
  // counter.
  addDailyFigure(ctx.db, userId, column, 1, nowSeconds());
  tx.commit();
  return json::object();
}

// LinkedIn ---------------------------------------------------------------------------------------

const LinkedInProfile& requireLinkedInProfile(Context& ctx) {
  std::string accessToken = ctx.params.text("access_token", 200);
  ctx.params.check();
  const LinkedInProfile* profile = linkedInProfileForToken(ctx.db, accessToken);
  if (!profile) refuse(401, "The LinkedIn sign-in has expired. Please sign in with LinkedIn again.");
  return *profile;
}

std::optional<std::int64_t> userWithLinkedIn(Connection& db, const std::string& linkedinId) {
  auto q = db.query("SELECT id FROM users WHERE linkedin_id = ?", linkedinId);
  if (!q.next()) return std::nullopt;
  return q.integer(0);
}

// Signs in by LinkedIn token alone, without a password. An unregistered profile is refused with
// 404 rather than created.
json linkedinSignin(Context& ctx) {
  const LinkedInProfile& profile = requireLinkedInProfile(ctx);
  auto userId = userWithLinkedIn(ctx.db, profile.linkedinId);
  if (!userId) refuse(404, "This LinkedIn account is not registered. Please sign up first.");
  Transaction tx(ctx.db);
  std::string token = issueSession(ctx.db, *userId);
  tx.commit();
  return signedIn(ctx, *userId, token);
}

json checkLinkedinUser(Context& ctx) {
  const LinkedInProfile& profile = requireLinkedInProfile(ctx);
  auto userId = userWithLinkedIn(ctx.db, profile.linkedinId);
  // A registered profile is signed in at once. Otherwise the profile fields come back, without a
  // session, to prefill the sign-up form.
  if (userId) {
    Transaction tx(ctx.db);
    std::string token = issueSession(ctx.db, *userId);
    tx.commit();
    // {"response": {"data": payload, "registered": true}}, the payload written as text.
    JsonText out(ctx.replyText);
    out.beginObject().key("response").beginObject().key("data");
    writeSignInPayload(out, ctx.db, *userId, token, ctx.baseUrl);
    out.key("registered").boolean(true).endObject().endObject();
    return nullptr;
  }
  return {{"registered", false},
          {"data",
           {{"email", profile.email},
            {"name", profile.name},
            {"description", profile.description},
            {"experience", profile.experience},
            // Null when the profile has no rate, so the sign-up form leaves the field empty.
            {"hourly_rate", profile.hourlyRate > 0 ? json(profile.hourlyRate) : json(nullptr)},
            {"summary", profile.summary},
            {"linkedin_id", profile.linkedinId}}}};
}

json linkedinSignup(Context& ctx) {
  Params& p = ctx.params;
  std::string linkedinId = p.text("id", 100);
  std::string email = p.text("email", 254);
  if (!email.empty() && !isValidEmail(email)) p.addError("Please enter a valid e-mail address.");
  auto password = passwordParam(p, "password", false);
  // The password is optional here; when one is given, a missing confirmation compares unequal to
  // it and fails.
  if (password && p.raw("password_confirmation") != password)
    p.addError("Please make sure your passwords match.");
  const LinkedInProfile& profile = requireLinkedInProfile(ctx);  // checks the collected errors too
  // The posted id must equal the one behind the access token, so a token cannot create an account
  // for another profile.
  if (linkedinId != profile.linkedinId) refuse(403, "This LinkedIn profile does not belong to the sign-in.");
  std::optional<std::string> hash;
  // Without a password the account is stored with a NULL hash, and signin refuses such an account
  // like an unknown e-mail.
  if (password) hash = hashPassword(*password);
  Transaction tx(ctx.db);
  std::int64_t userId = createAccountFromParams(ctx, email, hash, profile.linkedinId);
  std::string token = issueSession(ctx.db, userId);
  tx.commit();
  return signedIn(ctx, userId, token);
}

json findLinkedinConnections(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  auto accessToken = ctx.params.optText("access_token", 200);
  ctx.params.check();
  json ids = json::array();
  // E-mail accounts have no LinkedIn token: they simply have no connections.
  const LinkedInProfile* profile = accessToken ? linkedInProfileForToken(ctx.db, *accessToken) : nullptr;
  if (!profile) return ids;
  // A connection yields an id only when it belongs to a registered account other than the caller;
  // unregistered connections are skipped.
  for (const auto& connection : profile->connections) {
    auto q = ctx.db.query("SELECT id FROM users WHERE linkedin_id = ? AND id <> ?", connection, userId);
    if (q.next()) ids.push_back(q.integer(0));
  }
  return ids;
}

}  // namespace

bool isValidEmail(const std::string& email) {
  static const std::regex shape(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
  return email.size() <= 254 && std::regex_match(email, shape) && isCleanText(email);
}

std::int64_t createAccountFromParams(Context& ctx, const std::string& email,
                                     const std::optional<std::string>& passwordHash,
                                     const std::optional<std::string>& linkedinId) {
  Params& p = ctx.params;
  // is_provider picks the field set: providers read the talent fields, with rate and years
  // required, while clients read company fields and an optional category.
  bool provider = p.flag("is_provider");
  std::string mode = p.text("location_mode", 30);
  if (!mode.empty() && mode != "current_location" && mode != "address")
    p.addError("\"location_mode\" must be current_location or address.");
  std::string name = p.text("name", 200);
  std::string zip = p.text("zip", 10);
  if (!zip.empty() && !isZip(zip)) p.addError("Please enter a valid zip.");
  std::optional<std::int64_t> categoryId, schoolId, hourlyRate, years;
  std::optional<std::string> skills, description, experience, summary, portfolio, companyName,
      companyDescription;
  if (provider) {
    categoryId = p.id("category_id");
    skills = p.text("skills", kLongText);
    hourlyRate = typedWhole(p, "hourly_rate", 100000, true);
    years = typedWhole(p, "years_in_industry", 100, true);
    description = p.text("description", kLongText);
    auto school = p.raw("school_id");
    if (school && !school->empty()) schoolId = p.optId("school_id");
    experience = p.optText("experience", kLongText);
    summary = p.optText("summary", kLongText);
    portfolio = p.optText("portfolio", 500);
  } else {
    companyDescription = p.optText("company_description", kLongText);
    companyName = p.optText("company_name", 200);
    auto category = p.raw("category_id");
    // For a client, an empty or "0" category means none.
    if (category && !category->empty() && *category != "0") categoryId = p.optId("category_id");
  }
  // A category id of 0 counts as none here, and the insert stores it as NULL.
  if (categoryId && *categoryId && !exists(ctx.db, "categories", *categoryId))
    p.addError("Please choose an industry from the list.");
  if (schoolId && !exists(ctx.db, "schools", *schoolId)) p.addError("Please choose a school from the list.");
  p.check();
  // The caller holds the write transaction, so no other sign-up can slip in between these checks and the
  // insert.
  if (ctx.db.query("SELECT 1 FROM users WHERE email = ?", email).next())
    refuse(409, "An account with this e-mail address already exists.");
  if (linkedinId && userWithLinkedIn(ctx.db, *linkedinId))
    refuse(409, "This LinkedIn account is already registered.");

  // Placed at its ZIP code until the app sends a place of its own; a code that the directory does not
  // know leaves the account without a place (0, 0), as the app leaves out a user without one.
  double latitude = 0, longitude = 0;
  std::string city, state;
  if (const auto place = placeOfPostalCode(zip)) {
    latitude = place->latitude;
    longitude = place->longitude;
    city = place->city;
    state = place->state;
  }
  ctx.db
      .query(
          "INSERT INTO users(email, password_hash, name, is_provider, location_mode, latitude, longitude, "
          "user_city, state, zip, description, summary, experience, skills, portfolio, hourly_rate, "
          "years_in_industry, school_id, category_id, company_name, company_description, linkedin_id, "
          "created_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          email, passwordHash, name, provider, mode, latitude, longitude, city, state, zip, description,
          summary, experience, skills, portfolio, hourlyRate.value_or(0), years.value_or(0), schoolId,
          categoryId && *categoryId ? categoryId : std::nullopt, companyName, companyDescription, linkedinId,
          nowSeconds())
      .run();
  // Returns the new row id, for which the caller issues a session before committing.
  return ctx.db.lastInsertId();
}

void addAccountRoutes(RouteTable& routes) {
  const Access self = signedInAs({"user_id"});
  // Passwords, LinkedIn access tokens, card tokens and bank numbers come in a form body only, never in an
  // address or a log line.
  routes["user/signin"] = {kPost, anyone(), signin};
  routes["user/signup"] = {kPost, anyone(), signup};
  routes["user/linkedin_signin"] = {kPost, anyone(), linkedinSignin};
  routes["user/linkedin_signup"] = {kPost, anyone(), linkedinSignup};
  routes["user/check_linkedin_user"] = {kPost, anyone(), checkLinkedinUser};
  routes["user/find_linkedin_connections"] = {kPost, self, findLinkedinConnections};
  routes["user/set_details"] = {kPost, self, setDetails};
  routes["user/set_bank_account"] = {kPost, self, setBankAccount};
  routes["user/set_credit_card"] = {kPost, self, setCreditCard};

  routes["get_info"] = {kGetOrPost, anyone(), getInfo};
  routes["user/logout"] = {kGetOrPost, self, logout};
  routes["user/show"] = {kGetOrPost, self, showUser};
  routes["user/set_device_token"] = {kGetOrPost, self, setDeviceToken};
  routes["user/destroy"] = {kGetOrPost, self, destroyUser};
  // The counter routes are open to anyone, and each binds a fixed column name, the only text
  // incrementViews splices into its SQL.
  routes["user/increment_profile_views"] = {
      kGetOrPost, anyone(), [](Context& ctx) { return incrementViews(ctx, "profile_views"); }};
  routes["user/increment_video_views"] = {kGetOrPost, anyone(),
                                          [](Context& ctx) { return incrementViews(ctx, "video_views"); }};
}

}  // namespace hvb
