// The account screen against a real backend: each role edits and saves its
// fields and reads them back, a new password signs in, the bank account and
// the card are stored and the payment identifiers follow, sign-out and
// deletion end the session, a sign-out that hangs ends on Back, a save reply
// without the account changes nothing, without a camera only the library is
// offered, and a photo that was not uploaded leaves the menu's header.

#include <QBuffer>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "accounts/HVAccountViewController.h"
#include "accounts/ProfileMedia.h"
#include "app/HVImageCache.h"
#include "app/HVMenu.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/HostileServer.h"
#include "common/KeyboardChecks.h"
#include "common/OpenDialogs.h"
#include "login_screen_fixture.h"
#include "platform/widgets/ActivityIndicatorView.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"

using halvery_test::waitUntil;

namespace {

const QString kPassword = QStringLiteral("first-pass");

// The profile screen that opened the account screen.
class ProfileStandIn : public HVAccountViewControllerDelegate {
 public:
  void userDidUpdateInformation(std::shared_ptr<HVUser> user) override { updates.push_back(std::move(user)); }
  std::vector<std::shared_ptr<HVUser>> updates;
};

class AccountScreenTest : public LoginScreenSuite {
 protected:
  void SetUp() override {
    LoginScreenSuite::SetUp();
    // Stored credentials are used only once the app has launched before.
    fixture->defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    HVAccountViewController::registerInStoryboard(fixture->context.storyboard());
    fixture->show();
  }

  static QString newEmail(const char* kind) {
    static int count = 0;
    return QStringLiteral("account-%1-%2@example.com").arg(QLatin1String(kind)).arg(++count);
  }

  // A new account of the role made on the backend, then signed in by the
  // session as a start-up does.
  bool signUpAndSignIn(bool talent, const QString& name = QString(), int categoryID = 1) {
    email = newEmail(talent ? "talent" : "client");
    HVParameters parameters{{"email", email},
                            {"password", kPassword},
                            {"password_confirmation", kPassword},
                            {"is_provider", talent ? "1" : "0"},
                            {"location_mode", "address"},
                            {"name", !name.isEmpty() ? name
                                     : talent        ? "Ada Byron"
                                                     : "Dan Brooks"},
                            {"zip", "10001"}};
    if (talent) {
      parameters += {{"category_id", QString::number(categoryID)},
                     {"skills", "Logos"},
                     {"hourly_rate", "40"},
                     {"years_in_industry", "7"},
                     {"description", "Letters"},
                     {"experience", "Print"}};
    } else {
      parameters += {{"company_description", "Coffee"},
                     {"company_name", "Roastery"},
                     {"category_id", QString::number(categoryID)}};
    }
    bool signedUp = false;
    fixture->handler.sendHVPostRequestWithTrailingURL(
        QStringLiteral("user/signup"), parameters,
        [&](const std::optional<QJsonObject>&, const QStringList& errors) { signedUp = errors.isEmpty(); });
    if (!waitUntil([&] { return signedUp; })) return false;
    return signIn(email, kPassword);
  }

  bool signIn(const QString& address, const QString& password) {
    return halvery_test::signInAtStartUp(*fixture->session, address, password);
  }

  // Pushes a new account screen as the profile's edit button does.
  HVAccountViewController* openAccount() {
    account = fixture->context.storyboard().instantiate<HVAccountViewController>(
        QStringLiteral("HVAccountViewController"));
    pushedOver = fixture->navigationController->topViewController();
    account->setDelegate(&profile);
    fixture->navigationController->pushViewController(account, false);
    account->loadViewIfNeeded();
    QCoreApplication::processEvents();
    return account;
  }

  // Waits for the one alert and answers it with the button titled `button`.
  static QString answerAlert(const QString& button = QStringLiteral("OK")) {
    if (!waitUntil([] { return halvery_test::openAlerts().size() == 1; })) return QStringLiteral("<none>");
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    const QString message = alert->message();
    const qint64 index = alert->buttonTitles().indexOf(button);
    if (index >= 0) alert->clickButtonAtIndex(index);
    return message;
  }

