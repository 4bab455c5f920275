// The account form without a window: the checks of the form and its popups,
// the save's parameters, and which save replies may replace the signed-in user.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "accounts/AccountForm.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"

using accounts::AccountForm;

namespace {

// Gathers every parameter name in the order it would be sent, duplicates kept, so a test can
// compare the exact sequence and not just the set of names.
QStringList names(const HVParameters& parameters) {
  QStringList result;
  for (const auto& [name, value] : parameters) result << name;
  return result;
}

// Returns the value of the first pair with that name. When no pair has it, the result is the
// marker "<absent>", so a parameter that was left out fails an expectation of "" instead of
// passing as empty.
QString valueOf(const HVParameters& parameters, const QString& name) {
  for (const auto& [key, value] : parameters)
    if (key == name) return value;
  return QStringLiteral("<absent>");
}

// Fills every field the talent checks ask for and gives category 3. The passwords stay empty,
// which the "a valid talent" case shows the checks accept.
AccountForm talentForm() {
  AccountForm form;
  form.firstName = QStringLiteral("Maya");
  form.lastName = QStringLiteral("Torres");
  form.zip = QStringLiteral("10001");
  form.industry = QStringLiteral("Design");
  form.skills = QStringLiteral("Logos");
  form.experience = QStringLiteral("Studios");
  form.yearsExperience = QStringLiteral("7");
  form.hourlyRate = QStringLiteral("40");
  form.tagline = QStringLiteral("Brand marks");
  form.category = std::make_shared<HVWorkCategory>();
  form.category->categoryID = 3;
  return form;
}

// Fills the three client fields and leaves the talent fields empty, which the last case relies on.
// Category 5 lets the client save's category_id be told apart from the talent's 3.
AccountForm clientForm() {
  AccountForm form;
  form.firstName = QStringLiteral("Dan");
  form.lastName = QStringLiteral("Brooks");
  form.zip = QStringLiteral("11201");
  form.company = QStringLiteral("Roastery");
  form.companyDescription = QStringLiteral("Coffee");
  form.demanderIndustry = QStringLiteral("Food");
  form.category = std::make_shared<HVWorkCategory>();
  form.category->categoryID = 5;
  return form;
}

// Sets only the id and the token, the two values the save requests read from the user.
std::shared_ptr<HVUser> user(int id, const QString& token) {
  auto u = std::make_shared<HVUser>();
  u->userID = id;
  u->userToken = token;
  return u;
}

}  // namespace

// Each case starts from its role's valid form, applies one change, and must produce exactly the
// listed messages in that order. An empty list means the form passes.
TEST(AccountForm, EachCheckGivesItsMessage) {
  struct Case {
    const char* what;
    bool provider;
    std::function<void(AccountForm&)> change;
    QStringList messages;
  };
  // One character over the limit: 160 passes and 161 is refused, as the two tagline cases show.
  const QString longTagline(161, u'x');
  const std::vector<Case> cases{
      {"a valid talent", true, [](AccountForm&) {}, {}},
      {"a valid client", false, [](AccountForm&) {}, {}},
      {"a password of four",
       true,
       [](AccountForm& f) { f.password = f.confirmPassword = QStringLiteral("abcd"); },
       {QStringLiteral("Please enter a valid password")}},
      {"a password of five",
       true,
       [](AccountForm& f) { f.password = f.confirmPassword = QStringLiteral("abcde"); },
       {}},
      {"a confirmation that differs",
       true,
       [](AccountForm& f) { f.password = QStringLiteral("abcdef"); },
       {QStringLiteral("Please make sure your passwords match")}},
      {"a short password typed once",
       true,
       [](AccountForm& f) { f.password = QStringLiteral("abc"); },
       {QStringLiteral("Please enter a valid password"),
        QStringLiteral("Please make sure your passwords match")}},
      {"no names and no ZIP",
       false,
       [](AccountForm& f) { f.firstName = f.lastName = f.zip = QString(); },
       {QStringLiteral("Please enter your first name"), QStringLiteral("Please enter your last name"),
        QStringLiteral("Please enter your ZIP")}},
      {"blanks count as a name", false, [](AccountForm& f) { f.firstName = QStringLiteral(" "); }, {}},
      {"a tagline of 161",
       true,
       [&](AccountForm& f) { f.tagline = longTagline; },
       {QStringLiteral("Please enter a shorter tagline")}},
      {"a tagline of 160", true, [&](AccountForm& f) { f.tagline = QString(160, u'x'); }, {}},
      {"every talent field empty",
       true,
       [](AccountForm& f) {
         // All six talent fields are cleared at once. The messages come in the check's own order
         // (rate, industry, skills, experience, years, tagline), not in the order of this
         // assignment.
         f.tagline = f.hourlyRate = f.industry = f.skills = f.experience = f.yearsExperience = QString();
       },
       {QStringLiteral("Please enter your hourly rate"), QStringLiteral("Please enter your industry"),
        QStringLiteral("Please enter your skills"), QStringLiteral("Please enter your experience"),
        QStringLiteral("Please enter your years experience"), QStringLiteral("Please enter your tagline")}},
      {"every client field empty",
       false,
       [](AccountForm& f) { f.company = f.companyDescription = f.demanderIndustry = QString(); },
       {QStringLiteral("Please enter your company"), QStringLiteral("Please enter your company description"),
        QStringLiteral("Please enter your industry")}},
      {"a client is not asked for talent fields", false, [](AccountForm& f) { f.industry = QString(); }, {}},
  };
  // A fresh form per case keeps one change from leaking into the next. `what` names the failing
  // case in the test output.
  for (const Case& c : cases) {
    AccountForm form = c.provider ? talentForm() : clientForm();
    c.change(form);
    EXPECT_EQ(accounts::validateAccountForm(form, c.provider), c.messages) << c.what;
  }
}

