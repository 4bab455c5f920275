// The hire and post forms without a window: whole-dollar amounts, the checks
// of each step with their messages in order, the card record, the ZIP code's
// place, the post's parameters and the project read from the reply.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "app/requests/HVProjectRequests.h"
#include "platform/maps/Geocoder.h"
#include "projects/HVBookingFormLogic.h"

using namespace projects;

namespace {

// Collects just the parameter names in their order, so a test can compare the sequence the request
// sends.
QStringList names(const HVParameters& parameters) {
  QStringList result;
  for (const auto& [name, value] : parameters) result << name;
  return result;
}

// Returns the first value under a name; a sentinel text stands for a missing name, so a failed
// comparison prints a readable value.
QString valueOf(const HVParameters& parameters, const QString& name) {
  for (const auto& [key, value] : parameters)
    if (key == name) return value;
  return QStringLiteral("<absent>");
}

// Builds a local-time date at noon, so only the day matters to the checks below.
QDateTime localDate(int year, int month, int day) {
  return QDateTime(QDate(year, month, day), QTime(12, 0));
}

}  // namespace

// Each case maps the field's text to the parsed amount or to nothing. Surrounding blanks are
// dropped and leading zeros read as digits. Signs, separators, decimals, non-ASCII digits, zero,
// and anything above 2147483647, the largest 32-bit int, are refused.
TEST(BookingFormLogic, WholeDollarsAcceptsOnlyWholeDollarsThatFitThirtyTwoBits) {
  const struct {
    const char* text;
    std::optional<std::int32_t> amount;
  } cases[] = {
      {"1", 1},
      {"250", 250},
      {" 75 ", 75},  // blanks around the digits are dropped
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"-50", std::nullopt},
      {"+50", std::nullopt},
      {"1,500", std::nullopt},
      {"12.50", std::nullopt},
      {"1 500", std::nullopt},
      {"\u0661\u0662", std::nullopt},  // Arabic-Indic digits
  };
  for (const auto& c : cases) EXPECT_EQ(wholeDollars(QString::fromUtf8(c.text)), c.amount) << c.text;
}

// Each case gives the four fields (title, amount, due date, description) and the messages expected
// in field order. A malformed amount gives the shared whole-dollars message rather than the
// empty-amount one.
TEST(BookingFormLogic, HireProjectMessagesInOrder) {
  const HireProjectFields good{"Logo", "250", "01/02/2031", "A new logo"};
  const struct {
    const char* label;
    HireProjectFields fields;
    QStringList messages;
  } cases[] = {
      {"all good", good, {}},
      {"all empty",
       {"", "", "", ""},
       {"Please enter a project title", "Please enter a project dollar amount", "Please enter a due date",
        "Please enter a detailed project description"}},
      {"placeholder counts as empty",
       {"Logo", "250", "01/02/2031", kHireDescriptionPlaceholder},
       {"Please enter a detailed project description"}},
      {"the post's placeholder is a description here",
       {"Logo", "250", "01/02/2031", kPostDescriptionPlaceholder},
       {}},
      {"letters after digits", {"Logo", "12abc", "01/02/2031", "x"}, {kWholeDollarsMessage}},
      {"zero", {"Logo", "0", "01/02/2031", "x"}, {kWholeDollarsMessage}},
      {"negative", {"Logo", "-50", "01/02/2031", "x"}, {kWholeDollarsMessage}},
      {"thousands separator", {"Logo", "1,500", "01/02/2031", "x"}, {kWholeDollarsMessage}},
      {"too large, with the title missing",
       {"", "2147483648", "01/02/2031", "x"},
       {"Please enter a project title", kWholeDollarsMessage}},
  };
  for (const auto& c : cases) EXPECT_EQ(validateHireProject(c.fields), c.messages) << c.label;
}

