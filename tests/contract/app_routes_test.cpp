// The app's request types against the backend's route table, in one program:
// a path, method or access changed on one side only fails here.

#include <gtest/gtest.h>

#include <QUrl>

#include <concepts>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Routes.h"
#include "app/HVBooking.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVAgreementRequests.h"
#include "app/requests/HVDirectionsRequests.h"
#include "app/requests/HVFavouriteRequests.h"
#include "app/requests/HVMessageRequests.h"
#include "app/requests/HVProfileRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVSearchRequests.h"
#include "platform/storage/Settings.h"

namespace {

const HVCredentials kUser{42, QStringLiteral("t0k&n")};
const QUrl kBackend(QStringLiteral("http://127.0.0.1:8765"));

// A type that names the user it speaks for itself (the account being signed
// in, or the one a screen edits) instead of taking the session's.
template <class R>
concept CarriesItsUser = requires(R& request) {
  { request.user } -> std::same_as<HVCredentials&>;
};

// What a request type declares and sends, for the signed-in kUser.
struct Sent {
  std::string type;
  std::string declaredPath;  // kPath as written (empty for a type with an address of its own)
  std::string path;          // the backend path it reaches, without the leading "/"
  QUrl address;              // where it goes
  HVMethod method = HVMethod::Get;
  // Speaks for a signed-in user: kSignIn Required, or a type carrying its own
  // user's credentials (kSignIn None, as the sender adds none). None and
  // Optional (the search names a signed-in user but sends no token) speak for
  // nobody.
  bool speaksForUser = false;
  std::map<std::string, std::string> parameters;
};

template <HVRequestType R>
Sent sent(const char* type, R request = {}) {
  if constexpr (CarriesItsUser<R>) request.user = kUser;
  Sent s;
  s.type = type;
  s.declaredPath = R::kPath.toString().toStdString();
  // A type with an address of its own goes, by default, to the backend's stand-in of that service.
  if constexpr (HVAddressedRequest<R>) {
    s.address = R::serviceAddress(halvery::Settings::defaults(kBackend), kBackend);
  } else {
    s.address = kBackend.resolved(QUrl(R::kPath.toString()));
  }
  s.path = s.address.path().mid(1).toStdString();
  s.method = R::kMethod;
  s.speaksForUser = R::kSignIn == HVSignIn::Required || CarriesItsUser<R>;
  for (const auto& [name, value] : request.parameters(kUser))
    s.parameters[name.toStdString()] = value.toStdString();
  return s;
}

#define HV_SENT(T) sent<T>(#T)

// Every request type of app/requests/. The first test holds this list against
// the structs that declare a kPath in those headers, read from the source tree
// when it runs, so a type added there and not here fails it, and the app keeps
// no registry for a test's sake. A type list shared with the wire tables would
// not do: they hold values, and a type forgotten in both would pass both.
const std::vector<Sent>& requestTypes() {
  static const std::vector<Sent> types = {
      HV_SENT(HVUserSignIn),
      HV_SENT(HVUserLinkedInSignIn),
      HV_SENT(HVUserSignup),
      HV_SENT(HVUserLinkedInSignup),
      HV_SENT(HVUserCheckLinkedInUser),
      HV_SENT(HVGetInfo),
      HV_SENT(HVUserSetDeviceToken),
      HV_SENT(HVUserLogout),
      HV_SENT(HVUserDestroy),
      HV_SENT(HVUserFindLinkedInConnections),
      HV_SENT(HVUserShow),
      HV_SENT(HVUserSetBankAccount),
      HV_SENT(HVUserSetCreditCard),
      HV_SENT(HVUserSetDetails),
      HV_SENT(HVStatsShow),
      HV_SENT(HVUserSetAvatar),
      HV_SENT(HVUserSetVideo),
      HV_SENT(HVNDAShow),
      HV_SENT(HVNDACreate),
      HV_SENT(HVNDAAccept),
      HV_SENT(HVDirections),
      HV_SENT(HVFavouritesList),
      HV_SENT(HVFavouriteCreate),
      HV_SENT(HVFavouriteDestroy),
      HV_SENT(HVMessagesList),
      HV_SENT(HVMessagesConversation),
      HV_SENT(HVMessagesViewed),
      HV_SENT(HVMessageCreate),
      HV_SENT(HVMessagesGetUnread),
      HV_SENT(HVMessagesBlockUser),
      HV_SENT(HVUserReviews),
      HV_SENT(HVIncrementProfileViews),
      HV_SENT(HVIncrementVideoViews),
      HV_SENT(HVBookingsListAll),
      // A hire; a post goes to the same path for the same user.
      sent<HVBookingCreate>("HVBookingCreate", {HVBookingCreate::Hire{}}),
      HV_SENT(HVBookingAddApplicant),
      HV_SENT(HVBookingHireApplicant),
      HV_SENT(HVBookingDestroy),
      HV_SENT(HVBookingAccept),
      HV_SENT(HVBookingReject),
      HV_SENT(HVBookingComplete),
      HV_SENT(HVBookingRateProvider),
      HV_SENT(HVBookingRateDemander),
      HV_SENT(HVSearchUsers),
      HV_SENT(HVSchoolsSearch),
  };
  return types;
}

// Routes that no request type sends: the stand-ins of outside services that
// the app's own clients reach through a settings address, whose default is the
// stand-in.
struct Own {
  std::string path;
  QUrl halvery::Settings::*setting;
  const char* why;
};
const std::vector<Own> kBackendsOwn = {
    {"dev/stripe/v1/tokens", &halvery::Settings::paymentTokenURL, "the card client's token service"},
    {"dev/linkedin/oauth/v2/authorization", &halvery::Settings::linkedInAuthorizationURL,
     "LinkedIn's sign-in page, opened in the browser"},
    {"dev/linkedin/oauth/v2/accessToken", &halvery::Settings::linkedInTokenURL,
     "the LinkedIn client's token exchange"},
};

// The development stand-ins, which the backend serves (with --dev) from a table of their own.
hvb::RouteTable devRoutes() {
  hvb::RouteTable routes;
  hvb::addDevRoutes(routes);
  return routes;
}

// Each struct of app/requests/*.h that declares a kPath, with the path as written.
std::map<std::string, std::string> declaredInSources() {
  const std::regex structLine(R"(^\s*struct\s+(\w+))");
  const std::regex pathLine(R"re(\bkPath\s*=\s*u"([^"]*)")re");
  const std::regex commentLine(R"(^\s*//)");
  std::map<std::string, std::string> declared;
  for (const auto& entry : std::filesystem::directory_iterator(HALVERY_SOURCE_DIR "/app/requests")) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line, current;
    std::smatch match;
    while (std::getline(in, line)) {
      if (std::regex_search(line, commentLine)) continue;
      if (std::regex_search(line, match, structLine)) current = match[1];
      if (std::regex_search(line, match, pathLine)) declared[current] = match[1];
    }
  }
  return declared;
}

TEST(AppAndBackend, TheListHoldsEveryRequestTypeOfTheApp) {
  const std::map<std::string, std::string> declared = declaredInSources();
  ASSERT_FALSE(declared.empty()) << "no request types under " << HALVERY_SOURCE_DIR "/app/requests";
  std::map<std::string, std::string> listed;
  for (const Sent& s : requestTypes()) listed[s.type] = s.declaredPath;
  for (const auto& [type, path] : declared) {
    const auto entry = listed.find(type);
    if (entry == listed.end())
      ADD_FAILURE() << type << " (\"" << path << "\") is missing from requestTypes()";
    else
      EXPECT_EQ(entry->second, path) << type;
  }
  for (const auto& [type, path] : listed)
    EXPECT_TRUE(declared.count(type)) << type << " declares no kPath in app/requests";
}

// A type's path is served, with its method; a type that speaks for a user goes
// to a route that needs a session (SignedIn, or SignedInAs that user) and sends
// the token, every other to a route open to anyone and sends none. A route
// that acts for the user named by parameters gets them all, one naming them.
TEST(AppAndBackend, EveryRequestGoesToARouteThatTakesItsMethodAndAccess) {
  const hvb::RouteTable api = hvb::apiRoutes();
  const hvb::RouteTable dev = devRoutes();
  for (const Sent& s : requestTypes()) {
    SCOPED_TRACE(s.type + " " + s.path);
    EXPECT_EQ(s.address.adjusted(QUrl::RemovePath), kBackend) << "sent away from the backend";
    // The backend serves the contract without --dev: only an address of the app's own may reach a stand-in.
    const hvb::RouteTable& table = s.declaredPath.empty() ? dev : api;
    const auto route = table.find(s.path);
    if (route == table.end()) {
      ADD_FAILURE() << "the backend serves no such path";
      continue;
    }
    const hvb::Route& r = route->second;
    EXPECT_TRUE(r.methods & (s.method == HVMethod::Post ? hvb::kPost : hvb::kGet)) << "method refused";
    const bool needsSession = r.access.kind != hvb::Access::Anyone;
    EXPECT_EQ(s.speaksForUser, needsSession) << "declared access differs from the route's";
    EXPECT_EQ(s.parameters.count("token") == 1, needsSession)
        << (needsSession ? "sends no token to a route that needs a session"
                         : "sends a token to a route open to anyone");
    if (r.access.kind != hvb::Access::SignedInAs) continue;
    bool named = false;
    for (const std::string& acting : r.access.actingUser) {
      const auto sentParameter = s.parameters.find(acting);
      if (sentParameter == s.parameters.end()) {
        ADD_FAILURE() << "the route reads the acting user from \"" << acting << "\", not sent";
        continue;
      }
      named = named || sentParameter->second == std::to_string(kUser.userID);
    }
    EXPECT_TRUE(named) << "no parameter the route reads names the signed-in user";
  }
}

TEST(AppAndBackend, EveryRouteIsSentByTheAppOrIsTheBackendsOwn) {
  const hvb::RouteTable api = hvb::apiRoutes();
  const hvb::RouteTable dev = devRoutes();
  std::map<std::string, std::string> routes;  // path -> who sends it
  for (const hvb::RouteTable* table : {&api, &dev})
    for (const auto& [path, route] : *table) routes[path];
  for (const Sent& s : requestTypes()) {
    const auto route = routes.find(s.path);
    if (route != routes.end()) route->second = s.type;
  }
  const halvery::Settings defaults = halvery::Settings::defaults(kBackend);
  for (const Own& own : kBackendsOwn) {
    SCOPED_TRACE(own.path);
    const auto route = routes.find(own.path);
    if (route == routes.end()) {
      ADD_FAILURE() << "listed as the backend's own, but not served";
      continue;
    }
    if (!route->second.empty()) ADD_FAILURE() << "listed as the backend's own, but sent by " << route->second;
    EXPECT_EQ((defaults.*own.setting).toString().toStdString(),
              kBackend.toString().toStdString() + "/" + own.path)
        << "not the default address of " << own.why;
    route->second = own.why;
  }
  for (const auto& [path, sender] : routes)
    if (sender.empty())
      ADD_FAILURE() << path << " is sent by no request type and not listed as the backend's own";
}

}  // namespace
