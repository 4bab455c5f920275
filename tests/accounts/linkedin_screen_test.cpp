// LinkedIn on the sign-in screen against a real backend and its development
// LinkedIn page, followed by a network client in place of the browser: a
// registered account signs in, a new one signs up from its profile, an e-mail
// sign-up is completed with one, a role choice closed without a role, a check
// that hangs, and the ways the authorization can fail.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "accounts/SignInLogic.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/BrowserStandIn.h"
#include "common/HostileServer.h"
#include "common/OpenDialogs.h"
#include "login_screen_fixture.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ViewAlpha.h"

using halvery_test::waitUntil;

namespace {

// A fresh backend for each test: signing up the demo's new LinkedIn account
// registers it.
class LinkedInScreenTest : public ::testing::Test {
 protected:
  // Every test gets its own backend process, fixture and screen. The screen is shown only after
  // the session's login attempt has called back and the session holds its work categories, so no
  // test starts while that startup work is still in flight.
  void SetUp() override {
    // Alerts left open by an earlier test would otherwise be counted by openAlerts, acceptWelcome
    // and openAlertMessage in this one.
    halvery_test::dismissAlerts();
    backend = std::make_unique<BackendProcess>(BackendProcess::Options{true, true});
    // An ASSERT in SetUp stops the test before its body runs, and the message carries the
    // backend's own error string.
    ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
    fixture = std::make_unique<LoginScreenFixture>(*backend);
    // A desktop's position source: there, but it never answers.
    fixture->useScriptedPositionSource(50);
    bool started = false;
    fixture->session->attemptLoginWithCompletionHandler([&](bool) { started = true; });
    // Both conditions must hold at once: the completion handler has run and the work categories
    // are present.
    ASSERT_TRUE(waitUntil([&] { return started && fixture->session->workCategories().has_value(); }));
    screen = fixture->show();
  }
  // The fixture goes first because its screens, session and request handler point at the backend.
  // The backend process stops after them, the reverse of the order they were built in.
  void TearDown() override {
    fixture.reset();
    backend.reset();
  }

  // Only full opacity counts as shown, so an options view that is still fading in or out reads as
  // not shown.
  bool optionsShown() const { return halvery::viewAlpha(screen->linkedInSignupOptionsView()) == 1.0; }

  // Clicks the field to bring up the industry picker, then clicks one row height below the
  // picker's middle. It waits until the field has text from that choice and presses Done to close
  // the picker.
  void chooseIndustry(halvery::FormTextField* field) {
    QTest::mouseClick(field, Qt::LeftButton);
    halvery::PickerView* picker = screen->industryPicker();
    // The click point is computed in the picker's own coordinates, so it does not depend on where
    // the picker sits in the window.
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      QPoint(picker->width() / 2, picker->height() / 2 + halvery::PickerView::kRowHeight));
    ASSERT_TRUE(waitUntil([&] { return !field->text().isEmpty(); }));
    screen->donePressed();
  }

  // Returns the parameters of the last request sent to `path`, or an empty list when none was
  // sent. A missing request then shows up as failed comparisons instead of calling back() on an
  // empty vector.
  QList<QPair<QString, QString>> sentParameters(const QString& path) const {
    const auto sent = fixture->sentTo(path);
    return sent.empty() ? QList<QPair<QString, QString>>() : sent.back().parameters();
  }

  // Keeps the order and any repeats of the names, so tests can compare the leading names by
  // position with mid().
  static QStringList names(const QList<QPair<QString, QString>>& parameters) {
    QStringList result;
    for (const auto& [name, value] : parameters) result << name;
    return result;
  }

  // Returns false if no alert appears within waitUntil's limit, or if the first open alert is not
  // the welcome. Otherwise it presses that alert's first button. Callers print openAlertMessage on
  // failure to show which alert came up instead.
  bool acceptWelcome() {
    if (!waitUntil([] { return !halvery_test::openAlerts().isEmpty(); })) return false;
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    if (!alert->message().startsWith(QStringLiteral("Congratulations"))) return false;
    alert->clickButtonAtIndex(0);
    return true;
  }

