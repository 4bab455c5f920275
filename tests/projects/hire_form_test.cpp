// The hire form against the backend: a hire paid by the card on file and one
// with a new card, the agreement sheet, a refused card, a refused hire and the
// texts each step shows.

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "booking_forms_fixture.h"
#include "common/BackendSuite.h"
#include "common/KeyboardChecks.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/TextView.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"
#include "projects/HVBookingFormLogic.h"

namespace {

// Requests to this path are looked up by sentParameter and by the transport's sentTo and
// answeredTo.
const QString kCreate = QStringLiteral("booking/create");

// Each test gets a new fixture, and with it a new screen stack and session against the suite's
// backend, closed again in TearDown. Tests that sign up use different emails, since
// signInNewClient fails when signup returns errors.
class HireFormTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override { f = std::make_unique<BookingFormsFixture>(*backend); }
  void TearDown() override { f.reset(); }

  // Fills the project step and continues to the confirmation step.
  static void fillProject(HVCreateBookingViewController* form, const QString& amount) {
    // typeInto begins editing each input before the keys, so the form's editing handlers run as
    // for a person.
    typeInto(form->titleField(), QStringLiteral("Shop logo"));
    typeInto(form->amountField(), amount);
    // Only focusing the due-date field gives it a date, from the date picker; the expiry field, by
    // contrast, stays empty until its wheel is turned.
    form->dueDateField()->becomeFirstResponder();
    typeInto(form->descriptionView(), QStringLiteral("A logo for the roastery's new shop."));
    // Ends editing, so the continue button is pressed with no input focused.
    form->donePressed();
  }

  // Leaves the agreement out, confirms and answers "Hire".
  static void hireWithoutAgreement(HVCreateBookingViewController* form) {
    // sendICA starts on, so the agreement must be turned off here; otherwise confirm opens the
    // agreement sheet instead of the question.
    QTest::mouseClick(form->dontSendICAButton(), Qt::LeftButton);
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    // An ASSERT here returns only from this helper, so the calling test goes on and fails at its
    // next wait.
    ASSERT_EQ(BookingFormsFixture::alertMessage(),
              QStringLiteral("Hire %1?").arg(form->userInfo()->fullName));
    ASSERT_TRUE(BookingFormsFixture::answerAlert(QStringLiteral("Hire")));
  }

  std::unique_ptr<BookingFormsFixture> f;
};

}  // namespace

TEST_F(HireFormTest, AHireWithTheCardOnFileGoesWithoutATokenAndReturnsToTheOpener) {
  ASSERT_TRUE(f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword));
  const std::shared_ptr<HVUser> talent = f->someTalent();
  ASSERT_NE(talent, nullptr);
  HVCreateBookingViewController* form = f->openHireForm(talent);
  EXPECT_EQ(form->nameLabel()->text(), talent->fullName);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Hire"));
  // The demo client has a card on file, so the form plans no card fields.
  EXPECT_FALSE(form->shouldShowCCFields());

  fillProject(form, QStringLiteral("350"));
  EXPECT_EQ(form->amountField()->leftLabelText(), QStringLiteral("$"));
  f->saveScreenshot(QStringLiteral("hire_form_project.png"));
  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  // Step 1 is the confirmation step; its view standing at x 0 means it has moved into place.
  EXPECT_EQ(form->step(), 1);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Confirm Project"));
  EXPECT_EQ(form->step2View()->x(), 0);
  // The confirmation text repeats the amount typed in the project step.
  EXPECT_TRUE(form->infoTextView()->text().contains(QStringLiteral("total amount of $350.")));
  // The card on file pays: no card fields.
  EXPECT_FALSE(form->cardNumberField()->isVisibleTo(form));
  EXPECT_TRUE(form->sendICA());
  f->saveScreenshot(QStringLiteral("hire_form_confirm_card_on_file.png"));

  hireWithoutAgreement(form);
  // Returning to the opener is how the test knows the form finished after the hire.
  ASSERT_TRUE(waitUntil([&] { return f->top() == f->opener; }, BookingFormsFixture::kTimeoutMs));
  EXPECT_EQ(f->sentParameter(kCreate, QStringLiteral("provider_id")), QString::number(talent->userID));
  EXPECT_EQ(f->sentParameter(kCreate, QStringLiteral("budget")), QStringLiteral("350"));
  EXPECT_EQ(f->sentParameter(kCreate, QStringLiteral("ica_sent")), QStringLiteral("0"));
  // No token parameter and no request to the card-token path: the card on file pays.
  EXPECT_EQ(f->sentParameter(kCreate, QStringLiteral("stripe_token")), QStringLiteral("<absent>"));
  EXPECT_TRUE(f->transport->sentTo(QStringLiteral("dev/stripe/v1/tokens")).empty());
}