  // Turns the category picker to the row as a person would.
  void chooseIndustry(halvery::FormTextField* field, int row) {
    QTest::mouseClick(field, Qt::LeftButton);
    halvery::PickerView* picker = account->categoryPicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    const int y = picker->height() / 2 + (row - picker->selectedRow()) * halvery::PickerView::kRowHeight;
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 2, y));
    ASSERT_TRUE(waitUntil([&] { return account->selectedCategory() == account->categories().value(row); }));
    account->donePressed();
  }

  // The sign-in reply's user, as the backend now holds it.
  QJsonObject storedUser(const QString& password) {
    std::optional<QJsonObject> user;
    fixture->handler.sendHVPostRequestWithTrailingURL(
        QStringLiteral("user/signin"), {{"email", email}, {"password", password}},
        [&](const std::optional<QJsonObject>& reply, const QStringList& errors) {
          user = errors.isEmpty() && reply ? reply->value("response").toObject().value("user").toObject()
                                           : QJsonObject();
        });
    waitUntil([&] { return user.has_value(); });
    return user.value_or(QJsonObject());
  }

  // The form's saves: the details with the name (a location update after
  // sign-in or a save sends the same path with the place only).
  std::vector<halvery_test::RecordingTransport::Sent> formSaves() const {
    std::vector<halvery_test::RecordingTransport::Sent> saves;
    for (const auto& sent : fixture->sentTo(QStringLiteral("user/set_details"))) {
      bool named = false;
      for (const auto& [name, value] : sent.parameters())
        named = named || name == QStringLiteral("attr[name]");
      if (named) saves.push_back(sent);
    }
    return saves;
  }

  bool backAtRoot() const { return fixture->navigationController->topViewController() == fixture->opener; }

  QString email;
  ProfileStandIn profile;
  HVAccountViewController* account = nullptr;
  halvery::ViewController* pushedOver = nullptr;
};

}  // namespace

TEST_F(AccountScreenTest, ATalentEditsEveryFieldAndTheBackendKeepsThem) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  const QString token = fixture->session->loggedInUser()->userToken;
  EXPECT_EQ(account->firstNameField()->text(), "Ada");
  EXPECT_EQ(account->hourlyRateField()->text(), "40");
  // Filled fields show the beginning of their text, not its end.
  for (halvery::FormTextField* field : account->allFields()) EXPECT_EQ(field->cursorPosition(), 0);
  EXPECT_EQ(account->categoryField()->text(), account->categories().value(0)->categoryName);
  for (QWidget* element : account->demanderFields()) EXPECT_FALSE(element->isVisible());
  for (QWidget* element : account->providerFields()) EXPECT_TRUE(element->isVisible());
  fixture->saveScreenshot(QStringLiteral("accounts-account-talent.png"));

  account->lastNameField()->setText(QStringLiteral("King"));
  QTest::keyClicks(account->zipField(), QStringLiteral("x"));  // letters never reach a digits-only field
  account->zipField()->setText(QStringLiteral("10002"));
  account->hourlyRateField()->setText(QString());
  QTest::keyClicks(account->hourlyRateField(), QStringLiteral("5a5"));
  EXPECT_EQ(account->hourlyRateField()->text(), "55");
  chooseIndustry(account->categoryField(), 2);
  account->skillsField()->setText(QStringLiteral("Logos, type"));
  account->taglineField()->setText(QStringLiteral("Letters that last"));
  account->summaryField()->setText(QStringLiteral("Type for print and screen"));
  account->portfolioField()->setText(QStringLiteral("https://example.com/ada"));
  account->yearsExperienceField()->setText(QStringLiteral("9"));

  QTest::mouseClick(account->saveInfoButton(), Qt::LeftButton);
  EXPECT_EQ(answerAlert(), HVAccountViewController::kSavedMessage);
  ASSERT_EQ(profile.updates.size(), 1u);
  // "OK" on the saved alert leaves the screen.
  EXPECT_TRUE(waitUntil([&] { return fixture->navigationController->topViewController() == pushedOver; }));

  const std::shared_ptr<HVUser> user = fixture->session->loggedInUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user, profile.updates.front());
  EXPECT_EQ(user->userToken, token);
  EXPECT_EQ(user->lastName, "King");
  EXPECT_EQ(user->hourlyRate, 55);
  const QJsonObject stored = storedUser(kPassword);
  EXPECT_EQ(stored.value("name").toString(), "Ada King");
  EXPECT_EQ(stored.value("zip").toString(), "10002");
  EXPECT_EQ(stored.value("skills").toString(), "Logos, type");
  EXPECT_EQ(stored.value("description").toString(), "Letters that last");
  EXPECT_EQ(stored.value("summary").toString(), "Type for print and screen");
  EXPECT_EQ(stored.value("portfolio").toString(), "https://example.com/ada");
  EXPECT_EQ(stored.value("years_in_industry").toVariant().toString(), "9");
  EXPECT_EQ(stored.value("category_id").toInt(), (*fixture->session->workCategories()).at(2)->categoryID);
  // No password was changed: none was sent.
  const auto saves = formSaves();
  ASSERT_EQ(saves.size(), 1u);
  for (const auto& [name, value] : saves.front().parameters()) EXPECT_NE(name, "attr[password]");
}