  // From the sign-in panel, step one with a photo, as a client; ends on client step two.
  void startEmailSignup(const QString& email) {
    // The ASSERTs in this void helper only leave the helper, so each caller wraps it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    screen->signupPressed();
    ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->photoUploadButton(), fixture->photoFile()));
    screen->emailField()->setText(email);
    screen->passwordField()->setText(QStringLiteral("s3cret"));
    screen->confirmPasswordField()->setText(QStringLiteral("s3cret"));
    screen->lookingToHirePressed();
    ASSERT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
  }

  // Client step two filled in (the name unless LinkedIn gave it) and sent; the welcome answered.
  void completeClientSignup() {
    // The names are typed only when step two is still empty, so names filled in from a LinkedIn
    // profile are kept. After an e-mail-only sign-up the account gets "Jo Ray".
    if (screen->demanderFirstNameField()->text().isEmpty()) {
      screen->demanderFirstNameField()->setText(QStringLiteral("Jo"));
      screen->demanderLastNameField()->setText(QStringLiteral("Ray"));
    }
    screen->demanderZipField()->setText(QStringLiteral("30301"));
    screen->demanderCompanyField()->setText(QStringLiteral("Ray Motion"));
    screen->demanderCompanyDescriptionField()->setText(QStringLiteral("Animation"));
    // chooseIndustry presses Done itself, so the picker is closed before the profile is sent.
    chooseIndustry(screen->demanderIndustryField());
    screen->demanderCompleteProfilePressed();
    ASSERT_TRUE(acceptWelcome()) << LoginScreenFixture::openAlertMessage().toStdString();
  }

  // The screen is not owned here; show() returns it after pushing it onto the fixture's navigation
  // stack.
  std::unique_ptr<BackendProcess> backend;
  std::unique_ptr<LoginScreenFixture> fixture;
  LoginViewController* screen = nullptr;
};

}  // namespace

TEST_F(LinkedInScreenTest, ARegisteredAccountSignsInWithLinkedIn) {
  BrowserStandIn browser(QStringLiteral("talent"));
  QTest::mouseClick(screen->linkedInLoginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return fixture->opener->finishedLogins == 1; }));
  ASSERT_TRUE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->session->loggedInUser()->userEmail, "talent@demo.halvery.example");
  const HVLoginInfo stored = fixture->session->getCachedLoginInfo();
  EXPECT_EQ(stored.value("AccountType"), "LI");
  // A LinkedIn account is stored with its token, which starts "li_", and no password entry.
  EXPECT_TRUE(stored.value("LinkedInUserToken").startsWith("li_"));
  EXPECT_FALSE(stored.contains("Password"));
  // The token is kept in the keychain store only, never among the user defaults.
  fixture->defaults.sync();
  QFile defaults(fixture->dir.filePath(QStringLiteral("defaults.ini")));
  const QByteArray written = defaults.open(QIODevice::ReadOnly) ? defaults.readAll() : QByteArray();
  EXPECT_FALSE(written.contains(stored.value("LinkedInUserToken").toUtf8()));
}

