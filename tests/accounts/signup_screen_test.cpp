// The sign-up steps against a real backend: a new talent and a new client
// signed up through the screens with their photo and video, the checks of
// each step as a person meets them, the typing rules, the ZIP check, the
// industry of each role, going back, a sign-up left waiting and sent again,
// and signing out and in again.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "accounts/ProfileMedia.h"
#include "accounts/SignInLogic.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/HostileServer.h"
#include "common/KeyboardChecks.h"
#include "common/OpenDialogs.h"
#include "login_screen_fixture.h"
#include "platform/widgets/ActivityIndicatorView.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"

using halvery_test::waitUntil;

namespace {

// SetUp sets the position source first, then start-up must succeed, then the screen is shown; a
// failed start-up stops the test before any screen exists.
class SignupScreenTest : public LoginScreenSuite {
 protected:
  void SetUp() override {
    LoginScreenSuite::SetUp();
    // A desktop's position source: there, but it never answers.
    fixture->useScriptedPositionSource(50);
    // The categories a session has after its start-up.
    ASSERT_TRUE(startUp());
    screen = fixture->show();
  }

  // True only when the completion handler has run and the session holds work categories, both
  // within waitUntil's time; the handler's bool is ignored.
  bool startUp() {
    bool done = false;
    fixture->session->attemptLoginWithCompletionHandler([&](bool) { done = true; });
    return waitUntil([&] { return done && fixture->session->workCategories().has_value(); });
  }

  static QString newEmail(const char* kind) {
    static int count = 0;
    return QStringLiteral("new-%1-%2@example.com").arg(QLatin1String(kind)).arg(++count);
  }

  // Step one filled in, the photo chosen; ends on the role's step two.
  void completeStepOne(const QString& email, bool talent) {
    screen->signupPressed();
    ASSERT_EQ(screen->step(), LoginViewController::StepOne);
    // The photo is chosen first; without it, step one stays put with "Please upload a profile
    // picture".
    ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->photoUploadButton(), fixture->photoFile()));
    screen->emailField()->setText(email);
    screen->passwordField()->setText(QStringLiteral("s3cret"));
    screen->confirmPasswordField()->setText(QStringLiteral("s3cret"));
    // Both passwords match, and the role button decides which step two follows.
    QTest::mouseClick(talent ? screen->lookingToWorkButton() : screen->lookingToHireButton(), Qt::LeftButton);
    // Fails with the alert's text when step one shows any message.
    ASSERT_TRUE(halvery_test::openAlerts().isEmpty()) << LoginScreenFixture::openAlertMessage().toStdString();
    ASSERT_EQ(screen->step(), LoginViewController::StepTwo);
  }

  // The talent's step two filled in, the pitch chosen; ends on step three.
  void completeTalentStepTwo() {
    screen->providerFirstNameField()->setText(QStringLiteral("Dan"));
    screen->providerLastNameField()->setText(QStringLiteral("Brooks"));
    screen->providerZipField()->setText(QStringLiteral("10001"));
    ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile()));
    // The step is polled for, since it need not change before the press returns.
    screen->providerContinuePressed();
    ASSERT_TRUE(waitUntil([&] { return screen->step() == LoginViewController::StepThree; }));
  }

  // Turns the picker of the industry field to `row` as a person would.
  void chooseIndustry(halvery::FormTextField* field, int row) {
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->industryPickerView()->isVisible(); }));
    halvery::PickerView* picker = screen->industryPicker();
    const int middle = picker->height() / 2;
    // The click lands row - selectedRow rows from the wheel's middle: with row 1 wanted and the
    // wheel on 3, it is 2 × kRowHeight above the middle; with row 2 wanted and the wheel on 0, it
    // is two rows below.
    const int y = middle + (row - picker->selectedRow()) * halvery::PickerView::kRowHeight;
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 2, y));
    // Waits for the field to show the chosen industry before Done closes the picker.
    ASSERT_TRUE(waitUntil([&] { return !field->text().isEmpty(); }));
    screen->donePressed();
  }

  // Both helpers read the session's work categories, which SetUp's start-up made sure exist; the
  // ID is returned as text to compare with sent parameters.
  QString categoryName(int row) const { return (*fixture->session->workCategories()).at(row)->categoryName; }
  QString categoryID(int row) const {
    return QString::number((*fixture->session->workCategories()).at(row)->categoryID);
  }

  // Reads the last request sent to path; "<not sent>" and "<absent>" keep a missing request apart
  // from a missing parameter in the failure output.
  QString parameter(const QString& path, const QString& name) const {
    const auto sent = fixture->sentTo(path);
    if (sent.empty()) return QStringLiteral("<not sent>");
    for (const auto& [key, value] : sent.back().parameters())
      if (key == name) return value;
    return QStringLiteral("<absent>");
  }

  // Whether any request went out with a position of latitude 0, longitude 0 (which nobody has).
  bool sentNoPlaceAsAPosition() const {
    for (const auto& sent : fixture->transport->sent) {
      for (const auto& [key, value] : sent.parameters()) {
        if ((key == "latitude" || key == "lat" || key == "attr[latitude]") && value.toDouble() == 0.0)
          return true;
      }
    }
    return false;
  }

  // Waits until the signed-in user is at the ZIP code's place, as the backend and the session put it.
  ::testing::AssertionResult placedAt(const char* city, const char* state, double latitude,
                                      double longitude) {
    // Polled until the logged-in user's city, state and both coordinates, each within 0.001
    // degrees, match.
    const auto at = [&] {
      const std::shared_ptr<HVUser> user = fixture->session->loggedInUser();
      return user && user->userCity == city && user->userState == state &&
             std::abs(user->userLatitude - latitude) < 1e-3 &&
             std::abs(user->userLongitude - longitude) < 1e-3;
    };
    if (waitUntil(at)) return ::testing::AssertionSuccess();
    const std::shared_ptr<HVUser> user = fixture->session->loggedInUser();
    // On timeout the message shows where the user ended up, or "nobody" when no one is logged in.
    return ::testing::AssertionFailure()
           << (user ? user->userCity.toStdString() : "nobody") << " at " << (user ? user->userLatitude : 0)
           << ", " << (user ? user->userLongitude : 0);
  }

  // Touches the welcome alert's "OK" once it shows.
  bool acceptWelcome() {
    // False when no alert shows in time or the first alert is not the welcome, so callers can
    // print what did show.
    if (!waitUntil([] { return !halvery_test::openAlerts().isEmpty(); })) return false;
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    if (alert->message() != "Congratulations, and welcome to Halvery! Your account is now active.")
      return false;
    alert->clickButtonAtIndex(0);
    return true;
  }
};

}  // namespace