TEST_F(AccountScreenTest, AClientSeesOnlyItsFieldsAndSavesThem) {
  ASSERT_TRUE(signUpAndSignIn(false));
  openAccount();
  for (QWidget* element : account->providerFields()) EXPECT_FALSE(element->isVisible());
  for (QWidget* element : account->demanderFields()) EXPECT_TRUE(element->isVisible());
  EXPECT_FALSE(account->videoUploadButton()->isVisible());
  EXPECT_EQ(account->changeCCInfoButton()->width(), 280);
  EXPECT_EQ(account->demanderCompanyField()->text(), "Roastery");
  fixture->saveScreenshot(QStringLiteral("accounts-account-client.png"));

  account->demanderCompanyField()->setText(QStringLiteral("Roastery & Sons"));
  account->demanderCompanyDescriptionField()->setText(QStringLiteral("Coffee, roasted daily"));
  chooseIndustry(account->demanderIndustryField(), 1);
  QTest::mouseClick(account->saveInfoButton(), Qt::LeftButton);
  EXPECT_EQ(answerAlert(QString()), HVAccountViewController::kSavedMessage);

  const QJsonObject stored = storedUser(kPassword);
  EXPECT_EQ(stored.value("company_name").toString(), "Roastery & Sons");
  EXPECT_EQ(stored.value("company_description").toString(), "Coffee, roasted daily");
  EXPECT_EQ(stored.value("category_id").toInt(), (*fixture->session->workCategories()).at(1)->categoryID);
  EXPECT_EQ(fixture->session->loggedInUser()->userCompany, "Roastery & Sons");
}

// A first name of two words shows whole in its field and comes back whole from a save of anything.
TEST_F(AccountScreenTest, AFirstNameOfTwoWordsKeepsBothWordsThroughASave) {
  ASSERT_TRUE(signUpAndSignIn(false, QStringLiteral("Kai Ann Nakamura")));
  openAccount();
  EXPECT_EQ(account->firstNameField()->text(), "Kai Ann");
  EXPECT_EQ(account->lastNameField()->text(), "Nakamura");

  account->zipField()->setText(QStringLiteral("10002"));
  QTest::mouseClick(account->saveInfoButton(), Qt::LeftButton);
  EXPECT_EQ(answerAlert(), HVAccountViewController::kSavedMessage);
  EXPECT_EQ(storedUser(kPassword).value("name").toString(), "Kai Ann Nakamura");
  EXPECT_EQ(fixture->session->loggedInUser()->fullName, "Kai Ann Nakamura");

  // Opened again from what the save brought back: still every word.
  ASSERT_TRUE(waitUntil([&] { return fixture->navigationController->topViewController() == pushedOver; }));
  openAccount();
  EXPECT_EQ(account->firstNameField()->text(), "Kai Ann");
  EXPECT_EQ(account->lastNameField()->text(), "Nakamura");
}

// The toolbar's Next and Previous step through the role's fields in their order
// (and through a popup's own), and close the keyboard at either end.
// The wheel opens on the account's own industry (not on its first row), for either role's field.
TEST_F(AccountScreenTest, TheIndustryWheelOpensOnTheAccountsIndustry) {
  for (const bool talent : {true, false}) {
    SCOPED_TRACE(talent ? "talent" : "client");
    ASSERT_TRUE(signUpAndSignIn(talent, QString(), 4));
    openAccount();
    const qsizetype row = account->categories().indexOf(account->selectedCategory());
    ASSERT_GT(row, 0);
    QTest::mouseClick(talent ? account->categoryField() : account->demanderIndustryField(), Qt::LeftButton);
    halvery::PickerView* picker = account->categoryPicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->selectedRow(), row);
    EXPECT_EQ(picker->position(), double(row));
    account->donePressed();
    fixture->navigationController->popViewControllerAnimated(false);
  }
}