TEST_F(LinkedInScreenTest, ANewAccountSignsUpAsTalentFromItsProfile) {
  BrowserStandIn browser(QStringLiteral("new"));
  screen->signInWithLinkedInPressed();
  // The role choice only appears once the authorization and profile lookup have finished, so the
  // wait covers the whole round trip.
  ASSERT_TRUE(waitUntil([&] { return optionsShown(); }));
  fixture->saveScreenshot(QStringLiteral("accounts-linkedin-role-choice.png"));
  QTest::mouseClick(screen->linkedInWorkButton(), Qt::LeftButton);
  // The options are hidden at once on the click, not after a fade.
  EXPECT_FALSE(optionsShown());

  // Step one is skipped; the profile fills the talent fields and the e-mail.
  ASSERT_EQ(screen->currentPanel(), screen->providerStepTwoView());
  // Choosing the talent role skips step one and lands on talent step two.
  EXPECT_EQ(screen->step(), LoginViewController::StepTwo);
  EXPECT_EQ(screen->emailField()->text(), "newcomer@demo.halvery.example");
  EXPECT_EQ(screen->providerFirstNameField()->text(), "Jordan");
  EXPECT_EQ(screen->providerLastNameField()->text(), "Reyes");
  // The "complete with LinkedIn" button is hidden while a profile is held, since the profile has
  // already filled the fields.
  EXPECT_FALSE(screen->providerCompleteWithLinkedInButton()->isVisibleTo(screen->providerStepThreeView()));
  screen->providerZipField()->setText(QStringLiteral("30301"));
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->videoUploadButton(), fixture->movieFile()));
  screen->providerContinuePressed();
  // Continue reaches step three only after its own work finishes, hence the wait rather than an
  // immediate check.
  ASSERT_TRUE(waitUntil([&] { return screen->step() == LoginViewController::StepThree; }));
  EXPECT_EQ(screen->providerTaglineField()->text(), "Motion designer");
  EXPECT_EQ(screen->providerExperienceField()->text(), "Three years of animation for agencies");
  EXPECT_EQ(screen->providerHourlyRateField()->text(), "45");
  EXPECT_EQ(screen->providerHourlyRateField()->leftLabelText(), "$");
  EXPECT_EQ(screen->providerSummaryField()->text(), "I make explainer videos and animated logos.");
  chooseIndustry(screen->providerIndustryField());
  screen->providerSkillsField()->setText(QStringLiteral("After Effects"));
  screen->providerYearsExperienceField()->setText(QStringLiteral("3"));
  fixture->saveScreenshot(QStringLiteral("accounts-linkedin-talent-step-three.png"));

  // The spies are set up before the completion press so that upload signals emitted after it are
  // recorded.
  QSignalSpy videoDone(fixture->session.get(), &HVLoginModel::videoUploadFinished);
  QSignalSpy photoDone(fixture->session.get(), &HVLoginModel::photoUploadFinished);
  screen->providerCompleteProfilePressed();
  ASSERT_TRUE(acceptWelcome()) << LoginScreenFixture::openAlertMessage().toStdString();
  EXPECT_EQ(fixture->opener->finishedLogins, 1);
  ASSERT_TRUE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->session->getCachedLoginInfo().value("AccountType"), "LI");
  // A LinkedIn sign-up goes to user/linkedin_signup only; the e-mail path user/signup is never
  // used.
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/signup")).empty());
  const auto parameters = sentParameters(QStringLiteral("user/linkedin_signup"));
  // The names are checked in order; with no typed password, neither a password nor its
  // confirmation is sent.
  EXPECT_EQ(names(parameters).mid(0, 6),
            (QStringList{"access_token", "id", "email", "is_provider", "location_mode", "name"}));
  EXPECT_FALSE(names(parameters).contains("password"));
  // The second parameter is the LinkedIn id of the demo's new account.
  EXPECT_EQ(parameters.at(1).second, "li-demo-new");
  // No position from the source: placed at the ZIP code, so searches find the new account.
  EXPECT_EQ(parameters.at(4).second, "address");
  EXPECT_TRUE(parameters.contains({QStringLiteral("zip"), QStringLiteral("30301")}));
  // City, state and position arrive after the sign-up, from the ZIP code 30301, hence the wait.
  // The expected result is Atlanta, GA at latitude 33.8444 within 0.001.
  ASSERT_TRUE(waitUntil([&] { return fixture->session->loggedInUser()->userCity == "Atlanta"; }));
  EXPECT_EQ(fixture->session->loggedInUser()->userState, "GA");
  EXPECT_NEAR(fixture->session->loggedInUser()->userLatitude, 33.8444, 1e-3);
  EXPECT_EQ(fixture->sentTo(QStringLiteral("user/linkedin_signup")).front().method, "POST");
  // The video goes up; step one was skipped, so no photo was chosen and none goes up.
  ASSERT_TRUE(waitUntil([&] { return videoDone.size() == 1; }));
  EXPECT_TRUE(videoDone.first().first().toBool());
  EXPECT_TRUE(photoDone.isEmpty());
}