TEST_F(SignupScreenTest, ANewTalentSignsUpWithPhotoAndVideo) {
  const QString email = newEmail("talent");
  completeStepOne(email, true);
  EXPECT_EQ(screen->titleLabel()->text(), "Sign Up");
  // The talent has three steps; pages count from 0, so page 1 is step two.
  EXPECT_EQ(screen->pager()->numberOfPages(), 3);
  EXPECT_EQ(screen->pager()->currentPage(), 1);
  EXPECT_EQ(screen->currentPanel(), screen->providerStepTwoView());

  screen->providerFirstNameField()->setText(QStringLiteral("Ada"));
  screen->providerLastNameField()->setText(QStringLiteral("Byron"));
  screen->providerZipField()->setText(QStringLiteral("59601"));
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile()));
  fixture->saveScreenshot(QStringLiteral("accounts-sign-up-talent-step-two.png"));
  // Clicked rather than called, so the continue goes through the button as a person's press would.
  QTest::mouseClick(screen->providerContinueButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->step() == LoginViewController::StepThree; }));
  EXPECT_EQ(screen->pager()->currentPage(), 2);

  chooseIndustry(screen->providerIndustryField(), 2);
  EXPECT_EQ(screen->providerIndustryField()->text(), categoryName(2));
  screen->providerSkillsField()->setText(QStringLiteral("Logos, type"));
  QTest::mouseClick(screen->providerHourlyRateField(), Qt::LeftButton);
  EXPECT_EQ(screen->providerHourlyRateField()->leftLabelText(), "$");
  QTest::keyClicks(screen->providerHourlyRateField(), QStringLiteral("4x5"));
  // Only digits are kept as typed: "4x5" leaves "45".
  EXPECT_EQ(screen->providerHourlyRateField()->text(), "45");
  screen->providerExperienceField()->setText(QStringLiteral("Ten years of print"));
  screen->providerYearsExperienceField()->setText(QStringLiteral("10"));
  screen->providerTaglineField()->setText(QStringLiteral("Letters that last"));
  screen->donePressed();
  fixture->saveScreenshot(QStringLiteral("accounts-sign-up-talent-step-three.png"));

  // The spies are made before the final click, so no upload signal is missed.
  QSignalSpy photoDone(fixture->session.get(), &HVLoginModel::photoUploadFinished);
  QSignalSpy videoDone(fixture->session.get(), &HVLoginModel::videoUploadFinished);
  QTest::mouseClick(screen->providerCompleteProfileButton(), Qt::LeftButton);
  ASSERT_TRUE(acceptWelcome()) << LoginScreenFixture::openAlertMessage().toStdString();
  EXPECT_EQ(fixture->opener->finishedLogins, 1);
  ASSERT_TRUE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->session->loggedInUser()->userEmail, email);
  EXPECT_TRUE(fixture->session->loggedInUser()->isProvider);
  // The password typed on step one is what the cached login info holds.
  EXPECT_EQ(fixture->session->getCachedLoginInfo().value("Password"), "s3cret");

  const auto sent = fixture->sentTo(QStringLiteral("user/signup"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front().method, "POST");
  // The password travels in the request body, never in the URL.
  EXPECT_FALSE(sent.front().url.toString().contains(QStringLiteral("s3cret")));
  EXPECT_EQ(parameter("user/signup", "category_id"), categoryID(2));
  EXPECT_EQ(parameter("user/signup", "hourly_rate"), "45");
  // No position from the source: the place is the ZIP code's, wherever in the country it is.
  EXPECT_EQ(parameter("user/signup", "location_mode"), "address");
  EXPECT_EQ(parameter("user/signup", "zip"), "59601");
  // No school was chosen, so no school_id is sent at all, rather than an empty one.
  EXPECT_EQ(parameter("user/signup", "school_id"), "<absent>");
  EXPECT_TRUE(placedAt("Helena", "MT", 46.6131, -112.0213));
  EXPECT_FALSE(sentNoPlaceAsAPosition());

  // Both uploads go out for the new user and are taken.
  ASSERT_TRUE(waitUntil([&] { return photoDone.size() == 1 && videoDone.size() == 1; }));
  EXPECT_TRUE(photoDone.first().first().toBool());
  EXPECT_TRUE(videoDone.first().first().toBool());
}