TEST_F(AccountScreenTest, TheToolbarStepsThroughTheRolesFieldsAndStopsAtTheEnds) {
  ASSERT_TRUE(signUpAndSignIn(false));
  openAccount();
  const auto editing = [&]() -> halvery::FormTextField* {
    for (halvery::FormTextField* field : account->allFields())
      if (field->isEditing()) return field;
    return nullptr;
  };
  const QList<halvery::FormTextField*> client{account->firstNameField(),
                                              account->lastNameField(),
                                              account->zipField(),
                                              account->demanderCompanyField(),
                                              account->demanderCompanyDescriptionField(),
                                              account->demanderIndustryField()};
  const QList<halvery::FormTextField*> password{account->passwordField(), account->confirmPasswordField()};
  for (const QList<halvery::FormTextField*>& fields : {client, password}) {
    if (fields == password) account->changePasswordPressed();
    fields.first()->becomeFirstResponder();
    for (qsizetype i = 1; i < fields.size(); ++i) {
      account->nextPressed();
      EXPECT_EQ(editing(), fields.at(i)) << i;
    }
    account->nextPressed();
    EXPECT_EQ(editing(), nullptr);

    fields.last()->becomeFirstResponder();
    for (qsizetype i = fields.size() - 2; i >= 0; --i) {
      account->previousPressed();
      EXPECT_EQ(editing(), fields.at(i)) << i;
    }
    account->previousPressed();
    EXPECT_EQ(editing(), nullptr);
  }
}

TEST_F(AccountScreenTest, ADragThatStartsOnChangePasswordMovesTheFormAndLeavesTheButtonAsItWas) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  QPushButton* button = account->changePasswordButton();
  halvery::ScrollView* form = account->userScrollView();
  form->scrollRectToVisible(QRect(button->mapTo(form->contentView(), QPoint(0, 0)), button->size()), false);
  const double before = form->contentOffset().y();
  // A person's drag down the form, starting on the button.
  const QPoint start = button->rect().center();
  QTest::mousePress(button, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 8; ++step) QTest::mouseMove(button, start + QPoint(0, 10 * step));
  QTest::mouseRelease(button, Qt::LeftButton, {}, start + QPoint(0, 80));
  EXPECT_LT(form->contentOffset().y(), before);
  EXPECT_EQ(halvery::viewAlpha(account->changePasswordView()), 0.0) << "the drag is no touch";
  // Nothing marks the button: not held down, not hovered, not the focus.
  EXPECT_FALSE(button->isDown());
  EXPECT_FALSE(button->hasFocus());
  const QImage after = button->grab().toImage();
  const QImage plain = account->changeBankInfoButton()->grab().toImage();
  EXPECT_EQ(after.pixelColor(4, after.height() / 2), plain.pixelColor(4, plain.height() / 2));
}

// Every field of the form, of the role's and of each popup, shows above the
// keyboard, its bar and its picker while it is edited (the school opens its
// own selector instead).
class AccountKeyboardTest : public AccountScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AccountKeyboardTest, EveryEditedFieldShowsAboveTheKeyboardItsBarAndItsPicker) {
  ASSERT_TRUE(signUpAndSignIn(GetParam()));
  openAccount();
  QList<QWidget*> form;
  for (halvery::FormTextField* field : account->allFields()) {
    if (field != account->educationField() && field->isVisibleTo(account) &&
        account->userScrollView()->isAncestorOf(field))
      form.append(field);
  }
  ASSERT_EQ(form.size(), GetParam() ? 11 : 6);
  const QList<std::pair<void (HVAccountViewController::*)(), QList<QWidget*>>> popups{
      {&HVAccountViewController::changePasswordPressed,
       {account->passwordField(), account->confirmPasswordField()}},
      {&HVAccountViewController::changeBankInfoPressed,
       {account->bankNumberField(), account->routingNumberField(), account->accountTypeField()}},
      {&HVAccountViewController::changeCCInfoPressed,
       {account->cardNumberField(), account->cvcField(), account->expiryDateField()}}};
  // Called through a local: in a pointer-to-member call on `account` (a member of this fixture's base),
  // GCC 12's vptr check sets its pointer to the base only on the virtual-function path, so a non-virtual
  // call reads an unset pointer. Through the local, the check still tests that the object called is an
  // account screen.
  HVAccountViewController* const screen = account;
  for (const int keys : {0, 216}) {
    EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(form, keys)) << "keys " << keys;
    for (const auto& [open, fields] : popups) {
      (screen->*open)();
      EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(fields, keys)) << "keys " << keys;
      account->backPressed();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TalentAndClient, AccountKeyboardTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Talent") : std::string("Client");
                         });

