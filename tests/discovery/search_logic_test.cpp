/*
 * Unit tests for the search logic with no server involved: search settings, the request
 * parameters, the filter over a reply's users, the ordering, the model that applies replies, and
 * the decoding of a reply body. Small helpers build users, settings and JSON replies, and pass
 * them through the same HVSearch, HVSearchModel and HVSearchUsers calls that the screen uses.
 * Ordering cases go through a fresh HVSearchModel, whose chosen sort key must be set before
 * results are filtered. The reply tests feed the same bytes both to the streaming decoder and to
 * the whole-document QJsonObject path, and require that the two give identical outcomes.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "app/HVBooking.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/RecordText.h"
#include "discovery/HVSearchModel.h"
#include "discovery/SearchSettings.h"
#include "platform/networking/HttpTransport.h"

namespace {

// Builds a user as a search reply would. Text that does not parse gives an empty object, so a typo
// in a test's JSON yields a user with no fields rather than a failure.
std::shared_ptr<HVUser> userFrom(const char* json) {
  return HVUser::initWithDictionary(QJsonDocument::fromJson(json).object());
}

std::shared_ptr<HVWorkCategory> category(int id) {
  auto c = std::make_shared<HVWorkCategory>();
  c->categoryID = id;
  return c;
}

std::shared_ptr<HVSchool> school(int id) {
  auto s = std::make_shared<HVSchool>();
  s->schoolID = id;
  return s;
}

// Wraps SearchSettings::initWithCategory with the keyword, category and school arguments
// defaulted, so a case only spells out the location and results types it is about.
std::shared_ptr<const SearchSettings> makeSearch(std::int32_t locationType, std::int32_t resultsType,
                                                 const QStringList& tags = {},
                                                 std::shared_ptr<HVWorkCategory> cat = nullptr,
                                                 std::shared_ptr<HVSchool> sch = nullptr) {
  return SearchSettings::initWithCategory(std::move(cat), std::move(sch), tags, locationType, resultsType);
}

// Flattens the request parameters in the order the request gives them, so a case can compare both
// the names and their order in a single string.
QString joined(const HVParameters& parameters) {
  QStringList pieces;
  for (const auto& [name, value] : parameters) pieces << name + QLatin1Char('=') + value;
  return pieces.join(QLatin1Char('&'));
}

// The signed-in user as the request sender names them to a request.
HVCredentials signedInAs(const HVUser* user) {
  // The token is a fixed placeholder, so the cases compare only which user ID reaches the
  // parameters; nullptr gives empty credentials for a visitor.
  return user ? HVCredentials{user->userID, QStringLiteral("token")} : HVCredentials{};
}

QStringList names(const QList<std::shared_ptr<HVUser>>& users) {
  QStringList list;
  for (const auto& u : users) list << u->fullName;
  return list;
}

QJsonArray replyList(const char* json) {
  return QJsonDocument::fromJson(json).array();
}

// The users of a reply whose "response" is `list`, as the search request decodes them.
QList<std::shared_ptr<HVUser>> decoded(const QJsonArray& list) {
  // Wraps the list under "response" because decode reads the users from that key.
  return HVSearchUsers::decode(QJsonObject{{"response", list}});
}

// What a search shows of a reply's users, unordered.
QList<std::shared_ptr<HVUser>> shown(QList<std::shared_ptr<HVUser>> users, const SearchSettings& settings,
                                     const HVUser* viewer) {
  // keepShown filters the list in place; the list is taken by value so the caller's copy stays as
  // decoded.
  HVSearch::keepShown(users, settings, viewer);
  return users;
}

}  // namespace

TEST(SearchSettings, SearchTermJoinsKeywordsWithSingleBlanks) {
  // Keywords are joined with one space between them, and no keywords gives an empty term.
  EXPECT_EQ(makeSearch(2, 3, {"logo", "design"})->searchTerm, "logo design");
  EXPECT_EQ(makeSearch(2, 3)->searchTerm, "");
}

TEST(SearchRequest, ParametersInOrderUnderTheirConditions) {
  auto signedIn = userFrom(R"({"id": 7, "latitude": 40.714353, "longitude": -74.005973})");
  auto user42 = userFrom(R"({"id": 42, "latitude": 1, "longitude": 2})");
  auto placeless = userFrom(R"({"id": 9, "latitude": 0, "longitude": 0})");
  struct Case {
    const char* what;
    std::shared_ptr<const SearchSettings> settings;
    const HVUser* user;
    QString expected;
  } cases[] = {
      {"visitor, start-up search", makeSearch(2, 3), nullptr, ""},
      {"signed in, start-up search", makeSearch(2, 3), user42.get(), "user_id=42"},
      {"current location, providers", makeSearch(1, 1), signedIn.get(),
       "lat=40.714353&lon=-74.005973&radius=80.5&type=provider&user_id=7"},
      // Without a place there is no current location to send (never 0, 0).
      {"current location, visitor", makeSearch(1, 3), nullptr, ""},
      {"current location, signed in without a place", makeSearch(1, 1), placeless.get(),
       "type=provider&user_id=9"},
      {"demanders, visitor", makeSearch(2, 2), nullptr, "type=demander"},
      {"no location button chosen", makeSearch(0, 1), nullptr, "type=provider"},
      {"keywords, school and category are not sent", makeSearch(2, 3, {"logo"}, category(3), school(9)),
       nullptr, ""},
      {"unknown kind asks for both", makeSearch(2, 0), nullptr, ""},
  };
  // Each case passes the same user both to build the request and as its credentials, so user_id
  // appears exactly when someone is signed in.
  for (const auto& c : cases)
    EXPECT_EQ(joined(HVSearch::searchRequest(*c.settings, c.user).parameters(signedInAs(c.user))), c.expected)
        << c.what;
}

TEST(SearchRequest, TheCurrentLocationNeedsASignedInUsersPlace) {
  auto placed = userFrom(R"({"id": 7, "latitude": 64.8378, "longitude": -147.7164})");
  auto placeless = userFrom(R"({"id": 9, "latitude": 0, "longitude": 0})");
  const auto around = makeSearch(1, 2, {"logo"});
  // With a place known, the same settings object comes back unchanged, not a copy.
  EXPECT_EQ(HVSearch::withKnownPlace(around, placed.get()), around);
  // A user at 0, 0 and no user at all are both treated as having no place.
  for (const HVUser* viewer : std::initializer_list<const HVUser*>{placeless.get(), nullptr}) {
    const auto everywhere = HVSearch::withKnownPlace(around, viewer);
    // Without a place, a current-location search becomes a new all-locations search that keeps the
    // results type and keywords.
    ASSERT_NE(everywhere, around);
    EXPECT_EQ(everywhere->locationType, SearchSettings::kAllLocations);
    EXPECT_EQ(everywhere->resultsType, 2);
    EXPECT_EQ(everywhere->tags, QStringList{"logo"});
  }
  const auto all = makeSearch(2, 3);
  // A search that is already over all locations needs no place, so it is returned as it is.
  EXPECT_EQ(HVSearch::withKnownPlace(all, placeless.get()), all);
}

TEST(SearchFilter, DropsNullsAndUsersWhoseCoordinatesSumToZero) {
  const auto settings = makeSearch(2, 3);
  // Each of the three entries is dropped: a null, a user at 0, 0, and a user at 45.5, -45.5, whose
  // coordinates sum to zero even though it is not at the origin.
  EXPECT_TRUE(shown(decoded(replyList(R"([null, {"id":1,"name":"A","latitude":0,"longitude":0},
      {"id":2,"name":"B","latitude":45.5,"longitude":-45.5}])")),
                    *settings, nullptr)
                  .isEmpty());
  const auto kept =
      shown(decoded(replyList(R"([{"id":3,"name":"C","latitude":0,"longitude":3}])")), *settings, nullptr);
  ASSERT_EQ(kept.size(), 1);
  // Measured from 0, 0 with nobody signed in: 3 degrees of longitude on the equator.
  ASSERT_TRUE(kept[0]->distanceFrom.has_value());
  // 3 degrees of longitude on the equator is about 3 × 69.1 ≈ 207 miles, so the distance comes out
  // in miles, within one.
  EXPECT_NEAR(*kept[0]->distanceFrom, 207, 1);
  // A missing "response" is an empty list.
  EXPECT_TRUE(HVSearchUsers::decode(QJsonObject{}).isEmpty());
}

// Both users have "logo" in their descriptions, but only the provider gets a hit count (1); the
// demander's hit count stays unset instead of 0.
TEST(SearchFilter, KeywordHitsOnlyForProviders) {
  const auto users =
      shown(decoded(replyList(
                R"([{"id":1,"name":"Pat","is_provider":1,"description":"logo","latitude":1,"longitude":1},
              {"id":2,"name":"Dee","is_provider":0,"description":"logo","latitude":1,"longitude":1}])")),
            *makeSearch(2, 3, {"logo"}), nullptr);
  ASSERT_EQ(users.size(), 2);
  EXPECT_EQ(users[0]->searchIncidences, 1);
  EXPECT_FALSE(users[1]->searchIncidences.has_value());
}

// Users made of the fields the ordering reads; the reply order is the order of the list.
struct Person {
  const char* name;
  bool provider = true;
  int category = 0;
  int schoolID = 0;
  int openProjects = -1;  // -1: no open-project list
  int years = 0;
  int rate = 0;
  double east = 0;  // degrees east of the viewer on the equator: distance order
};

QJsonArray reply(std::initializer_list<Person> people) {
  QJsonArray list;
  for (const auto& p : people) {
    // Every user gets ID 1, so only the name tells them apart. The latitude is 0.001 rather than 0
    // so that a user with east = 0 does not sum to zero and get filtered out.
    QJsonObject o{{"id", 1},
                  {"name", p.name},
                  {"is_provider", p.provider},
                  {"category_id", p.category},
                  {"school_id", p.schoolID},
                  {"years_in_industry", p.years},
                  {"hourly_rate", p.rate},
                  {"latitude", 0.001},
                  {"longitude", p.east},
                  {"description", QString::fromUtf8(p.name).toLower()}};
    // Only a count of 0 or more writes "open_bookings", so a count of 0 gives an empty list, which
    // is different from having no list.
    if (p.openProjects >= 0) {
      QJsonArray projects;
      for (int i = 0; i < p.openProjects; ++i) projects.append(QJsonObject{{"id", i}});
      o.insert("open_bookings", projects);
    }
    list.append(o);
  }
  return list;
}

// Each case names the expected order. The first case traces as follows: category 5 holds A and D,
// and distance puts D (0.05) before A (0.15). B comes last even though it is nearest, because its
// category misses.
TEST(SearchOrdering, KeysInPrecedence) {
  struct Case {
    const char* what;
    std::shared_ptr<const SearchSettings> settings;
    std::int32_t sortType;
    QJsonArray reply;
    QStringList expected;
  } cases[] = {
      {"category first, then distance",
       makeSearch(2, 3, {}, category(5)),
       HVSearch::kSortDistance,
       reply({{"A", true, 5, 0, -1, 0, 0, 0.15},
              {"B", true, 6, 0, -1, 0, 0, 0.01},
              {"D", true, 5, 0, -1, 0, 0, 0.05}}),
       {"D", "A", "B"}},
      {"providers before demanders without category and school",
       makeSearch(2, 3),
       HVSearch::kSortNone,
       reply({{"Dan", false}, {"Pia", true}, {"Dot", false}, {"Pol", true}}),
       {"Pia", "Pol", "Dan", "Dot"}},
      {"demander search: more open projects first, no list last",
       makeSearch(2, 2),
       HVSearch::kSortNone,
       reply({{"None", false, 0, 0, -1},
              {"One", false, 0, 0, 1},
              {"Empty", false, 0, 0, 0},
              {"Three", false, 0, 0, 3}}),
       {"Three", "One", "Empty", "None"}},
      {"open projects count only in demander searches",
       makeSearch(2, 3),
       HVSearch::kSortNone,
       reply({{"One", false, 0, 0, 1}, {"Three", false, 0, 0, 3}}),
       {"One", "Three"}},
      {"keyword hits, then cost highest first",
       makeSearch(2, 1, {"logo", "design"}),
       HVSearch::kSortCost,
       reply({{"logo cheap", true, 0, 0, -1, 0, 20},
              {"nothing", true, 0, 0, -1, 0, 90},
              {"logo design cheap", true, 0, 0, -1, 0, 20},
              {"logo dear", true, 0, 0, -1, 0, 80},
              {"logo design dear", true, 0, 0, -1, 0, 150}}),
       {"logo design dear", "logo design cheap", "logo dear", "logo cheap", "nothing"}},
      {"experience: fewest years first",
       makeSearch(2, 1),
       HVSearch::kSortExperience,
       reply({{"Twelve", true, 0, 0, -1, 12}, {"Zero", true, 0, 0, -1, 0}, {"Three", true, 0, 0, -1, 3}}),
       {"Zero", "Three", "Twelve"}},
      {"category beats school beats keywords",
       makeSearch(2, 1, {"logo"}, category(5), school(9)),
       HVSearch::kSortNone,
       reply({{"logo", true, 0, 9},
              {"plain", true, 0, 9},
              {"cat only", true, 5, 0},
              {"logo cat", true, 5, 0},
              {"cat school", true, 5, 9}}),
       {"cat school", "logo cat", "cat only", "logo", "plain"}},
      {"open projects beat school",
       makeSearch(2, 2, {}, nullptr, school(9)),
       HVSearch::kSortNone,
       reply({{"School", false, 0, 9, 1}, {"Two", false, 0, 0, 2}}),
       {"Two", "School"}},
      {"ties keep the reply order",
       makeSearch(2, 1),
       HVSearch::kSortCost,
       reply({{"First", true, 0, 0, -1, 0, 50}, {"Second", true, 0, 0, -1, 0, 50}}),
       {"First", "Second"}},
  };
  // A fresh model for each case, with sortResults called before filtering, so no sort key carries
  // over from one case to the next.
  for (const auto& c : cases) {
    HVSearchModel model;
    model.sortResults(c.sortType);
    EXPECT_EQ(names(model.filterSearchResults(decoded(c.reply), *c.settings, nullptr)), c.expected) << c.what;
  }
}

// Many users with keys of every sign and size, equal keys among them: the order is the one of
// the keys in precedence (category, open projects in demander searches, school, keyword hits,
// the picked key), equal users in reply order.
TEST(SearchOrdering, ManyUsersInTheOrderOfTheirKeys) {
  // A fixed seed makes the 3000 users, and so any failure, the same on every run.
  std::mt19937 random(19);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // These include signed zeros, which compare equal and so must keep reply order, as well as a
  // subnormal and both infinities.
  const double reals[] = {0.0, -0.0, 1.5, -1.5, 3, 40, 1e300, -1e300, 2.5e-310, -INFINITY, INFINITY};
  const std::shared_ptr<const SearchSettings> searches[] = {
      makeSearch(2, 3), makeSearch(2, 2, {}, category(5), school(9)), makeSearch(2, 1, {}, category(-7))};
  for (const auto& search : searches) {
    for (const std::int32_t sortType :
         {HVSearch::kSortNone, HVSearch::kSortExperience, HVSearch::kSortDistance, HVSearch::kSortCost}) {
      QList<std::shared_ptr<HVUser>> users;
      for (int i = 0; i < 3000; ++i) {
        auto user = std::make_shared<HVUser>();
        user->userID = i;
        // The expected key below casts to 32 bits, so 5 + 2^32 counts as a match for category 5,
        // just as the real ordering must treat it.
        user->userCategoryID = pick(3) == 0 ? 5 : (pick(2) ? -7 : std::int64_t{5} + (std::int64_t{1} << 32));
        user->userSchoolID = pick(2) ? 9 : 10;
        // Only the list's size is read, so pick(4) null bookings (0 to 3 of them) are enough; one
        // user in four gets no list at all.
        if (pick(4)) user->openBookings = QList<std::shared_ptr<HVBooking>>(pick(4));
        // Hit counts include negatives and both int limits. The expected key widens to 64 bits
        // before negating, so negating INT_MIN cannot overflow.
        const int hits[] = {0, 1, 2, 2, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
        if (pick(3)) user->searchIncidences = hits[pick(std::size(hits))];
        if (pick(5)) user->distanceFrom = pick(2) ? pick(40) : pick(3000);
        user->numberOfYearsInIndustry = reals[pick(std::size(reals))];
        user->hourlyRate = pick(2) ? pick(300) : -pick(300);
        users.append(std::move(user));
      }
      const auto keys = [&](const HVUser& u) {
        const auto miss = [](bool match) { return match ? 0 : 1; };
        // A key missing from a user (no open-project list, no hit count) takes the largest value,
        // so that user sorts after every user that has the key.
        const std::int64_t after = std::numeric_limits<std::int64_t>::max();
        double chosen = 0;
        if (sortType == HVSearch::kSortExperience) chosen = u.numberOfYearsInIndustry;
        // An unknown distance counts as infinitely far, and the rate is negated as a double, so
        // the highest rate comes first.
        if (sortType == HVSearch::kSortDistance) chosen = u.distanceFrom ? *u.distanceFrom : INFINITY;
        if (sortType == HVSearch::kSortCost) chosen = -static_cast<double>(u.hourlyRate);
        return std::tuple(
            search->settingsCategory
                ? miss(static_cast<std::int32_t>(u.userCategoryID) == search->settingsCategory->categoryID)
                : 0,
            search->resultsType != SearchSettings::kDemanders ? 0
            : u.openBookings                                  ? -u.openBookings->size()
                                                              : after,
            search->settingsSchool ? miss(u.userSchoolID == search->settingsSchool->schoolID) : 0,
            u.searchIncidences ? -std::int64_t{*u.searchIncidences} : after, chosen);
      };
      auto expected = users;
      // stable_sort keeps users with equal keys in reply order, which the real ordering must match
      // exactly.
      std::stable_sort(expected.begin(), expected.end(),
                       [&](const auto& a, const auto& b) { return keys(*a) < keys(*b); });
      HVSearch::orderUsers(users, *search, sortType);
      ASSERT_EQ(users, expected) << "results type " << search->resultsType << ", sort " << sortType;
    }
  }
}

// "Low" has 9 years and a rate of 10, while "High" has 1 year and a rate of 100. Both sorts
// therefore put High first, and the second apply shows that the last key picked (cost) is kept for
// later replies.
TEST(SearchModel, PickedSortKeyReordersShownResultsAndLaterSearches) {
  HVSearchModel model;
  const auto settings = makeSearch(2, 1);
  ASSERT_TRUE(
      model.applyUsers(model.beginSearch(settings),
                       decoded(reply({{"Low", true, 0, 0, -1, 9, 10}, {"High", true, 0, 0, -1, 1, 100}})),
                       *settings, nullptr));
  model.sortResults(HVSearch::kSortExperience);
  EXPECT_EQ(names(model.searchResults()), QStringList({"High", "Low"}));
  model.sortResults(HVSearch::kSortCost);
  EXPECT_EQ(names(model.searchResults()), QStringList({"High", "Low"}));
  EXPECT_EQ(model.sorting(), HVSearch::kSortCost);

  ASSERT_TRUE(
      model.applyUsers(model.beginSearch(settings),
                       decoded(reply({{"Cheap", true, 0, 0, -1, 0, 5}, {"Dear", true, 0, 0, -1, 0, 500}})),
                       *settings, nullptr));
  EXPECT_EQ(names(model.searchResults()), QStringList({"Dear", "Cheap"}));
}

TEST(SearchModel, OnlyTheLatestSearchesReplyIsApplied) {
  HVSearchModel model;
  const auto older = makeSearch(2, 1);
  const auto newer = makeSearch(2, 2);
  // Each beginSearch returns a new ticket, and only the last one given out is still accepted.
  const std::uint64_t olderTicket = model.beginSearch(older);
  const std::uint64_t newerTicket = model.beginSearch(newer);
  EXPECT_EQ(model.lastSearch(), newer);

  EXPECT_TRUE(model.applyUsers(newerTicket, decoded(reply({{"New", false}})), *newer, nullptr));
  // Arrives late: dropped.
  EXPECT_FALSE(model.applyUsers(olderTicket, decoded(reply({{"Old", true}})), *older, nullptr));
  EXPECT_EQ(names(model.searchResults()), QStringList({"New"}));

  // A reply without "response" empties the results.
  EXPECT_TRUE(
      model.applyUsers(model.beginSearch(newer), HVSearchUsers::decode(QJsonObject{}), *newer, nullptr));
  // Even a decode with no users is applied in full, so it empties the results and does not leave
  // the old ones in place.
  EXPECT_FALSE(model.hasResults());
}

// A list of a few users, and one long enough to be freed in memory order (its
// users shuffled out of it, as a search orders them, and a gap in it).
TEST(SearchModel, ReleasingUsersFreesThemOnlyFromTheirLastList) {
  // 20 users make a short list, while 3000 make one long enough to take the path that frees in
  // memory order.
  for (const int count : {20, 3000}) {
    QByteArray body = R"({"response":[)";
    for (int i = 0; i < count; ++i)
      body += QStringLiteral(R"(%1{"id":%2,"name":"Ann %2"})").arg(i ? "," : "").arg(i).toUtf8();
    auto users = HVRecordStream::usersOfReply(body + "]}").value();
    // Shuffling moves users away from their reply order, and the null set just after it leaves a
    // gap that releaseUsers must skip.
    std::shuffle(users.begin(), users.end(), std::mt19937(7));
    users[count / 2] = nullptr;
    std::vector<std::weak_ptr<HVUser>> all(users.begin(), users.end());
    // This extra reference stands for a screen that still shows the last user, so exactly one user
    // must outlive the release.
    const std::shared_ptr<HVUser> held = users.back();  // held by a screen
    QList<std::shared_ptr<HVUser>> copy = users;
    // Releasing a moved-in copy empties the copy only; the users in the original list are still
    // shared with it and stay intact.
    HVSearch::releaseUsers(std::move(copy));
    EXPECT_TRUE(copy.isEmpty());
    ASSERT_EQ(users.size(), count);
    EXPECT_EQ(users.front()->fullName, QStringLiteral("Ann %1").arg(users.front()->userID));
    HVSearch::releaseUsers(std::move(users));
    EXPECT_TRUE(users.isEmpty());
    // After the last list is released, only the held user is still alive; the null entry never had
    // a user to free.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& u) { return !u.expired(); }), 1) << count;
    EXPECT_EQ(held->fullName, QStringLiteral("Ann %1").arg(held->userID));
  }
}

TEST(SearchModel, NewViewerRemeasuresWithoutReordering) {
  HVSearchModel model;
  const auto settings = makeSearch(2, 1);
  model.sortResults(HVSearch::kSortDistance);
  ASSERT_TRUE(model.applyUsers(
      model.beginSearch(settings),
      decoded(reply({{"Near", true, 0, 0, -1, 0, 0, 0.01}, {"Far", true, 0, 0, -1, 0, 0, 1.0}})), *settings,
      nullptr));
  // The viewer stands where "Far" is, so Far's distance becomes 0 and Near's becomes about 0.99
  // degrees, more than 60 miles. The list still keeps its Near, Far order.
  auto viewer = userFrom(R"({"id": 1, "latitude": 0.001, "longitude": 1.0})");
  model.measureDistancesFrom(viewer.get());
  EXPECT_EQ(names(model.searchResults()), QStringList({"Near", "Far"}));
  EXPECT_EQ(model.searchResults()[1]->distanceFrom, 0);
  EXPECT_GT(*model.searchResults()[0]->distanceFrom, 60);

  // A viewer without a place has no distance to anyone: none is shown, and none orders.
  auto placeless = userFrom(R"({"id": 2, "latitude": 0, "longitude": 0})");
  // A viewer at 0, 0 clears every distance, and sorting by distance then leaves the order
  // unchanged.
  model.measureDistancesFrom(placeless.get());
  for (const auto& user : model.searchResults()) EXPECT_FALSE(user->distanceFrom.has_value());
  model.sortResults(HVSearch::kSortDistance);
  EXPECT_EQ(names(model.searchResults()), QStringList({"Near", "Far"}));
  const auto again = shown(decoded(replyList(R"([{"id":3,"name":"C","latitude":40,"longitude":-74}])")),
                           *settings, placeless.get());
  ASSERT_EQ(again.size(), 1);
  EXPECT_FALSE(again[0]->distanceFrom.has_value());
}

namespace {

using halvery_test::describe;

// What the app made of a reply before it had the streaming pass: the whole document as a QJsonObject.
QStringList treeOutcome(const halvery::HttpResult& result, const SearchSettings& settings,
                        const HVUser* viewer) {
  // Failures are shown as "errors:" followed by the texts, so that an error outcome and a user
  // list can be compared as a single QStringList.
  const HVReply reply = HVNetworkHandler::replyOf(result);
  if (!reply.object) return QStringList{QStringLiteral("errors:")} + reply.error.texts;
  QStringList users;
  for (const auto& u : shown(HVSearchUsers::decode(*reply.object), settings, viewer)) users << describe(*u);
  return users;
}

QStringList streamOutcome(const halvery::HttpResult& result, const SearchSettings& settings,
                          const HVUser* viewer) {
  // The streaming decoder returns either the users or its errors, in the same form as the tree
  // path above.
  HVOutcome<HVSearchUsers::Result> outcome = HVSearchUsers::decodeBody(result);
  if (!outcome) return QStringList{QStringLiteral("errors:")} + outcome.errors();
  QStringList users;
  for (const auto& u : shown(std::move(outcome).take(), settings, viewer)) users << describe(*u);
  return users;
}

}  // namespace

// The search reply is read in one streaming pass; whatever the bytes, the outcome
// is the tree's: the same users field for field, or the same error texts. Replies
// that the pass leaves to the tree are the unusual ones only.
TEST(SearchReply, StreamingPassGivesTheTreesOutcome) {
  // Keywords that appear in the first user's description and name, so the comparison also covers
  // the hit counts.
  const auto settings = makeSearch(2, 3, {"logo", "Lee"});
  auto viewer = userFrom(R"({"id": 7, "latitude": 40.7, "longitude": -74.0})");
  struct Case {
    const char* what;
    const char* body;
    bool streamed;  // read by the streaming pass itself
  } cases[] = {
      {"a full reply",
       R"({"response":[null,
          {"id":1,"name":"Ann Lee","email":"ann@example.com","is_provider":true,"location_mode":"address",
           "latitude":40.5,"longitude":-73.9,"user_city":"New York","state":"NY","zip":"10001",
           "description":"logo design","summary":null,"experience":"Ten years","skills":"logo, print",
           "portfolio":null,"hourly_rate":80,"years_in_industry":10,"school_id":9007199254740993,
           "school_name":"Pratt","category_id":3,"company_name":null,"company_description":null,
           "avatar_url":"http://127.0.0.1/media/a.jpg","video_url":null,"linkedin_id":null,
           "rate_provider":5,"rate_demander":0,"badge":"gold"},
          {"id":2,"name":"Dee","is_provider":false,"latitude":41,"longitude":-74.5,"rate_provider":1,
           "rate_demander":3,"open_bookings":[{"id":10,"title":"Logo","description":"A logo","budget":150.75,
           "due_date":null,"created_at":1399999999.25,"latitude":41,"longitude":-74.5,"ica_sent":false,
           "accepted":false,"rejected":false,"completed":false,"confirmed":false,"paid":false,"date_paid":null,
           "rate_provider":0,"rate_demander":0,"review_provider":null,"review_demander":null,
           "date_reviewed_provider":null,"date_reviewed_demander":"1400000000x","skills":"logo","zip":null,
           "category_id":null,"status":"open"}, 5, null, {"id":11}]},
          {"id":3,"name":"Nowhere","latitude":0,"longitude":0},
          {"id":"4x","name":"Zo\u00eb \u00c5ngstr\u00f6m \ud83d\ude00","latitude":-0,"longitude":1e-3,
           "unknown":{"nested":[1,{"deep":[true,false,null]}],"more":"\"quoted\""},
           "hourly_rate":1e300,"category_id":18446744073709551615,"years_in_industry":-2.5e-3},
          "not a user", 7, [1]]})",
       true},
      {"keys with escapes", R"({"response":[{"n\u0061me":"Esc Aped","latitude":1,"longitude":2}]})", true},
      // Left to the tree, which gives no users.
      {"no list", R"({"response":{"id":1}})", false},
      {"no response", R"({})", false},
      {"an empty list", R"({"response":[]})", true},
      {"another status", R"({"status":"ok","response":[{"name":"A","latitude":1,"longitude":1}]})", true},
      {"a failed envelope", R"({"status":"failed","errors":["Bad things","Worse"]})", false},
      {"a failed envelope without texts", R"({"response":[],"status":"failed"})", false},
      {"a list for a document", R"([1,2])", false},
      {"trailing garbage", R"({"response":[]} x)", false},
      {"nothing", "", false},
      {"a key given twice: the tree keeps the last",
       R"({"response":[{"name":"A","name":5,"latitude":1,"longitude":1}]})", false},
      {"response given twice", R"({"response":[{"name":"A","latitude":1,"longitude":1}],"response":[]})",
       false},
      {"a number only the tree takes", R"({"response":[{"name":"A","latitude":1.,"longitude":1}]})", false},
      {"a fault in a key no field takes", R"({"response":[{"name":"A","latitude":1,"longitude":1,"x":01}]})",
       false},
      {"a broken literal in a list", R"({"response":[{"name":"A","latitude":1,"longitude":1,"x":[tru]}]})",
       false},
      {"a lone surrogate", R"({"response":[{"name":"A\ud800","latitude":1,"longitude":1}]})", false},
      {"an unknown escape", R"({"response":[{"name":"A\q","latitude":1,"longitude":1}]})", false},
      {"cut short", R"({"response":[{"name":"A","latitude":1,"longitude":1})", false},
  };
  // The outcome must match the tree's for every body. The second check ties each case's streamed
  // flag to whether usersOfReply reads the body itself or leaves it to the tree.
  for (const auto& c : cases) {
    halvery::HttpResult result;
    result.statusCode = 200;
    result.body = QByteArray(c.body);
    EXPECT_EQ(streamOutcome(result, *settings, viewer.get()), treeOutcome(result, *settings, viewer.get()))
        << c.what;
    EXPECT_EQ(HVRecordStream::usersOfReply(result.body).has_value(), c.streamed) << c.what;
  }

  // A transport error takes precedence over the body: even a well-formed empty reply gives only
  // the error text.
  halvery::HttpResult unreachable;
  unreachable.error = QStringLiteral("Could not connect to the server.");
  unreachable.body = R"({"response":[]})";
  EXPECT_EQ(streamOutcome(unreachable, *settings, nullptr), QStringList({"errors:", unreachable.error}));
}

// The backend answers a search with at most 500 users: a reply with more fails as
// too large, whichever decoder reads it (nulls are no users).
TEST(SearchReply, MoreUsersThanTheBackendSendsFail) {
  const auto settings = makeSearch(2, 3);
  // `latitude` "1." is a number only the tree takes: such a reply is read as a QJsonObject.
  const auto reply = [](int users, int nulls, const char* latitude) {
    QByteArray body = R"({"response":[)";
    for (int i = 0; i < nulls; ++i) body += "null,";
    for (int i = 0; i < users; ++i) {
      body += R"({"id":)" + QByteArray::number(i + 1) + R"(,"name":"U","latitude":)" + latitude +
              R"(,"longitude":1},)";
    }
    // Drops the comma after the last element written, whether that element is a user or a null.
    body.chop(1);
    return body + "]}";
  };
  struct Case {
    const char* what;
    QByteArray body;
    qsizetype users;  // -1: fails as too large
  } cases[] = {
      {"as many as the backend sends", reply(500, 0, "1"), 500},
      {"one more", reply(501, 0, "1"), -1},
      {"as many, and nulls", reply(500, 1000, "1"), 500},
      {"as many, read as a tree", reply(500, 0, "1."), 500},
      {"one more, read as a tree", reply(501, 0, "1."), -1},
  };
  for (const Case& c : cases) {
    halvery::HttpResult result;
    result.statusCode = 200;
    result.body = c.body;
    const HVOutcome<HVSearchUsers::Result> outcome = HVSearchUsers::decodeBody(result);
    if (c.users < 0) {
      EXPECT_EQ(outcome.errors(), QStringList{halvery::tooLargeText()}) << c.what;
    } else {
      ASSERT_TRUE(outcome.ok()) << c.what << ": " << outcome.errors().join(' ').toStdString();
      EXPECT_EQ(shown(outcome.value(), *settings, nullptr).size(), c.users) << c.what;
    }
  }
}

// The network transport leaves room after a body, and the pass then reads the
// body where it stands, reading ahead into that room: what the room holds must
// change nothing, also for bodies cut short just before it.
TEST(SearchReply, RoomAfterTheBodyChangesNothing) {
  // Built directly with the named constants, so the keyword "Logo" has to match through the skills
  // field.
  const auto settings = SearchSettings::initWithCategory(
      nullptr, nullptr, {"Logo"}, SearchSettings::kAllLocations, SearchSettings::kProvidersAndDemanders);
  // One complete body, then bodies cut short at points where the decoder would read past the end:
  // inside an object, inside a string, after a key, and with nothing at all.
  const char* bodies[] = {
      R"({"response":[{"name":"A B","latitude":1.5,"longitude":2,"is_provider":true,"skills":"Logo"}]})",
      R"({"response":[{"name":"A","latitude":1,"longitude":1})",
      R"({"response":[{"name":"A","latitude":1,"longitude":1)",
      R"({"response":[{"name":"A)",
      R"({"response":[{"latitude":1)",
      R"({"response":[{"latitude":)",
      "",
  };
  for (const char* text : bodies) {
    halvery::HttpResult tight;
    tight.statusCode = 200;
    tight.body = QByteArray(text);
    // Each fill is a character that could finish the token cut short, so reading ahead into the
    // spare room would change the outcome.
    for (const char fill : {'}', ']', '1', '"', 'e', ' '}) {
      halvery::HttpResult roomy = tight;
      const qsizetype size = tight.body.size();
      // Allocates the body with the spare room already filled, then writes the text over the start
      // of it.
      roomy.body = QByteArray(size + halvery::kBodySpareBytes, fill);
      std::copy_n(text, size, roomy.body.data());
      // Shrinking keeps the allocation, so the fill stays in memory just past the body where a
      // read-ahead would find it.
      roomy.body.resize(size);  // keeps the room, with the fill after its terminator
      // Makes sure the room really exists; otherwise the test would pass without exercising the
      // case it is about.
      ASSERT_GE(roomy.body.data_ptr().freeSpaceAtEnd(), halvery::kBodySpareBytes);
      // The roomy body read by the stream is compared against the tight body read by the tree, so
      // any byte taken from the room would show up as a difference.
      EXPECT_EQ(streamOutcome(roomy, *settings, nullptr), treeOutcome(tight, *settings, nullptr))
          << text << " / " << fill;
      EXPECT_EQ(HVRecordStream::usersOfReply(roomy.body).has_value(),
                HVRecordStream::usersOfReply(QByteArrayView(tight.body)).has_value())
          << text << " / " << fill;
    }
  }
}