TEST_F(HireFormTest, ANewCardBecomesATokenAfterTheAgreementAndIsThenOnFile) {
  ASSERT_TRUE(f->signInNewClient(QStringLiteral("hire-new-card@example.com")));
  const std::shared_ptr<HVUser> talent = f->someTalent();
  ASSERT_NE(talent, nullptr);
  HVCreateBookingViewController* form = f->openHireForm(talent);
  // A newly signed-up client has no card on file, so the card fields are planned.
  ASSERT_TRUE(form->shouldShowCCFields());
  fillProject(form, QStringLiteral("120"));
  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  ASSERT_TRUE(form->cardNumberField()->isVisibleTo(form));

  // The card step's checks come first.
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  // All three card messages come at once, joined by "\r", before any agreement sheet or question.
  EXPECT_EQ(BookingFormsFixture::alertMessage(),
            QStringLiteral("Please enter your card number\rPlease enter your CVV\rPlease enter your "
                           "expiration date"));
  halvery_test::dismissAlerts();

  typeInto(form->cardNumberField(), QStringLiteral("4242424242424242"));
  typeInto(form->cvcField(), QStringLiteral("123"));
  // Focusing the expiry chooses none: it is asked for until the wheel is turned.
  form->expiryDateField()->becomeFirstResponder();
  form->donePressed();
  EXPECT_TRUE(form->expiryDateField()->text().isEmpty());
  EXPECT_FALSE(form->expiryDate().has_value());
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(BookingFormsFixture::alertMessage(), QStringLiteral("Please enter your expiration date"));
  halvery_test::dismissAlerts();
  // The wheel starts at the due date's year, so one row down is the next year, as the checks below
  // expect.
  pickExpiry(form);
  ASSERT_TRUE(form->expiryDate().has_value());
  const int expiryYear = form->expiryDate()->date().year();
  EXPECT_EQ(expiryYear, form->dueDate()->date().year() + 1);
  EXPECT_TRUE(form->expiryDateField()->text().endsWith(QString::number(expiryYear)));
  form->donePressed();
  f->saveScreenshot(QStringLiteral("hire_form_confirm_new_card.png"));

  // With the agreement: the sheet first, then "Hire ...?".
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  // With sendICA left on, confirm opens the agreement sheet, which carries the project
  // description, and no alert yet.
  ASSERT_TRUE(form->icaView()->isShown());
  EXPECT_TRUE(
      form->icaView()->agreementText().contains(QStringLiteral("A logo for the roastery's new shop.")));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  f->saveScreenshot(QStringLiteral("hire_form_agreement.png"));
  QTest::mouseClick(form->icaView()->agreeButton(), Qt::LeftButton);
  // Agreeing on the sheet leads to the "Hire ...?" question.
  ASSERT_TRUE(BookingFormsFixture::answerAlert(QStringLiteral("Hire")));

  ASSERT_TRUE(waitUntil([&] { return f->top() == f->opener; }, BookingFormsFixture::kTimeoutMs));
  // The token request carries the year picked on the wheel.
  EXPECT_EQ(f->sentParameter(QStringLiteral("dev/stripe/v1/tokens"), QStringLiteral("card[exp_year]")),
            QString::number(expiryYear));
  // The hire carries the token the card service returned, and ica_sent is 1 since the agreement
  // went out.
  EXPECT_TRUE(f->sentParameter(kCreate, QStringLiteral("stripe_token")).startsWith(QStringLiteral("tok_")));
  EXPECT_EQ(f->sentParameter(kCreate, QStringLiteral("ica_sent")), QStringLiteral("1"));
  // The card details went only to the card service, in the body.
  for (const auto& sent : f->transport->sent) {
    EXPECT_FALSE(sent.url.toString().contains(QStringLiteral("4242424242424242")));
    if (sent.path() != QStringLiteral("dev/stripe/v1/tokens")) {
      EXPECT_FALSE(sent.body.contains("4242424242424242")) << sent.path().toStdString();
    }
  }
  // The payment identifiers are asked for again once the hire was taken.
  EXPECT_TRUE(waitUntil([&] { return !f->session->loggedInUser()->stripeCustomerID.isEmpty(); },
                        BookingFormsFixture::kTimeoutMs));
}