// The post form adds industry, skills and zip checks between the others. Its two booleans sit
// where the industry and due date are checked, since an empty form asks for both.
TEST(BookingFormLogic, PostProjectMessagesInOrder) {
  const PostProjectFields good{"Logo", true, "250", true, "Illustrator", "10001", "A new logo"};
  EXPECT_TRUE(validatePostProject(good).isEmpty());
  EXPECT_EQ(
      validatePostProject({}),
      (QStringList{"Please enter a project title", "Please enter an industry",
                   "Please enter a project dollar amount", "Please enter a due date", "Please enter skills",
                   "Please enter a zip", "Please enter a detailed project description"}));
  PostProjectFields placeholder = good;
  // The post placeholder as the description yields a single message, so it counts as an empty
  // description.
  placeholder.description = kPostDescriptionPlaceholder;
  EXPECT_EQ(validatePostProject(placeholder), QStringList{"Please enter a detailed project description"});
  // Zero and amounts past 32 bits give only the whole-dollars message, not the empty-amount one.
  for (const char* budget : {"0", "2147483648", "99999999999"}) {
    PostProjectFields bad = good;
    bad.budget = QString::fromLatin1(budget);
    EXPECT_EQ(validatePostProject(bad), QStringList{kWholeDollarsMessage}) << budget;
  }
}

TEST(BookingFormLogic, CardMessagesInOrderAndAnExpiryInThePastIsRefused) {
  // A fixed "now" keeps the expiry checks independent of the clock.
  const QDateTime now = localDate(2030, 6, 15);
  const CardFields empty;
  // With the first argument false no card is being entered, so even empty fields pass. With it
  // true, each missing part gives one message, worded differently on the hire and post forms.
  EXPECT_TRUE(validateHireCard(false, empty, now).isEmpty());
  EXPECT_TRUE(validatePostCard(false, empty, now).isEmpty());
  EXPECT_EQ(validateHireCard(true, empty, now),
            (QStringList{"Please enter your card number", "Please enter your CVV",
                         "Please enter your expiration date"}));
  EXPECT_EQ(
      validatePostCard(true, empty, now),
      (QStringList{"Please enter a card number", "Please enter a CVV", "Please enter an expiration date"}));

  const struct {
    QDateTime expiry;
    bool refused;
  } expiries[] = {
      {localDate(2030, 6, 1), false},  // a card is good to the end of its month
      {localDate(2031, 1, 31), false},
      {localDate(2030, 5, 31), true},
      {localDate(2029, 12, 31), true},
  };
  // Both forms check each expiry and must give one message exactly when it is refused; June 1,
  // 2030 passes though it is before the 15th, while May 31 fails.
  for (const auto& e : expiries) {
    // The field's text stays the same in every case while the outcomes differ, so only the picked
    // date decides.
    const CardFields fields{"4242424242424242", "123", "05/31/2030", e.expiry};
    for (const QStringList& messages :
         {validateHireCard(true, fields, now), validatePostCard(true, fields, now)})
      EXPECT_EQ(messages.size(), e.refused ? 1 : 0) << e.expiry.toString().toStdString();
  }
}

TEST(BookingFormLogic, CardRecordTakesMonthAndCalendarYearOfThePickedDate) {
  // The record takes the picked date, never the field's text.
  const CardFields fields{"4242 4242 4242 4242", "123", "12/30/2031", localDate(2030, 12, 30)};
  const halvery::Card card = cardFromFields(fields);
  // Month and year come from December 30, 2030, not from the text's 2031; the number keeps its
  // spaces as entered.
  EXPECT_EQ(card.number, "4242 4242 4242 4242");
  EXPECT_EQ(card.cvc, "123");
  EXPECT_EQ(card.expiryMonth, 12);
  EXPECT_EQ(card.expiryYear, 2030);
}

TEST(BookingFormLogic, NoticesAndConfirmation) {
  // Amounts appear as whole dollars with no thousands separator: 1200 shows as $1200.
  EXPECT_TRUE(hireChargeNotice(250).contains("total amount of $250."));
  EXPECT_TRUE(postChargeNotice(1200).contains("total amount of $1200."));
  EXPECT_EQ(hireConfirmationMessage("Ada Byron"), "Hire Ada Byron?");
}

