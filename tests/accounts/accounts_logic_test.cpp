// The sign-in and sign-up logic without a window: the checks of each step,
// the typing rules, the requests' parameters and the LinkedIn profile data.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "accounts/AccountFormRules.h"
#include "accounts/LinkedInProfileData.h"
#include "accounts/ProfileMedia.h"
#include "accounts/SignInLogic.h"
#include "accounts/SignupForm.h"
#include "app/HVRecords.h"

using accounts::InputRule;
using accounts::SignupForm;

namespace {

// Collects the parameter names in the order the request builder emitted them, so the tests below
// can check both which parameters are present and their order.
QStringList names(const HVParameters& parameters) {
  QStringList result;
  for (const auto& [name, value] : parameters) result << name;
  return result;
}

// Returns the value of the first parameter with this name. A missing parameter yields the marker
// text instead of an empty string, so an expectation of an empty value still fails.
QString valueOf(const HVParameters& parameters, const QString& name) {
  for (const auto& [key, value] : parameters)
    if (key == name) return value;
  return QStringLiteral("<absent>");
}

// Builds a category whose id is what later surfaces as "category_id". For example, category(3,
// "Design") leads to the expected value "3".
std::shared_ptr<HVWorkCategory> category(int id, const QString& name) {
  auto c = std::make_shared<HVWorkCategory>();
  c->categoryID = id;
  c->categoryName = name;
  return c;
}

// A step-one form that passes its checks. The password has six characters, above the
// five-character minimum that the "password of four" and "password of five" cases pin down. Every
// StepMessages case starts from a copy of this form.
SignupForm validStepOne() {
  SignupForm form;
  form.email = QStringLiteral("new@example.com");
  form.password = QStringLiteral("secret");
  form.confirmPassword = QStringLiteral("secret");
  form.hasPhoto = true;
  return form;
}

// Fills every field both talent steps require. Experience is set, so "experience" appears in the
// talent parameters, and the provider category id 3 is what the talent tests expect as
// "category_id".
SignupForm talentForm() {
  SignupForm form = validStepOne();
  form.providerFirstName = QStringLiteral("Ada");
  form.providerLastName = QStringLiteral("Byron");
  form.providerZip = QStringLiteral("10001");
  form.hasVideo = true;
  form.providerIndustry = QStringLiteral("Design");
  form.skills = QStringLiteral("Logos");
  form.hourlyRate = QStringLiteral("40");
  form.experience = QStringLiteral("Years");
  form.yearsExperience = QStringLiteral("7");
  form.tagline = QStringLiteral("Hello");
  form.providerCategory = category(3, QStringLiteral("Design"));
  return form;
}

// Fills every field the client step requires. The client category id 5 is what the client tests
// expect as "category_id".
SignupForm clientForm() {
  SignupForm form = validStepOne();
  form.demanderFirstName = QStringLiteral("Dan");
  form.demanderLastName = QStringLiteral("Brooks");
  form.demanderZip = QStringLiteral("10001");
  form.demanderCompany = QStringLiteral("Roastery");
  form.demanderCompanyDescription = QStringLiteral("Coffee");
  form.demanderIndustry = QStringLiteral("Food");
  form.demanderCategory = category(5, QStringLiteral("Food"));
  return form;
}

}  // namespace

TEST(SignInLogic, BothFieldsEmptyGiveBothMessagesInOrder) {
  EXPECT_EQ(accounts::validateLogin({}, {}),
            (QStringList{"Please enter an email address", "Please enter a password"}));
  // Text with a blank or only a blank still passes, so this check only rejects empty fields and
  // does not test the e-mail's shape.
  EXPECT_EQ(accounts::validateLogin(QStringLiteral("a b"), QStringLiteral(" ")), QStringList{});
}

