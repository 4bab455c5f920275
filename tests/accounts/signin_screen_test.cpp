// The sign-in panel against a real backend: the checks, a wrong password, a
// good sign-in handed to the session and the opener, and the toolbar.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "accounts/SignInLogic.h"
#include "app/HVUser.h"
#include "common/HostileServer.h"
#include "common/OpenDialogs.h"
#include "login_screen_fixture.h"
#include "platform/widgets/ActivityIndicatorView.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PageControl.h"

using halvery_test::waitUntil;

namespace {

// The talent account this backend knows; AGoodSignInGoesToTheSessionAndTellsTheOpener signs in
// with exactly this pair.
const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
const QString kTalentPassword = QStringLiteral("demo-talent-1");

class SignInScreenTest : public LoginScreenSuite {
 protected:
  void SetUp() override {
    // The suite's own SetUp runs before fixture is used here.
    LoginScreenSuite::SetUp();
    screen = fixture->show();
  }

  void typeCredentials(const QString& email, const QString& password) {
    screen->loginEmailField()->setText(email);
    screen->loginPasswordField()->setText(password);
  }

  bool waitForAlert() {
    // False when no alert opens within waitUntil's default wait, so callers assert on it rather
    // than read an alert that is not there.
    return waitUntil([] { return !halvery_test::openAlerts().isEmpty(); });
  }
};

}  // namespace

TEST_F(SignInScreenTest, OpensOnTheSignInPanel) {
  EXPECT_EQ(screen->titleLabel()->text(), "Sign In");
  EXPECT_FALSE(screen->pager()->isVisible());
  EXPECT_EQ(screen->step(), LoginViewController::SignIn);
  EXPECT_EQ(screen->currentPanel(), screen->loginView());
  EXPECT_EQ(screen->allFields().size(), LoginViewController::kFieldCount);
  EXPECT_FALSE(halvery::Keyboard::of(screen)->isVisible());
  fixture->saveScreenshot(QStringLiteral("accounts-sign-in.png"));
}

// After a sign-out, or a session the backend ended, only the e-mail stays stored: the
// sign-in screen starts with it filled in.
TEST_F(SignInScreenTest, StartsWithTheEmailOfTheAccountSignedInHereLast) {
  EXPECT_TRUE(screen->loginEmailField()->text().isEmpty());
  // Only the e-mail is cached; a login screen pushed afterwards fills that field from it and
  // leaves the password empty.
  fixture->session->cacheLoginInfo({{"Email", kTalentEmail}});
  LoginViewController* again = fixture->pushLoginScreen();
  EXPECT_EQ(again->loginEmailField()->text(), kTalentEmail);
  EXPECT_TRUE(again->loginPasswordField()->text().isEmpty());
}

TEST_F(SignInScreenTest, EmptyFieldsShowBothMessagesAndSendNothing) {
  QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
  // The two messages are joined by a carriage return in field order, and the press sends no
  // request at all.
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), "Please enter an email address\rPlease enter a password");
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/signin")).empty());
}

TEST_F(SignInScreenTest, AWrongPasswordShowsTheErrorAndKeepsTheFields) {
  typeCredentials(kTalentEmail, QStringLiteral("not the password"));
  screen->loginPressed();
  ASSERT_TRUE(waitForAlert());
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), "The Following Errors Occurred");
  EXPECT_FALSE(fixture->session->loggedIn());
  // A refused sign-in stores nothing, and the typed fields and the screen stay as they were.
  EXPECT_TRUE(fixture->session->getCachedLoginInfo().isEmpty());
  EXPECT_EQ(fixture->opener->finishedLogins, 0);
  EXPECT_EQ(screen->loginEmailField()->text(), kTalentEmail);
  EXPECT_EQ(screen->loginPasswordField()->text(), "not the password");
  EXPECT_EQ(fixture->navigationController->topViewController(), screen);
}

