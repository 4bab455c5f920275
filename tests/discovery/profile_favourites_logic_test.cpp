/*
 * Unit tests of the pure logic behind the profile and favourites screens: which profile is the
 * viewer's own, distance text, portfolio links, the listed profile fields, reading reviews by
 * role, the sort orders and distance measuring for favourites, and video pitch progress. No
 * backend or widgets are used; each test builds HVUser values directly or decodes inline JSON.
 * userWith makes a user with an identifier and a position, placed at 40, -74 unless told
 * otherwise.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "app/HVUser.h"
#include "app/requests/HVProfileRequests.h"
#include "discovery/HVFavouritesLogic.h"
#include "discovery/HVProfileLogic.h"
#include "discovery/HVVideoPitchView.h"

namespace {

std::shared_ptr<HVUser> userWith(std::int32_t id, double lat = 40.0, double lon = -74.0) {
  auto user = std::make_shared<HVUser>();
  user->userID = id;
  user->userLatitude = lat;
  user->userLongitude = lon;
  return user;
}

TEST(ProfileLogic, OwnProfileNeedsASignedInViewerWithTheSameNonZeroIdentifier) {
  const auto viewer = userWith(7);
  const auto zero = userWith(0);
  // The same non-zero identifier on both sides makes the profile the viewer's own.
  EXPECT_TRUE(HVProfileLogic::isOwnProfile(viewer.get(), *userWith(7)));
  EXPECT_FALSE(HVProfileLogic::isOwnProfile(viewer.get(), *userWith(8)));
  // Nobody signed in counts as identifier 0, yet a record without one is nobody's own.
  EXPECT_FALSE(HVProfileLogic::isOwnProfile(nullptr, *userWith(0)));
  EXPECT_FALSE(HVProfileLogic::isOwnProfile(zero.get(), *userWith(0)));
}

TEST(ProfileLogic, DistanceLineOnlyForASignedInViewer) {
  // Latitude 41 against 40 at the same longitude is 68.99 miles, which shows as 68, so the miles
  // are cut down rather than rounded.
  const auto shown = userWith(2, 40.0, -74.0);
  // One degree of latitude here is 68.99 miles.
  EXPECT_EQ(HVProfileLogic::addressText(userWith(1, 41.0, -74.0).get(), *shown),
            QStringLiteral("68 MILES AWAY"));
  EXPECT_EQ(HVProfileLogic::addressText(userWith(1, 40.0, -74.0).get(), *shown),
            QStringLiteral("0 MILES AWAY"));
  EXPECT_EQ(HVProfileLogic::addressText(nullptr, *shown), QString());
  // A viewer at latitude 95, outside the range -90 to 90, gets no distance line.
  EXPECT_EQ(HVProfileLogic::addressText(userWith(1, 95.0, 0.0).get(), *shown), QString());
}

TEST(ProfileLogic, PortfolioLinksBecomeWebAddressesOrNothing) {
  struct Case {
    const char* link;
    const char* opened;  // null: not opened
  };
  const Case cases[] = {
      {"example.com/me", "http://www.example.com/me"},
      {"www.example.com", "http://www.example.com"},
      {"WWW.example.com", "http://WWW.example.com"},
      {"http://example.com/a?b=1", "http://example.com/a?b=1"},
      {"https://example.com/work", "https://example.com/work"},
      {"HTTPS://Example.com/work", "HTTPS://Example.com/work"},
      {"abc", "http://www.abc"},
      {"my portfolio.com", nullptr},
      {"", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.com/cv.pdf", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<QUrl> url = HVProfileLogic::portfolioURL(QString::fromUtf8(c.link));
    if (!c.opened) {
      EXPECT_FALSE(url.has_value()) << c.link;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << c.link;
    // Both sides go through QUrl, so they are compared in the same normalised form;
    // normalisedPortfolioLink must give the expected text exactly.
    EXPECT_EQ(url->toString(), QUrl(QString::fromUtf8(c.opened)).toString()) << c.link;
    EXPECT_EQ(HVProfileLogic::normalisedPortfolioLink(QString::fromUtf8(c.link)),
              QString::fromUtf8(c.opened));
  }
}

// The summary is empty, so it is left out, and the three filled fields come back in the order
// Skills, Experience, Education.
TEST(ProfileLogic, FieldsWithTextInTheirOrder) {
  HVUser user;
  user.userSkills = QStringLiteral("Logos");
  user.userSummary = QStringLiteral("");
  user.userExperience = QStringLiteral("Ten years");
  user.userSchoolName = QStringLiteral("Pratt Institute");
  const auto fields = HVProfileLogic::profileFields(user);
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0], qMakePair(QStringLiteral("Skills"), QStringLiteral("Logos")));
  EXPECT_EQ(fields[1].first, QStringLiteral("Experience"));
  EXPECT_EQ(fields[2].first, QStringLiteral("Education"));
  EXPECT_TRUE(HVProfileLogic::profileFields(HVUser()).isEmpty());
}

TEST(ProfileLogic, ReviewsAreReadWithTheKeysOfTheShownRole) {
  // The provider role reads "demander" with the _provider keys, and the demander role reads
  // "provider" with the _demander keys. The third entry has a rating of "5" as text for one role
  // and null for the other, and the fourth is not an object, so each role keeps two entries.
  const QJsonArray reviews = QJsonDocument::fromJson(R"([
    {"demander": "Dana", "review_provider": "Great", "rate_provider": 5, "date_reviewed_provider": "05/01/24",
     "provider": "Pat", "review_demander": "Clear brief", "rate_demander": 4, "date_reviewed_demander": "06/01/24"},
    {"demander": 42, "rate_provider": 3, "review_provider": null, "provider": ["x"], "rate_demander": true},
    {"demander": "No rating", "rate_provider": "5", "provider": "No rating", "rate_demander": null},
    "not a review"
  ])")
                                 .array();

  const QList<HVReview> ofProvider = HVProfileLogic::reviewsOf(HVUserReviews::entriesOf(reviews), true);
  ASSERT_EQ(ofProvider.size(), 2);
  EXPECT_EQ(ofProvider[0].reviewer, QStringLiteral("Dana"));
  EXPECT_EQ(ofProvider[0].review, QStringLiteral("Great"));
  EXPECT_EQ(ofProvider[0].rating, 5);
  EXPECT_EQ(ofProvider[0].date, QStringLiteral("05/01/24"));
  // A reviewer that is not a text, a missing review and date: empty lines.
  EXPECT_EQ(ofProvider[1].reviewer, QString());
  EXPECT_EQ(ofProvider[1].review, QString());
  EXPECT_EQ(ofProvider[1].rating, 3);
  EXPECT_EQ(ofProvider[1].date, QString());

  const QList<HVReview> ofDemander = HVProfileLogic::reviewsOf(HVUserReviews::entriesOf(reviews), false);
  ASSERT_EQ(ofDemander.size(), 2);
  EXPECT_EQ(ofDemander[0].reviewer, QStringLiteral("Pat"));
  EXPECT_EQ(ofDemander[0].review, QStringLiteral("Clear brief"));
  EXPECT_EQ(ofDemander[0].rating, 4);
  EXPECT_EQ(ofDemander[0].date, QStringLiteral("06/01/24"));
  EXPECT_EQ(ofDemander[1].reviewer, QString());
  // The second entry's rate_demander is the boolean true, read as the rating 1.
  EXPECT_EQ(ofDemander[1].rating, 1);  // true counts as a number

  // A JSON null gives no reviews.
  EXPECT_TRUE(HVProfileLogic::reviewsOf(HVUserReviews::entriesOf(QJsonValue()), true).isEmpty());
}

TEST(FavouritesLogic, EachKeyOrdersInItsOwnDirection) {
  struct Case {
    std::int32_t sorting;
    const char* title;
    std::function<void(HVUser&, int)> set;
    int first, second;  // the key values, `first` sorted before `second`
  };
  const Case cases[] = {
      {HVFavouritesLogic::kSortingExperience, "Experience",
       [](HVUser& u, int v) { u.numberOfYearsInIndustry = v; }, 10, 2},
      {HVFavouritesLogic::kSortingDistance, "Distance", [](HVUser& u, int v) { u.distanceFrom = v; }, 3, 12},
      {HVFavouritesLogic::kSortingCost, "Cost", [](HVUser& u, int v) { u.hourlyRate = v; }, 90, 40},
  };
  for (const Case& c : cases) {
    HVUser a, b;
    c.set(a, c.first);
    c.set(b, c.second);
    const auto order = HVFavouritesLogic::orderForSorting(c.sorting);
    ASSERT_TRUE(order) << c.title;
    EXPECT_TRUE(order(a, b)) << c.title;
    EXPECT_FALSE(order(b, a)) << c.title;
    // A user is never ordered before itself, so each order is strict.
    EXPECT_FALSE(order(a, a)) << c.title;
    EXPECT_EQ(HVFavouritesLogic::titleForSorting(c.sorting), QString::fromUtf8(c.title));
  }
  // With no sorting chosen there is no order function at all.
  EXPECT_FALSE(HVFavouritesLogic::orderForSorting(HVFavouritesLogic::kSortingNone));

  // An unknown distance goes after every known one.
  HVUser near, unknown;
  near.distanceFrom = 400;
  const auto byDistance = HVFavouritesLogic::orderForSorting(HVFavouritesLogic::kSortingDistance);
  EXPECT_TRUE(byDistance(near, unknown));
  EXPECT_FALSE(byDistance(unknown, near));
}

TEST(FavouritesLogic, DistancesNeedASignedInViewer) {
  // The null entry must be skipped without a crash.
  const QList<std::shared_ptr<HVUser>> favourites{userWith(2, 41.0, -74.0), nullptr};
  HVFavouritesLogic::measureDistances(favourites, userWith(1, 40.0, -74.0).get());
  ASSERT_TRUE(favourites[0]->distanceFrom.has_value());
  // 68.99 miles is stored as 68, the same cut-down figure the profile shows.
  EXPECT_EQ(*favourites[0]->distanceFrom, 68);
  EXPECT_EQ(HVFavouritesLogic::addressText(*favourites[0]), QStringLiteral("68 MILES AWAY"));

  // Signed out: no distance from a missing user, and none left over.
  HVFavouritesLogic::measureDistances(favourites, nullptr);
  EXPECT_FALSE(favourites[0]->distanceFrom.has_value());
  EXPECT_EQ(HVFavouritesLogic::addressText(*favourites[0]), QString());
}

TEST(VideoPitchProgress, IsAFractionOnlyOfAKnownPositiveDuration) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double time, duration;
    float progress;
  };
  // Progress is time over duration, held between 0 and 1, so 12 of 10 gives 1 and -2 of 10 gives
  // 0. A zero, negative, NaN or infinite duration, and a NaN or infinite time, all give 0, even an
  // infinite time.
  const Case cases[] = {
      {5, 10, 0.5f},  {0, 10, 0.0f},   {10, 10, 1.0f}, {nan, 10, 0.0f}, {5, 0, 0.0f},   {5, -3, 0.0f},
      {5, nan, 0.0f}, {inf, 10, 0.0f}, {5, inf, 0.0f}, {12, 10, 1.0f},  {-2, 10, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(HVVideoPitchView::progressWithTime(c.time, c.duration), c.progress)
        << c.time << " of " << c.duration;
  }
}

}  // namespace