TEST(AccountFormRules, TypingRules) {
  struct Case {
    InputRule rule;
    const char* replacement;
    bool accepted;
  };
  // An empty replacement, as when deleting text, is accepted under every rule tried. Only ASCII
  // digits count for DigitsOnly, so the single Arabic-Indic digit and a leading minus sign are
  // refused.
  const Case cases[] = {
      {InputRule::DigitsOnly, "0123456789", true},
      {InputRule::DigitsOnly, "", true},
      {InputRule::DigitsOnly, "a", false},
      {InputRule::DigitsOnly, "12 34", false},
      {InputRule::DigitsOnly, "-1", false},
      {InputRule::DigitsOnly, "\u0661", false},  // Arabic-Indic one
      {InputRule::NoBlanks, "a@b.c", true},
      {InputRule::NoBlanks, "a b", false},
      {InputRule::NoBlanks, "", true},
      {InputRule::Any, "a b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accounts::acceptsReplacement(c.rule, QString::fromUtf8(c.replacement)), c.accepted)
        << c.replacement;
  }
}

TEST(AccountFormRules, LocationModeFollowsTheAuthorization) {
  // Of the statuses tried, only 3 selects "current_location"; 0, 1 and 2 all fall back to
  // "address".
  EXPECT_EQ(accounts::locationModeForAuthorizationStatus(3), "current_location");
  for (int status : {0, 1, 2}) EXPECT_EQ(accounts::locationModeForAuthorizationStatus(status), "address");
}

// Each step's messages, in the order a person reads them.
TEST(SignupValidation, StepMessages) {
  // Each case edits a fresh copy of validStepOne() and then runs one step's validator. The
  // expected list fixes both the messages and their order.
  struct Case {
    const char* name;
    std::function<void(SignupForm&)> change;
    std::function<QStringList(const SignupForm&)> validate;
    QStringList messages;
  };
  // The validators are named once so each case can store them in its std::function field.
  const auto stepOne = accounts::validateSignupStepOne;
  const auto client = accounts::validateSignupStepTwoDemander;
  const auto talentTwo = accounts::validateSignupStepTwoProvider;
  const auto talentThree = accounts::validateSignupStepThreeProvider;
  // The empty-password and empty-confirmation cases also report a mismatch, because the other
  // field still holds "secret". An empty password is never additionally reported as invalid. The
  // tagline lambdas use the comma operator: the whole form is replaced first, and then the tagline
  // is overwritten. That puts the limit at 160 characters, with 161 rejected.
  const std::vector<Case> cases = {
      {"step one complete", [](SignupForm&) {}, stepOne, {}},
      {"step one empty",
       [](SignupForm& f) { f = SignupForm(); },
       stepOne,
       {"Please enter your email address", "Please enter your password", "Please confirm your password",
        "Please upload a profile picture"}},
      {"password empty is not also invalid",
       [](SignupForm& f) { f.password.clear(); },
       stepOne,
       {"Please enter your password", "Please make sure your passwords match"}},
      {"password of four",
       [](SignupForm& f) { f.password = f.confirmPassword = "1234"; },
       stepOne,
       {"Please enter a valid password"}},
      {"password of five", [](SignupForm& f) { f.password = f.confirmPassword = "12345"; }, stepOne, {}},
      {"confirmation empty",
       [](SignupForm& f) { f.confirmPassword.clear(); },
       stepOne,
       {"Please confirm your password", "Please make sure your passwords match"}},
      {"no photo", [](SignupForm& f) { f.hasPhoto = false; }, stepOne, {"Please upload a profile picture"}},
      {"client complete", [](SignupForm& f) { f = clientForm(); }, client, {}},
      {"client empty",
       [](SignupForm& f) { f = SignupForm(); },
       client,
       {"Please enter your first name", "Please enter your last name", "Please enter your ZIP",
        "Please enter your company", "Please enter your company description", "Please enter your industry"}},
      {"talent step two complete", [](SignupForm& f) { f = talentForm(); }, talentTwo, {}},
      {"talent step two empty",
       [](SignupForm& f) { f = SignupForm(); },
       talentTwo,
       {"Please enter your first name", "Please enter your last name", "Please enter your ZIP",
        "Please upload a 22 second video pitch"}},
      {"talent step three complete", [](SignupForm& f) { f = talentForm(); }, talentThree, {}},
      {"talent step three empty",
       [](SignupForm& f) { f = SignupForm(); },
       talentThree,
       {"Please enter your industry", "Please enter your skills", "Please enter your hourly rate",
        "Please enter your experience", "Please enter your years of experience",
        "Please enter your tagline"}},
      {"tagline of 160",
       [](SignupForm& f) { f = talentForm(), f.tagline = QString(160, u'x'); },
       talentThree,
       {}},
      {"tagline of 161",
       [](SignupForm& f) { f = talentForm(), f.tagline = QString(161, u'x'); },
       talentThree,
       {"Please enter a shorter tagline"}},
  };
  for (const Case& c : cases) {
    // The form is rebuilt for every case, so one case's edits never leak into the next.
    SignupForm form = validStepOne();
    c.change(form);
    EXPECT_EQ(c.validate(form), c.messages) << c.name;
  }
}

TEST(SignupParameters, TalentInOrderWithOptionalsOnlyWhenGiven) {
  SignupForm form = talentForm();
  // The talent parameter list has a fixed order. "is_provider" and "location_mode" follow the
  // three account fields, and the talent details follow "name".
  EXPECT_EQ(names(accounts::signupParameters(form, true, "address")),
            (QStringList{"email", "password", "password_confirmation", "is_provider", "location_mode", "name",
                         "category_id", "zip", "skills", "hourly_rate", "years_in_industry", "description",
                         "experience"}));
  // Clearing experience drops "experience" entirely rather than sending it empty. Setting summary,
  // portfolio and school adds "school_id", "summary" and "portfolio" after "description", in that
  // order.
  form.experience.clear();
  form.summary = QStringLiteral("About me");
  form.portfolio = QStringLiteral("https://ada.example");
  auto school = std::make_shared<HVSchool>();
  school->schoolID = 12;
  form.school = school;
  // The location mode is passed through unchanged as the "location_mode" value.
  const HVParameters parameters = accounts::signupParameters(form, true, "current_location");
  EXPECT_EQ(names(parameters),
            (QStringList{"email", "password", "password_confirmation", "is_provider", "location_mode", "name",
                         "category_id", "zip", "skills", "hourly_rate", "years_in_industry", "description",
                         "school_id", "summary", "portfolio"}));
  // The role flag is sent as "1" for true, and "name" joins first and last name with one space:
  // "Ada" plus "Byron" gives "Ada Byron".
  EXPECT_EQ(valueOf(parameters, "is_provider"), "1");
  EXPECT_EQ(valueOf(parameters, "name"), "Ada Byron");
  EXPECT_EQ(valueOf(parameters, "category_id"), "3");
  EXPECT_EQ(valueOf(parameters, "school_id"), "12");
  EXPECT_EQ(valueOf(parameters, "location_mode"), "current_location");
}

TEST(SignupParameters, ClientSendsTheClientsOwnIndustryOnlyWhenChosen) {
  SignupForm form = clientForm();
  // The talent steps' industry never stands in for the client's.
  form.providerCategory = category(9, QStringLiteral("Law"));
  HVParameters parameters = accounts::signupParameters(form, false, "address");
  EXPECT_EQ(names(parameters),
            (QStringList{"email", "password", "password_confirmation", "is_provider", "location_mode", "name",
                         "zip", "company_description", "company_name", "category_id"}));
  EXPECT_EQ(valueOf(parameters, "category_id"), "5");
  // A false role flag is sent as "0".
  EXPECT_EQ(valueOf(parameters, "is_provider"), "0");

  // Without a client category and with an empty company name, both "company_name" and
  // "category_id" are left out, while "company_description" stays.
  form.demanderCategory.reset();
  form.demanderCompany.clear();
  parameters = accounts::signupParameters(form, false, "address");
  EXPECT_EQ(names(parameters), (QStringList{"email", "password", "password_confirmation", "is_provider",
                                            "location_mode", "name", "zip", "company_description"}));
}

TEST(SignupParameters, LinkedInSignupSendsPasswordsOnlyOfFiveOrMore) {
  SignupForm form = clientForm();
  form.password.clear();
  form.confirmPassword.clear();
  // The LinkedIn token and id lead the list. With both passwords empty, no password fields are
  // sent at all.
  HVParameters parameters = accounts::linkedInSignupParameters(form, false, "tok", "li-7", "address");
  EXPECT_EQ(names(parameters),
            (QStringList{"access_token", "id", "email", "is_provider", "location_mode", "name", "zip",
                         "company_description", "company_name", "category_id"}));
  EXPECT_EQ(valueOf(parameters, "id"), "li-7");

  form.password = form.confirmPassword = QStringLiteral("12345");
  // talentForm() carries six-character passwords, so "password" and "password_confirmation" follow
  // "location_mode" in the first seven names.
  parameters = accounts::linkedInSignupParameters(talentForm(), true, "tok", "li-7", "address");
  EXPECT_EQ(names(parameters).mid(0, 7), (QStringList{"access_token", "id", "email", "is_provider",
                                                      "location_mode", "password", "password_confirmation"}));
  // The talent category id 3 still reaches the LinkedIn request.
  EXPECT_EQ(valueOf(parameters, "category_id"), "3");
}

TEST(LinkedInProfileData, FillsTheFormByRole) {
  // The name has three words. The fill takes the first and last words, so "Mary Ann Smith" gives
  // "Mary" and "Smith", and the middle word is dropped.
  const QJsonObject data = QJsonDocument::fromJson(R"({"email": "li@example.com", "name": "Mary Ann Smith",
      "description": "Tag", "experience": "Exp", "hourly_rate": 85, "summary": "Sum", "linkedin_id": "li-1"})")
                               .object();
  // With both flags true, every talent text and the e-mail are filled. The numeric rate 85 becomes
  // the text "85".
  accounts::LinkedInFormFill talent = accounts::linkedInFormFill(HVLinkedInProfile::decode(data), true, true);
  EXPECT_EQ(talent.email, "li@example.com");
  EXPECT_EQ(talent.firstName, "Mary");
  EXPECT_EQ(talent.lastName, "Smith");
  EXPECT_EQ(talent.tagline, "Tag");
  EXPECT_EQ(talent.experience, "Exp");
  EXPECT_EQ(talent.hourlyRate, "85");
  EXPECT_EQ(talent.summary, "Sum");

  // A client gets no talent texts, but the rate all the same; without the
  // override the typed e-mail stays.
  accounts::LinkedInFormFill client =
      accounts::linkedInFormFill(HVLinkedInProfile::decode(data), false, false);
  // With both flags false, the fields come back empty (the checks treat them as optional), so the
  // form keeps what was already typed.
  EXPECT_FALSE(client.email);
  EXPECT_FALSE(client.tagline);
  EXPECT_FALSE(client.experience);
  EXPECT_FALSE(client.summary);
  EXPECT_EQ(client.hourlyRate, "85");
  // The LinkedIn id is read directly from "linkedin_id", independent of the role flags.
  EXPECT_EQ(HVLinkedInProfile::decode(data).linkedInID, "li-1");
}