TEST_F(SignInScreenTest, AGoodSignInGoesToTheSessionAndTellsTheOpener) {
  typeCredentials(kTalentEmail, kTalentPassword);
  screen->loginPressed();
  // The wait ends once the opener has been told exactly once; the session checks follow from
  // there.
  ASSERT_TRUE(waitUntil([&] { return fixture->opener->finishedLogins == 1; }));
  ASSERT_TRUE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->session->loggedInUser()->userEmail, kTalentEmail);
  const HVLoginInfo stored = fixture->session->getCachedLoginInfo();
  // Compared whole, so any extra or missing key in the stored info fails.
  EXPECT_EQ(stored,
            (HVLoginInfo{{"AccountType", "HV"}, {"Email", kTalentEmail}, {"Password", kTalentPassword}}));
  // The screen stays; the opener decides what follows.
  EXPECT_EQ(fixture->navigationController->topViewController(), screen);

  // The password travelled in the body only.
  const auto sent = fixture->sentTo(QStringLiteral("user/signin"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front().method, "POST");
  EXPECT_FALSE(sent.front().url.toString().contains(kTalentPassword));
  // QList comparison is ordered: exactly the e-mail, then the password, with nothing else in the
  // body.
  EXPECT_EQ(sent.front().parameters(),
            (QList<QPair<QString, QString>>{{"email", kTalentEmail}, {"password", kTalentPassword}}));
}

// Without a user, or with one the backend could not name (every request would carry user 0).
TEST_F(SignInScreenTest, AnAnswerWithoutAUserSignsNobodyIn) {
  // Each pass below sets replacement for the user/signin path to one of the answers.
  fixture->transport->replacedPath = QStringLiteral("user/signin");
  // The five answers: no user at all, a user without an id, id 0, a negative id and an id that is
  // text; each must give kUnreadableSignInReply and sign nobody in.
  for (const char* answer :
       {R"({"response": {"bookings": []}})", R"({"response": {"user": {"name": "Ann"}}})",
        R"({"response": {"user": {"id": 0, "name": "Ann"}}})",
        R"({"response": {"user": {"id": -5, "name": "Ann"}}})",
        R"({"response": {"user": {"id": "Ann", "name": "Ann"}}})"}) {
    // Names the failing answer in the test output.
    SCOPED_TRACE(answer);
    fixture->transport->replacement = answer;
    typeCredentials(kTalentEmail, kTalentPassword);
    screen->loginPressed();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(LoginScreenFixture::openAlertMessage(), accounts::kUnreadableSignInReply);
    EXPECT_FALSE(fixture->session->loggedIn());
    EXPECT_TRUE(fixture->session->getCachedLoginInfo().isEmpty());
    EXPECT_EQ(fixture->opener->finishedLogins, 0);
    // Cleared so the next pass's waitForAlert sees only its own alert.
    halvery_test::dismissAlerts();
  }
}

// A sign-in that trickles in a byte a second ends at the request's deadline: the spinner
// goes and the alert says why, where it used to stay up with no way out.
TEST_F(SignInScreenTest, ATrickledSignInEndsAtItsDeadline) {
  halvery_test::HostileServer proxy(backend->baseUrl());
  // Each byte comes 1000 ms after the last, well inside the 1500 ms timeout set below, so only a
  // deadline on the whole request, not one restarted by every byte, can end the sign-in within the
  // 3000 ms wait.
  proxy.set("/user/signin", halvery_test::HostileServer::trickle(std::chrono::milliseconds(1000)));
  HVNetworkHandler slow(QUrl(proxy.baseURL()), fixture->transport);
  slow.setTimeout(std::chrono::milliseconds(1500));
  // The context's handler is swapped to the slow one here and put back to fixture->handler at the
  // end.
  fixture->context.handler = &slow;
  typeCredentials(kTalentEmail, kTalentPassword);
  QElapsedTimer waited;
  waited.start();
  screen->loginPressed();
  // The spinner is already running when loginPressed returns.
  EXPECT_TRUE(screen->progressAnimationIndicator()->isAnimating());
  ASSERT_TRUE(waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, 3000));
  // At least 1400 ms: the alert must come near the 1500 ms deadline, with 100 ms of slack, not at
  // once.
  EXPECT_GE(waited.elapsed(), 1400);
  EXPECT_EQ(LoginScreenFixture::openAlertMessage(), QStringLiteral("The request timed out."));
  // The spinner is given up to 1000 ms after the alert to stop.
  EXPECT_TRUE(waitUntil([&] { return !screen->progressAnimationIndicator()->isAnimating(); }, 1000));
  EXPECT_FALSE(fixture->session->loggedIn());
  fixture->context.handler = &fixture->handler;
}

