// Accounts and projects placed by their ZIP codes, from the directory built
// from the zipcodes data (the app's own).

#include <cmath>

#include "BackendFixture.h"
#include "Db.h"
#include "Geo.h"

namespace {

struct Place {
  const char* zip;
  const char* city;
  const char* state;
  double latitude;
  double longitude;
};

// Across the country and beyond the demo cities, the codes with leading zeros
// among them; the places as the zipcodes data has them.
const Place kPlaces[] = {
    {"00501", "Holtsville", "NY", 40.8154, -73.0451}, {"01001", "Agawam", "MA", 42.0702, -72.6227},
    {"03301", "Concord", "NH", 43.2185, -71.5277},    {"04609", "Bar Harbor", "ME", 44.3738, -68.2448},
    {"05401", "Burlington", "VT", 44.484, -73.2199},  {"06103", "Hartford", "CT", 41.7672, -72.676},
    {"08608", "Trenton", "NJ", 40.2204, -74.7622},    {"39201", "Jackson", "MS", 32.2935, -90.1867},
    {"57501", "Pierre", "SD", 44.3695, -100.3211},    {"59601", "Helena", "MT", 46.6131, -112.0213},
    {"82001", "Cheyenne", "WY", 41.1437, -104.7962},  {"96813", "Honolulu", "HI", 21.3179, -157.8521},
    {"99501", "Anchorage", "AK", 61.2116, -149.8761}, {"99950", "Ketchikan", "AK", 55.3422, -131.6478},
    {"00601", "Adjuntas", "PR", 18.16, -66.72},
};

// Not in the directory: never issued, out of range, and military mail (no place).
const char* const kUnknownZips[] = {"00000", "99999", "09001"};

::testing::AssertionResult isAt(const Json& record, const Place& place) {
  const double lat = record.value("latitude", 0.0), lon = record.value("longitude", 0.0);
  if (std::abs(lat - place.latitude) > 1e-6 || std::abs(lon - place.longitude) > 1e-6)
    return ::testing::AssertionFailure() << place.zip << " at " << lat << ", " << lon;
  if (record.contains("user_city") &&
      (record["user_city"] != place.city || record.value("state", std::string()) != place.state))
    return ::testing::AssertionFailure()
           << place.zip << " in " << record["user_city"] << ", " << record["state"];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult hasNoPlace(const Json& record) {
  if (record.value("latitude", 1.0) != 0.0 || record.value("longitude", 1.0) != 0.0 ||
      record.value("user_city", std::string("?")) != "")
    return ::testing::AssertionFailure() << record.dump();
  return ::testing::AssertionSuccess();
}

}  // namespace

class PlacesTest : public BackendTest {
 protected:
  // A client or a talent signed up with `zip`; the sign-up's user record.
  Json signUpAt(const std::string& email, const std::string& zip, bool provider = false,
                const std::string& mode = "address") {
    db().exec("INSERT OR IGNORE INTO categories(id, name) VALUES (1, 'Design')");
    const Fields fields = signUpForm(email, provider, "secret-1", "New Person", zip, mode);
    Json reply = post("user/signup", fields);
    EXPECT_TRUE(isSuccess(reply)) << zip << " " << reply.dump();
    return reply.contains("response") ? reply["response"]["user"] : Json::object();
  }

  Json details(const Json& user, const Fields& attributes) {
    Fields fields{{"user_id", std::to_string(user["id"].get<std::int64_t>())}, {"token", user["token"]}};
    fields.insert(fields.end(), attributes.begin(), attributes.end());
    Json reply = post("user/set_details", fields);
    EXPECT_TRUE(isSuccess(reply)) << reply.dump();
    return reply.contains("response") ? reply["response"] : Json::object();
  }