TEST(BookingFormLogic, TheZipCodesPlaceIsTheFirstInTheUnitedStatesByCountryCode) {
  halvery::Placemark puertoRico;
  puertoRico.location = {18.4, -66.1};
  puertoRico.isoCountryCode = "PR";
  puertoRico.country = "United States";  // a territory named like the states is not in them
  halvery::Placemark first;
  first.location = {40.75, -73.99};
  first.isoCountryCode = "US";
  first.country = "United States of America";
  halvery::Placemark second = first;
  second.location = {41.0, -74.0};
  // The first placemark whose ISO code is US wins, even though Puerto Rico comes earlier with a
  // matching country name; with no such placemark, or none at all, the result is empty.
  EXPECT_EQ(firstUnitedStatesLocation({puertoRico, first, second}), first.location);
  EXPECT_EQ(firstUnitedStatesLocation({puertoRico}), std::nullopt);
  EXPECT_EQ(firstUnitedStatesLocation({}), std::nullopt);
}

TEST(BookingFormLogic, PostParametersInOrderWithPlaceAndTokenOnlyWhenThere) {
  const HVCredentials me{7, "session"};
  HVBookingCreate::Post request;
  request.categoryID = 3;
  request.budget = 1200;
  request.dueDate = QDateTime::fromSecsSinceEpoch(1900000000);
  request.title = "Logo & card";
  request.description = "Two sides";
  request.skills = "Illustrator";
  request.zip = "10001";
  request.location = halvery::GeoCoordinate{40.750742, -73.996530};
  request.cardToken = "tok_abc123abc123";
  // Built with the credentials' id and session: a token parameter leads, the project's fields
  // follow in a fixed order, and the place and the card token come last.
  const HVParameters full = HVBookingCreate{request}.parameters(me);
  EXPECT_EQ(names(full),
            (QStringList{"token", "demander_id", "category_id", "budget", "due_date", "title", "description",
                         "skills", "zip", "latitude", "longitude", "stripe_token"}));
  // The due date is sent as epoch seconds with six decimals, so 1900000000 becomes
  // "1900000000.000000"; the coordinates also keep six decimals.
  EXPECT_EQ(valueOf(full, "due_date"), "1900000000.000000");
  EXPECT_EQ(valueOf(full, "latitude"), "40.750742");
  EXPECT_EQ(valueOf(full, "longitude"), "-73.996530");
  EXPECT_EQ(valueOf(full, "stripe_token"), "tok_abc123abc123");

  request.location = halvery::GeoCoordinate{40.0, -40.0};  // adds up to 0: no place is sent
  request.cardToken.clear();
  // With the place summing to zero and the card token cleared, latitude, longitude and
  // stripe_token all drop out and the rest keep their order.
  EXPECT_EQ(names(HVBookingCreate{request}.parameters(me)),
            (QStringList{"token", "demander_id", "category_id", "budget", "due_date", "title", "description",
                         "skills", "zip"}));
}

TEST(BookingFormLogic, TheReplysProjectBecomesTheEnvelopeOrNothing) {
  const auto reply = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
  // Decoding accepts only a response object with a numeric id and returns the project with that
  // id. A null, an array or a string as the response, a missing response, a missing id or an id
  // given as text all yield nothing.
  const auto result = HVBookingCreate::decode(reply(R"({"response": {"id": 41, "title": "Logo"}})"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->bookingID, 41);
  for (const char* bad : {R"({"response": null})", R"({"response": []})", R"({"response": "ok"})", R"({})",
                          R"({"response": {"title": "Logo"}})", R"({"response": {"id": "41"}})"}) {
    EXPECT_FALSE(HVBookingCreate::decode(reply(bad))) << bad;
  }
}