TEST_F(HireFormTest, ARefusedCardOrHireStopsTheOverlayAndKeepsTheForm) {
  ASSERT_TRUE(f->signInNewClient(QStringLiteral("hire-refused@example.com")));
  const std::shared_ptr<HVUser> talent = f->someTalent();
  ASSERT_NE(talent, nullptr);
  HVCreateBookingViewController* form = f->openHireForm(talent);
  fillProject(form, QStringLiteral("80"));
  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  // A number the card service refuses, as the expected error below shows.
  typeInto(form->cardNumberField(), QStringLiteral("4000000000000002"));
  typeInto(form->cvcField(), QStringLiteral("123"));
  pickExpiry(form);
  form->donePressed();
  hireWithoutAgreement(form);

  // Waits for the alert titled Error, not for any alert.
  ASSERT_TRUE(waitUntil([] {
    const auto alerts = halvery_test::openAlerts();
    return !alerts.isEmpty() && alerts.first()->title() == QStringLiteral("Error");
  }));
  EXPECT_EQ(halvery_test::openAlerts().first()->message(), QStringLiteral("Your card was declined."));
  halvery_test::dismissAlerts();
  // The progress overlay fades to alpha 0 while the form stays on top at step 1 with the card text
  // kept; no hire was sent, since no token came back.
  EXPECT_TRUE(waitUntil([&] { return halvery::viewAlpha(form->progressAnimationView()) == 0.0; }));
  EXPECT_EQ(f->top(), form);
  EXPECT_EQ(form->step(), 1);
  EXPECT_EQ(form->cardNumberField()->text(), QStringLiteral("4000000000000002"));
  EXPECT_TRUE(f->transport->sentTo(kCreate).empty());

  // A card the service takes, for a hire the backend refuses (a client is no talent).
  const std::shared_ptr<HVUser> client = f->session->loggedInUser();
  // The second form is pushed over the first, so top() must be this one afterwards.
  HVCreateBookingViewController* second = f->openHireForm(client);
  fillProject(second, QStringLiteral("80"));
  QTest::mouseClick(second->continueButton(), Qt::LeftButton);
  typeInto(second->cardNumberField(), QStringLiteral("4242424242424242"));
  typeInto(second->cvcField(), QStringLiteral("123"));
  pickExpiry(second);
  second->donePressed();
  hireWithoutAgreement(second);
  // Exactly one answer is expected, since the first form never sent a hire.
  ASSERT_TRUE(
      waitUntil([&] { return f->transport->answeredTo(kCreate) == 1; }, BookingFormsFixture::kTimeoutMs));
  // Only the presence of an alert is checked, as its text comes from the backend.
  EXPECT_FALSE(BookingFormsFixture::alertMessage().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return halvery::viewAlpha(second->progressAnimationView()) == 0.0; }));
  EXPECT_EQ(f->top(), second);
}