TEST_F(SignupScreenTest, ANewClientSignsUpWithTheClientsOwnIndustry) {
  // An industry chosen on the talent steps stays with the talent role.
  completeStepOne(newEmail("talent-first"), true);
  ASSERT_NO_FATAL_FAILURE(completeTalentStepTwo());
  chooseIndustry(screen->providerIndustryField(), 3);
  // Two Backs take the talent from step three to step one.
  screen->backPressed();
  screen->backPressed();
  ASSERT_EQ(screen->step(), LoginViewController::StepOne);

  const QString email = newEmail("client");
  screen->emailField()->setText(email);
  // The photo from step one still counts, so only the e-mail is changed before switching role.
  screen->lookingToHirePressed();
  ASSERT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
  // A client has two steps against the talent's three.
  EXPECT_EQ(screen->pager()->numberOfPages(), 2);
  screen->demanderFirstNameField()->setText(QStringLiteral("Dan"));
  screen->demanderLastNameField()->setText(QStringLiteral("Brooks"));
  screen->demanderZipField()->setText(QStringLiteral("04609"));
  screen->demanderCompanyField()->setText(QStringLiteral("Roastery"));
  screen->demanderCompanyDescriptionField()->setText(QStringLiteral("Small-batch coffee"));
  // The talent's row 3 does not carry over into the client's industry field.
  EXPECT_TRUE(screen->demanderIndustryField()->text().isEmpty());
  chooseIndustry(screen->demanderIndustryField(), 1);
  fixture->saveScreenshot(QStringLiteral("accounts-sign-up-client-step-two.png"));

  screen->demanderCompleteProfilePressed();
  ASSERT_TRUE(acceptWelcome()) << LoginScreenFixture::openAlertMessage().toStdString();
  ASSERT_TRUE(fixture->session->loggedIn());
  EXPECT_FALSE(fixture->session->loggedInUser()->isProvider);
  EXPECT_EQ(parameter("user/signup", "email"), email);
  EXPECT_EQ(parameter("user/signup", "is_provider"), "0");
  EXPECT_EQ(parameter("user/signup", "category_id"), categoryID(1));
  // The signed-in user's category is the one sent, as a number.
  EXPECT_EQ(fixture->session->loggedInUser()->userCategoryID, categoryID(1).toLongLong());
  EXPECT_EQ(parameter("user/signup", "location_mode"), "address");
  EXPECT_EQ(parameter("user/signup", "zip"), "04609");
  EXPECT_TRUE(placedAt("Bar Harbor", "ME", 44.3738, -68.2448));
  EXPECT_FALSE(sentNoPlaceAsAPosition());
}

// An industry field shows the wheel's row the moment it opens, as the post form's does: what shows
// is what is chosen. The wheel keeps the row it was turned to for the other role's field.
TEST_F(SignupScreenTest, AnIndustryFieldOpensShowingTheWheelsRow) {
  // The field opens with the wheel, its text and the chosen industry all on `row`.
  const auto opensOn = [&](halvery::FormTextField* field, int row, const auto& chosen) {
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->industryPickerView()->isVisible(); }));
    EXPECT_EQ(screen->industryPicker()->selectedRow(), row);
    EXPECT_EQ(field->text(), categoryName(row));
    // chosen is called twice, first to check that a category is chosen and then to compare its ID,
    // so it must return the screen's current pick each time.
    ASSERT_TRUE(chosen());
    EXPECT_EQ(QString::number(chosen()->categoryID), categoryID(row));
    screen->donePressed();
  };
  completeStepOne(newEmail("industry"), true);
  ASSERT_NO_FATAL_FAILURE(completeTalentStepTwo());
  // On its first opening, the wheel starts at row 0, and the field and the talent's category
  // follow it.
  opensOn(screen->providerIndustryField(), 0, [&] { return screen->providerCategory(); });
  chooseIndustry(screen->providerIndustryField(), 2);

  screen->backPressed();
  screen->backPressed();
  screen->lookingToHirePressed();
  ASSERT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
  EXPECT_TRUE(screen->demanderIndustryField()->text().isEmpty());
  // The talent's choice left the wheel on row 2, so the client's empty field opens on row 2 too.
  opensOn(screen->demanderIndustryField(), 2, [&] { return screen->demanderCategory(); });
}