// A sign-in that hangs is ended by a touch on Back (drawn above the spinner) or by Escape: the
// screen stays with what was typed, and the answer that comes later signs nobody in.
TEST_F(SignInScreenTest, BackOrEscapeEndsASignInThatHangs) {
  halvery_test::HostileServer proxy(backend->baseUrl());
  // The proxy holds each sign-in answer until release is called below.
  proxy.set("/user/signin", halvery_test::HostileServer::hold());
  HVNetworkHandler held(QUrl(proxy.baseURL()), fixture->transport);
  fixture->context.handler = &held;
  QWidget* window = screen->window();
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Back",
       [&] {
         // The click goes to the window handle at Back's centre in window coordinates, so it lands
         // on whatever is drawn topmost there rather than being sent straight to the button.
         QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                           screen->backButton()->mapTo(window, screen->backButton()->rect().center()));
       }},
      {"Escape", [&] { QTest::keyClick(window, Qt::Key_Escape); }},
  };
  // Counts the requests the proxy has already seen, so each pass waits for its own new one before
  // ending it.
  std::size_t sent = 0;
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    typeCredentials(kTalentEmail, kTalentPassword);
    screen->loginPressed();
    ASSERT_TRUE(waitUntil([&] { return proxy.count("/user/signin") == sent + 1; }));
    ++sent;
    // Asserted, since ending a sign-in that is not waiting would prove nothing.
    ASSERT_TRUE(screen->waiting());
    EXPECT_TRUE(screen->progressAnimationIndicator()->isAnimating());
    end();
    // waiting() is false as soon as end() returns; the spinner may take longer, hence the wait
    // below.
    EXPECT_FALSE(screen->waiting());
    EXPECT_TRUE(waitUntil([&] { return !screen->progressAnimationIndicator()->isAnimating(); }, 1000));
    EXPECT_EQ(fixture->navigationController->topViewController(), screen);
    EXPECT_EQ(screen->loginEmailField()->text(), kTalentEmail);
  }

  proxy.release();
  // Both held requests are answered once released; processEvents then lets their late replies be
  // handled before the checks.
  ASSERT_TRUE(waitUntil([&] { return fixture->transport->answeredTo(QStringLiteral("user/signin")) == 2; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(fixture->session->loggedIn());
  EXPECT_TRUE(fixture->session->getCachedLoginInfo().isEmpty());
  EXPECT_EQ(fixture->opener->finishedLogins, 0);
  // The late answers to the ended sign-ins raise no alert.
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

  // With no sign-in waiting, Back leaves the screen as before; Escape ends nothing.
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(fixture->navigationController->topViewController(), screen);
  screen->backPressed();
  ASSERT_TRUE(
      waitUntil([&] { return fixture->navigationController->topViewController() == fixture->opener; }));
  // Restores the fixture's own handler for anything that follows.
  fixture->context.handler = &fixture->handler;
}

TEST_F(SignInScreenTest, NextMovesToThePasswordAndThenSignsIn) {
  typeCredentials(QString(), QString());
  QTest::mouseClick(screen->loginEmailField(), Qt::LeftButton);
  // The click makes the e-mail field first responder, which raises the keyboard with its toolbar.
  ASSERT_TRUE(waitUntil([&] { return screen->firstResponder() == screen->loginEmailField(); }));
  ASSERT_TRUE(halvery::Keyboard::of(screen)->isVisible());
  EXPECT_TRUE(screen->keyboardToolbar()->isVisible());
  QTest::keyClicks(screen->loginEmailField(), kTalentEmail);
  screen->nextPressed();
  // Next moves both first responder and real focus to the password field.
  EXPECT_EQ(screen->firstResponder(), screen->loginPasswordField());
  EXPECT_TRUE(screen->loginPasswordField()->hasFocus());
  // Blanks are typed as they come on the sign-in panel.
  QTest::keyClicks(screen->loginPasswordField(), QStringLiteral("a b"));
  EXPECT_EQ(screen->loginPasswordField()->text(), "a b");
  screen->nextPressed();
  // Next on the last sign-in field closes the keyboard and sends the sign-in, exactly once.
  EXPECT_TRUE(waitUntil([&] { return !halvery::Keyboard::of(screen)->isVisible(); }));
  EXPECT_EQ(fixture->sentTo(QStringLiteral("user/signin")).size(), 1u);
  // The answer to this wrong password ends in an alert.
  ASSERT_TRUE(waitForAlert());
}

TEST_F(SignInScreenTest, TheFieldsRiseOnlyWhenTheKeyboardWouldCoverThem) {
  screen->loginEmailField()->becomeFirstResponder();
  ASSERT_TRUE(waitUntil([&] { return screen->firstResponder() == screen->loginEmailField(); }));
  const QRect original = screen->originalLoginFieldsRect();
  EXPECT_EQ(screen->loginFieldsView()->geometry(), original);  // the toolbar alone covers nothing

  // A keyboard as tall as the phone's reaches over the fields' bottom edge.
  const QRect tall(0, 568 - 256, 320, 256);
  // With tall's top at 568 - 256 = 312, the fields must rise until their bottom edge sits at 307.
  screen->keyboardDidShow({tall, 0, QEasingCurve::Linear});
  ASSERT_TRUE(waitUntil([&] { return screen->loginFieldsView()->geometry() != original; }));
  // QRect::bottom() is top + height - 1, so + 1 gives the first row below the fields, mapped into
  // the screen's coordinates.
  const QPoint bottom = screen->loginFieldsView()->parentWidget()->mapTo(
      screen, QPoint(0, screen->loginFieldsView()->geometry().bottom() + 1));
  EXPECT_EQ(bottom.y(), tall.top() - 5);
  screen->keyboardDidHide({tall, 0, QEasingCurve::Linear});
  // Hiding the keyboard returns the fields to the original rect.
  ASSERT_TRUE(waitUntil([&] { return screen->loginFieldsView()->geometry() == original; }));
}

TEST_F(SignInScreenTest, BackOnTheSignInPanelLeavesTheScreen) {
  // On the sign-in panel, Back leaves the login screen and the opener comes back on top.
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  ASSERT_TRUE(
      waitUntil([&] { return fixture->navigationController->topViewController() == fixture->opener; }));
}

TEST_F(SignInScreenTest, HearsTheKeyboardOnlyWhileShown) {
  screen->loginEmailField()->becomeFirstResponder();
  // Resigning leaves no field editing while the keyboard height is set.
  screen->firstResponderResign();
  halvery::Keyboard* keyboard = halvery::Keyboard::of(screen);
  keyboard->setKeyboardHeight(400);  // as tall as would cover the fields
  const QRect original = screen->originalLoginFieldsRect();

  // A plain HVViewController pushed on top covers the login screen; a keyboard that shows now must
  // not move its fields.
  fixture->navigationController->pushViewController(new HVViewController(fixture->context), false);
  keyboard->textInputBegan();
  // Lets any queued keyboard handling run before the unchanged geometry is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(screen->loginFieldsView()->geometry(), original);
  keyboard->textInputEnded();

  fixture->navigationController->popViewControllerAnimated(false);
  // Back on top, the same keyboard start moves the fields again.
  keyboard->textInputBegan();
  EXPECT_TRUE(waitUntil([&] { return screen->loginFieldsView()->geometry() != original; }));
  // The height is set back to 0 once the checks are done.
  keyboard->setKeyboardHeight(0);
}