TEST_F(LinkedInScreenTest, BackFromStepTwoForgetsTheProfileAndAnEmailSignupFollows) {
  BrowserStandIn browser(QStringLiteral("new"));
  screen->signInWithLinkedInPressed();
  ASSERT_TRUE(waitUntil([&] { return optionsShown(); }));
  // Option 1 picks the client role, which goes straight to client step two with the profile's name
  // filled in.
  screen->linkedInSignupOptionPressed(1);
  ASSERT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
  EXPECT_EQ(screen->demanderFirstNameField()->text(), "Jordan");
  EXPECT_FALSE(screen->demanderCompleteWithLinkedInButton()->isVisibleTo(screen->demanderStepTwoView()));

  // Back from a LinkedIn step two goes to sign-in, not step one. It drops the token, the profile
  // and the filled e-mail, and shows the LinkedIn button on client step two again.
  screen->backPressed();
  EXPECT_EQ(screen->step(), LoginViewController::SignIn);
  EXPECT_FALSE(screen->linkedInAccessToken());
  EXPECT_FALSE(screen->linkedInUserInfo());
  EXPECT_TRUE(screen->emailField()->text().isEmpty());
  EXPECT_TRUE(screen->demanderCompleteWithLinkedInButton()->isVisibleTo(screen->demanderStepTwoView()));

  ASSERT_NO_FATAL_FAILURE(startEmailSignup(QStringLiteral("by-mail@example.com")));
  ASSERT_NO_FATAL_FAILURE(completeClientSignup());
  EXPECT_EQ(fixture->sentTo(QStringLiteral("user/signup")).size(), 1u);
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/linkedin_signup")).empty());
  // "HV" is the account type stored for an e-mail sign-up, against "LI" for LinkedIn.
  EXPECT_EQ(fixture->session->getCachedLoginInfo().value("AccountType"), "HV");
}

// Closing the role choice without a role forgets the LinkedIn token and profile: an e-mail sign-up
// that follows goes out as one, and Back on its step two goes to step one, keeping what was typed.
TEST_F(LinkedInScreenTest, ACancelledRoleChoiceLeavesAnEmailSignupAnEmailSignup) {
  BrowserStandIn browser(QStringLiteral("new"));
  screen->signInWithLinkedInPressed();
  ASSERT_TRUE(waitUntil([&] { return optionsShown(); }));
  // Option 0 closes the role choice without picking a role.
  screen->linkedInSignupOptionPressed(0);
  EXPECT_FALSE(optionsShown());
  EXPECT_EQ(screen->step(), LoginViewController::SignIn);
  EXPECT_FALSE(screen->linkedInAccessToken());
  EXPECT_FALSE(screen->linkedInUserInfo());

  ASSERT_NO_FATAL_FAILURE(startEmailSignup(QStringLiteral("not-linked@example.com")));
  // Without a LinkedIn profile, Back on client step two returns to step one rather than to
  // sign-in.
  screen->backPressed();
  ASSERT_EQ(screen->step(), LoginViewController::StepOne);
  EXPECT_EQ(screen->emailField()->text(), "not-linked@example.com");
  screen->lookingToHirePressed();
  ASSERT_NO_FATAL_FAILURE(completeClientSignup());
  EXPECT_EQ(fixture->sentTo(QStringLiteral("user/signup")).size(), 1u);
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/linkedin_signup")).empty());
  // The whole cached login info must equal what an e-mail login of that address and password
  // produces, with no LinkedIn token left in it.
  EXPECT_EQ(fixture->session->getCachedLoginInfo(),
            accounts::emailLoginInfo(QStringLiteral("not-linked@example.com"), QStringLiteral("s3cret")));
  EXPECT_TRUE(fixture->session->loggedInUser()->linkedInID.isEmpty());
}