TEST_F(SignupScreenTest, EveryEditedFieldShowsAboveTheKeyboardItsBarAndTheIndustryWheel) {
  // Each field list is checked with no keyboard height and with 216; the height is printed with
  // any failure.
  const auto check = [](const QList<QWidget*>& fields) {
    for (const int keys : {0, 216})
      EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(fields, keys)) << keys;
  };
  check({screen->loginEmailField(), screen->loginPasswordField()});
  screen->signupPressed();
  check({screen->emailField(), screen->passwordField(), screen->confirmPasswordField()});
  // Back from step one returns to the sign-in panel before completeStepOne starts step one anew.
  screen->backPressed();

  completeStepOne(newEmail("keyboard"), true);
  check({screen->providerFirstNameField(), screen->providerLastNameField(), screen->providerZipField()});
  ASSERT_NO_FATAL_FAILURE(completeTalentStepTwo());
  // The school opens its own selector instead of a keyboard.
  check({screen->providerIndustryField(), screen->providerSkillsField(), screen->providerHourlyRateField(),
         screen->providerExperienceField(), screen->providerYearsExperienceField(),
         screen->providerTaglineField(), screen->providerPortfolioField(), screen->providerSummaryField()});

  screen->backPressed();
  screen->backPressed();
  screen->lookingToHirePressed();
  ASSERT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
  check({screen->demanderFirstNameField(), screen->demanderLastNameField(), screen->demanderZipField(),
         screen->demanderCompanyField(), screen->demanderCompanyDescriptionField(),
         screen->demanderIndustryField()});
}

TEST_F(SignupScreenTest, StepOneAsAPersonSeesIt) {
  screen->signupPressed();
  EXPECT_EQ(screen->titleLabel()->text(), "Sign Up");
  EXPECT_TRUE(screen->pager()->isVisible());
  EXPECT_EQ(screen->pager()->currentPage(), 0);
  fixture->saveScreenshot(QStringLiteral("accounts-sign-up-step-one.png"));

  // Only a password is typed, and "1234" is refused as not valid; the five messages come in the
  // order the form lists them.
  screen->passwordField()->setText(QStringLiteral("1234"));
  screen->lookingToWorkPressed();
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(),
            "Please enter your email address\rPlease enter a valid password\rPlease confirm your password\r"
            "Please make sure your passwords match\rPlease upload a profile picture");
  EXPECT_EQ(screen->step(), LoginViewController::StepOne);
}

// Each case gets a fresh fixture and screen, so the client case's state cannot reach the talent
// case.
TEST_F(SignupScreenTest, EachStepShowsItsMessagesAndStays) {
  struct Case {
    const char* step;
    std::function<void()> reach;
    std::function<void()> finish;
    QString messages;
  };
  const std::vector<Case> cases = {
      {"client step two", [&] { completeStepOne(newEmail("c"), false); },
       [&] { screen->demanderCompleteProfilePressed(); },
       "Please enter your first name\rPlease enter your last name\rPlease enter your ZIP\rPlease enter your "
       "company\rPlease enter your company description\rPlease enter your industry"},
      {"talent step two", [&] { completeStepOne(newEmail("t"), true); },
       [&] { screen->providerContinuePressed(); },
       "Please enter your first name\rPlease enter your last name\rPlease enter your ZIP\rPlease upload a 22 "
       "second video pitch"},
  };
  for (const Case& c : cases) {
    // The old fixture is destroyed before the new one is built, so the two never exist at the same
    // time.
    fixture.reset();
    fixture = std::make_unique<LoginScreenFixture>(*backend);
    screen = fixture->show();
    c.reach();
    c.finish();
    // The step name labels any failure inside the loop.
    EXPECT_EQ(LoginScreenFixture::openAlertMessage(), c.messages) << c.step;
    EXPECT_EQ(screen->step(), LoginViewController::StepTwo) << c.step;
    // Nothing reached user/signup while the checks failed.
    EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/signup")).empty()) << c.step;
    halvery_test::dismissAlerts();
  }
}

TEST_F(SignupScreenTest, TalentStepThreeMessagesAndTheLongTagline) {
  completeStepOne(newEmail("t3"), true);
  screen->providerFirstNameField()->setText(QStringLiteral("A"));
  screen->providerLastNameField()->setText(QStringLiteral("B"));
  screen->providerZipField()->setText(QStringLiteral("10001"));
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile()));
  screen->providerContinuePressed();
  ASSERT_TRUE(waitUntil([&] { return screen->step() == LoginViewController::StepThree; }));
  // 161 characters are refused with "Please enter a shorter tagline", listed after the empty
  // fields' messages.
  screen->providerTaglineField()->setText(QString(161, u'x'));
  screen->providerCompleteProfilePressed();
  EXPECT_EQ(
      LoginScreenFixture::openAlertMessage(),
      "Please enter your industry\rPlease enter your skills\rPlease enter your hourly rate\rPlease enter "
      "your experience\rPlease enter your years of experience\rPlease enter a shorter tagline");
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/signup")).empty());
}

TEST_F(SignupScreenTest, AnUnknownZipIsRefusedBeforeAnythingIsSent) {
  completeStepOne(newEmail("zip"), true);
  screen->providerFirstNameField()->setText(QStringLiteral("A"));
  screen->providerLastNameField()->setText(QStringLiteral("B"));
  // Five digits that pass the typing rules but are refused by the ZIP check.
  screen->providerZipField()->setText(QStringLiteral("00000"));
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile()));
  screen->providerContinuePressed();
  // The refusal comes after the press returns, so the alert is polled for.
  ASSERT_TRUE(waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }));
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "Please enter a valid ZIP");
  EXPECT_EQ(screen->step(), LoginViewController::StepTwo);
}