TEST(LinkedInProfileData, NamesRatesAndIdentifiersOfOtherShapes) {
  // Decodes a JSON object and fills it as a talent with the e-mail override on. Each call below
  // varies one field's shape.
  const auto fill = [](const char* json) {
    return accounts::linkedInFormFill(HVLinkedInProfile::decode(QJsonDocument::fromJson(json).object()), true,
                                      true);
  };
  // A one-word name fills both first and last name with that word.
  EXPECT_EQ(fill(R"({"name": "Cher"})").firstName, "Cher");
  EXPECT_EQ(fill(R"({"name": "Cher"})").lastName, "Cher");
  // A name that is not a string, or a null e-mail, leaves the field empty rather than converting
  // it.
  EXPECT_FALSE(fill(R"({"name": 5})").firstName);
  EXPECT_FALSE(fill(R"({"email": null})").email);
  // Only a whole number is a rate.
  EXPECT_EQ(fill(R"({"hourly_rate": 40.0})").hourlyRate, "40");
  EXPECT_FALSE(fill(R"({"hourly_rate": 40.5})").hourlyRate);
  EXPECT_FALSE(fill(R"({"hourly_rate": "40"})").hourlyRate);
  EXPECT_FALSE(fill(R"({"hourly_rate": null})").hourlyRate);
  EXPECT_FALSE(fill(R"({"hourly_rate": -3})").hourlyRate);
  EXPECT_FALSE(fill(R"({"hourly_rate": 1e300})").hourlyRate);
  // A numeric id is turned into its decimal text, and a missing id decodes to an empty string
  // rather than failing.
  EXPECT_EQ(HVLinkedInProfile::decode(QJsonDocument::fromJson(R"({"linkedin_id": 77})").object()).linkedInID,
            "77");
  EXPECT_EQ(HVLinkedInProfile::decode(QJsonObject()).linkedInID, "");
}

