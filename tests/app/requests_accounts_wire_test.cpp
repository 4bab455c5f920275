#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <string>
#include <vector>

#include "app/HVBooking.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "tests/app/network_test_server.h"
#include "tests/app/request_wire.h"

using halvery_test::LoopbackServer;
using halvery_test::waitUntil;

using halvery_test::wire;

namespace {

const HVCredentials kMe = halvery_test::kWireUser;
const HVCredentials kOther{7, QStringLiteral("other")};
const QByteArray kBoundary = "---------------------------14737809831466499882746641449";

QJsonObject reply(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

// Every account request as it goes on the wire, parameters in the backend's order.
TEST(AccountRequestWire, EveryRequestGoesOutAsTheBackendReadsIt) {
  struct Case {
    std::string sent;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {wire(HVUserSignIn{"a+b@x.example", "p&ss word"}),
       "POST user/signin email=a%2Bb%40x.example&password=p%26ss%20word"},
      {wire(HVUserLinkedInSignIn{"li/tok"}), "POST user/linkedin_signin access_token=li%2Ftok"},
      {wire(HVUserCheckLinkedInUser{"li/tok"}), "POST user/check_linkedin_user access_token=li%2Ftok"},
      {wire(HVUserSignup{{{"email", "e"}, {"password", "p"}, {"is_provider", "1"}}}),
       "POST user/signup email=e&password=p&is_provider=1"},
      {wire(HVUserLinkedInSignup{{{"access_token", "t"}, {"id", "li-7"}}}),
       "POST user/linkedin_signup access_token=t&id=li-7"},
      {wire(HVGetInfo{}), "GET get_info"},
      // The account being signed in, not whoever the sender would name.
      {wire(HVUserSetDeviceToken{kOther, "dev tok"}),
       "GET user/set_device_token?user_id=7&token=other&device_token=dev%20tok"},
      {wire(HVUserLogout{}), "GET user/logout?user_id=42&token=t0k%26n"},
      {wire(HVUserDestroy{}), "GET user/destroy?user_id=42&token=t0k%26n"},
      {wire(HVUserFindLinkedInConnections{"li"}),
       "POST user/find_linkedin_connections user_id=42&access_token=li&token=t0k%26n"},
      {wire(HVUserShow{}), "GET user/show?user_id=42&token=t0k%26n"},
      {wire(HVUserSetBankAccount{"Ann Lee", "individual", "110000000", "000123456789"}),
       "POST user/set_bank_account "
       "user_id=42&token=t0k%26n&name=Ann%20Lee&type=individual&routing_number=110000000&account_number="
       "000123456789"},
      {wire(HVUserSetCreditCard{"tok_visa"}),
       "POST user/set_credit_card user_id=42&token=t0k%26n&stripe_token=tok_visa"},
      {wire(HVUserSetDetails{kOther, {{"latitude", "40.000000"}, {"state", "NY"}}}),
       "POST user/set_details user_id=7&token=other&attr%5Blatitude%5D=40.000000&attr%5Bstate%5D=NY"},
      {wire(HVStatsShow{28}), "GET stats/show?user_id=42&token=t0k%26n&timeframe=28"},
      // The text parts of the two multipart uploads, in their own orders.
      {wire(HVUserSetAvatar{"JPEG"}), "POST user/set_avatar user_id=42&token=t0k%26n"},
      {wire(HVUserSetVideo{"MOV"}), "POST user/set_video token=t0k%26n&user_id=42"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.sent, c.expected);
}

TEST(AccountRequestWire, UploadBodiesCarryTheTextPartsThenTheFile) {
  const QByteArray avatar = HVUserSetAvatar{"JPEG"}.body(kMe);
  EXPECT_TRUE(avatar.startsWith("--" + kHVUploadBoundary.toUtf8() +
                                "\r\nContent-Disposition: form-data; name=\"user_id\"\r\n\r\n42\r\n"));
  EXPECT_TRUE(
      avatar.contains("name=\"avatar\"; filename=\"image.jpg\"\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n"));
  EXPECT_TRUE(avatar.endsWith("--" + kHVUploadBoundary.toUtf8() + "--\r\n"));
  const QByteArray video = HVUserSetVideo{"MOV"}.body(kMe);
  EXPECT_LT(video.indexOf("name=\"token\""), video.indexOf("name=\"user_id\""));
  EXPECT_TRUE(
      video.contains("name=\"video\"; filename=\"video.mov\"\r\nContent-Type: image/jpeg\r\n\r\nMOV\r\n"));
}

// The file's bytes are followed by the one line break that begins the closing
// delimiter, so a multipart reader hands the backend exactly the chosen file.
TEST(AccountRequestWire, PhotoBodyHasItsPiecesInOrder) {
  const QByteArray body = HVUserSetAvatar{QByteArray("\x01\x02\x03", 3)}.body({42, QStringLiteral("T")});
  const QByteArray expected =
      "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"user_id\"\r\n\r\n" + "42\r\n" +
      "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"token\"\r\n\r\n" + "T\r\n" + "--" +
      kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"avatar\"; filename=\"image.jpg\"\r\n" +
      "Content-Type: image/jpeg\r\n\r\n" + QByteArray("\x01\x02\x03", 3) + "\r\n" + "--" + kBoundary +
      "--\r\n";
  EXPECT_EQ(body, expected);
  EXPECT_EQ(kBoundary.size(), 56);
}

TEST(AccountRequestWire, VideoBodyPutsTheTokenFirstAndNamesTheFilePartVideo) {
  const QByteArray body = HVUserSetVideo{"MOV"}.body({7, QStringLiteral("tok")});
  const QByteArray expected =
      "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"token\"\r\n\r\n" + "tok\r\n" +
      "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"user_id\"\r\n\r\n" + "7\r\n" +
      "--" + kBoundary + "\r\n" +
      "Content-Disposition: form-data; name=\"video\"; filename=\"video.mov\"\r\n" +
      "Content-Type: image/jpeg\r\n\r\n" + "MOV" + "\r\n" + "--" + kBoundary + "--\r\n";
  EXPECT_EQ(body, expected);
}

TEST(AccountRequestWire, WithoutDataOnlyTheTextPartsAndTheClosingLine) {
  const QByteArray expected = "--" + kBoundary + "\r\n" +
                              "Content-Disposition: form-data; name=\"user_id\"\r\n\r\n" + "42\r\n" + "--" +
                              kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"token\"\r\n\r\n" +
                              "T\r\n" + "--" + kBoundary + "--\r\n";
  EXPECT_EQ(HVUserSetAvatar{}.body({42, QStringLiteral("T")}), expected);
}

// A period's date is read as every record's: to the nearest millisecond, and one far
// past any calendar stands at the latest date the app holds instead of overflowing.
TEST(AccountRequestDecode, StatisticsDatesReadAsEveryRecordsDates) {
  const HVStatistics statistics = HVStatsShow::decode(reply(R"({"response":{"stats":[
      {"date":1700000000.0006},{"date":1e300},{"date":"1700000000"}]}})"));
  ASSERT_EQ(statistics.periods.size(), 3);
  EXPECT_EQ(statistics.periods[0].date, QDateTime::fromMSecsSinceEpoch(1700000000001LL, Qt::UTC));
  EXPECT_TRUE(statistics.periods[1].date.isValid());
  EXPECT_EQ(statistics.periods[1].date, hvDateFromSeconds(1e300));
  EXPECT_FALSE(statistics.periods[2].date.isValid());
}

// What each reply gives the app, and what it refuses to take.
TEST(AccountRequestDecode, RepliesBecomeRecordsAndUnusableOnesNothing) {
  struct SignInCase {
    const char* reply;
    bool signsIn;
  };
  for (const SignInCase& c : std::vector<SignInCase>{
           {R"({"response":{"user":{"id":4},"bookings":[],"categories":[{"id":1}]}})", true},
           {R"({"response":{"user":{"id":0}}})", false},
           {R"({"response":{"user":"x"}})", false},
           {R"({"response":{}})", false},
           {R"({"response":[1]})", false},
           {R"({})", false},
       }) {
    EXPECT_EQ(HVUserSignIn::decode(reply(c.reply)).has_value(), c.signsIn) << c.reply;
  }
  // The payload becomes records: the user, the projects, and the categories with
  // their dictionaries as received (for the categories file).
  const auto signedIn = HVUserSignIn::decode(
      reply(R"({"response":{"user":{"id":4},"bookings":[{"booking":{"id":9}},{"booking":{}}],
                "categories":[{"id":1,"name":"Law"}]}})"));
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(signedIn->user->userID, 4);
  ASSERT_EQ(signedIn->bookings.size(), 1);  // the backend could name only one
  EXPECT_EQ(signedIn->bookings[0]->bookingID, 9);
  ASSERT_TRUE(signedIn->categories);
  ASSERT_EQ(signedIn->categories->categories.size(), 1);
  EXPECT_EQ(signedIn->categories->categories[0]->categoryID, 1);
  EXPECT_EQ(signedIn->categories->categories[0]->categoryName, "Law");
  EXPECT_EQ(signedIn->categories->dictionaries,
            QJsonDocument::fromJson(R"([{"id":1,"name":"Law"}])").array());
  // A payload without a list of conversations signs in; its conversations could not be read.
  const auto withoutConversations = HVUserSignIn::decode(reply(R"({"response":{"user":{"id":4}}})"));
  ASSERT_TRUE(withoutConversations);
  EXPECT_FALSE(withoutConversations->categories);
  ASSERT_FALSE(withoutConversations->conversations);
  EXPECT_EQ(withoutConversations->conversations.error().failure, HVFailure::Unreadable);