  hvb::Connection& db() { return m_server->database().connection(); }
};

TEST_F(PlacesTest, TheDirectoryKnowsEveryCodeOfTheTableAndNoneOfTheUnknown) {
  for (const Place& place : kPlaces) {
    const auto found = hvb::placeOfPostalCode(place.zip);
    ASSERT_TRUE(found) << place.zip;
    EXPECT_EQ(found->city, place.city);
    EXPECT_EQ(found->state, place.state);
    EXPECT_NEAR(found->latitude, place.latitude, 1e-9);
    EXPECT_NEAR(found->longitude, place.longitude, 1e-9);
  }
  for (const char* zip : kUnknownZips) EXPECT_FALSE(hvb::placeOfPostalCode(zip)) << zip;
  // ZIP+4 is its five-digit code; any other text is none.
  EXPECT_EQ(hvb::placeOfPostalCode("99501-1234")->city, "Anchorage");
  for (const char* text : {"", "9950", "995011", "99501-12", "99501 1234", "9950a", "-99501"})
    EXPECT_FALSE(hvb::placeOfPostalCode(text)) << text;
}

TEST_F(PlacesTest, ASignUpIsPlacedAtItsZipAndFoundAroundIt) {
  int n = 0;
  for (const Place& place : kPlaces) {
    // Clients and talent, whichever mode the app chose: the ZIP code is the place until the app sends one.
    const bool provider = n % 2 == 1;
    const std::string mode = n % 3 == 0 ? "current_location" : "address";
    const Json user = signUpAt("new" + std::to_string(n++) + "@example.com", place.zip, provider, mode);
    EXPECT_TRUE(isAt(user, place));
    Json around = get("users/search_users", {{"lat", std::to_string(place.latitude)},
                                             {"lon", std::to_string(place.longitude)},
                                             {"radius", "80.5"},
                                             {"type", provider ? "provider" : "demander"}});
    bool found = false;
    for (const Json& u : around["response"]) found = found || u["id"] == user["id"];
    EXPECT_TRUE(found) << place.zip;
  }
  EXPECT_TRUE(isAt(signUpAt("plus4@example.com", "99501-1234"), kPlaces[12]));
}

TEST_F(PlacesTest, ASignUpWithAZipTheDirectoryDoesNotKnowIsKeptWithoutAPlace) {
  int n = 0;
  for (const char* zip : kUnknownZips) {
    const Json user = signUpAt("unknown" + std::to_string(n++) + "@example.com", zip);
    EXPECT_TRUE(hasNoPlace(user)) << zip;
    EXPECT_EQ(user["zip"], zip);
  }
}

TEST_F(PlacesTest, AChangedZipPlacesAnAccountWhosePlaceCameFromItsZip) {
  const Place& helena = kPlaces[9];
  const Place& honolulu = kPlaces[11];
  const Place& agawam = kPlaces[1];

  // "address": the new ZIP code is the place; one the directory does not know leaves it.
  Json byZip = signUpAt("zip@example.com", "10001");
  EXPECT_TRUE(isAt(details(byZip, {{"attr[zip]", helena.zip}}), helena));
  EXPECT_TRUE(isAt(details(byZip, {{"attr[zip]", "99999"}, {"attr[name]", "Still Here"}}), helena));
  EXPECT_TRUE(isAt(details(byZip, {{"attr[zip]", agawam.zip}}), agawam));

  // A device's position stays when the ZIP code changes; a place that was the old ZIP code's moves.
  Json device = signUpAt("device@example.com", "10001", true, "current_location");
  details(device, {{"attr[latitude]", "47.606209"},
                   {"attr[longitude]", "-122.332071"},
                   {"attr[user_city]", "Seattle"},
                   {"attr[state]", "WA"}});
  const Json kept = details(device, {{"attr[zip]", honolulu.zip}});
  EXPECT_DOUBLE_EQ(kept["latitude"].get<double>(), 47.606209);
  EXPECT_EQ(kept["user_city"], "Seattle");
  Json fromZip = signUpAt("fromzip@example.com", helena.zip, true, "current_location");
  EXPECT_TRUE(isAt(details(fromZip, {{"attr[zip]", honolulu.zip}}), honolulu));

  // An account without a place gets one from a known ZIP code, whatever its mode.
  Json none = signUpAt("none@example.com", "00000", false, "current_location");
  EXPECT_TRUE(isAt(details(none, {{"attr[zip]", agawam.zip}}), agawam));

  // A position given with the ZIP code is the one kept, and so are a city and state given with it.
  const Json given = details(
      byZip,
      {{"attr[zip]", honolulu.zip}, {"attr[latitude]", "21.300000"}, {"attr[longitude]", "-157.800000"}});
  EXPECT_DOUBLE_EQ(given["latitude"].get<double>(), 21.3);
  EXPECT_EQ(given["zip"], honolulu.zip);
  const Json named = details(byZip, {{"attr[zip]", helena.zip}, {"attr[user_city]", "East Helena"}});
  EXPECT_DOUBLE_EQ(named["latitude"].get<double>(), helena.latitude);
  EXPECT_EQ(named["user_city"], "East Helena");
  EXPECT_EQ(named["state"], helena.state);

  // A change that names no ZIP code leaves the place alone.
  EXPECT_TRUE(isAt(details(fromZip, {{"attr[location_mode]", "address"}}), honolulu));
}

TEST_F(PlacesTest, APostedProjectWithoutAPositionIsPlacedAtItsZip) {
  Account client = signUp("client@example.com", false);
  ASSERT_TRUE(isSuccess(post(
      "user/set_credit_card",
      {{"user_id", std::to_string(client.id)}, {"token", client.token}, {"stripe_token", cardToken()}})));
  db().exec("INSERT OR IGNORE INTO categories(id, name) VALUES (1, 'Design')");
  auto postAt = [&](const std::string& zip, Fields position = {}) {
    Fields fields = projectForm(client, zip);
    fields.insert(fields.end(), position.begin(), position.end());
    Json reply = post("booking/create", fields);
    EXPECT_TRUE(isSuccess(reply)) << zip << " " << reply.dump();
    return reply.contains("response") ? reply["response"] : Json::object();
  };
  for (const Place& place : kPlaces) EXPECT_TRUE(isAt(postAt(place.zip), place));
  // A position that the app found is kept; an unknown ZIP without one leaves the project without a place.
  const Json given = postAt(kPlaces[0].zip, {{"latitude", "40.800000"}, {"longitude", "-73.000000"}});
  EXPECT_DOUBLE_EQ(given["latitude"].get<double>(), 40.8);
  for (const char* zip : kUnknownZips) {
    const Json project = postAt(zip);
    EXPECT_EQ(project["latitude"], 0.0) << zip;
    EXPECT_EQ(project["longitude"], 0.0) << zip;
  }
}