// A saved name in the two fields keeps every word, and saving them joins it back as it was.
TEST(AccountForm, ANameSplitsIntoItsFieldsAndJoinsBackWhole) {
  // Each row gives a stored name, the first and last fields it splits into, and the name a save
  // joins from them. The last word becomes the last name and the words before it the first. A lone
  // word ("Cher") leaves the last name empty, so the join is "Cher " with a trailing blank, and ""
  // joins to " ".
  const struct {
    const char* name;
    const char* first;
    const char* last;
    const char* saved;
  } cases[] = {
      {"Kai Ann Nakamura", "Kai Ann", "Nakamura", "Kai Ann Nakamura"},
      {"Ada Byron", "Ada", "Byron", "Ada Byron"},
      {"Mary Ann van Dyke", "Mary Ann van", "Dyke", "Mary Ann van Dyke"},
      {"Cher", "Cher", "", "Cher "},
      {"Ann  Lee", "Ann", "Lee", "Ann Lee"},
      {"Kai  Ann Nakamura", "Kai  Ann", "Nakamura", "Kai  Ann Nakamura"},
      {" Lee ", "Lee", "", "Lee "},
      {"", "", "", " "},
  };
  // The join is fed the split fields, not the original name. That is why "Ann  Lee" comes back
  // with a single blank, while the doubled blank inside "Kai  Ann" survives.
  for (const auto& c : cases) {
    const accounts::NameFields fields = accounts::nameFieldsForEditing(QString::fromUtf8(c.name));
    EXPECT_EQ(fields.firstName, QString::fromUtf8(c.first)) << c.name;
    EXPECT_EQ(fields.lastName, QString::fromUtf8(c.last)) << c.name;
    EXPECT_EQ(accounts::joinedName(fields.firstName, fields.lastName), QString::fromUtf8(c.saved)) << c.name;
  }
}

// With both password fields empty, both messages are given and the mismatch message is not.
TEST(AccountForm, PopupChecksGiveTheirMessagesInOrder) {
  EXPECT_EQ(accounts::validatePasswordChange({}, {}),
            (QStringList{QStringLiteral("Please enter your password"),
                         QStringLiteral("Please confirm your password")}));
  EXPECT_EQ(accounts::validatePasswordChange(QStringLiteral("abc"), QStringLiteral("abd")),
            QStringList{QStringLiteral("Please make sure your passwords match")});
  // The length is judged only by the save.
  EXPECT_TRUE(accounts::validatePasswordChange(QStringLiteral("abc"), QStringLiteral("abc")).isEmpty());
  // The bank checks report number, routing and type in that order. A single missing routing number
  // yields only its own message.
  EXPECT_EQ(accounts::validateBankAccount({}, {}, {}),
            (QStringList{QStringLiteral("Please enter your bank number"),
                         QStringLiteral("Please enter your routing number"),
                         QStringLiteral("Please enter your account type")}));
  EXPECT_EQ(accounts::validateBankAccount(QStringLiteral("1234"), {}, QStringLiteral("Individual")),
            QStringList{QStringLiteral("Please enter your routing number")});
  // The card checks put the CVV first, before the number and the expiry.
  EXPECT_EQ(accounts::validateCard({}, {}, {}),
            (QStringList{QStringLiteral("Please enter your CVV"),
                         QStringLiteral("Please enter your credit card number"),
                         QStringLiteral("Please enter your expiration date")}));
}