  EXPECT_FALSE(HVGetInfo::decode(reply(R"({"response":{}})")));
  EXPECT_FALSE(HVGetInfo::decode(reply(R"({"response":{"categories":{}}})")));
  const auto info =
      HVGetInfo::decode(reply(R"({"response":{"categories":[{"id":2,"name":"Design"},{"id":1}]}})"));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->categories.size(), 2);
  EXPECT_EQ(info->categories[0]->categoryName, "Design");
  EXPECT_EQ(info->categories[1]->categoryID, 1);
  // The dictionaries stay as the backend sent them, for the categories file.
  EXPECT_EQ(info->dictionaries, QJsonDocument::fromJson(R"([{"id":2,"name":"Design"},{"id":1}])").array());

  // Contacts are user identifiers, given as numbers or as numeric texts.
  EXPECT_EQ(HVUserFindLinkedInConnections::decode(reply(R"({"response":[7,"9",12.0]})")),
            (QList<std::int32_t>{7, 9, 12}));
  EXPECT_TRUE(HVUserFindLinkedInConnections::decode(reply(R"({"response":{}})")).isEmpty());

  const auto check =
      HVUserCheckLinkedInUser::decode(reply(R"({"response":{"registered":false,"data":{"email":"e"}}})"));
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->registered);
  EXPECT_EQ(check->profile.email, "e");
  EXPECT_FALSE(HVUserCheckLinkedInUser::decode(reply(R"({"response":{"registered":"no","data":{}}})")));
  EXPECT_FALSE(HVUserCheckLinkedInUser::decode(reply(R"({"response":{"registered":true}})")));
  // A member signs in from the data; one the backend cannot name does not.
  const auto member =
      HVUserCheckLinkedInUser::decode(reply(R"({"response":{"registered":true,"data":{"user":{"id":4}}}})"));
  ASSERT_TRUE(member);
  EXPECT_TRUE(member->registered && member->member);
  EXPECT_FALSE(
      HVUserCheckLinkedInUser::decode(reply(R"({"response":{"registered":true,"data":{"user":{}}}})"))
          ->member);

  const HVPaymentIdentifiers ids = HVUserShow::decode(
      reply(R"({"response":{"user":{"stripe_customer_id":"cus_1","stripe_recipient_id":null}}})"));
  EXPECT_EQ(ids.customerID, "cus_1");
  EXPECT_FALSE(ids.recipientID);

  // Saving counts only with a "response"; the account given back names itself.
  EXPECT_TRUE(HVUserSetBankAccount::decode(reply(R"({"response":{}})")));
  EXPECT_FALSE(HVUserSetCreditCard::decode(reply(R"({"status":"ok"})")));
  EXPECT_FALSE(HVUserDestroy::decode(reply(R"({})")));
  const HVSavedAccount saved =
      HVUserSetDetails::decode(reply(R"({"response":{"id":"42","name":"Ann Lee"}})"));
  EXPECT_EQ(saved.id, 42);
  ASSERT_TRUE(saved.user);
  EXPECT_EQ(saved.user->fullName, "Ann Lee");
  EXPECT_FALSE(HVUserSetDetails::decode(reply(R"({"response":[]})")).user);

  EXPECT_EQ(HVUserSetAvatar::decode(reply(R"({"response":{"url":"/u/1.jpg"}})")), "/u/1.jpg");
}

class AccountRequestSendTest : public ::testing::Test {
 protected:
  AccountRequestSendTest() : handler(QUrl(server.baseURL())) {}
  LoopbackServer server;
  HVNetworkHandler handler;
};

// The device token is written while the account is being signed in: nobody is
// signed in yet, and it must still go out for that account.
TEST_F(AccountRequestSendTest, ARequestForAnAccountBeingSignedInGoesOutWithoutTheSession) {
  server.answer("/user/set_device_token", {200, R"({"response":{}})"});
  std::optional<HVOutcome<HVNoResult>> got;
  handler.send(HVUserSetDeviceToken{kOther, "dev"}, [&](const auto& outcome) { got = outcome; });
  ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->ok()) << got->errors().join(u';').toStdString();
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received().back().target, "/user/set_device_token?user_id=7&token=other&device_token=dev");
}

}  // namespace