// Back ends a LinkedIn check that hangs at once, on the step it was asked from, with what was typed;
// the check's late answer is dropped: no token is kept and nothing is filled in.
TEST_F(LinkedInScreenTest, BackEndsALinkedInCheckThatHangs) {
  // The hostile server stands in front of the backend and holds requests to the check path until
  // release(). ThroughProxy routes the screen's requests through it for the rest of this scope.
  halvery_test::HostileServer proxy(backend->baseUrl());
  proxy.set("/user/check_linkedin_user", halvery_test::HostileServer::hold());
  ThroughProxy through(*fixture, proxy.baseURL());
  BrowserStandIn browser(QStringLiteral("new"));
  ASSERT_NO_FATAL_FAILURE(startEmailSignup(QStringLiteral("typed@example.com")));
  screen->completeWithLinkedInPressed();
  ASSERT_TRUE(waitUntil([&] { return proxy.count("/user/check_linkedin_user") == 1; }));
  // The screen is still waiting because the held check has not been answered.
  ASSERT_TRUE(screen->waiting());
  // The press goes through the window, so it reaches whatever is drawn on top of the Back button.
  // Back must still be reachable while the screen is waiting.
  LoginScreenFixture::touchOnTop(screen->backButton());
  EXPECT_FALSE(screen->waiting());
  EXPECT_EQ(screen->step(), LoginViewController::StepTwo);
  EXPECT_EQ(screen->currentPanel(), screen->demanderStepTwoView());
  EXPECT_EQ(screen->emailField()->text(), "typed@example.com");

  // The held answer is let through, and the test waits until the transport records it as answered.
  // This ensures the late answer has been handled before the checks, and before ThroughProxy goes
  // at the end of the scope.
  proxy.release();
  ASSERT_TRUE(waitUntil(
      [&] { return fixture->transport->answeredTo(QStringLiteral("user/check_linkedin_user")) == 1; }));
  EXPECT_FALSE(screen->linkedInAccessToken());
  EXPECT_TRUE(screen->demanderFirstNameField()->text().isEmpty());
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

TEST_F(LinkedInScreenTest, CompletingWithARegisteredAccountSaysSo) {
  // "client" is a demo account the backend already has, so completing a sign-up with it is
  // refused.
  BrowserStandIn browser(QStringLiteral("client"));
  screen->signupPressed();
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->photoUploadButton(), fixture->photoFile()));
  screen->emailField()->setText(QStringLiteral("typed@example.com"));
  screen->passwordField()->setText(QStringLiteral("s3cret"));
  screen->confirmPasswordField()->setText(QStringLiteral("s3cret"));
  screen->lookingToHirePressed();
  // A real click on the button, where the other tests call the press handler directly.
  QTest::mouseClick(screen->demanderCompleteWithLinkedInButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }));
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "User already exists");
  EXPECT_FALSE(screen->linkedInAccessToken());
  EXPECT_TRUE(screen->demanderFirstNameField()->text().isEmpty());
  EXPECT_FALSE(fixture->session->loggedIn());
}