TEST_F(AccountScreenTest, EachEmptyFieldGivesItsMessageAndNothingIsSent) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  struct Case {
    halvery::FormTextField* field;
    const char* message;
  };
  const std::vector<Case> cases{
      {account->firstNameField(), "Please enter your first name"},
      {account->lastNameField(), "Please enter your last name"},
      {account->zipField(), "Please enter your ZIP"},
      {account->hourlyRateField(), "Please enter your hourly rate"},
      {account->skillsField(), "Please enter your skills"},
      {account->experienceField(), "Please enter your experience"},
      {account->yearsExperienceField(), "Please enter your years experience"},
      {account->taglineField(), "Please enter your tagline"},
  };
  for (const Case& c : cases) {
    const QString kept = c.field->text();
    c.field->setText(QString());
    account->savePressed();
    EXPECT_EQ(answerAlert(), c.message) << c.message;
    c.field->setText(kept);
  }
  // A popup password of three is taken by the popup and refused by the save.
  account->changePasswordPressed();
  account->passwordField()->setText(QStringLiteral("abc"));
  account->confirmPasswordField()->setText(QStringLiteral("abc"));
  account->changePasswordContinuePressed();
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  account->savePressed();
  EXPECT_EQ(answerAlert(), "Please enter a valid password");
  EXPECT_TRUE(formSaves().empty());
}

TEST_F(AccountScreenTest, ANewPasswordIsSavedStoredAndSignsIn) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  account->changePasswordPressed();
  EXPECT_TRUE(HVAccountViewController::isPopupVisible(account->changePasswordView()));
  account->passwordField()->setText(QStringLiteral("second-pass"));
  account->confirmPasswordField()->setText(QStringLiteral("second-pass!"));
  account->changePasswordContinuePressed();
  EXPECT_EQ(answerAlert(), "Please make sure your passwords match");
  account->confirmPasswordField()->setText(QStringLiteral("second-pass"));
  account->changePasswordContinuePressed();
  EXPECT_FALSE(HVAccountViewController::isPopupVisible(account->changePasswordView()));
  EXPECT_EQ(account->newPassword(), "second-pass");

  account->savePressed();
  EXPECT_EQ(answerAlert(QString()), HVAccountViewController::kSavedMessage);
  EXPECT_EQ(fixture->session->getCachedLoginInfo(),
            (HVLoginInfo{{"AccountType", "HV"}, {"Email", email}, {"Password", "second-pass"}}));
  const auto saves = formSaves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.front().parameters().last(),
            qMakePair(QStringLiteral("attr[password]"), QStringLiteral("second-pass")));
  for (const auto& sent : fixture->transport->sent)
    EXPECT_FALSE(sent.url.toString().contains(QStringLiteral("second-pass")));

  EXPECT_TRUE(storedUser(kPassword).isEmpty());
  EXPECT_FALSE(storedUser(QStringLiteral("second-pass")).isEmpty());
}

