/*
 * Checks how the small records are read from backend JSON: messages with their envelope and
 * parties, NDAs with each side's acceptance, and work categories. It also checks the free helpers
 * hvDateFromSeconds, hvHasIdentifier and HVTextLimits::shown. Each test parses a literal with the
 * local object helper, decodes it with the record's initWithDictionary, and compares the fields.
 * The expectations pin a lenient reading: numbers or the leading digits of a text are accepted,
 * wrong kinds fall back to zero, empty or absent, and out-of-range numbers saturate instead of
 * failing.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

#include "app/HVRecords.h"
#include "app/HVTextLimits.h"
#include "app/HVUser.h"

namespace {

// Invalid JSON, or a top level that is not an object, yields an empty QJsonObject, so a malformed
// literal would quietly test the empty record.
QJsonObject object(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

// Whole seconds since the epoch as a UTC date, the form the records are expected to produce;
// utc(0) prints as 1970-01-01T00:00:00Z.
QDateTime utc(qint64 seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

}  // namespace

// The timestamp keeps its fraction: 1400000000.5 seconds must become 1400000000500 milliseconds in
// UTC, not local time, and the sender dictionary is kept whole with its extra keys.
TEST(RecordsMessage, IsReadFromItsEnvelope) {
  const auto m = HVMessage::initWithDictionary(object(R"({"sender":{"id":1,"name":"Ann"},"receiver":{"id":2},
      "message":{"ts":1400000000.5,"contents":"Hello","id":31}})"));
  EXPECT_EQ(m->messageID, 31);
  EXPECT_EQ(m->creationDate, QDateTime::fromMSecsSinceEpoch(1400000000500LL, Qt::UTC));
  EXPECT_EQ(m->creationDate.timeSpec(), Qt::UTC);
  EXPECT_EQ(m->messageBody, QString("Hello"));
  EXPECT_EQ(m->senderInfo, object(R"({"id":1,"name":"Ann"})"));
  EXPECT_EQ(m->receiverInfo.value("id").toInt(), 2);
}

TEST(RecordsMessage, MissingOrZeroTimestampIsTheEpoch) {
  // A zero, a missing ts, a message that is a number rather than an object, and an empty envelope
  // all give the epoch, never an invalid date.
  for (const char* json : {R"({"message":{"ts":0}})", R"({"message":{}})", R"({"message":5})", R"({})"}) {
    const auto m = HVMessage::initWithDictionary(object(json));
    EXPECT_EQ(m->creationDate, utc(0)) << json;
    EXPECT_EQ(m->creationDate.toString(Qt::ISODate), QString("1970-01-01T00:00:00Z")) << json;
  }
  // A timestamp sent as text is still read as seconds.
  EXPECT_EQ(HVMessage::initWithDictionary(object(R"({"message":{"ts":"1400000000"}})"))->creationDate,
            utc(1400000000));
}

// The parties' dictionaries stay as received; a conversation reads their "id" as
// the user record made of the same dictionary does, so it keeps the messages of
// the partner that record names.
TEST(RecordsMessage, PartiesAreReadAsTheirUserRecordsReadThem) {
  // Each party dictionary with the identifier, name and photo the accessors must return: text "12"
  // gives 12, 7.9 truncates to 7, and a null avatar or a non-text name gives an empty text.
  struct Case {
    const char* party;
    std::int32_t id;
    const char* name;
    const char* photo;
  } cases[] = {
      {R"({"id":4,"name":"Ann","avatar_url":"http://127.0.0.1/a.jpg"})", 4, "Ann", "http://127.0.0.1/a.jpg"},
      {R"({"id":"12","name":"Bo","avatar_url":null})", 12, "Bo", ""},
      {R"({"id":7.9,"name":5})", 7, "", ""},
      {R"({})", 0, "", ""},
  };
  for (const Case& c : cases) {
    HVMessage message;
    message.senderInfo = object(c.party);
    message.receiverInfo = object(c.party);
    EXPECT_EQ(message.senderID(), c.id) << c.party;
    // The message must read the identifier exactly as HVUser does, so changing one decoder's rule
    // without the other fails here.
    EXPECT_EQ(message.senderID(), HVUser::initWithDictionary(message.senderInfo)->userID) << c.party;
    EXPECT_EQ(message.receiverID(), c.id) << c.party;
    EXPECT_EQ(message.senderName(), QString(c.name)) << c.party;
    EXPECT_EQ(message.senderPhotoURL(), QString(c.photo)) << c.party;
  }
}

TEST(RecordsNDA, AcceptanceOfEachSide) {
  // user_id_2 arrives as text and still reads as 20; "pending" leaves side two unaccepted.
  const auto nda = HVNDA::initWithDictionary(object(R"({"id":3,"created_at":1400000000,"accepted_at":null,
      "user_id_1":10,"user_id_2":"20","user_name_1":"Ann Lee","user_name_2":"Bo Ray",
      "user_accepted_1":"accepted","user_accepted_2":"pending"})"));
  EXPECT_EQ(nda->ndaID, 3);
  EXPECT_EQ(nda->creationDate, utc(1400000000));
  EXPECT_FALSE(nda->acceptedDate.has_value());
  EXPECT_EQ(nda->userOneID, 10);
  EXPECT_EQ(nda->userTwoID, 20);
  EXPECT_EQ(nda->userOneName, QString("Ann Lee"));
  EXPECT_EQ(nda->userTwoName, QString("Bo Ray"));
  EXPECT_TRUE(nda->userOneAccepted);
  EXPECT_FALSE(nda->userTwoAccepted);
}

// Acceptance is the exact lowercase word: "Accepted", the number 1 and an array holding "accepted"
// all leave side one false. A zero accepted_at is a real date at the epoch, while null, a missing
// key or an object is absent; 1e300 gives the same clamped date that hvDateFromSeconds makes.
TEST(RecordsNDA, AcceptedDateIsAbsentUnlessGiven) {
  struct Case {
    const char* json;
    std::optional<QDateTime> date;
    bool oneAccepted;
  } cases[] = {
      {R"({"accepted_at":null})", std::nullopt, false},
      {R"({})", std::nullopt, false},  // a missing key is not 1 January 1970
      {R"({"accepted_at":1400000100,"user_accepted_1":"Accepted"})", utc(1400000100), false},
      {R"({"accepted_at":0,"user_accepted_1":1})", utc(0), false},
      {R"({"accepted_at":{"t":1},"user_accepted_1":["accepted"]})", std::nullopt, false},
      {R"({"accepted_at":1e300,"user_accepted_1":"accepted"})", hvDateFromSeconds(1e300), true},
  };
  for (const auto& c : cases) {
    const auto nda = HVNDA::initWithDictionary(object(c.json));
    EXPECT_EQ(nda->acceptedDate, c.date) << c.json;
    EXPECT_EQ(nda->userOneAccepted, c.oneAccepted) << c.json;
  }
}

// "12 Design" yields its leading 12 and, with no name key, a null name; 1e12 exceeds int32 and
// saturates to its maximum instead of wrapping.
TEST(RecordsWorkCategory, IdentifierFromNumberOrText) {
  struct Case {
    const char* json;
    std::int32_t id;
    const char* name;
  } cases[] = {
      {R"({"id":12,"name":"Design"})", 12, "Design"},
      {R"({"id":"12","name":"Design"})", 12, "Design"},
      {R"({"id":"12 Design"})", 12, nullptr},
      {R"({"name":"Law"})", 0, "Law"},
      {R"({"id":1e12})", std::numeric_limits<std::int32_t>::max(), nullptr},
  };
  for (const auto& c : cases) {
    const auto category = HVWorkCategory::initWithDictionary(object(c.json));
    EXPECT_EQ(category->categoryID, c.id) << c.json;
    EXPECT_EQ(category->categoryName, c.name ? QString(c.name) : QString()) << c.json;
  }
}

// Fractions become milliseconds, so 0.25 s is 250 ms, and negative seconds give dates before 1970.
// Overflowing, infinite and NaN inputs must still give a valid date, and 1e300 and 1e200 land on
// the same clamped one.
TEST(RecordsDates, SecondsBecomeUtcDatesThatSaturate) {
  EXPECT_EQ(hvDateFromSeconds(1400000000.25), QDateTime::fromMSecsSinceEpoch(1400000000250LL, Qt::UTC));
  EXPECT_EQ(hvDateFromSeconds(-86400), utc(-86400));
  for (double huge :
       {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(hvDateFromSeconds(huge).isValid()) << huge;
  }
  EXPECT_EQ(hvDateFromSeconds(1e300), hvDateFromSeconds(1e200));
}

// What can name a record of the backend, read as a user's "id" is read; records
// without one are left out of every list, so their number is never sent back.
TEST(RecordIdentifiers, OnlyWholeNumbersFromOneUp) {
  // Only 1 to 2147483646 names a record: 2147483647 is refused along with the values that saturate
  // to it, such as 1e308 and "99999999999", so a clamped number can never pass as an identifier.
  struct Case {
    const char* json;
    bool named;
  } cases[] = {
      {R"({"id":1})", true},           {R"({"id":2147483646})", true},
      {R"({"id":"12"})", true},  // a text's leading number, as the record reads it
      {R"({"id":7.9})", true},   // its whole part
      {R"({"id":0})", false},          {R"({"id":-5})", false},
      {R"({"id":-0.5})", false},       {R"({"id":"abc"})", false},
      {R"({"id":null})", false},       {R"({})", false},
      {R"({"id":[1]})", false},        {R"({"id":{"id":1}})", false},
      {R"({"id":1e308})", false},  // saturates
      {R"({"id":2147483647})", false}, {R"({"id":"99999999999"})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hvHasIdentifier(QJsonDocument::fromJson(c.json).object()), c.named) << c.json;
  }
}

// A row shows at most what the backend keeps of a text, never half a character.
TEST(TextLimits, ShownTextsEndWithAnEllipsisWhenCut) {
  // smile is one character taking two UTF-16 units. The limit counts units and the ellipsis comes
  // after them: "abcd" at 3 shows four units, and "ab" plus smile at 3 would cut inside the pair,
  // so the whole character goes.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QChar ellipsis(0x2026);
  struct Case {
    QString text;
    qsizetype limit;
    QString shown;
  } cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, QStringLiteral("abc") + ellipsis},
      {QStringLiteral("ab") + smile, 3, QStringLiteral("ab") + ellipsis},
      {QStringLiteral("ab") + smile, 4, QStringLiteral("ab") + smile},
      {QStringLiteral("a") + smile + "b", 3, QStringLiteral("a") + smile + ellipsis},
  };
  // For "a", smile, "b" at limit 3 the pair fits exactly, and only the "b" gives way to the
  // ellipsis.
  for (const Case& c : cases)
    EXPECT_EQ(HVTextLimits::shown(c.text, c.limit), c.shown) << c.text.toStdString();
}
