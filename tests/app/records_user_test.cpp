/*
 * Checks HVUser decoding from backend JSON and runs each parameterised test against both decoders:
 * initWithDictionary on a parsed QJsonObject, and HVRecordStream::user on the raw bytes. The
 * fixture's user helper takes a literal. Its decode helper takes an object and serialises it
 * compactly for the streaming path, so both decoders see the same data. The tests pin the kind
 * rule for each key, the derived fields (price tier, rating, split name, search text), the open
 * projects' link back to their user, how text storage outlives the record, and the cut of long
 * texts. The distance helpers are tested once, without the fixture.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

#include "app/HVBooking.h"
#include "app/HVRecordStream.h"
#include "app/HVUser.h"

namespace {

// 6378137 m times pi over 180 is about 111319.5 m per degree of longitude on the equator; the
// distance cases divide metres by it to place a point that many metres east of the viewer.
constexpr double kMetresPerDegreeOnEquator = 6378137.0 * 3.14159265358979323846 / 180.0;

// Both decoders of a user dictionary read the same table of fields: every case
// runs against each, the streaming one on the very bytes of the case.
enum class Decoder { Dictionary, Stream };

// Parameterised over the decoder; every TEST_P body goes through user or decode and never calls a
// decoder directly.
class RecordsUser : public testing::TestWithParam<Decoder> {
 protected:
  // For the stream, the literal is passed unparsed, so its whitespace and the way its numbers are
  // written reach the streaming reader exactly as the case gives them.
  std::shared_ptr<HVUser> user(const char* json) const {
    if (GetParam() == Decoder::Dictionary)
      return HVUser::initWithDictionary(QJsonDocument::fromJson(json).object());
    return streamed(json);
  }
  // QJsonObject keeps its keys sorted, so the compact bytes list the keys alphabetically, whatever
  // order the test inserted them in.
  std::shared_ptr<HVUser> decode(const QJsonObject& d) const {
    if (GetParam() == Decoder::Dictionary) return HVUser::initWithDictionary(d);
    return streamed(QJsonDocument(d).toJson(QJsonDocument::Compact));
  }

 private:
  // A null result means the streaming reader refused the input. The failure is recorded without
  // aborting, and a default user is returned so that the caller's later expectations report
  // mismatches instead of dereferencing null.
  static std::shared_ptr<HVUser> streamed(const QByteArray& json) {
    auto u = HVRecordStream::user(json);
    if (!u) {
      ADD_FAILURE() << "the streaming pass refused " << json.constData();
      return std::make_shared<HVUser>();
    }
    return u;
  }
};

// The generator names each instantiation Dictionary or Stream, and that suffix appears in the test
// names.
INSTANTIATE_TEST_SUITE_P(BothDecoders, RecordsUser, testing::Values(Decoder::Dictionary, Decoder::Stream),
                         [](const testing::TestParamInfo<Decoder>& info) {
                           return info.param == Decoder::Dictionary ? "Dictionary" : "Stream";
                         });

}  // namespace

// Tier bounds from the table: up to 15 is tier 1 (zero and negative rates included), 16 to 25 is
// 2, 26 to 75 is 3, 76 to 199 is 4, and 200 or more is 5. Non-providers get tier 0 at any rate.
// 25.9 truncates to 25, a text rate is ignored as 0, and ±1e300 saturate to the int32 bounds
// before the tier is chosen.
TEST_P(RecordsUser, PriceTierFollowsTheProvidersRate) {
  struct Case {
    const char* json;
    std::int32_t rate;
    std::int32_t tier;
  } cases[] = {
      {R"({"is_provider":1,"hourly_rate":15})", 15, 1},
      {R"({"is_provider":1,"hourly_rate":16})", 16, 2},
      {R"({"is_provider":1,"hourly_rate":25})", 25, 2},
      {R"({"is_provider":1,"hourly_rate":26})", 26, 3},
      {R"({"is_provider":1,"hourly_rate":75})", 75, 3},
      {R"({"is_provider":1,"hourly_rate":76})", 76, 4},
      {R"({"is_provider":1,"hourly_rate":199})", 199, 4},
      {R"({"is_provider":1,"hourly_rate":200})", 200, 5},
      {R"({"is_provider":1,"hourly_rate":0})", 0, 1},
      {R"({"is_provider":1,"hourly_rate":-5})", -5, 1},
      {R"({"is_provider":1,"hourly_rate":25.9})", 25, 2},
      {R"({"is_provider":0,"hourly_rate":500})", 500, 0},
      {R"({"is_provider":1,"hourly_rate":"30"})", 0, 1},
      {R"({"is_provider":1})", 0, 1},
      {R"({"is_provider":1,"hourly_rate":1e300})", std::numeric_limits<std::int32_t>::max(), 5},
      {R"({"is_provider":1,"hourly_rate":-1e300})", std::numeric_limits<std::int32_t>::min(), 1},
  };
  for (const auto& c : cases) {
    const auto u = user(c.json);
    EXPECT_EQ(u->hourlyRate, c.rate) << c.json;
    EXPECT_EQ(u->numberOfDollarSigns, c.tier) << c.json;
  }
}

// Only the four lowercase words map to 1 through 4; a capital letter, a trailing blank, a number
// or null all give 0.
TEST_P(RecordsUser, BadgeIsAnExactText) {
  struct Case {
    const char* json;
    std::int32_t badge;
  } cases[] = {
      {R"({"badge":"blue"})", 1},   {R"({"badge":"bronze"})", 2},
      {R"({"badge":"silver"})", 3}, {R"({"badge":"gold"})", 4},
      {R"({"badge":"Gold"})", 0},   {R"({"badge":4})", 0},
      {R"({"badge":null})", 0},     {R"({})", 0},
      {R"({"badge":"gold "})", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(user(c.json)->userBadge, c.badge) << c.json;
}

TEST_P(RecordsUser, KeysAreTakenOnlyWithTheirKind) {
  // A JSON true counts, but the text "1" and the number 0 do not.
  EXPECT_TRUE(user(R"({"is_provider":true})")->isProvider);
  EXPECT_FALSE(user(R"({"is_provider":"1"})")->isProvider);
  EXPECT_FALSE(user(R"({"is_provider":0})")->isProvider);
  // Number keys ignore text values and leave 0.0.
  EXPECT_EQ(user(R"({"years_in_industry":"5"})")->numberOfYearsInIndustry, 0.0);
  EXPECT_EQ(user(R"({"years_in_industry":3.5})")->numberOfYearsInIndustry, 3.5);
  EXPECT_EQ(user(R"({"latitude":"40.7"})")->userLatitude, 0.0);
  EXPECT_EQ(user(R"({"latitude":40.7,"longitude":-74})")->userLongitude, -74.0);
  // A non-text email stays null; a missing one is only required to be empty, which a null text
  // also satisfies.
  EXPECT_TRUE(user(R"({"email":5})")->userEmail.isNull());
  EXPECT_TRUE(user(R"({"id":7,"name":"Pat Doe"})")->userEmail.isEmpty());  // other people's come without
  // 9007199254740993 is 2^53 + 1, which no double can hold, so both decoders must keep this
  // integer exact. category_id 7.9 truncates to 7, and 1e300 saturates to the int64 maximum.
  EXPECT_EQ(user(R"({"school_id":9007199254740993,"category_id":7.9})")->userSchoolID, 9007199254740993LL);
  EXPECT_EQ(user(R"({"category_id":7.9})")->userCategoryID, 7);
  EXPECT_EQ(user(R"({"category_id":1e300})")->userCategoryID, std::numeric_limits<std::int64_t>::max());
}

// The rating comes from rate_provider for providers and from rate_demander otherwise; a text
// rating gives 0.
TEST_P(RecordsUser, RatingIsTheOneOfTheUsersRole) {
  EXPECT_EQ(user(R"({"is_provider":1,"rate_provider":4,"rate_demander":2})")->rating, 4);
  EXPECT_EQ(user(R"({"is_provider":false,"rate_provider":4,"rate_demander":2})")->rating, 2);
  EXPECT_EQ(user(R"({"is_provider":1,"rate_provider":"4"})")->rating, 0);
}

// The first piece goes to firstName and the last to lastName. "Mary Ann Smith" drops its middle,
// "Ann  Lee" has an empty middle piece, and a trailing or leading blank leaves an empty last or
// first name; a one-word name fills both.
TEST_P(RecordsUser, NameIsSplitAtEverySingleBlank) {
  struct Case {
    const char* json;
    const char* first;
    const char* last;
  } cases[] = {
      {R"({"name":"Cher"})", "Cher", "Cher"},   {R"({"name":"Mary Ann Smith"})", "Mary", "Smith"},
      {R"({"name":"Ann  Lee"})", "Ann", "Lee"}, {R"({"name":"Lee "})", "Lee", ""},
      {R"({"name":" Lee"})", "", "Lee"},        {R"({"name":""})", "", ""},
  };
  for (const auto& c : cases) {
    const auto u = user(c.json);
    EXPECT_EQ(u->firstName, QString::fromUtf8(c.first)) << c.json;
    EXPECT_EQ(u->lastName, QString::fromUtf8(c.last)) << c.json;
    // When the name is text, the parts are empty at worst and never null, even for an empty name.
    EXPECT_FALSE(u->firstName.isNull()) << c.json;
    EXPECT_FALSE(u->lastName.isNull()) << c.json;
  }
  // A non-text name leaves fullName and firstName null.
  const auto nameless = user(R"({"name":42})");
  EXPECT_TRUE(nameless->fullName.isNull());
  EXPECT_TRUE(nameless->firstName.isNull());
}

// Texts such as city and state default to empty rather than null, while the tokens and payment ids
// stay null. The optional fields stay absent, and the search text is just the name when no other
// listed text is given.
TEST_P(RecordsUser, MinimalDictionaryGivesTheDefaults) {
  const auto u = user(R"({"id":7,"name":"Ann Lee"})");
  EXPECT_EQ(u->userID, 7);
  EXPECT_FALSE(u->isProvider);
  EXPECT_EQ(u->userCity, QString(""));
  EXPECT_FALSE(u->userCity.isNull());
  EXPECT_FALSE(u->userState.isNull());
  EXPECT_EQ(u->numberOfDollarSigns, 0);
  EXPECT_EQ(u->userBadge, 0);
  EXPECT_EQ(u->numberOfYearsInIndustry, 0.0);
  EXPECT_FALSE(u->openBookings.has_value());
  EXPECT_FALSE(u->distanceFrom.has_value());
  EXPECT_FALSE(u->searchIncidences.has_value());
  EXPECT_EQ(u->searchString, QString("Ann Lee"));
  EXPECT_TRUE(u->stripeCustomerID.isNull());
  EXPECT_TRUE(u->userToken.isNull());
}

// An empty text is kept as present, so isNull tells a sent empty value apart from a missing key.
TEST_P(RecordsUser, EmptyTextIsPresentAndNotAbsent) {
  const auto u = user(R"({"stripe_customer_id":"","user_city":""})");
  EXPECT_FALSE(u->stripeCustomerID.isNull());
  EXPECT_TRUE(u->stripeCustomerID.isEmpty());
  EXPECT_TRUE(u->stripeRecipientID.isNull());
}

// Unlike the other keys, id is converted from any kind: the leading digits of a text, true as 1,
// 12.9 truncated, and 1e20 saturated. Only values that cannot convert, such as arrays and null,
// give 0.
TEST_P(RecordsUser, IdentifierIsTakenWithoutKindTest) {
  struct Case {
    const char* json;
    std::int32_t id;
  } cases[] = {
      {R"({"id":12})", 12},
      {R"({"id":12.9})", 12},
      {R"({"id":"34abc"})", 34},
      {R"({"id":"abc"})", 0},
      {R"({"id":null})", 0},
      {R"({})", 0},
      {R"({"id":true})", 1},
      {R"({"id":[1]})", 0},
      {R"({"id":1e20})", std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(user(c.json)->userID, c.id) << c.json;
}

// Every key gets the same wrong value at once, so a decoder that takes any key with the wrong kind
// changes some field from its default.
TEST_P(RecordsUser, ValuesOfEveryWrongKindLeaveTheDefaults) {
  const char* keys[] = {"token",
                        "is_provider",
                        "portfolio",
                        "location_mode",
                        "latitude",
                        "longitude",
                        "description",
                        "rate_provider",
                        "rate_demander",
                        "avatar_url",
                        "hourly_rate",
                        "experience",
                        "skills",
                        "device_token",
                        "user_city",
                        "state",
                        "zip",
                        "linkedin_id",
                        "linkedin_token",
                        "email",
                        "video_url",
                        "stripe_customer_id",
                        "stripe_recipient_id",
                        "school_id",
                        "school_name",
                        "category_id",
                        "summary",
                        "company_name",
                        "company_description",
                        "years_in_industry",
                        "open_bookings",
                        "badge",
                        "id",
                        "name"};
  const QJsonValue values[] = {QJsonValue(QJsonValue::Null),
                               QJsonObject{{"a", 1}},
                               QJsonArray{1, "x", QJsonValue()},
                               QJsonValue(1e308),
                               QJsonValue(-1e308),
                               QJsonValue(true)};
  for (const QJsonValue& value : values) {
    QJsonObject d;
    for (const char* key : keys) d.insert(QLatin1StringView(key), value);
    const auto u = decode(d);
    // Numbers and booleans may fill the numeric and boolean fields, so those fields are checked
    // only for null, objects and arrays.
    const bool numeric = value.isDouble() || value.isBool();
    if (!numeric) {
      EXPECT_EQ(u->hourlyRate, 0);
      EXPECT_EQ(u->userLatitude, 0.0);
      EXPECT_FALSE(u->isProvider);
    }
    // No text field is filled by any of these values: the token stays null, the city empty, and
    // the search text empty because the name is not text.
    EXPECT_TRUE(u->userToken.isNull());
    EXPECT_EQ(u->userCity, QString(""));
    EXPECT_EQ(u->searchString, QString(""));
    EXPECT_EQ(u->userBadge, 0);
    // open_bookings is present only for the array, and then empty, since none of its entries is an
    // object.
    EXPECT_EQ(u->openBookings.has_value(), value.isArray());
    if (value.isArray()) {
      EXPECT_TRUE(u->openBookings->isEmpty());  // only non-objects in the list
    }
  }
}

// Every text key lands on its own field, also with escapes and text beyond ASCII
// in a record of every key, as the backend's user/show serves it.
TEST_P(RecordsUser, EveryTextKeyFillsItsOwnField) {
  // Pointers to members pair each text key with the field it must fill, so one loop checks all of
  // them.
  const struct {
    const char* key;
    QString HVUser::*member;
  } texts[] = {
      {"token", &HVUser::userToken},
      {"portfolio", &HVUser::portfolioLink},
      {"location_mode", &HVUser::locationMode},
      {"description", &HVUser::userDescription},
      {"avatar_url", &HVUser::photoURL},
      {"experience", &HVUser::userExperience},
      {"skills", &HVUser::userSkills},
      {"device_token", &HVUser::deviceToken},
      {"user_city", &HVUser::userCity},
      {"state", &HVUser::userState},
      {"zip", &HVUser::userZIP},
      {"linkedin_id", &HVUser::linkedInID},
      {"linkedin_token", &HVUser::linkedInUserToken},
      {"email", &HVUser::userEmail},
      {"video_url", &HVUser::videoURL},
      {"stripe_customer_id", &HVUser::stripeCustomerID},
      {"stripe_recipient_id", &HVUser::stripeRecipientID},
      {"school_name", &HVUser::userSchoolName},
      {"summary", &HVUser::userSummary},
      {"company_name", &HVUser::userCompany},
      {"company_description", &HVUser::userCompanyDescription},
      {"name", &HVUser::fullName},
  };
  // Each value embeds its key, so a value that lands in the wrong field is caught. It adds a quote
  // and a newline that JSON escapes, characters beyond ASCII, one outside the Basic Multilingual
  // Plane, and a trailing blank that must be kept.
  const auto valueOf = [](const char* key) {
    return QStringLiteral("%1 \u00e9\"\u2603\n\U0001F600 ").arg(QLatin1StringView(key));
  };
  // Non-text keys are present too, so the texts are decoded inside a record that holds every kind
  // of value.
  QJsonObject d{{"id", 42}, {"is_provider", true}, {"school_id", 9}, {"category_id", 3}};
  for (const auto& t : texts) d.insert(QLatin1StringView(t.key), valueOf(t.key));
  const auto u = decode(d);
  for (const auto& t : texts) EXPECT_EQ((*u).*t.member, valueOf(t.key)) << t.key;
  EXPECT_EQ(u->userID, 42);
  EXPECT_EQ(u->userSchoolID, 9);
  EXPECT_EQ(u->userCategoryID, 3);
}

// Texts are widened and joined in blocks of bytes: every length, ASCII or not at
// either end, keeps every character in its field, the names and the search text.
TEST_P(RecordsUser, TextsOfEveryLengthKeepEveryCharacter) {
  // Every length from 0 to 40 is tried plain, then with a non-ASCII first character and with a
  // non-ASCII last one, so the block copying is exercised at each short length and its remainder.
  for (int length = 0; length <= 40; ++length) {
    QString plain;
    for (int i = 0; i < length; ++i) plain.append(QChar(u'a' + i % 26));
    QStringList variants{plain};
    if (length > 0) {
      variants.append(QString(plain).replace(0, 1, u'\u00e9'));
      variants.append(QString(plain).replace(length - 1, 1, u'\u2603'));
    }
    for (const QString& text : variants) {
      // The name is the uppercased text, a blank, then the text, so splitting it gives them back
      // as first and last name; the search text must be description, skills and name joined.
      const QString name = text.toUpper() + u' ' + text;
      const auto u = decode(QJsonObject{{"description", text}, {"skills", text}, {"name", name}});
      EXPECT_EQ(u->userDescription, text) << length;
      EXPECT_EQ(u->userSkills, text) << length;
      EXPECT_EQ(u->firstName, text.toUpper()) << length;
      EXPECT_EQ(u->lastName, text) << length;
      EXPECT_EQ(u->searchString, text + text + name) << length;
    }
  }
}

// The search text joins description, skills, city, company and then the name, with no separator;
// zip and token are left out.
TEST_P(RecordsUser, SearchTextJoinsTheListedTextsWithTheNameLast) {
  const auto u = user(R"({"name":"Ann Lee","skills":"Logo","description":"Designer","zip":"10001",
                          "user_city":"Austin","company_name":"Acme","token":"t"})");
  EXPECT_EQ(u->searchString, QString("DesignerLogoAustinAcmeAnn Lee"));

  const auto v = user(R"({"description":"Designer","skills":"Logo","name":"Ann Lee"})");
  EXPECT_EQ(v->searchString, QString("DesignerLogoAnn Lee"));
  // Tags are counted once each if found, case-sensitively: "Logo" counts, and so does "gnerLo",
  // which spans description and skills. "logo" and the empty tag do not count, a repeated tag
  // counts each time, "e" counts once despite several matches, and "oLogoA" does not occur.
  struct Case {
    QStringList tags;
    int hits;
  } cases[] = {
      {{"Logo", "logo", "gnerLo", ""}, 2}, {{"Logo", "Logo"}, 2}, {{"e"}, 1}, {{}, 0}, {{"oLogoA"}, 0},
  };
  for (const auto& c : cases) {
    v->setSearchIncidencesWithTags(c.tags);
    // Even an empty tag list sets the count, to zero, rather than leaving it absent.
    ASSERT_TRUE(v->searchIncidences.has_value());
    EXPECT_EQ(*v->searchIncidences, c.hits) << c.tags.join(',').toStdString();
  }
}

// Only object entries with an id of at least 1 become projects, in line with the hvHasIdentifier
// cases, so ids 10 and 11 remain. Budget 150.75 truncates to 150.
TEST_P(RecordsUser, OpenProjectsReferToTheirUserWithoutOwningIt) {
  // Entries that are no project, and projects without an identifier, are left out.
  auto u = user(R"({"id":3,"open_bookings":[{"id":10,"title":"Logo","budget":150.75},{"id":11},5,null,
      {"title":"No id"},{"id":0},{"id":-5,"title":"Negative"},{"id":"seven"},{"id":1e308}]})");
  ASSERT_TRUE(u->openBookings.has_value());
  ASSERT_EQ(u->openBookings->size(), 2);
  const auto first = u->openBookings->at(0);
  EXPECT_EQ(first->bookingID, 10);
  EXPECT_EQ(first->budget, 150);
  // demander points back to the decoded user, while provider and applicants stay unset, and a
  // missing title is empty.
  EXPECT_EQ(first->demander(), u);
  EXPECT_EQ(first->provider, nullptr);
  EXPECT_FALSE(first->applicants.has_value());
  EXPECT_EQ(first->title, QString("Logo"));
  EXPECT_EQ(u->openBookings->at(1)->title, QString(""));

  // The projects reach their user without a strong reference, so the count stays at one, reset
  // frees the user, and demander then returns null.
  EXPECT_EQ(u.use_count(), 1);  // no ownership cycle
  std::weak_ptr<HVUser> gone = u;
  u.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(first->demander(), nullptr);
  EXPECT_EQ(first->title, QString("Logo"));  // a project outlives its user with its texts

  // More texts than a record gathers at once: every project keeps its own title.
  QJsonArray many;
  // One hundred titles, more than a record gathers in one pass, check that each project keeps its
  // own text. Since QJsonObject sorts its keys, skills is serialised after open_bookings.
  for (int i = 0; i < 100; ++i)
    many.append(QJsonObject{{"id", i + 1}, {"title", QStringLiteral("Project %1").arg(i)}});
  const auto busy = decode(QJsonObject{
      {"name", "Ann Lee"}, {"description", "Designer"}, {"open_bookings", many}, {"skills", "Logo"}});
  ASSERT_TRUE(busy->openBookings.has_value());
  ASSERT_EQ(busy->openBookings->size(), 100);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(busy->openBookings->at(i)->title, QStringLiteral("Project %1").arg(i));
  EXPECT_EQ(busy->userSkills, QString("Logo"));  // after the projects' titles in the reply
  EXPECT_EQ(busy->searchString, QString("DesignerLogoAnn Lee"));

  // An empty array gives a present, empty list; an object in place of the array leaves the list
  // absent.
  const auto empty = user(R"({"open_bookings":[]})");
  ASSERT_TRUE(empty->openBookings.has_value());
  EXPECT_TRUE(empty->openBookings->isEmpty());
  EXPECT_FALSE(user(R"({"open_bookings":{"id":1}})")->openBookings.has_value());
}

// A decoded user's texts share one block, which goes with the record when nothing
// else holds it; texts copied out, changed in place, or held by a project that
// outlives the user keep theirs.
TEST_P(RecordsUser, TextsHeldBeyondTheirUserKeepTheirCharacters) {
  // Copies taken from the record must survive its release, and appending to the last copy may
  // reuse its storage without disturbing other texts.
  const char* json = R"({"name":"Ann Lee","skills":"Logo","description":"Designer",
                         "open_bookings":[{"id":1,"title":"Poster"}]})";
  auto u = user(json);
  const QString name = u->fullName;
  QString skills = u->userSkills;
  u.reset();
  EXPECT_EQ(name, QString("Ann Lee"));
  skills.append(u" and more");  // the last holder may grow it in place
  EXPECT_EQ(skills, QString("Logo and more"));

  u = user(json);
  // Changing fields after decoding does not rebuild the search text, which keeps the decoded
  // values, and the project keeps its title after the user is gone.
  u->userDescription = QStringLiteral("Painter");
  u->userSkills.append(u'!');
  const auto project = u->openBookings->at(0);
  const QString search = u->searchString;
  u.reset();
  EXPECT_EQ(project->title, QString("Poster"));
  EXPECT_EQ(search, QString("DesignerLogoAnn Lee"));

  // Nothing held beyond it: the user and its block go together (the leak and
  // memory checkers of the sanitizer builds watch this).
  u = user(json);
  u.reset();
}

// Metres are truncated to an integer and clamped to the int32 bound, then divided by 1609.344 with
// truncation. 1609.5 becomes 1609, just under a mile, so 0; 3218.7 becomes 3218, so 1; 1e12 clamps
// to 2147483647, which is 1334384.4 miles, so 1334384.
TEST(RecordsUserDistance, MilesTruncateTheMetresBeforeDividing) {
  struct Case {
    double metres;
    int miles;
  } cases[] = {
      {0, 0},      {1609.5, 0}, {1609.344, 0},        {1610, 1},
      {3218.7, 1}, {3219, 2},   {3983079.7485, 2474}, {1e12, 1334384},  // metres saturate at the 32-bit bound
  };
  for (const auto& c : cases) EXPECT_EQ(HVUser::milesFromMetres(c.metres), c.miles) << c.metres;
}

// The first three cases place the other user 1609.5, 3218.7 and 3219.5 m east along the equator,
// hitting the truncation edges of milesFromMetres, and a latitude of 91 gives no distance. The
// antipodal equator pair expects 20003.9 km, less than half the equator's 20037.5 km, which is the
// shortest ellipsoidal path over the poles.
TEST(RecordsUserDistance, DistanceFromTheViewer) {
  struct Case {
    double viewerLat, viewerLon, lat, lon;
    std::optional<int> miles;
  } cases[] = {
      {0, 10, 0, 10 + 1609.5 / kMetresPerDegreeOnEquator, 0},
      {0, 10, 0, 10 + 3218.7 / kMetresPerDegreeOnEquator, 1},
      {0, 10, 0, 10 + 3219.5 / kMetresPerDegreeOnEquator, 2},
      {40.6413, -73.7781, 33.9416, -118.4085, 2474},  // JFK to LAX, 3983.08 km
      {33.9416, -118.4085, 40.6413, -73.7781, 2474},
      {40.7, -74.0, 40.7, -74.0, 0},
      {0, -90, 0, 90, 12429},  // half a meridian, 20003.9 km
      {10, 0, 91, 0, std::nullopt},
      // 0, 0 is no place: nothing is measured from it or to it.
      {0, 0, 40.7, -74.0, std::nullopt},
      {40.7, -74.0, 0, 0, std::nullopt},
      {0, 0, 0, 1609.5 / kMetresPerDegreeOnEquator, std::nullopt},
  };
  for (const auto& c : cases) {
    HVUser viewer;
    viewer.userLatitude = c.viewerLat;
    viewer.userLongitude = c.viewerLon;
    HVUser other;
    other.userLatitude = c.lat;
    other.userLongitude = c.lon;
    // Preset to 99, so a pair that cannot be measured must clear the distance to absent rather
    // than leave the old value.
    other.distanceFrom = 99;
    other.setDistanceFromWithUser(viewer);
    EXPECT_EQ(other.distanceFrom, c.miles)
        << c.viewerLat << "," << c.viewerLon << " " << c.lat << "," << c.lon;
  }
}

// No text of the backend's is longer than 5,000 bytes: a record keeps that much of a
// longer one (never half a character), and its names and search text are made of that.
TEST_P(RecordsUser, TextsLongerThanTheBackendKeepsAreCut) {
  // The expected 5000 accented characters out of 5001 show that the cut counts UTF-16 units.
  // straddling puts its pair at units 5000 and 5001, so the whole character and the tail go,
  // leaving 4999 letters. The name's 4 + 6000 + 4 units keep "Ann " and 4996 x, so " Lee" is lost
  // and lastName is the run of x.
  const QString longWord(6000, u'x');
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  const QString straddling = QString(4999, u'a') + smile + QStringLiteral("tail");
  const QString exactly(5000, u'b');
  const QString accented = QString(5001, QChar(0xE9));  // two UTF-8 bytes each
  const auto u =
      decode(QJsonObject{{"id", 5},
                         {"name", QStringLiteral("Ann ") + longWord + QStringLiteral(" Lee")},
                         {"description", straddling},
                         {"skills", exactly},
                         {"summary", accented},
                         {"open_bookings", QJsonArray{QJsonObject{{"id", 1}, {"title", longWord}}}}});
  EXPECT_EQ(u->fullName, QStringLiteral("Ann ") + longWord.left(4996));
  EXPECT_EQ(u->firstName, QStringLiteral("Ann"));
  EXPECT_EQ(u->lastName, longWord.left(4996));
  EXPECT_EQ(u->userDescription, QString(4999, u'a'));
  EXPECT_EQ(u->userSkills, exactly);
  EXPECT_EQ(u->userSummary, QString(5000, QChar(0xE9)));
  // The search text joins description, skills, summary and then the name, each already cut.
  EXPECT_EQ(u->searchString, u->userDescription + u->userSkills + u->userSummary + u->fullName);
  ASSERT_TRUE(u->openBookings.has_value());
  ASSERT_EQ(u->openBookings->size(), 1);
  // Project titles are cut the same way, to 5000 units.
  EXPECT_EQ(u->openBookings->at(0)->title, longWord.left(5000));
}