TEST_F(SignupScreenTest, TypingRulesOfTheFields) {
  completeStepOne(newEmail("typing"), false);
  struct Case {
    halvery::FormTextField* field;
    QString typed;
    QString kept;
  };
  // The same name is typed into the client's and the talent's first-name field: the client's drops
  // the blank, the talent's keeps it. Years keep digits only, so "1.5" becomes "15", and the
  // e-mail drops blanks.
  const std::vector<Case> cases = {
      {screen->demanderZipField(), QStringLiteral("9a4 1"), QStringLiteral("941")},
      {screen->demanderFirstNameField(), QStringLiteral("Mary Ann"), QStringLiteral("MaryAnn")},
      {screen->providerFirstNameField(), QStringLiteral("Mary Ann"), QStringLiteral("Mary Ann")},
      {screen->providerYearsExperienceField(), QStringLiteral("1.5"), QStringLiteral("15")},
      {screen->emailField(), QStringLiteral("a b@c"), QStringLiteral("ab@c")},
  };
  for (const Case& c : cases) {
    // Each field is emptied and made first responder before typing, so its text is only what the
    // keys left.
    c.field->setText(QString());
    c.field->becomeFirstResponder();
    QTest::keyClicks(c.field, c.typed);
    EXPECT_EQ(c.field->text(), c.kept) << c.typed.toStdString();
  }
  // A paste is judged as a whole; deleting always works.
  halvery::FormTextField* zip = screen->demanderZipField();
  zip->setText(QStringLiteral("94"));
  zip->becomeFirstResponder();
  // "12 34" holds a blank, so the paste is refused whole and "94" stays; "103" is all digits and
  // gives "94103".
  zip->insertText(QStringLiteral("12 34"));
  EXPECT_EQ(zip->text(), "94");
  zip->insertText(QStringLiteral("103"));
  EXPECT_EQ(zip->text(), "94103");
  // Backspace removes the last digit and leaves "9410".
  QTest::keyClick(zip, Qt::Key_Backspace);
  EXPECT_EQ(zip->text(), "9410");
  screen->donePressed();
}

TEST_F(SignupScreenTest, ToolbarWalksAGroupAndStopsAtItsEnds) {
  completeStepOne(newEmail("toolbar"), false);
  QTest::mouseClick(screen->demanderFirstNameField(), Qt::LeftButton);
  ASSERT_EQ(screen->firstResponder(), screen->demanderFirstNameField());
  EXPECT_TRUE(screen->keyboardToolbar()->isVisible());
  screen->previousPressed();  // the first of its group: the keyboard closes
  EXPECT_FALSE(screen->demanderFirstNameField()->isEditing());
  QTest::mouseClick(screen->demanderCompanyDescriptionField(), Qt::LeftButton);
  // From the company description, Next goes to the industry field, the last of the client's group.
  screen->nextPressed();
  EXPECT_EQ(screen->firstResponder(), screen->demanderIndustryField());
  EXPECT_TRUE(screen->demanderIndustryField()->isEditing());
  // The industry field edits with the picker in the keys' place.
  EXPECT_TRUE(screen->industryPickerView()->isVisible());
  EXPECT_EQ(halvery::Keyboard::of(screen)->isVisible(), true);
  // The scroll view's bottom inset grows past 200 while the picker is up, and falls back to 0 once
  // the group is left.
  EXPECT_GT(screen->demanderScrollView()->contentInset().bottom(), 200);
  screen->nextPressed();  // the last of its group
  EXPECT_FALSE(screen->demanderIndustryField()->isEditing());
  EXPECT_EQ(screen->demanderScrollView()->contentInset().bottom(), 0);
}

// "Complete with LinkedIn" tops its step's form and scrolls with the fields; hidden (a LinkedIn
// sign-up under way), it leaves its room to them.
TEST_F(SignupScreenTest, CompleteWithLinkedInScrollsWithItsForm) {
  completeStepOne(newEmail("linkedin-button"), true);
  ASSERT_NO_FATAL_FAILURE(completeTalentStepTwo());
  struct Form {
    halvery::ScrollView* scroll;
    QPushButton* button;
    halvery::FormTextField* first;
    halvery::FormTextField* last;
  };
  const Form talent{screen->providerStepThreeScrollView(), screen->providerCompleteWithLinkedInButton(),
                    screen->providerIndustryField(), screen->providerSummaryField()};
  const Form client{screen->demanderScrollView(), screen->demanderCompleteWithLinkedInButton(),
                    screen->demanderFirstNameField(), screen->demanderIndustryField()};
  for (const Form* form : {&talent, &client}) {
    SCOPED_TRACE(form == &talent ? "talent step three" : "client step two");
    if (form == &client) {
      screen->backPressed();
      screen->backPressed();
      screen->lookingToHirePressed();
      ASSERT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
    }
    // Positions are measured in the panel that holds the scroll view, so scrolling shows up as a
    // change in y.
    const QWidget* panel = form->scroll->parentWidget();
    const auto top = [panel](const QWidget* view) { return view->mapTo(panel, QPoint()).y(); };
    const int buttonTop = top(form->button);
    const int firstTop = top(form->first);
    ASSERT_LT(buttonTop, firstTop);
    // The last field scrolls up above the keyboard, the button with it.
    form->last->becomeFirstResponder();
    // Making the last field first responder scrolls the form; the button and the first field must
    // move up by the same positive amount.
    const int moved = buttonTop - top(form->button);
    EXPECT_GT(moved, 0);
    EXPECT_EQ(firstTop - top(form->first), moved);
    screen->donePressed();
    ASSERT_TRUE(waitUntil([&] { return !halvery::Keyboard::of(screen)->isVisible(); }));
    // The offset goes back to 0 without animation, so the hide and show checks start from the
    // unscrolled form.
    form->scroll->setContentOffset(QPointF(), false);

    screen->hideCompleteWithLinkedInButtons();
    // Hidden, the button gives its room to the first field, which moves up to where the button's
    // top was.
    EXPECT_EQ(top(form->first), buttonTop);
    screen->showCompleteWithLinkedInButtons();
    // Shown again, the button pushes the first field back to its earlier y.
    EXPECT_EQ(top(form->first), firstTop);
  }
}

