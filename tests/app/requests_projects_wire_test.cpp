// The requests of projects, conversations and agreements as they go on the
// wire, and the refusal of a reply longer than the backend sends.

#include <gtest/gtest.h>

#include <QJsonArray>

#include <string>
#include <vector>

#include "app/HVBooking.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/requests/HVAgreementRequests.h"
#include "app/requests/HVMessageRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "platform/networking/HttpTransport.h"
#include "tests/app/request_wire.h"

using halvery_test::wire;

namespace {

const HVCredentials kMe = halvery_test::kWireUser;

const QDateTime kDue = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);

HVBookingCreate::Hire hire(const QString& cardToken, bool wantsICA) {
  return {7, QStringLiteral("Logo & card"), 1200.9, kDue, QStringLiteral("Two sides"), cardToken, wantsICA};
}

HVBookingCreate::Post post(std::optional<halvery::GeoCoordinate> location, const QString& cardToken) {
  HVBookingCreate::Post p;
  p.categoryID = 3;
  p.budget = 1200;
  p.dueDate = kDue;
  p.title = QStringLiteral("Logo & card");
  p.description = QStringLiteral("Two sides");
  p.skills = QStringLiteral("Illustrator");
  p.zip = QStringLiteral("10001");
  p.location = location;
  p.cardToken = cardToken;
  return p;
}