TEST_F(AccountScreenTest, BankAccountAndCardAreStoredAndTheIdentifiersFollow) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  EXPECT_TRUE(fixture->session->loggedInUser()->stripeRecipientID.isEmpty());

  account->changeBankInfoPressed();
  account->changeBankInfoContinuePressed();
  EXPECT_EQ(answerAlert(),
            "Please enter your bank number\rPlease enter your routing number\rPlease enter your "
            "account type");
  account->bankNumberField()->setText(QStringLiteral("000123456789"));
  account->routingNumberField()->setText(QStringLiteral("110000000"));
  account->accountTypePickerDidSelectRow(1);
  EXPECT_EQ(account->accountTypeField()->text(), "Corporation");
  account->changeBankInfoContinuePressed();
  EXPECT_EQ(answerAlert(), HVAccountViewController::kBankSavedMessage);
  const auto bank = fixture->sentTo(QStringLiteral("user/set_bank_account"));
  ASSERT_EQ(bank.size(), 1u);
  EXPECT_EQ(bank.front().method, "POST");
  EXPECT_FALSE(bank.front().url.toString().contains(QStringLiteral("000123456789")));
  EXPECT_TRUE(
      bank.front().parameters().contains(qMakePair(QStringLiteral("type"), QStringLiteral("corporation"))));
  EXPECT_TRUE(waitUntil([&] { return !fixture->session->loggedInUser()->stripeRecipientID.isEmpty(); }));
  // The popup keeps its texts until the back action closes and empties it.
  EXPECT_EQ(account->bankNumberField()->text(), "000123456789");
  QSignalSpy hidden(account, &HVAccountViewController::popupHidden);
  account->backPressed();
  ASSERT_TRUE(waitUntil([&] { return hidden.size() == 1; }));
  EXPECT_TRUE(account->bankNumberField()->text().isEmpty());

  account->changeCCInfoPressed();
  account->cardNumberField()->setText(QStringLiteral("4242424242424242"));
  account->cvcField()->setText(QStringLiteral("123"));
  // Focusing the expiry chooses none: it is asked for until the wheel is turned.
  account->expiryDateField()->becomeFirstResponder();
  EXPECT_TRUE(account->expiryDateField()->text().isEmpty());
  account->changeCCInfoContinuePressed();
  EXPECT_EQ(answerAlert(), "Please enter your expiration date");
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/set_credit_card")).empty());
  account->datePicked(QDateTime(QDate(QDate::currentDate().year() + 2, 5, 1), QTime(12, 0)));
  EXPECT_FALSE(account->expiryDateField()->text().isEmpty());
  account->changeCCInfoContinuePressed();
  EXPECT_EQ(answerAlert(), HVAccountViewController::kCardSavedMessage);
  const auto card = fixture->sentTo(QStringLiteral("user/set_credit_card"));
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card.front().method, "POST");
  EXPECT_TRUE(waitUntil([&] { return !fixture->session->loggedInUser()->stripeCustomerID.isEmpty(); }));
  for (const auto& sent : fixture->transport->sent)
    EXPECT_FALSE(sent.body.contains("4242424242424242") &&
                 sent.url.path().startsWith(QStringLiteral("/user")));

  // Closing and reopening the card popup shows it empty, the date to be chosen again.
  account->backPressed();
  ASSERT_TRUE(waitUntil([&] { return hidden.size() == 2; }));
  EXPECT_TRUE(account->cardNumberField()->text().isEmpty());
  EXPECT_FALSE(account->cardExpiryDate().has_value());
}

TEST_F(AccountScreenTest, AFailedPaymentReplyShowsTheErrorAndRefreshesNothing) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  fixture->transport->replacedPath = QStringLiteral("user/set_bank_account");
  fixture->transport->replacement = R"({"status":"ok"})";
  account->bankNumberField()->setText(QStringLiteral("000123456789"));
  account->routingNumberField()->setText(QStringLiteral("110000000"));
  account->accountTypePickerDidSelectRow(0);
  account->changeBankInfoContinuePressed();
  EXPECT_EQ(answerAlert(), HVLoginModel::kUnreadableReply);
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/show")).empty());
}

TEST_F(AccountScreenTest, ASaveReplyWithoutTheAccountChangesNothing) {
  ASSERT_TRUE(signUpAndSignIn(false));
  openAccount();
  const std::shared_ptr<HVUser> before = fixture->session->loggedInUser();
  const HVLoginInfo credentials = fixture->session->getCachedLoginInfo();
  fixture->transport->replacedPath = QStringLiteral("user/set_details");
  fixture->transport->replacement = R"({"response":"saved"})";
  account->passwordField()->setText(QStringLiteral("another-pass"));
  account->confirmPasswordField()->setText(QStringLiteral("another-pass"));
  account->changePasswordContinuePressed();
  account->savePressed();
  EXPECT_EQ(answerAlert(), accounts::kUnreadableAccountReply);
  EXPECT_EQ(fixture->session->loggedInUser(), before);
  EXPECT_EQ(fixture->session->getCachedLoginInfo(), credentials);
  EXPECT_TRUE(profile.updates.empty());
}

TEST_F(AccountScreenTest, SignOutReturnsToTheFirstScreen) {
  ASSERT_TRUE(signUpAndSignIn(false));
  openAccount();
  QTest::mouseClick(account->logoutButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !fixture->session->loggedIn(); }));
  EXPECT_TRUE(waitUntil([&] { return backAtRoot(); }));
  // Only the e-mail stays, for the next sign-in.
  EXPECT_EQ(fixture->session->getCachedLoginInfo(), (HVLoginInfo{{"Email", email}}));
}