TEST_F(SignupScreenTest, ACancelledPickerKeepsTheEarlierPhoto) {
  screen->signupPressed();
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->photoUploadButton(), fixture->photoFile()));
  // A copy of the first photo's bytes, compared after the cancel.
  const QByteArray chosen = screen->photoData();
  ASSERT_FALSE(chosen.isEmpty());
  QTest::mouseClick(screen->photoUploadButton(), Qt::LeftButton);
  halvery::ActionSheet* sheet = halvery_test::openSheets().value(0);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Photo");
  // The Library button is found by its title rather than by a fixed index.
  sheet->clickButtonAtIndex(sheet->buttonTitles().indexOf(QStringLiteral("Library")));
  ASSERT_EQ(halvery_test::openPickers().size(), 1);
  ASSERT_TRUE(halvery_test::openPickers().first()->library());
  QTest::mouseClick(halvery_test::openPickers().first()->library()->cancelButton(), Qt::LeftButton);
  // The picker closes after Cancel; polled, since it need not close before the click returns.
  EXPECT_TRUE(halvery_test::waitUntil([] { return halvery_test::openPickers().isEmpty(); }));
  EXPECT_EQ(screen->photoData(), chosen);
  // A file that is no picture is said to be so and changes nothing.
  ASSERT_TRUE(
      LoginScreenFixture::chooseMedia(screen->photoUploadButton(), fixture->unreadableFile("broken.jpg")));
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "The file is not a picture that can be read.");
  EXPECT_EQ(screen->photoData(), chosen);
}

// The photo and the pitch go with the form: a sign-up started anew asks for them again, and none
// uploads one that its button does not show.
TEST_F(SignupScreenTest, BackToSignInEmptiesTheFormWithThePhotoAndThePitch) {
  completeStepOne(newEmail("back"), true);
  ASSERT_NO_FATAL_FAILURE(completeTalentStepTwo());
  screen->backPressed();
  screen->backPressed();
  EXPECT_EQ(screen->step(), LoginViewController::StepOne);
  screen->backPressed();
  EXPECT_EQ(screen->step(), LoginViewController::SignIn);
  EXPECT_EQ(screen->titleLabel()->text(), "Sign In");
  EXPECT_FALSE(screen->pager()->isVisible());
  for (halvery::FormTextField* field : screen->allFields()) EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(screen->photoData().isEmpty());
  EXPECT_TRUE(screen->videoData().isEmpty());
  // The photo button's label goes back to its UPLOAD text.
  EXPECT_TRUE(screen->photoUploadButton()->findChild<QLabel*>()->text().contains("UPLOAD"));

  screen->signupPressed();
  screen->emailField()->setText(newEmail("back-again"));
  screen->passwordField()->setText(QStringLiteral("s3cret"));
  screen->confirmPasswordField()->setText(QStringLiteral("s3cret"));
  screen->lookingToWorkPressed();
  // Everything else on step one is filled, so the missing photo is the only message.
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "Please upload a profile picture");
}

TEST_F(SignupScreenTest, ATakenEmailIsShownAndNothingIsSignedIn) {
  // This address is already taken on the backend, as the refusal below shows.
  completeStepOne(QStringLiteral("client@demo.halvery.example"), false);
  screen->demanderFirstNameField()->setText(QStringLiteral("Dan"));
  screen->demanderLastNameField()->setText(QStringLiteral("Brooks"));
  screen->demanderZipField()->setText(QStringLiteral("10001"));
  screen->demanderCompanyField()->setText(QStringLiteral("Co"));
  screen->demanderCompanyDescriptionField()->setText(QStringLiteral("Desc"));
  chooseIndustry(screen->demanderIndustryField(), 0);
  screen->demanderCompleteProfilePressed();
  // The sign-up must have been answered once before the alert is read.
  ASSERT_TRUE(waitUntil([&] { return fixture->transport->answeredTo(QStringLiteral("user/signup")) == 1; }));
  ASSERT_TRUE(waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }));
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), "The Following Errors Occurred");
  // The typed password is not the account's, so the sign-in tried with it fails and the refusal shows.
  EXPECT_EQ(fixture->transport->answeredTo(QStringLiteral("user/signin")), 1);
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "An account with this e-mail address already exists.");
  EXPECT_FALSE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->opener->finishedLogins, 0);
  // The screen stays on the client's step two with the form.
  EXPECT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
}