TEST(ProfilePhoto, AnyPictureEndsAsTheCentreOfTheKeptSize) {
  // A wide picture, red at the edges and green in the middle.
  QImage wide(1200, 400, QImage::Format_RGB32);
  wide.fill(Qt::red);
  for (int x = 300; x < 900; ++x)
    for (int y = 0; y < 400; ++y) wide.setPixel(x, y, qRgb(0, 200, 0));
  QImage shown;
  // shown receives the image as displayed, which the test expects to match the encoded JPEG in
  // size.
  const QByteArray jpeg = accounts::profilePhotoJPEG(wide, &shown);
  ASSERT_FALSE(jpeg.isEmpty());
  const QImage decoded = QImage::fromData(jpeg, "JPEG");
  // A 3:1 picture still comes out as 640 by 622, so the output size is fixed whatever the input's
  // shape.
  EXPECT_EQ(decoded.size(), QSize(640, 622));
  EXPECT_EQ(shown.size(), QSize(640, 622));
  // Cropped at the centre, not squeezed: the middle stays green and so do the sides.
  EXPECT_GT(qGreen(decoded.pixel(320, 311)), 150);
  // A centre crop of the 400-pixel height at 640:622 keeps about 412 columns, from about x 394 to
  // 806, all inside the green band. Even the output's edge column therefore stays green, which
  // would not be true if the picture were squeezed.
  EXPECT_GT(qGreen(decoded.pixel(5, 311)), 150);
  // A null image gives empty JPEG bytes instead of an encoded picture.
  EXPECT_TRUE(accounts::profilePhotoJPEG(QImage()).isEmpty());
}