// A sign-out that hangs is ended by Back (drawn above the spinner) or Escape: the screen stays, the
// user signed in. A sign-out that the backend carried out later has ended the session all the same:
// signed out, back at the first screen, and nothing shown.
TEST_F(AccountScreenTest, BackOrEscapeEndsASignOutThatHangs) {
  ASSERT_TRUE(signUpAndSignIn(false));
  openAccount();
  halvery_test::HostileServer proxy(backend->baseUrl());
  proxy.set("/user/logout", halvery_test::HostileServer::hold());
  ThroughProxy through(*fixture, proxy.baseURL());
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Back", [&] { LoginScreenFixture::touchOnTop(account->backButton()); }},
      {"Escape", [&] { QTest::keyClick(account->window(), Qt::Key_Escape); }},
  };
  std::size_t sent = 0;
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    QTest::mouseClick(account->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return proxy.count("/user/logout") == sent + 1; }));
    ++sent;
    EXPECT_TRUE(account->progressAnimationIndicator()->isAnimating());
    end();
    EXPECT_TRUE(waitUntil([&] { return !account->progressAnimationIndicator()->isAnimating(); }, 1000));
    EXPECT_EQ(fixture->navigationController->topViewController(), account);
    EXPECT_TRUE(fixture->session->loggedIn());
  }

  proxy.release();
  ASSERT_TRUE(waitUntil([&] { return fixture->transport->answeredTo(QStringLiteral("user/logout")) == 2; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(fixture->session->loggedIn());
  EXPECT_TRUE(waitUntil([&] { return backAtRoot(); }));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

TEST_F(AccountScreenTest, DeletionAsksFirstAndThenTheAccountIsGone) {
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  account->deleteAccountPressed();
  EXPECT_EQ(answerAlert(QStringLiteral("Cancel")), HVAccountViewController::kDeleteQuestion);
  EXPECT_TRUE(fixture->sentTo(QStringLiteral("user/destroy")).empty());

  account->deleteAccountPressed();
  EXPECT_EQ(answerAlert(QStringLiteral("Delete")), HVAccountViewController::kDeleteQuestion);
  ASSERT_TRUE(waitUntil([&] { return !fixture->session->loggedIn(); }));
  EXPECT_EQ(fixture->sentTo(QStringLiteral("user/destroy")).size(), 1u);
  EXPECT_TRUE(waitUntil([&] { return backAtRoot(); }));
  EXPECT_TRUE(fixture->session->getCachedLoginInfo().isEmpty());
  EXPECT_TRUE(storedUser(kPassword).isEmpty());
}

TEST_F(AccountScreenTest, ADeletionReplyThatConfirmsNothingResetsNothing) {
  ASSERT_TRUE(signUpAndSignIn(false));
  openAccount();
  const HVLoginInfo credentials = fixture->session->getCachedLoginInfo();
  fixture->transport->replacedPath = QStringLiteral("user/destroy");
  fixture->transport->replacement = R"({})";
  account->deleteAccountPressed();
  EXPECT_EQ(answerAlert(QStringLiteral("Delete")), HVAccountViewController::kDeleteQuestion);
  EXPECT_EQ(answerAlert(), HVLoginModel::kUnreadableReply);
  EXPECT_TRUE(fixture->session->loggedIn());
  EXPECT_EQ(fixture->session->getCachedLoginInfo(), credentials);
  EXPECT_EQ(fixture->navigationController->topViewController(), account);
}

TEST_F(AccountScreenTest, WithoutACameraThePhotoAndVideoSheetsOfferTheLibraryAlone) {
  ASSERT_FALSE(halvery::ImagePicker::isSourceTypeAvailable(halvery::ImagePicker::SourceType::Camera));
  ASSERT_TRUE(signUpAndSignIn(true));
  openAccount();
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(account->photoUploadButton()),
                                  static_cast<QAbstractButton*>(account->videoUploadButton())}) {
    QTest::mouseClick(button, Qt::LeftButton);
    const QList<halvery::ActionSheet*> sheets = halvery_test::openSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->buttonTitles(), (QStringList{"Library", "Cancel"}));
    sheets.first()->clickButtonAtIndex(sheets.first()->cancelButtonIndex());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Asked for anyway, the camera gives a clear message and nothing opens.
  account->mediaChooser()->showVideoPicker(halvery::ImagePicker::SourceType::Camera);
  EXPECT_EQ(answerAlert(), accounts::kNoCameraMessage);
  EXPECT_TRUE(halvery_test::openPickers().isEmpty());

  // A library pitch over 22 seconds is refused; one within is kept.
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(account->videoUploadButton(), fixture->movieFile(30)));
  EXPECT_EQ(answerAlert(), accounts::videoTooLongMessage(30));
  EXPECT_TRUE(account->videoData().isEmpty());
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(account->videoUploadButton(), fixture->movieFile(12)));
  EXPECT_FALSE(account->videoData().isEmpty());
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(account->photoUploadButton(), fixture->photoFile()));
  EXPECT_TRUE(account->photoUploadButton()->showsPhoto());
  EXPECT_FALSE(account->imageData().isEmpty());
}