// A sign-up whose answer hangs ends on Back with all that was typed, and its late answer is dropped;
// but the backend made the account. Sent again, the sign-up is refused as taken, so the screen signs
// in with the typed e-mail and password and goes on as after a sign-up: the welcome, the photo, the pitch.
TEST_F(SignupScreenTest, ASignupLeftWaitingAndSentAgainSignsInToTheLateAccountAndUploads) {
  const QString email = newEmail("late");
  completeStepOne(email, true);
  ASSERT_NO_FATAL_FAILURE(completeTalentStepTwo());
  chooseIndustry(screen->providerIndustryField(), 1);
  screen->providerSkillsField()->setText(QStringLiteral("Logos"));
  screen->providerHourlyRateField()->setText(QStringLiteral("40"));
  screen->providerExperienceField()->setText(QStringLiteral("Print"));
  screen->providerYearsExperienceField()->setText(QStringLiteral("7"));
  screen->providerTaglineField()->setText(QStringLiteral("Letters that last"));
  {
    // The first sign-up goes through a server that holds its answer.
    halvery_test::HostileServer proxy(backend->baseUrl());
    // The first sign-up request is held at the proxy until release.
    proxy.set("/user/signup", halvery_test::HostileServer::hold());
    // Requests go through the proxy for as long as through lives; it ends with this block, so the
    // second press goes straight to the backend.
    ThroughProxy through(*fixture, proxy.baseURL());
    QTest::mouseClick(screen->providerCompleteProfileButton(), Qt::LeftButton);
    // Polled until the proxy has the sign-up, so Back ends a request that is really waiting.
    ASSERT_TRUE(waitUntil([&] { return proxy.count("/user/signup") == 1; }));
    ASSERT_TRUE(screen->waiting());
    LoginScreenFixture::touchOnTop(screen->backButton());
    EXPECT_FALSE(screen->waiting());
    EXPECT_TRUE(waitUntil([&] { return !screen->progressAnimationIndicator()->isAnimating(); }, 1000));
    // The screen stays on step three with what was typed.
    EXPECT_EQ(screen->step(), LoginViewController::StepThree);
    EXPECT_EQ(screen->providerTaglineField()->text(), "Letters that last");

    // Released, the held sign-up is answered; that late answer signs no one in and raises no
    // alert.
    proxy.release();
    ASSERT_TRUE(
        waitUntil([&] { return fixture->transport->answeredTo(QStringLiteral("user/signup")) == 1; }));
    EXPECT_FALSE(fixture->session->loggedIn());
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  }

  QSignalSpy photoDone(fixture->session.get(), &HVLoginModel::photoUploadFinished);
  QSignalSpy videoDone(fixture->session.get(), &HVLoginModel::videoUploadFinished);
  // The second press: the sign-up is refused as taken, then one sign-in with the typed password
  // succeeds, then the welcome shows.
  QTest::mouseClick(screen->providerCompleteProfileButton(), Qt::LeftButton);
  ASSERT_TRUE(acceptWelcome()) << LoginScreenFixture::openAlertMessage().toStdString();
  EXPECT_EQ(fixture->transport->answeredTo(QStringLiteral("user/signup")), 2);
  EXPECT_EQ(fixture->transport->answeredTo(QStringLiteral("user/signin")), 1);
  EXPECT_EQ(fixture->opener->finishedLogins, 1);
  ASSERT_TRUE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->session->loggedInUser()->userEmail, email);
  EXPECT_EQ(fixture->session->getCachedLoginInfo(),
            accounts::emailLoginInfo(email, QStringLiteral("s3cret")));
  // Both uploads go out for the account the first, held sign-up made.
  ASSERT_TRUE(waitUntil([&] { return photoDone.size() == 1 && videoDone.size() == 1; }));
  EXPECT_TRUE(photoDone.first().first().toBool());
  EXPECT_TRUE(videoDone.first().first().toBool());
}

// The search settings' library makes the real selector; here a stand-in
// made by the same identifier answers for it.
class SchoolSelectorStandIn : public QWidget, public HVSchoolSelectorView {
 public:
  // Keeps the delegate, so the test can check it and answer through it as the selector would.
  void setDelegate(HVSchoolSelectorDelegate* d) override { delegate = d; }
  // showSelector and hideSelector only flip shown, which the test polls.
  void showSelector() override { shown = true; }
  void hideSelector() override { shown = false; }
  HVSchoolSelectorDelegate* delegate = nullptr;
  bool shown = false;
};

