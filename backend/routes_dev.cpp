// Development stand-ins of the outside services, served only with --dev. They answer in the formats
// of those services, not in the backend's envelope.
#include <httplib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <regex>

#include "Api.h"
#include "Auth.h"
#include "Db.h"
#include "Geo.h"
#include "LinkedIn.h"
#include "Routes.h"

using nlohmann::json;

namespace hvb {

namespace {

// Parses "lat,lon", e.g. "40.7,-74.0". A missing comma, an unparsable half, or a value outside
// -90..90 or -180..180 gives nothing.
std::optional<std::pair<double, double>> parseLatLon(const std::string& text) {
  auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto lat = parseNumber(text.substr(0, comma));
  auto lon = parseNumber(text.substr(comma + 1));
  if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) return std::nullopt;
  return std::make_pair(*lat, *lon);
}

// Answers in a directions-service shape. Either bad end gives 400 with INVALID_REQUEST; otherwise
// one route whose polyline is encodePolyline of nine points.
json directions(Context& ctx) {
  auto origin = parseLatLon(ctx.params.raw("origin").value_or(""));
  auto destination = parseLatLon(ctx.params.raw("destination").value_or(""));
  if (!origin || !destination) {
    ctx.response.status = 400;
    return {{"status", "INVALID_REQUEST"}, {"routes", json::array()}};
  }
  // A gently bent line through a few points stands in for the road.
  std::vector<std::pair<double, double>> points;
  const int steps = 8;
  for (int i = 0; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    // The bend is 0 at t = 0, nearly 0 at t = 1 and 0.02 at t = 0.5. It is added to latitude and
    // subtracted from longitude, so the line starts and ends at the given points.
    double bend = 0.02 * std::sin(t * M_PI);
    points.emplace_back(origin->first + (destination->first - origin->first) * t + bend,
                        origin->second + (destination->second - origin->second) * t - bend);
  }
  return {{"status", "OK"},
          {"routes", json::array({{{"overview_polyline", {{"points", encodePolyline(points)}}}}})}};
}

// Error body in the card service's format, with the HTTP status set on the response.
json cardError(Context& ctx, int status, const std::string& type, const std::string& message) {
  ctx.response.status = status;
  return {{"error", {{"type", type}, {"message", message}}}};
}

// Checks digits from the rightmost one, doubling every second digit and subtracting 9 when the
// double exceeds 9. Example "59": 9, then 5 doubled is 10, minus 9 is 1, for a sum of 10, which is
// valid. Expects digits only, as stripeTokens ensures first.
bool luhn(const std::string& digits) {
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// Called only with 12 to 19 digits, so both prefixes exist. A number starting "2221" is MasterCard
// by the four-digit range, one starting "65" is Discover.
std::string brandOf(const std::string& number) {
  if (number[0] == '4') return "Visa";
  int two = std::stoi(number.substr(0, 2)), four = std::stoi(number.substr(0, 4));
  if ((two >= 51 && two <= 55) || (four >= 2221 && four <= 2720)) return "MasterCard";
  if (two == 34 || two == 37) return "American Express";
  if (number.rfind("6011", 0) == 0 || two == 65) return "Discover";
  return "Unknown";
}

json stripeTokens(Context& ctx) {
  std::string auth = ctx.request.get_header_value("Authorization");
  // Any non-empty bearer key is accepted; only its presence is checked.
  if (auth.rfind("Bearer ", 0) != 0 || auth.size() <= 7)
    return cardError(ctx, 401, "invalid_request_error", "You did not provide an API key.");
  std::string number = ctx.params.raw("card[number]").value_or("");
  std::string cvc = ctx.params.raw("card[cvc]").value_or("");
  std::string month = ctx.params.raw("card[exp_month]").value_or("");
  std::string year = ctx.params.raw("card[exp_year]").value_or("");
  // Spaces are dropped first, so grouped input such as "1234 5678 …" is read as one run of digits.
  number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
  static const std::regex digits12to19("^[0-9]{12,19}$"), cvcShape("^[0-9]{3,4}$");
  if (!std::regex_match(number, digits12to19) || !luhn(number))
    return cardError(ctx, 402, "card_error", "Your card number is incorrect.");
  auto m = parseInteger(month), y = parseInteger(year);
  if (!m || *m < 1 || *m > 12)
    return cardError(ctx, 402, "card_error", "Your card's expiration month is invalid.");
  if (!y || *y < 0 || *y > 9999)
    return cardError(ctx, 402, "card_error", "Your card's expiration year is invalid.");
  // Two-digit years are read as 20xx: 27 gives 2027.
  std::int64_t fullYear = *y < 100 ? 2000 + *y : *y;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // A card expires only after its month ends; the current month and year still pass.
  if (fullYear < tm.tm_year + 1900 || (fullYear == tm.tm_year + 1900 && *m < tm.tm_mon + 1))
    return cardError(ctx, 402, "card_error", "Your card has expired.");
  if (!std::regex_match(cvc, cvcShape))
    return cardError(ctx, 402, "card_error", "Your card's security code is invalid.");
  // This one number is always declined, after it passes every format check.
  if (number == "4000000000000002") return cardError(ctx, 402, "card_error", "Your card was declined.");
  std::string id = "tok_" + randomHex(12);
  // Only the brand and the last four digits are stored with the token; the CVC and expiry are not
  // kept.
  std::string last4 = number.substr(number.size() - 4), brand = brandOf(number);
  ctx.db
      .query("INSERT INTO card_tokens(id, brand, last4, created_at) VALUES (?, ?, ?, ?)", id, brand, last4,
             nowSeconds())
      .run();
  return {{"id", id},
          {"object", "token"},
          {"card", {{"last4", last4}, {"brand", brand}, {"exp_month", *m}, {"exp_year", fullYear}}}};
}

// Only loopback pages may receive codes from this stand-in.
bool isLoopbackRedirect(const std::string& uri) {
  static const std::regex shape(R"(^http://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?(/[^\s#]*)?$)");
  return uri.size() < 500 && std::regex_match(uri, shape);
}

// Escapes the five characters that matter in HTML text and attribute values, so names and links
// can go into the picker page.
std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Percent-encodes every byte except letters, digits and -._~. A space becomes %20, from 32 >> 4 =
// 2 and 32 & 15 = 0.
std::string urlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

json oauthError(Context& ctx, const std::string& error, const std::string& description) {
  ctx.response.status = 400;
  return {{"error", error}, {"error_description", description}};
}

// Without an account parameter it answers a page that lists the demo profiles, each linking back
// to this route with the same parameters plus account. With an account it issues a code and
// redirects.
json linkedinAuthorize(Context& ctx) {
  std::string responseType = ctx.params.raw("response_type").value_or("");
  std::string clientId = ctx.params.raw("client_id").value_or("");
  std::string redirect = ctx.params.raw("redirect_uri").value_or("");
  std::string state = ctx.params.raw("state").value_or("");
  if (responseType != "code")
    return oauthError(ctx, "unsupported_response_type", "response_type must be code");
  if (clientId.empty() || clientId.size() > 100)
    return oauthError(ctx, "invalid_request", "client_id is missing");
  if (!isLoopbackRedirect(redirect))
    return oauthError(ctx, "invalid_request", "redirect_uri must be an http address on this machine");
  if (state.size() > 500) return oauthError(ctx, "invalid_request", "state is too long");
  auto account = ctx.params.raw("account");
  if (!account) {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in with LinkedIn "
        "(development)</title>"
        "</head><body><h1>Sign in with LinkedIn</h1><p>Development stand-in: choose a demo account.</p><ul>";
    for (const auto& profile : linkedInProfiles()) {
      std::string href =
          "/dev/linkedin/oauth/v2/authorization?response_type=code&client_id=" + urlEncode(clientId) +
          "&redirect_uri=" + urlEncode(redirect) + "&state=" + urlEncode(state) +
          "&scope=" + urlEncode(ctx.params.raw("scope").value_or("")) +
          "&account=" + urlEncode(profile.account);
      page += "<li><a href=\"" + htmlEscape(href) + "\">" + htmlEscape(profile.name) + " (" +
              htmlEscape(profile.account) + ")</a></li>";
    }
    page += "</ul></body></html>";
    ctx.response.status = 200;
    ctx.response.set_content(page, "text/html; charset=utf-8");
    return nullptr;
  }
  if (!linkedInProfileForAccount(*account)) return oauthError(ctx, "invalid_request", "unknown account");
  // Only the digest of the code is stored; the plain code travels only in the redirect.
  std::string code = "code_" + randomHex(16);
  ctx.db
      .query(
          "INSERT INTO oauth_codes(code_hash, account, client_id, redirect_uri, created_at) VALUES (?, ?, ?, "
          "?, ?)",
          tokenDigest(code), *account, clientId, redirect, nowSeconds())
      .run();
  std::string location = redirect + (redirect.find('?') == std::string::npos ? "?" : "&") +
                         "code=" + urlEncode(code) + "&state=" + urlEncode(state);
  ctx.response.status = 302;
  ctx.response.set_header("Location", location);
  ctx.response.set_content("", "text/plain");
  return nullptr;
}

// Exchanges a code for a token. Any non-empty client_secret is accepted, but client_id and
// redirect_uri must equal those stored with the code.
json linkedinAccessToken(Context& ctx) {
  if (ctx.params.raw("grant_type").value_or("") != "authorization_code")
    return oauthError(ctx, "unsupported_grant_type", "grant_type must be authorization_code");
  std::string code = ctx.params.raw("code").value_or("");
  std::string redirect = ctx.params.raw("redirect_uri").value_or("");
  std::string clientId = ctx.params.raw("client_id").value_or("");
  if (ctx.params.raw("client_secret").value_or("").empty())
    return oauthError(ctx, "invalid_client", "client_secret is missing");
  enum class C { Account, ClientId, RedirectUri, CreatedAt, Used, Count };
  static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
      {C::Account, "account"},
      {C::ClientId, "client_id"},
      {C::RedirectUri, "redirect_uri"},
      {C::CreatedAt, "created_at"},
      {C::Used, "used"},
  }};
  static_assert(columnsInOrder(kSelect));
  static const std::string sql = "SELECT " + selectList(kSelect) + " FROM oauth_codes WHERE code_hash = ?";
  Transaction tx(ctx.db);
  auto q = ctx.db.query(sql, tokenDigest(code));
  // A code is refused once marked used, or when more than 600 seconds have passed since it was
  // created.
  if (!q.next() || q.integer(C::Used) || q.real(C::CreatedAt) + 600 < nowSeconds())
    return oauthError(ctx, "invalid_grant", "The authorization code is not valid.");
  if (q.text(C::ClientId) != clientId || q.text(C::RedirectUri) != redirect)
    return oauthError(ctx, "invalid_grant", "The code was issued to another client or redirect_uri.");
  std::string account = q.text(C::Account);
  // Marking the code used and issuing the token happen in the read's transaction, so one code
  // yields at most one token.
  ctx.db.query("UPDATE oauth_codes SET used = 1 WHERE code_hash = ?", tokenDigest(code)).run();
  std::string token = issueLinkedInToken(ctx.db, account);
  tx.commit();
  return {{"access_token", token}, {"expires_in", kLinkedInTokenLifetime}};
}

}  // namespace

void addDevRoutes(RouteTable& routes) {
  routes["dev/directions/json"] = {kGetOrPost, anyone(), directions};
  // A card number and a client secret come in a form body only.
  routes["dev/stripe/v1/tokens"] = {kPost, anyone(), stripeTokens};
  routes["dev/linkedin/oauth/v2/authorization"] = {kGetOrPost, anyone(), linkedinAuthorize};
  routes["dev/linkedin/oauth/v2/accessToken"] = {kPost, anyone(), linkedinAccessToken};
}

}  // namespace hvb
