/*
 * Tests how HVBooking reads a project envelope (provider, demander, applicants and the "booking"
 * data) and answers questions about applicants. The flat booking data is checked through both the
 * dictionary decoder and the streaming pass by one parametrized suite, so the two must agree key
 * by key. The expectations pin the coercion of each kind: fractions truncate, huge numbers clamp
 * to the int32 range, and values of the wrong kind fall back to a default or are skipped.
 * setBookingInfo is checked to change fields only for keys that are given.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

#include "app/HVBooking.h"
#include "app/HVRecordStream.h"
#include "app/HVUser.h"

namespace {

// Errors are not checked: malformed JSON, or a top level that is not an object, gives an empty
// object.
QJsonObject object(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

// Takes the whole envelope; the flat project data must sit under its "booking" key.
std::shared_ptr<HVBooking> booking(const char* json) {
  return HVBooking::initWithDictionary(object(json));
}

// Users are compared by identifier only, so a bare record stands for anyone.
std::unique_ptr<HVUser> userWithID(std::int32_t id) {
  auto u = std::make_unique<HVUser>();
  u->userID = id;
  return u;
}

// Expected dates are built in UTC, so they compare equal whatever the machine's time zone.
QDateTime utc(qint64 seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The flat booking data is read by one table in both decoders: in a project
// envelope as a dictionary, and as a user's open project in the streaming pass.
enum class Decoder { Dictionary, Stream };

class RecordsBookingData : public testing::TestWithParam<Decoder> {
 protected:
  // Dictionary wraps the data as an envelope's "booking"; Stream makes it the only open project of
  // a user and reads it back from that user.
  std::shared_ptr<HVBooking> bookingData(const char* data) const {
    if (GetParam() == Decoder::Dictionary)
      return booking(("{\"booking\":" + std::string(data) + "}").c_str());
    // An open project without an identifier is left out: one is given where the data has none.
    std::string project(data);
    // The search needs the quote before id, so "paid" or "ica_sent" do not count as an identifier.
    // The comma goes in only when the object has other keys: "{}" becomes {"id":1}, while {"a":2}
    // becomes {"id":1,"a":2}.
    if (project.find("\"id\"") == std::string::npos)
      project.insert(1, project.size() > 2 ? "\"id\":1," : "\"id\":1");
    const std::string json = "{\"open_bookings\":[" + project + "]}";
    const auto owner = HVRecordStream::user(QByteArrayView(json.data(), qsizetype(json.size())));
    // On refusal a failure is recorded and an empty booking returned, so the caller's checks run
    // on defaults instead of a null pointer.
    if (!owner || !owner->openBookings || owner->openBookings->size() != 1) {
      ADD_FAILURE() << "the streaming pass refused " << json;
      return std::make_shared<HVBooking>();
    }
    return owner->openBookings->at(0);
  }
};

// Each TEST_P runs twice, once per decoder, with Dictionary or Stream in its name.
INSTANTIATE_TEST_SUITE_P(BothDecoders, RecordsBookingData,
                         testing::Values(Decoder::Dictionary, Decoder::Stream),
                         [](const testing::TestParamInfo<Decoder>& info) {
                           return info.param == Decoder::Dictionary ? "Dictionary" : "Stream";
                         });

}  // namespace

TEST(RecordsBooking, PostedProjectWithoutProviderOrApplicants) {
  // With no applicants key all three lists are absent, not empty.
  const auto b = booking(R"({"provider":null,"demander":{"id":4,"name":"Dee Mander"},"booking":{"id":9}})");
  EXPECT_EQ(b->provider, nullptr);
  ASSERT_NE(b->demander(), nullptr);
  EXPECT_EQ(b->demander()->userID, 4);
  // The count of 2 is the project's own link plus the pointer just returned, so nothing else holds
  // this demander.
  EXPECT_EQ(b->demander().use_count(), 2);  // the project owns its demander
  EXPECT_FALSE(b->applicants.has_value());
  EXPECT_FALSE(b->applicantsAccepted.has_value());
  EXPECT_FALSE(b->applicantsRejected.has_value());
  const auto anyone = userWithID(0);
  EXPECT_FALSE(b->userHasAppliedToBooking(*anyone));
  EXPECT_FALSE(b->userWasAcceptedByDemander(*anyone));
  EXPECT_FALSE(b->userDidRejectBooking(*anyone));
  EXPECT_FALSE(b->icaWasSentForAcceptedUser(*anyone));
}

// Parties the backend could not name are no parties: a message to one, or a hire,
// would send user 0 or a negative number back.
TEST(RecordsBooking, PartiesWithoutAnIdentifierAreAbsent) {
  // A missing id, zero, a negative number and a string each leave both parties null.
  for (const char* party : {R"({"name":"No id"})", R"({"id":0})", R"({"id":-5})", R"({"id":"x"})"}) {
    const std::string json =
        std::string(R"({"provider":)") + party + R"(,"demander":)" + party + R"(,"booking":{"id":9}})";
    const auto b = booking(json.c_str());
    EXPECT_EQ(b->provider, nullptr) << party;
    EXPECT_EQ(b->demander(), nullptr) << party;
  }
}

TEST(RecordsBooking, AnEntryWithoutApplicantIsSkippedAndReadingGoesOn) {
  // Only the entries with ids 1 and 2 yield applicants. An applicant that is null, missing, a
  // string or a bare number, or one whose id is 0, negative or missing, is skipped, and the
  // entries after it are still read.
  const auto b = booking(R"({"applicants":[
      {"applicant":{"id":1},"demander_status":"pending","provider_status":"pending"},
      {"applicant":null,"demander_status":"accepted","provider_status":"rejected","ica":1},
      {"demander_status":"accepted"},
      {"applicant":"7","demander_status":"accepted"},
      5,
      {"applicant":{"id":0},"demander_status":"accepted","provider_status":"rejected","ica":true},
      {"applicant":{"id":-5,"name":"Negative"},"demander_status":"accepted"},
      {"applicant":{"name":"No id"},"provider_status":"rejected"},
      {"applicant":{"id":2},"demander_status":"accepted","provider_status":"rejected","ica":true}],
      "booking":{}})");
  ASSERT_TRUE(b->applicants.has_value());
  ASSERT_EQ(b->applicants->size(), 2);
  EXPECT_EQ(b->applicants->at(0)->userID, 1);
  EXPECT_EQ(b->applicants->at(1)->userID, 2);
  // Only id 2 counts here: the other accepted and rejected entries had no usable applicant.
  ASSERT_EQ(b->applicantsAccepted->size(), 1);
  EXPECT_EQ(b->applicantsAccepted->at(0).applicant->userID, 2);
  ASSERT_EQ(b->applicantsRejected->size(), 1);
  EXPECT_TRUE(b->userHasAppliedToBooking(*userWithID(2)));
  EXPECT_TRUE(b->userWasAcceptedByDemander(*userWithID(2)));
  EXPECT_TRUE(b->userDidRejectBooking(*userWithID(2)));
  EXPECT_TRUE(b->icaWasSentForAcceptedUser(*userWithID(2)));
  EXPECT_FALSE(b->userHasAppliedToBooking(*userWithID(0)));  // nobody is made from the empty entries
}

TEST(RecordsBooking, ApplicantQueries) {
  // Statuses must match exactly: "Accepted", "Rejected", a number and an array count as neither
  // accepted nor rejected. An ica value counts only for an applicant the demander accepted.
  const auto b = booking(R"({"applicants":[
      {"applicant":{"id":1},"demander_status":"pending","provider_status":"pending","ica":true},
      {"applicant":{"id":2},"demander_status":"accepted","provider_status":"pending"},
      {"applicant":{"id":3},"demander_status":"accepted","provider_status":"pending","ica":null},
      {"applicant":{"id":4},"demander_status":"accepted","provider_status":"accepted","ica":1},
      {"applicant":{"id":5},"demander_status":"Accepted","provider_status":"Rejected","ica":1},
      {"applicant":{"id":6},"demander_status":1,"provider_status":["rejected"]}],
      "booking":{}})");
  struct Case {
    std::int32_t id;
    bool applied, accepted, rejected, ica;
  } cases[] = {
      {1, true, false, false, false},  // ica true but never accepted
      {2, true, true, false, false},   // ica absent
      {3, true, true, false, false},   // ica null
      {4, true, true, false, true},   {5, true, false, false, false},
      {6, true, false, false, false}, {7, false, false, false, false},
  };
  // Id 7 is not in the list, so every query is false for it.
  for (const auto& c : cases) {
    const auto u = userWithID(c.id);
    EXPECT_EQ(b->userHasAppliedToBooking(*u), c.applied) << c.id;
    EXPECT_EQ(b->userWasAcceptedByDemander(*u), c.accepted) << c.id;
    EXPECT_EQ(b->userDidRejectBooking(*u), c.rejected) << c.id;
    EXPECT_EQ(b->icaWasSentForAcceptedUser(*u), c.ica) << c.id;
  }
}

TEST_P(RecordsBookingData, BookingDataIsReadByKind) {
  // Each key has a different JSON kind, to pin how the decoder converts it.
  const auto b = bookingData(R"({"due_date":1400000000,"ica_sent":1,"accepted":true,"rejected":0,
      "completed":0.5,"confirmed":"1","paid":false,"rate_demander":4.9,"rate_provider":"5","id":77,
      "budget":150.75,"latitude":40.5,"longitude":"-74","created_at":1399999999.25,"date_paid":null,
      "description":"Logo work","review_demander":"","review_provider":3,"status":"open"})");
  // A missing title gives an empty string, not a null one.
  EXPECT_EQ(b->title, QString(""));
  EXPECT_FALSE(b->title.isNull());
  EXPECT_EQ(b->dueDate, utc(1400000000));
  EXPECT_TRUE(b->icaSent);
  EXPECT_TRUE(b->accepted);
  EXPECT_FALSE(b->rejected);
  // Any nonzero number is true, 0.5 included, but the string "1" is not read as true.
  EXPECT_TRUE(b->completed);
  EXPECT_FALSE(b->confirmed);
  EXPECT_FALSE(b->paid);
  // 4.9 truncates to 4, and the string "5" is not taken for a rate, which falls back to 0.
  EXPECT_EQ(b->rateDemander, 4);
  EXPECT_EQ(b->rateProvider, 0);
  EXPECT_EQ(b->bookingID, 77);
  EXPECT_EQ(b->budget, 150);
  EXPECT_EQ(b->latitude, 40.5);
  // The string "-74" is not read as a coordinate and leaves 0.0.
  EXPECT_EQ(b->longitude, 0.0);
  // Fractional seconds keep their milliseconds: 1399999999.25 becomes 1399999999250 ms.
  EXPECT_EQ(b->dateCreated, QDateTime::fromMSecsSinceEpoch(1399999999250LL, Qt::UTC));
  EXPECT_FALSE(b->datePaid.has_value());
  EXPECT_EQ(b->bookingDescription, QString("Logo work"));
  // An empty string stays a non-null review, while the number 3 gives a null one.
  EXPECT_FALSE(b->reviewDemander.isNull());
  EXPECT_TRUE(b->reviewProvider.isNull());
  EXPECT_EQ(b->status, QString("open"));
}

// Null, a missing key, an object and an array leave the date absent. A number is taken, and a
// string is read from its leading digits, so "1400000000abc" gives 1400000000 and "soon" gives 0.
TEST_P(RecordsBookingData, ReviewDatesAreAbsentUnlessGiven) {
  struct Case {
    const char* json;
    std::optional<QDateTime> date;
  } cases[] = {
      {R"({"date_reviewed_provider":null})", std::nullopt},
      {R"({})", std::nullopt},  // a missing key is not 1 January 1970
      {R"({"date_reviewed_provider":1400000000})", utc(1400000000)},
      {R"({"date_reviewed_provider":0})", utc(0)},
      {R"({"date_reviewed_provider":"1400000000abc"})", utc(1400000000)},
      {R"({"date_reviewed_provider":"soon"})", utc(0)},
      {R"({"date_reviewed_provider":{"s":1}})", std::nullopt},
      {R"({"date_reviewed_provider":[1]})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto b = bookingData(c.json);
    EXPECT_EQ(b->dateProviderReviewed, c.date) << c.json;
    // date_reviewed_demander is never given, so it must stay absent in every case.
    EXPECT_FALSE(b->dateDemanderReviewed.has_value()) << c.json;
  }
}

TEST(RecordsBooking, SetBookingInfoUpdatesOnlyGivenKeysOfTheirKind) {
  const auto b = booking(R"({"provider":{"id":1},"demander":{"id":2},
      "applicants":[{"applicant":{"id":3},"demander_status":"accepted"}],
      "booking":{"title":"Logo","due_date":1000,"accepted":false,"paid":true,"budget":100,
                 "date_reviewed_provider":500,"status":"open","description":"old"}})");
  const auto provider = b->provider;
  // Keys that are given are taken only in the kind each field accepts: the string budget "300" and
  // the null status change nothing, and title and due_date keep their old values even though new
  // ones are given.
  b->setBookingInfo(object(R"({"title":"New","due_date":2000,"accepted":true,"budget":"300",
      "date_reviewed_provider":"900","date_reviewed_demander":700,"status":null,"description":"new",
      "completed":1,"rate_provider":5,"id":1e300})"));
  EXPECT_EQ(b->title, QString("Logo"));
  EXPECT_EQ(b->dueDate, utc(1000));
  EXPECT_TRUE(b->accepted);
  EXPECT_TRUE(b->paid);  // missing: unchanged
  EXPECT_TRUE(b->completed);
  EXPECT_EQ(b->budget, 100);
  EXPECT_EQ(b->dateProviderReviewed, utc(500));  // only numbers here
  EXPECT_EQ(b->dateDemanderReviewed, utc(700));
  EXPECT_EQ(b->status, QString("open"));
  EXPECT_EQ(b->bookingDescription, QString("new"));
  EXPECT_EQ(b->rateProvider, 5);
  // 1e300 is clamped to the largest int32.
  EXPECT_EQ(b->bookingID, std::numeric_limits<std::int32_t>::max());
  // Parties and applicants are untouched: the provider is the same object as before.
  EXPECT_EQ(b->provider, provider);
  EXPECT_EQ(b->demander()->userID, 2);
  EXPECT_EQ(b->applicants->size(), 1);

  // An empty update changes nothing.
  b->setBookingInfo(object(R"({})"));
  EXPECT_TRUE(b->accepted);
  EXPECT_EQ(b->dateProviderReviewed, utc(500));
}

TEST(RecordsBooking, GivenDemanderRecordIsTheDemanderItself) {
  auto me = HVUser::initWithDictionary(object(R"({"id":5,"name":"Me"})"));
  // The given record replaces the envelope's demander with id 99: the booking's demander is the
  // very same object as me.
  const auto b = HVBooking::initWithDictionary(
      object(R"({"booking":{"id":8,"title":"Post"},"provider":null,"demander":{"id":99}})"), me);
  EXPECT_EQ(b->demander(), me);
  EXPECT_EQ(b->provider, nullptr);
  EXPECT_EQ(b->title, QString("Post"));

  // After this call the link no longer keeps me alive, so resetting the last outside pointer
  // leaves demander() null.
  b->setDemanderWithoutOwning(me);
  EXPECT_EQ(b->demander(), me);
  me.reset();
  EXPECT_EQ(b->demander(), nullptr);
}

TEST(RecordsBooking, MalformedEnvelopesDoNotBreakReading) {
  struct Case {
    const char* json;
  } cases[] = {
      {R"({})"},
      {R"({"booking":5,"applicants":{"applicant":{"id":1}},"provider":"x","demander":[1]})"},
      {R"({"booking":{"budget":-1e300,"due_date":1e300,"created_at":-1e300,"latitude":1e308},
           "applicants":[null,[],"a"]})"},
  };
  for (const auto& c : cases) {
    const auto b = booking(c.json);
    EXPECT_EQ(b->provider, nullptr) << c.json;
    EXPECT_EQ(b->demander(), nullptr) << c.json;
    EXPECT_EQ(b->title, QString("")) << c.json;
    EXPECT_FALSE(b->userHasAppliedToBooking(*userWithID(0))) << c.json;
    // Dates are either absent or valid, never an invalid QDateTime.
    EXPECT_TRUE(!b->dueDate || b->dueDate->isValid()) << c.json;
    EXPECT_TRUE(!b->dateCreated || b->dateCreated->isValid()) << c.json;
  }
  const auto huge = booking(cases[2].json);
  // -1e300 clamps to the smallest int32, while 1e300 and -1e300 seconds become dates far beyond
  // year 200000 and before year -200000.
  EXPECT_EQ(huge->budget, std::numeric_limits<std::int32_t>::min());
  ASSERT_TRUE(huge->dueDate.has_value());
  EXPECT_GT(huge->dueDate->date().year(), 200000);
  EXPECT_LT(huge->dateCreated->date().year(), -200000);
  // Junk entries give a present but empty list, unlike a missing applicants key.
  EXPECT_TRUE(huge->applicants.has_value());
  EXPECT_TRUE(huge->applicants->isEmpty());
}