TEST_F(HireFormTest, TheProjectStepsTextsAndTheStepsBackAndForth) {
  ASSERT_TRUE(f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword));
  const std::shared_ptr<HVUser> talent = f->someTalent();
  ASSERT_NE(talent, nullptr);
  HVCreateBookingViewController* form = f->openHireForm(talent);

  // Nothing typed: every message in order, the placeholder counted as empty.
  EXPECT_EQ(form->descriptionView()->text(), projects::kHireDescriptionPlaceholder);
  // All four messages come in field order, joined by "\r", and the step stays 0.
  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  EXPECT_EQ(
      BookingFormsFixture::alertMessage(),
      QStringLiteral("Please enter a project title\rPlease enter a project dollar amount\rPlease enter a "
                     "due date\rPlease enter a detailed project description"));
  halvery_test::dismissAlerts();
  EXPECT_EQ(form->step(), 0);

  // An amount that is no whole number of dollars is named and nothing moves on.
  fillProject(form, QStringLiteral("1,500"));
  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  EXPECT_EQ(BookingFormsFixture::alertMessage(), projects::kWholeDollarsMessage);
  halvery_test::dismissAlerts();
  EXPECT_EQ(form->step(), 0);

  // A picked due date stays when its field is focused again.
  form->amountField()->clear();
  typeInto(form->amountField(), QStringLiteral("200"));
  const QDateTime picked = form->datePicker()->date().addDays(9);
  form->dueDateField()->becomeFirstResponder();
  form->datePicker()->setDate(picked);
  // The signal is emitted by hand so the form takes the date as it does after a turn of the wheel.
  emit form->datePicker()->dateChanged(picked);
  const QString dueText = form->dueDateField()->text();
  form->titleField()->becomeFirstResponder();
  // Focusing the field again must not replace the picked date with a new one.
  form->dueDateField()->becomeFirstResponder();
  EXPECT_EQ(form->dueDateField()->text(), dueText);
  EXPECT_EQ(form->dueDate(), picked);

  // "Next" walks the project step and ends at the description.
  form->titleField()->becomeFirstResponder();
  // From the title, next goes to the amount.
  form->nextPressed();
  EXPECT_EQ(form->firstResponder(), form->amountField());
  form->previousPressed();
  // The second previous, at the first input, leaves the title as first responder but not editing.
  form->previousPressed();
  EXPECT_EQ(form->firstResponder(), form->titleField());
  EXPECT_FALSE(form->titleField()->isEditing());
  form->donePressed();

  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  EXPECT_EQ(form->step(), 1);
  // Back from the confirmation step returns to the project step with its view at x 0 and the title
  // "Hire" again.
  form->backPressed();
  EXPECT_EQ(form->step(), 0);
  EXPECT_EQ(form->step1View()->x(), 0);
  EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Hire"));
  // Back from the project step leaves the form and sends nothing.
  form->backPressed();
  EXPECT_TRUE(waitUntil([&] { return f->top() == f->opener; }));
  EXPECT_TRUE(f->transport->sentTo(kCreate).empty());
}

TEST_F(HireFormTest, ALongDescriptionScrollsWithThePhonesThinBar) {
  ASSERT_TRUE(f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword));
  HVCreateBookingViewController* form = f->openHireForm(f->someTalent());
  halvery::TextView* description = form->descriptionView();
  // The thin indicator is a child of the text view and stands in for the desktop bar.
  auto* indicator = description->findChild<halvery::ScrollIndicator*>();
  ASSERT_NE(indicator, nullptr);
  // Eight copies of the line overflow the view, so the vertical bar gets a positive maximum.
  typeInto(description,
           QStringLiteral("A logo for the shop, its sign, cups, menus, cards and bags. ").repeated(8));
  ASSERT_GT(description->verticalScrollBar()->maximum(), 0);
  // The caret's line is followed down with the thin bar showing where it is; no desktop bar.
  EXPECT_GT(description->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_FALSE(description->verticalScrollBar()->isVisible());
  f->saveScreenshot(QStringLiteral("hire_form_long_description.png"));
}

TEST_F(HireFormTest, EveryEditedInputShowsAboveTheKeyboardWithContinueAfterTheDescription) {
  ASSERT_TRUE(f->signInNewClient(QStringLiteral("hire-keyboard@example.com")));
  const std::shared_ptr<HVUser> talent = f->someTalent();
  ASSERT_NE(talent, nullptr);
  HVCreateBookingViewController* form = f->openHireForm(talent);
  ASSERT_TRUE(form->shouldShowCCFields());
  const QList<QWidget*> project{form->titleField(), form->amountField(), form->dueDateField(),
                                form->descriptionView()};
  // Checks every project input with no keyboard and with one 216 high; the continue button must
  // show with the last input, the description.
  for (const int keys : {0, 216})
    EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(project, keys, {form->continueButton()})) << keys;
  fillProject(form, QStringLiteral("120"));
  QTest::mouseClick(form->continueButton(), Qt::LeftButton);
  const QList<QWidget*> card{form->cardNumberField(), form->cvcField(), form->expiryDateField()};
  // The card inputs are checked the same way, with no button to follow them.
  for (const int keys : {0, 216}) EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(card, keys)) << keys;
}
