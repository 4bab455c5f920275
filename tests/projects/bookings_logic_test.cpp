/*
 * Checks the project-list logic without a backend. Envelope builds project records in the
 * backend's JSON shape: its chained setters pick the parties, state flags, review dates, ratings
 * and applicants, and each record is decoded through HVBooking::initWithDictionary. Parameterised
 * suites feed these records to the segment and row rules for a user with identifier 7, and each
 * case is named after its name field. Plain tests cover the HVBookingLists container (rebuild,
 * move, remove, lookup by identity, open projects), the title text, the bank-field messages and
 * the star picker.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "app/requests/HVProjectRequests.h"
#include "app/session/HVSessionAccount.h"
#include "platform/system/DateFunctions.h"
#include "projects/HVBookingCell.h"
#include "projects/HVBookingsLogic.h"

namespace {

// kMe is the identifier of the user that me() builds; kOther is the other party, and kOther + 1
// gives a third user who takes no part.
constexpr int kMe = 7;
constexpr int kOther = 3;

// A project envelope as the backend sends it; 0 leaves a party out.
struct Envelope {
  // Either identifier may be 0, which json() writes as a null party; by(0, kMe), for example, is a
  // project posted by the user with no provider yet.
  Envelope& by(int providerID, int demanderID) {
    provider = providerID;
    demander = demanderID;
    return *this;
  }
  // Each setter assigns through the comma operator and returns *this, so calls chain as in
  // Envelope().by(kMe, kOther).isAccepted().isCompleted().
  Envelope& isAccepted() { return accepted = true, *this; }
  Envelope& isCompleted() { return completed = true, *this; }
  Envelope& isRejected() { return rejected = true, *this; }
  Envelope& reviewedProvider() { return providerReviewed = true, *this; }
  Envelope& reviewedDemander() { return demanderReviewed = true, *this; }
  // The stars are written verbatim into "rate_provider"; the default 0 is the unrated case, where
  // the row tests expect a rating row rather than a paid line.
  Envelope& ratedProvider(int stars) { return rateProvider = stars, *this; }
  Envelope& ratedDemander(int stars) { return rateDemander = stars, *this; }
  Envelope& withApplicants(const QString& list) { return applicants = list, *this; }

  int provider = 0;
  int demander = 0;
  bool accepted = false;
  bool completed = false;
  bool rejected = false;
  bool providerReviewed = false;  // "date_reviewed_provider"
  bool demanderReviewed = false;  // "date_reviewed_demander"
  int rateProvider = 0;
  int rateDemander = 0;
  QString applicants;  // the "applicants" list as JSON, or empty

  // Builds the record as text and parses it, so it goes through the same JSON parsing as a reply.
  // Each chained arg fills the lowest markers still left, and Qt reads %10 as marker ten, so the
  // last int lands in "rate_demander". A party 3 becomes {"id":3,"name":"User 3"}, which is where
  // "Rate User 3!" comes from; the booking id is always 11 and the budget 150.
  QJsonObject json() const {
    const auto party = [](int id) {
      return id ? QStringLiteral(R"({"id":%1,"name":"User %1"})").arg(id) : QStringLiteral("null");
    };
    const QString text =
        QStringLiteral(R"({"provider":%1,"demander":%2,"applicants":%3,"booking":{"id":11,"title":"Logo",
            "budget":150,"accepted":%4,"completed":%5,"rejected":%6,"date_reviewed_provider":%7,
            "date_reviewed_demander":%8,"rate_provider":%9,"rate_demander":%10,"created_at":1394020800,
            "date_paid":1394020800}})")
            .arg(party(provider), party(demander), applicants.isEmpty() ? QStringLiteral("[]") : applicants)
            .arg(accepted ? "true" : "false", completed ? "true" : "false", rejected ? "true" : "false",
                 providerReviewed ? "1394020800" : "null", demanderReviewed ? "1394020800" : "null")
            .arg(rateProvider)
            .arg(rateDemander);
    // A malformed text, such as a bad applicants list, makes fromJson return a null document whose
    // object() is empty; nothing fails here.
    return QJsonDocument::fromJson(text.toUtf8()).object();
  }
  // Each call builds a fresh json() and a fresh HVBooking, so a test that edits the result, as
  // datePaid.reset() does, touches no other record.
  std::shared_ptr<HVBooking> booking() const { return HVBooking::initWithDictionary(json()); }
};

// Only userID is set, so in these tests the signed-in user is told apart from the other parties by
// identifier alone.
std::unique_ptr<HVUser> me() {
  auto user = std::make_unique<HVUser>();
  user->userID = kMe;
  return user;
}

// Builds a one-entry "applicants" list naming kMe. The two-string arg fills %2 then %3, so
// acceptedByDemander sets "demander_status" and rejectedByMe sets "provider_status"; applied(true)
// gives "pending" and "rejected".
QString applied(bool rejectedByMe, bool acceptedByDemander = false) {
  return QStringLiteral(
             R"([{"applicant":{"id":%1},"demander_status":"%2","provider_status":"%3","ica":false}])")
      .arg(kMe)
      .arg(acceptedByDemander ? "accepted" : "pending", rejectedByMe ? "rejected" : "pending");
}

// One case: the name used for the test instance, the project, and the list it must land in for
// user 7.
struct SegmentCase {
  const char* name;
  Envelope envelope;
  HVBookingSegment segment;
};

class SegmentRules : public ::testing::TestWithParam<SegmentCase> {};

// Decodes a fresh booking for each case and compares the chosen segment with the expected one.
TEST_P(SegmentRules, EachProjectGoesToTheListOfTheFirstRuleThatFits) {
  const auto user = me();
  EXPECT_EQ(HVBookingsLogic::segmentForBooking(*GetParam().envelope.booking(), user.get()),
            GetParam().segment);
}

using S = HVBookingSegment;
// Traced cases: a rejected project lands in no list even when accepted. As provider, a completed
// project reaches Completed only when "date_reviewed_demander" is set and stays Current with only
// the provider date; as demander it is the mirror. An applicant stays Pending unless the provider
// status is "rejected". The final lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Lists, SegmentRules,
    ::testing::Values(
        SegmentCase{"Rejected", Envelope().by(kMe, kOther).isAccepted().isRejected(), S::None},
        SegmentCase{"ProviderAccepted", Envelope().by(kMe, kOther).isAccepted(), S::Current},
        SegmentCase{"ProviderNotAccepted", Envelope().by(kMe, kOther), S::Pending},
        SegmentCase{"ProviderDoneAndReviewed",
                    Envelope().by(kMe, kOther).isAccepted().isCompleted().reviewedDemander(), S::Completed},
        SegmentCase{"ProviderDoneNotYetReviewed",
                    Envelope().by(kMe, kOther).isAccepted().isCompleted().reviewedProvider(), S::Current},
        SegmentCase{"DemanderAccepted", Envelope().by(kOther, kMe).isAccepted(), S::Current},
        SegmentCase{"DemanderProviderNotAccepted", Envelope().by(kOther, kMe), S::Pending},
        SegmentCase{"DemanderNoProvider", Envelope().by(0, kMe), S::Pending},
        SegmentCase{"DemanderDoneReviewed",
                    Envelope().by(kOther, kMe).isAccepted().isCompleted().reviewedProvider(), S::Completed},
        SegmentCase{"DemanderDoneNotReviewed",
                    Envelope().by(kOther, kMe).isAccepted().isCompleted().reviewedDemander(), S::Current},
        SegmentCase{"Applied", Envelope().by(0, kOther).withApplicants(applied(false)), S::Pending},
        SegmentCase{"AppliedAndTurnedDown", Envelope().by(0, kOther).withApplicants(applied(true)), S::None},
        SegmentCase{"NotMine", Envelope().by(kOther, kOther + 1), S::None},
        // Both parties at once: the provider rules come first.
        SegmentCase{"BothParties", Envelope().by(kMe, kMe), S::Pending}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentRules, NobodySignedInIsNoParty) {
  const Envelope own = Envelope().by(0, 0);
  // With no user, even a record whose parties are both absent, and so both identifier 0, lands in
  // no list.
  EXPECT_EQ(HVBookingsLogic::segmentForBooking(*own.booking(), nullptr), S::None);
  // A record of an absent party has identifier 0, but nobody signed in is not that party.
  HVBookingLists lists;
  // Without a user, rebuild keeps nothing, even a project whose demander is 7, so all() is empty.
  lists.rebuild(HVBookingsListAll::decodeEnvelopes(QJsonArray{Envelope().by(0, kMe).json()}), nullptr);
  EXPECT_EQ(lists.all().size(), 0);
  EXPECT_FALSE(HVSessionAccount::countsTowardsBadge(*own.booking(), nullptr));
}

// One case: the project, the expected row type, the height rowHeightForBooking must give, and the
// expected text.
struct RowCase {
  const char* name;
  Envelope envelope;
  HVBookingRowType type;
  int height;
  const char* text;  // the review panel's title or the completion line
};

class RowTypes : public ::testing::TestWithParam<RowCase> {};

// The content and the height come from two separate functions, and both must agree with the case.
// The text compared is the review title for a rating row and the completion line for any other,
// which is empty where the row shows none.
TEST_P(RowTypes, TypeTextAndHeightFollowTheRoleAndTheState) {
  const auto user = me();
  // A fixed pattern, zone and locale make the date part of the line the same on every machine; the
  // envelope's time prints as 03/05/14.
  const halvery::DateFormatter dates(QStringLiteral("MM/dd/YY"), QStringLiteral("UTC"),
                                     QStringLiteral("en_US"));
  const auto booking = GetParam().envelope.booking();
  const auto row = HVBookingsLogic::rowContentForBooking(*booking, user.get(), dates);
  // ASSERT stops the case here when no type was chosen, before the optional is dereferenced below.
  ASSERT_TRUE(row.type.has_value());
  EXPECT_EQ(*row.type, GetParam().type);
  EXPECT_EQ(HVBookingsLogic::rowHeightForBooking(*booking, user.get()), GetParam().height);
  EXPECT_EQ(row.type == HVBookingRowType::RateOtherParty ? row.reviewTitle : row.completionText,
            QString::fromUtf8(GetParam().text));
}

using T = HVBookingRowType;
// A completed project without the other party's rating becomes a rating row 235 high. Once
// ratedProvider(4) or ratedDemander(4) is set, it becomes a 140-high paid or earned line with $150
// and the date. An applicant whom the demander accepted is shown as ProviderAsked.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowTypes,
    ::testing::Values(
        RowCase{"DemanderRatesProvider", Envelope().by(kOther, kMe).isAccepted().isCompleted(),
                T::RateOtherParty, 235, "Rate User 3!"},
        RowCase{"DemanderAccepted", Envelope().by(kOther, kMe).isAccepted(), T::DemanderAtWork, 140, ""},
        RowCase{"DemanderWaitsForProvider", Envelope().by(kOther, kMe), T::DemanderAwaitingAcceptance, 140,
                ""},
        RowCase{"DemanderPaid", Envelope().by(kOther, kMe).isAccepted().isCompleted().ratedProvider(4),
                T::DemanderPaid, 140, "$150 paid on 03/05/14"},
        RowCase{"DemanderPosted", Envelope().by(0, kMe), T::DemanderPosted, 140, ""},
        RowCase{"ProviderRatesDemander", Envelope().by(kMe, kOther).isAccepted().isCompleted(),
                T::RateOtherParty, 235, "Rate User 3!"},
        RowCase{"ProviderAtWork", Envelope().by(kMe, kOther).isAccepted(), T::ProviderAtWork, 140, ""},
        RowCase{"ProviderAsked", Envelope().by(kMe, kOther), T::ProviderAsked, 140, ""},
        // Rated (with or without a text): done, on a row of its own height.
        RowCase{"ProviderEarned", Envelope().by(kMe, kOther).isAccepted().isCompleted().ratedDemander(4),
                T::ProviderEarned, 140, "$150 earned on 03/05/14"},
        RowCase{"ApplicantHired", Envelope().by(0, kOther).withApplicants(applied(false, true)),
                T::ProviderAsked, 140, ""},
        RowCase{"ApplicantWaiting", Envelope().by(0, kOther).withApplicants(applied(false)),
                T::ApplicantWaiting, 140, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowTypes, APaidLineWithoutPaymentDateEndsWithABlank) {
  const auto user = me();
  const halvery::DateFormatter dates(QStringLiteral("MM/dd/YY"), QStringLiteral("UTC"),
                                     QStringLiteral("en_US"));
  auto booking = Envelope().by(kOther, kMe).isAccepted().isCompleted().ratedProvider(4).booking();
  // With no payment date the date part is left empty but the space before it stays, giving "$150
  // paid ".
  booking->datePaid.reset();
  EXPECT_EQ(HVBookingsLogic::rowContentForBooking(*booking, user.get(), dates).completionText,
            QStringLiteral("$150 paid "));
}

TEST(BookingLists, MovesAreByIdentityAndNeverDuplicate) {
  const auto user = me();
  HVBookingLists lists;
  // Four records: asked (Pending), accepted (Current), posted by the user (Pending) and rejected,
  // which lands in no list; hence counts of 1 and 2.
  lists.rebuild(HVBookingsListAll::decodeEnvelopes(QJsonArray{
                    Envelope().by(kMe, kOther).json(), Envelope().by(kMe, kOther).isAccepted().json(),
                    Envelope().by(0, kMe).json(), Envelope().by(kMe, kOther).isRejected().json()}),
                user.get());
  EXPECT_EQ(lists.count(S::Current), 1);
  EXPECT_EQ(lists.count(S::Pending), 2);
  // Lists keep the input order, so the first Pending entry is the asked project, not the posted
  // one.
  const auto asked = lists.list(S::Pending).first();
  const auto working = lists.list(S::Current).first();

  // Rating a project that is no longer in CURRENT adds no second row to COMPLETED.
  EXPECT_TRUE(lists.move(working, S::Current, S::Completed));
  // The second move fails because the record is no longer in Current, so Completed still counts 1.
  EXPECT_FALSE(lists.move(working, S::Current, S::Completed));
  EXPECT_EQ(lists.count(S::Completed), 1);

  // remove reports the list it took the record from, and None once the record is gone.
  EXPECT_EQ(lists.remove(asked), S::Pending);
  EXPECT_EQ(lists.remove(asked), S::None);
  // A record equal in every field but not the one shown is not found.
  const auto lookalike = std::make_shared<HVBooking>(*lists.list(S::Pending).first());
  EXPECT_EQ(lists.segmentOf(lookalike), S::None);
}

// A project the backend could not name is no row: every action on it would send project 0.
TEST(BookingLists, ProjectsWithoutAnIdentifierAreLeftOut) {
  const auto user = me();
  // Builds the same envelope with only the booking id changed.
  const auto withID = [](const QJsonValue& id) {
    QJsonObject envelope = Envelope().by(kMe, kOther).json();
    QJsonObject booking = envelope.value("booking").toObject();
    // An undefined value drops the "id" key entirely, so a missing id is tested apart from a
    // wrong-typed one.
    if (id.isUndefined()) {
      booking.remove("id");
    } else {
      booking.insert("id", id);
    }
    envelope.insert("booking", booking);
    return envelope;
  };
  HVBookingLists lists;
  // Six ids: 0, -5, the string "12", missing, 1e308 (far above the int range) and 12; only the
  // last is kept.
  lists.rebuild(HVBookingsListAll::decodeEnvelopes(QJsonArray{withID(0), withID(-5), withID("12"),
                                                              withID(QJsonValue(QJsonValue::Undefined)),
                                                              withID(1e308), withID(12)}),
                user.get());
  ASSERT_EQ(lists.all().size(), 1);
  EXPECT_EQ(lists.all().first()->bookingID, 12);
}

TEST(BookingLists, MyOpenProjectsAreMyUnacceptedPendingOnesInOrder) {
  const auto user = me();
  HVBookingLists lists;
  // The open ones are the posted project and the one waiting for its provider; appliedTo, where
  // the user is only an applicant, is Pending too but not open.
  const Envelope first = Envelope().by(0, kMe);
  const Envelope waiting = Envelope().by(kOther, kMe);
  const Envelope appliedTo = Envelope().by(0, kOther).withApplicants(applied(false));
  lists.rebuild(
      HVBookingsListAll::decodeEnvelopes(QJsonArray{first.json(), appliedTo.json(), waiting.json()}),
      user.get());
  const auto open = lists.openBookingsOf(*user);
  ASSERT_EQ(open.size(), 2);
  // Pending keeps the input order first, appliedTo, waiting, so the open projects are entries 0
  // and 2.
  EXPECT_EQ(open[0], lists.list(S::Pending)[0]);
  EXPECT_EQ(open[1], lists.list(S::Pending)[2]);
}

TEST(ProjectsTitle, CountOverTheListName) {
  // The count goes before the list name, after "\r", and a count of 0 is still shown.
  EXPECT_EQ(HVBookingsLogic::titleText(2, QStringLiteral("PENDING")), QStringLiteral("Projects\r2 PENDING"));
  EXPECT_EQ(HVBookingsLogic::titleText(0, QStringLiteral("PENDING")), QStringLiteral("Projects\r0 PENDING"));
}

TEST(BankPopup, EachEmptyFieldHasItsMessageInOrder) {
  // The arguments are account type, routing number and account number; one message per empty
  // field, in that order, so a given account number adds none.
  EXPECT_EQ(HVBookingsLogic::missingBankFields({}, {}, QStringLiteral("000123456789")),
            (QStringList{QStringLiteral("Please enter your account type"),
                         QStringLiteral("Please enter your routing number")}));
  EXPECT_TRUE(HVBookingsLogic::missingBankFields(QStringLiteral("Individual"), QStringLiteral("110000000"),
                                                 QStringLiteral("000123456789"))
                  .isEmpty());
  // Rows of the account-type picker: 0 is Individual and 1 is Corporation.
  EXPECT_EQ(HVBookingsLogic::accountTypeTitleForRow(0), QStringLiteral("Individual"));
  EXPECT_EQ(HVBookingsLogic::accountTypeTitleForRow(1), QStringLiteral("Corporation"));
}

TEST(ReviewStars, ATouchPicksStarsByWhereOnThePanelItLands) {
  const struct {
    double x;
    int stars;
  } cases[] = {{10, 1},  {20, 1},  {65.9, 1}, {66, 2},  {100, 2},
               {110, 3}, {154, 4}, {198, 5},  {229, 5}, {230, 5}};
  // Streaming c.x adds the failing position to the failure message.
  for (const auto& c : cases) EXPECT_EQ(HVBookingCell::starsAtPanelX(c.x), c.stars) << c.x;
}

}  // namespace