TEST_F(SignupScreenTest, TheEducationFieldOpensTheSchoolSelector) {
  fixture.reset();
  fixture = std::make_unique<LoginScreenFixture>(*backend);
  // Registered before show, so the screen builds its education selector from this factory.
  fixture->context.storyboard().registerScreen(QStringLiteral("HVSchoolSelector"),
                                               [](HVContext&) { return new SchoolSelectorStandIn; });
  screen = fixture->show();
  auto* selector = dynamic_cast<SchoolSelectorStandIn*>(screen->educationSelector());
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->delegate, static_cast<HVSchoolSelectorDelegate*>(screen));
  EXPECT_EQ(selector->geometry(), QRect(0, 20, 320, 568));

  QTest::mouseClick(screen->providerEducationField(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return selector->shown; }));
  EXPECT_FALSE(screen->providerEducationField()->isEditing());  // no keyboard under the selector
  auto school = std::make_shared<HVSchool>();
  school->schoolID = 31;
  school->schoolName = QStringLiteral("Georgia Tech");
  // Selecting a school hides the selector and puts the school's name into the field.
  selector->delegate->schoolSelectorDidSelectSchool(selector, school);
  EXPECT_FALSE(selector->shown);
  EXPECT_EQ(screen->providerEducationField()->text(), "Georgia Tech");
  // currentForm keeps the very same school object, compared by pointer.
  EXPECT_EQ(screen->currentForm().school, school);

  // Going back keeps the choice; "No School" clears it.
  QTest::mouseClick(screen->providerEducationField(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return selector->shown; }));
  selector->delegate->schoolSelectorDidCancel(selector);
  EXPECT_EQ(screen->providerEducationField()->text(), "Georgia Tech");
  // A null school is the "No School" choice: the field empties and the form holds no school.
  selector->delegate->schoolSelectorDidSelectSchool(selector, nullptr);
  EXPECT_TRUE(screen->providerEducationField()->text().isEmpty());
  EXPECT_FALSE(screen->currentForm().school);
}

TEST_F(SignupScreenTest, SignOutAndSignInAgainWithTheNewAccount) {
  const QString email = newEmail("again");
  completeStepOne(email, false);
  screen->demanderFirstNameField()->setText(QStringLiteral("Lee"));
  screen->demanderLastNameField()->setText(QStringLiteral("Park"));
  screen->demanderZipField()->setText(QStringLiteral("60601"));
  screen->demanderCompanyField()->setText(QStringLiteral("Park & Co"));
  screen->demanderCompanyDescriptionField()->setText(QStringLiteral("Law"));
  chooseIndustry(screen->demanderIndustryField(), 0);
  screen->demanderCompleteProfilePressed();
  ASSERT_TRUE(acceptWelcome());

  bool signedOut = false;
  // The handler's argument is ignored; only that it ran and that the session is logged out count.
  fixture->session->logoutWithCompletionHandler([&](const auto&) { signedOut = true; });
  ASSERT_TRUE(waitUntil([&] { return signedOut && !fixture->session->loggedIn(); }));

  fixture->navigationController->popViewControllerAnimated(false);
  // A new login screen replaces the popped one and takes the second sign-in.
  LoginViewController* again = fixture->pushLoginScreen();
  again->loginEmailField()->setText(email);
  again->loginPasswordField()->setText(QStringLiteral("s3cret"));
  // The account just made signs in with the password from step one.
  again->loginPressed();
  ASSERT_TRUE(waitUntil([&] { return fixture->session->loggedIn(); }));
  EXPECT_EQ(fixture->session->loggedInUser()->userEmail, email);
}

TEST_F(SignupScreenTest, WithoutACameraTheSheetsOfferTheLibraryAloneAndALongPitchIsRefused) {
  ASSERT_FALSE(halvery::ImagePicker::isSourceTypeAvailable(halvery::ImagePicker::SourceType::Camera))
      << "this test is for a machine without a camera";
  completeStepOne(newEmail("camera"), true);
  for (QPushButton* button :
       std::initializer_list<QPushButton*>{screen->photoUploadButton(), screen->videoUploadButton()}) {
    QTest::mouseClick(button, Qt::LeftButton);
    halvery::ActionSheet* sheet = halvery_test::openSheets().value(0);
    ASSERT_TRUE(sheet);
    // Exactly "Library" and "Cancel", in that order.
    EXPECT_EQ(sheet->buttonTitles(), (QStringList{QStringLiteral("Library"), QStringLiteral("Cancel")}));
    // Each sheet is closed through its cancel button before the next button is tried.
    sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
  }
  // Asked for the camera all the same (it went away after the sheet showed), the
  // screen says so and opens nothing.
  screen->mediaChooser()->showVideoPicker(halvery::ImagePicker::SourceType::Camera);
  EXPECT_TRUE(halvery_test::openPickers().isEmpty());
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "No camera is available.");
  halvery_test::dismissAlerts();

  // A pitch of 22.5 seconds is shown as 23 in the message and refused, and the pitch stays empty.
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile(22.5)));
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(),
            "This video is 23 seconds long. Please choose a video pitch of at most 22 seconds.");
  EXPECT_TRUE(screen->videoData().isEmpty());
  halvery_test::dismissAlerts();
  ASSERT_TRUE(
      LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->unreadableFile("broken.mov")));
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), accounts::kUnreadableVideoMessage);
  EXPECT_TRUE(screen->videoData().isEmpty());
  halvery_test::dismissAlerts();
  // Exactly 22 seconds is accepted with no alert.
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile(22)));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  EXPECT_FALSE(screen->videoData().isEmpty());
}