TEST_F(LinkedInScreenTest, CompletingWithANewAccountKeepsTheTypedEmailAndPassword) {
  BrowserStandIn browser(QStringLiteral("new"));
  screen->signupPressed();
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(screen->photoUploadButton(), fixture->photoFile()));
  screen->emailField()->setText(QStringLiteral("typed@example.com"));
  screen->passwordField()->setText(QStringLiteral("s3cret"));
  screen->confirmPasswordField()->setText(QStringLiteral("s3cret"));
  screen->lookingToHirePressed();
  screen->completeWithLinkedInPressed();
  // The token is kept only after the check succeeds, so its presence marks that the profile has
  // been applied.
  ASSERT_TRUE(waitUntil([&] { return screen->linkedInAccessToken().has_value(); }));
  // The typed e-mail wins over the profile's.
  EXPECT_EQ(screen->emailField()->text(), "typed@example.com");
  EXPECT_EQ(screen->demanderFirstNameField()->text(), "Jordan");
  // A client gets no talent texts, but the rate all the same.
  EXPECT_TRUE(screen->providerTaglineField()->text().isEmpty());
  EXPECT_EQ(screen->providerHourlyRateField()->text(), "45");

  // The photo chosen at step one goes up as after an e-mail sign-up: LinkedIn brings none here.
  QSignalSpy photoDone(fixture->session.get(), &HVLoginModel::photoUploadFinished);
  ASSERT_NO_FATAL_FAILURE(completeClientSignup());
  const auto parameters = sentParameters(QStringLiteral("user/linkedin_signup"));
  // Unlike a LinkedIn-only sign-up, the typed password and its confirmation follow location_mode
  // here.
  EXPECT_EQ(names(parameters).mid(0, 7), (QStringList{"access_token", "id", "email", "is_provider",
                                                      "location_mode", "password", "password_confirmation"}));
  EXPECT_EQ(parameters.at(2).second, "typed@example.com");
  EXPECT_EQ(fixture->session->loggedInUser()->userEmail, "typed@example.com");
  ASSERT_TRUE(waitUntil([&] { return photoDone.size() == 1; }));
  EXPECT_TRUE(photoDone.first().first().toBool());
}

TEST_F(LinkedInScreenTest, WithoutABrowserTheAddressIsShown) {
  // The http handler is an object without the named method, so opening the authorization address
  // cannot succeed. It is removed right after the press so later tests open addresses normally.
  QObject noBrowser;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &noBrowser, "noSuchMethod");
  screen->signInWithLinkedInPressed();
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  const QList<halvery::AlertView*> alerts = halvery_test::openAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.first()->title(), "LinkedIn");
  EXPECT_TRUE(
      alerts.first()->message().contains(backend->baseUrl() + "/dev/linkedin/oauth/v2/authorization?"));
  // The alert shows the authorization address but never the client secret.
  EXPECT_FALSE(alerts.first()->message().contains(QStringLiteral("test-secret")));
  // Copied whole, ready to paste into a browser.
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(backend->baseUrl() +
                                                           "/dev/linkedin/oauth/v2/authorization?"));
  // The copied address carries the client's state, so a page opened from it can be matched to this
  // authorization.
  EXPECT_TRUE(QApplication::clipboard()->text().contains(screen->linkedInClient()->state()));
  // The page opened by hand still signs in.
  EXPECT_TRUE(screen->linkedInClient()->isAuthorizing());
}

TEST_F(LinkedInScreenTest, WithoutAConfiguredClientNothingOpensAndThePersonIsTold) {
  BrowserStandIn browser(QString(), false);
  // With no client secret, the press stops before opening any page.
  fixture->context.settings.linkedInClientSecret.clear();
  screen->signInWithLinkedInPressed();
  EXPECT_TRUE(browser.opened.isEmpty());
  EXPECT_FALSE(screen->linkedInClient()->isAuthorizing());
  const QList<halvery::AlertView*> alerts = halvery_test::openAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts.first()->message().contains(QStringLiteral("not set up")));
}

TEST_F(LinkedInScreenTest, ADeclinedAuthorizationLeavesTheScreenAsItWas) {
  BrowserStandIn browser(QString(), false);
  screen->loginEmailField()->setText(QStringLiteral("kept@example.com"));
  screen->signInWithLinkedInPressed();
  ASSERT_EQ(browser.opened.size(), 1);
  QUrl declined = screen->linkedInClient()->redirectURL();
  declined.setQuery(QStringLiteral("error=user_cancelled_login&state=") + screen->linkedInClient()->state());
  browser.visit(declined);
  ASSERT_TRUE(waitUntil([&] { return !screen->linkedInClient()->isAuthorizing(); }));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  // A fully transparent progress animation means nothing is left showing as in progress after the
  // refusal.
  EXPECT_EQ(halvery::viewAlpha(screen->progressAnimationView()), 0.0);
  EXPECT_EQ(screen->loginEmailField()->text(), "kept@example.com");
  EXPECT_EQ(screen->step(), LoginViewController::SignIn);
  EXPECT_FALSE(fixture->session->loggedIn());
}