// Every request type as it goes on the wire, parameters in the backend's order.
// Where the paths' first description differs, what the app has long sent holds:
// the lists of projects, the agreement's status and the marking as read carry
// the session token too; a hire or post without a new card sends no
// "stripe_token"; the review, the message and "booking/create" travel in a body.
TEST(RequestWire, ProjectsConversationsAndAgreementsGoOutAsTheBackendReadsThem) {
  struct Case {
    std::string sent;
    std::string expected;
  };
  const HVBookingRating review{11, 4, QStringLiteral("Clear brief")};
  const std::vector<Case> cases = {
      // projects
      {wire(HVBookingsListAll{}), "GET bookings/list_all_bookings?user_id=42&token=t0k%26n"},
      {wire(HVBookingCreate{hire(QStringLiteral("tok_1"), true)}),
       "POST booking/create demander_id=42&provider_id=7&title=Logo%20%26%20card&stripe_token=tok_1"
       "&token=t0k%26n&budget=1200&due_date=1900000000.000000&description=Two%20sides&ica_sent=1"},
      {wire(HVBookingCreate{hire(QString(), false)}),
       "POST booking/create demander_id=42&provider_id=7&title=Logo%20%26%20card"
       "&token=t0k%26n&budget=1200&due_date=1900000000.000000&description=Two%20sides&ica_sent=0"},
      {wire(HVBookingCreate{post(halvery::GeoCoordinate{40.750742, -73.996530}, QStringLiteral("tok_1"))}),
       "POST booking/create token=t0k%26n&demander_id=42&category_id=3&budget=1200"
       "&due_date=1900000000.000000&title=Logo%20%26%20card&description=Two%20sides&skills=Illustrator"
       "&zip=10001&latitude=40.750742&longitude=-73.996530&stripe_token=tok_1"},
      // A place adding up to (0, 0) is none.
      {wire(HVBookingCreate{post(halvery::GeoCoordinate{40.0, -40.0}, QString())}),
       "POST booking/create token=t0k%26n&demander_id=42&category_id=3&budget=1200"
       "&due_date=1900000000.000000&title=Logo%20%26%20card&description=Two%20sides&skills=Illustrator"
       "&zip=10001"},
      {wire(HVBookingAddApplicant{11}),
       "GET booking/add_applicant?token=t0k%26n&booking_id=11&applicant_id=42"},
      {wire(HVBookingHireApplicant{11, 8, true}),
       "GET booking/hire_applicant?token=t0k%26n&booking_id=11&applicant_id=8&ica=1"},
      {wire(HVBookingHireApplicant{11, 8, false}),
       "GET booking/hire_applicant?token=t0k%26n&booking_id=11&applicant_id=8&ica=0"},
      {wire(HVBookingDestroy{11}), "GET booking/destroy?token=t0k%26n&booking_id=11"},
      {wire(HVBookingAccept{11}), "GET booking/accept_project?token=t0k%26n&applicant_id=42&booking_id=11"},
      {wire(HVBookingReject{11}), "GET booking/reject_project?token=t0k%26n&applicant_id=42&booking_id=11"},
      {wire(HVBookingComplete{11}), "GET booking/complete?token=t0k%26n&booking_id=11"},
      {wire(HVBookingRateProvider{review}),
       "POST booking/rate_provider token=t0k%26n&booking_id=11&rate=4&review=Clear%20brief"},
      {wire(HVBookingRateDemander{{11, 5, QString()}}),
       "POST booking/rate_demander token=t0k%26n&booking_id=11&rate=5&review="},
      // conversations
      {wire(HVMessagesList{}), "GET messages/list?user_id=42&token=t0k%26n"},
      {wire(HVMessagesConversation{8}), "GET messages/conversation?user_id_1=42&user_id_2=8&token=t0k%26n"},
      {wire(HVMessagesViewed{8, QDateTime::fromMSecsSinceEpoch(1400000000250, Qt::UTC)}),
       "GET messages/viewed?receiver_id=42&sender_id=8&ts=1400000000.250000&token=t0k%26n"},
      {wire(HVMessageCreate{8, QStringLiteral("Gr\u00fc\u00dfe & a=b"),
                            QDateTime::fromSecsSinceEpoch(1400000000)}),
       "POST message/create token=t0k%26n&sender_id=42&receiver_id=8&contents=Gr%C3%BC%C3%9Fe%20%26%20a%3Db"
       "&date=1400000000.000000"},
      {wire(HVMessagesGetUnread{}), "GET messages/get_unread?receiver_id=42&token=t0k%26n"},
      {wire(HVMessagesBlockUser{8}), "GET messages/block_user?user_id=42&token=t0k%26n&blocked_user_id=8"},
      // agreements
      {wire(HVNDAShow{8}), "GET nda/show?user_id_1=42&user_id_2=8&token=t0k%26n"},
      {wire(HVNDACreate{8, QStringLiteral("Ann Lee"), QStringLiteral("Bo Li")}),
       "GET nda/create?user_id_1=42&user_id_2=8&token=t0k%26n&user_name_1=Ann%20Lee&user_name_2=Bo%20Li"},
      {wire(HVNDAAccept{5}), "GET nda/accept?nda_id=5&token=t0k%26n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.sent, c.expected);
}

// A conversation or an unread poll longer than the backend ever sends is
// refused as too large, not taken in part.
TEST(RequestDecode, MessageListsBeyondTheBackendsAreRefused) {
  const auto envelopes = [](qsizetype count, bool named) {
    QJsonArray list;
    for (qsizetype i = 0; i < count; ++i) {
      list.append(
          QJsonObject{{"sender", named ? QJsonObject{{"id", 8}} : QJsonObject{}},
                      {"receiver", QJsonObject{{"id", 42}}},
                      {"message", QJsonObject{{"id", int(i + 1)}, {"contents", "hi"}, {"ts", 1400000000}}}});
    }
    return QJsonObject{{"response", list}};
  };
  const auto conversation = HVMessagesConversation::decode(envelopes(kHVMaxMessages, true));
  ASSERT_TRUE(conversation.ok());
  ASSERT_EQ(conversation->size(), kHVMaxMessages);
  EXPECT_EQ(conversation->first()->messageID, 1);

  const auto tooLong = HVMessagesConversation::decode(envelopes(kHVMaxMessages + 1, true));
  ASSERT_FALSE(tooLong.ok());
  EXPECT_EQ(tooLong.error().texts, QStringList{halvery::tooLargeText()});
  EXPECT_FALSE(tooLong.error().gotNoAnswer());

  // Unread messages count only from somebody the backend could name.
  QJsonObject mixed = envelopes(3, true);
  QJsonArray list = mixed.value("response").toArray();
  list.append(envelopes(2, false).value("response").toArray().first());
  mixed.insert("response", list);
  const auto unread = HVMessagesGetUnread::decode(mixed);
  ASSERT_TRUE(unread.ok());
  EXPECT_EQ(*unread, 3);
  EXPECT_FALSE(HVMessagesGetUnread::decode(envelopes(kHVMaxMessages + 1, true)).ok());
}

}  // namespace