// A photo saved from the account screen shows at once in the menu's header of the screen below; when
// its upload hangs and then fails, the header goes back to the photo the backend has.
TEST_F(AccountScreenTest, APhotoThatWasNotUploadedLeavesTheMenusHeader) {
  // Pictures go through an image cache, as in the app.
  HVImageCache images;
  fixture->context.imageCache = &images;
  const auto noImages = qScopeGuard([this] { fixture->context.imageCache = nullptr; });
  ASSERT_TRUE(signUpAndSignIn(true));
  // The photo the backend has: red.
  QSignalSpy uploaded(fixture->session.get(), &HVLoginModel::photoUploadFinished);
  QImage red(60, 60, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "JPEG"));
  fixture->session->uploadPhotoWithDataToPost(jpeg);
  ASSERT_TRUE(waitUntil([&] { return uploaded.count() == 1; }));
  ASSERT_TRUE(uploaded.takeFirst().at(0).toBool());
  const QString backendPhoto = fixture->session->loggedInUser()->photoURL;

  // The opener, a screen with a home menu, is on top; the account screen goes over it.
  fixture->navigationController->popViewControllerAnimated(false);
  HVMenu* menu = fixture->opener->homeMenu();
  const auto headerShows = [menu](QColor colour) {
    const QColor shown = menu->profileImageView()->pixmap().toImage().pixelColor(33, 33);
    return qAbs(shown.red() - colour.red()) < 24 && qAbs(shown.green() - colour.green()) < 24 &&
           qAbs(shown.blue() - colour.blue()) < 24;
  };
  ASSERT_TRUE(headerShows(Qt::red));

  // The next upload hangs on the way to the backend.
  halvery_test::HostileServer proxy(backend->baseUrl());
  proxy.set("/user/set_avatar", halvery_test::HostileServer::hang());
  HVNetworkHandler throughProxy(QUrl(proxy.baseURL()), fixture->transport);
  throughProxy.setCredentialsSource([this] { return fixture->handler.credentials(); });
  fixture->context.handler = &throughProxy;
  const auto restoreHandler = qScopeGuard([this] { fixture->context.handler = &fixture->handler; });

  openAccount();
  ASSERT_TRUE(LoginScreenFixture::chooseMedia(account->photoUploadButton(), fixture->photoFile()));
  account->savePressed();
  EXPECT_EQ(answerAlert(), HVAccountViewController::kSavedMessage);
  ASSERT_EQ(fixture->navigationController->topViewController(), fixture->opener);
  ASSERT_TRUE(waitUntil([&] { return proxy.count("/user/set_avatar") == 1; }));
  const QColor chosen(0x23, 0x90, 0x60);
  EXPECT_TRUE(headerShows(chosen));

  proxy.stop();
  ASSERT_TRUE(waitUntil([&] { return uploaded.count() == 1; }));
  EXPECT_FALSE(uploaded.first().at(0).toBool());
  EXPECT_EQ(fixture->session->loggedInUser()->photoURL, backendPhoto);
  EXPECT_TRUE(
      LoginScreenFixture::openAlertMessage().startsWith(QStringLiteral("Your photo could not be uploaded.")));
  halvery_test::dismissAlerts();
  // Downloaded again from the backend, which never got the new one.
  EXPECT_TRUE(waitUntil([&] { return headerShows(Qt::red); }));
}