// The talent save sends thirteen attributes in a fixed order. A password, when given, is appended
// as the final pair.
TEST(AccountForm, TalentSaveSendsEveryFieldInOrderAndThePasswordLast) {
  AccountForm form = talentForm();
  // std::nullopt means no new password, so no attr[password] pair is added.
  const HVParameters withoutSchool =
      accounts::accountDetailsRequest(*user(42, "T"), form, true, std::nullopt).parameters({});
  EXPECT_EQ(names(withoutSchool),
            (QStringList{"user_id", "token", "attr[zip]", "attr[hourly_rate]", "attr[name]", "attr[skills]",
                         "attr[category_id]", "attr[years_in_industry]", "attr[school_id]",
                         "attr[experience]", "attr[description]", "attr[summary]", "attr[portfolio]"}));
  EXPECT_EQ(valueOf(withoutSchool, "user_id"), "42");
  EXPECT_EQ(valueOf(withoutSchool, "attr[name]"), "Maya Torres");
  EXPECT_EQ(valueOf(withoutSchool, "attr[category_id]"), "3");
  // Without a school, school_id is still sent, but empty. It is not left out, which valueOf would
  // show as "<absent>".
  EXPECT_EQ(valueOf(withoutSchool, "attr[school_id]"), "");
  EXPECT_EQ(valueOf(withoutSchool, "attr[summary]"), "");

  // Setting a school with id 17 must turn the empty school_id into "17".
  form.school = std::make_shared<HVSchool>();
  form.school->schoolID = 17;
  const HVParameters withPassword =
      accounts::accountDetailsRequest(*user(42, "T"), form, true, QStringLiteral("newpass")).parameters({});
  EXPECT_EQ(valueOf(withPassword, "attr[school_id]"), "17");
  // The new password is the very last pair of the request.
  EXPECT_EQ(withPassword.last(), qMakePair(QStringLiteral("attr[password]"), QStringLiteral("newpass")));
}

// A client sends seven parameters, with the name before the ZIP, the reverse of the talent order.
// No talent attribute is sent.
TEST(AccountForm, ClientSaveSendsTheClientFieldsOnly) {
  const HVParameters parameters =
      accounts::accountDetailsRequest(*user(7, "T"), clientForm(), false, std::nullopt).parameters({});
  EXPECT_EQ(names(parameters),
            (QStringList{"user_id", "token", "attr[name]", "attr[zip]", "attr[company_name]",
                         "attr[company_description]", "attr[category_id]"}));
  EXPECT_EQ(valueOf(parameters, "attr[category_id]"), "5");
}

// Decodes a reply and asks savedUser for the user edited as id 42 with session token "T". A null
// pointer means the reply must not replace the signed-in user.
TEST(AccountForm, OnlyAReplyAboutTheEditedUserReplacesIt) {
  const auto saved = [](const char* text) {
    return accounts::savedUser(HVUserSetDetails::decode(QJsonDocument::fromJson(text).object()), 42, "T");
  };
  // A reply object carrying the matching id is accepted, and its ZIP replaces the old one.
  const std::shared_ptr<HVUser> user = saved(R"({"response":{"id":42,"name":"Maya Torres","zip":"10002"}})");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->userZIP, "10002");
  EXPECT_EQ(user->userToken, "T");  // the reply carries none; the session's is kept

  // Each of these is refused: no response, a null, array, string or empty object response, or an
  // object about user 43.
  for (const char* text : {R"({})", R"({"response":null})", R"({"response":[]})", R"({"response":"ok"})",
                           R"({"response":{}})", R"({"response":{"id":43,"name":"Someone Else"}})"}) {
    EXPECT_FALSE(saved(text)) << text;
  }
}
