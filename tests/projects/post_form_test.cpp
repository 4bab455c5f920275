// The post form against the backend: a post paid by the card on file and one
// with a new card, the envelope handed back, the digits-only fields, the
// industry picker, an invalid ZIP code and the texts of both panels.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>

#include "app/HVBooking.h"
#include "app/HVRecords.h"
#include "booking_forms_fixture.h"
#include "common/BackendSuite.h"
#include "common/KeyboardChecks.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextView.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVBookingFormLogic.h"

namespace {

// These are paths the fixture's transport records. The tests count the requests sent to them to
// prove what was sent and what was not.
const QString kCreate = QStringLiteral("booking/create");
const QString kTokens = QStringLiteral("dev/stripe/v1/tokens");

class PostFormTest : public halvery_test::BackendSuite<> {
 protected:
  // Each test gets a fresh fixture, so requests recorded by one test never show up in the counts
  // of another.
  void SetUp() override { f = std::make_unique<BookingFormsFixture>(*backend); }
  void TearDown() override { f.reset(); }

  // Fills the project panel with `zip` and continues to the confirmation panel.
  static void fillProject(HVPostBookingViewController* form, const QString& zip) {
    typeInto(form->bookingTitleField(), QStringLiteral("Espresso bar fit-out"));
    // No text is typed into the industry or the due date. Focusing them is enough, because their
    // pickers fill them in; the industry gets the first one, as the project panel test checks.
    form->industryField()->becomeFirstResponder();
    typeInto(form->budgetField(), QStringLiteral("2500"));
    form->dueDateField()->becomeFirstResponder();
    typeInto(form->skillsField(), QStringLiteral("Carpentry, plumbing"));
    typeInto(form->zipField(), zip);
    typeInto(form->descriptionView(), QStringLiteral("Build the bar and run water to it."));
    // Ends editing before Post is clicked. Post then moves the form to the confirmation panel when
    // every project field is filled.
    form->donePressed();
    QTest::mouseClick(form->postButton(), Qt::LeftButton);
  }

  // Fills the card panel with a fixed CVC and a picked expiry, then ends editing. Nothing is sent
  // until the confirm button is clicked.
  static void fillCard(HVPostBookingViewController* form, const QString& number) {
    typeInto(form->cardNumberField(), number);
    typeInto(form->cvcField(), QStringLiteral("123"));
    pickExpiry(form);
    form->donePressed();
  }

  std::unique_ptr<BookingFormsFixture> f;
};

}  // namespace

TEST_F(PostFormTest, APostWithTheCardOnFileHandsTheNewProjectBack) {
  ASSERT_TRUE(f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword));
  HVPostBookingViewController* form = f->openPostForm();
  ASSERT_FALSE(form->allIndustries().isEmpty());
  EXPECT_FALSE(form->shouldShowCCFields());

  fillProject(form, QStringLiteral("10001"));
  ASSERT_TRUE(form->isShowingCCFieldsView());
  EXPECT_EQ(form->confirmBookingScrollView()->x(), 0);
  EXPECT_TRUE(form->ccInfoTextView()->text().contains(QStringLiteral("total amount of $2500.")));
  EXPECT_FALSE(form->cardNumberField()->isVisibleTo(form));
  f->saveScreenshot(QStringLiteral("post_form_confirm_card_on_file.png"));
  // The form is gone once the project is handed back.
  const int firstCategory = form->allIndustries().first()->categoryID;
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);

  // The result reaches the screen that opened the form. That screen is then on top again, which
  // shows the form has closed.
  ASSERT_TRUE(waitUntil([&] { return !f->opener->posted.empty(); }, BookingFormsFixture::kTimeoutMs));
  EXPECT_EQ(f->top(), f->opener);
  const HVPostBookingResult& result = f->opener->posted.front();
  ASSERT_NE(result.booking, nullptr);
  EXPECT_GT(result.booking->bookingID, 0);
  EXPECT_EQ(result.booking->title, QStringLiteral("Espresso bar fit-out"));
  EXPECT_EQ(result.demander, f->session->loggedInUser());
  // The place of the ZIP code goes with it, and no card token.
  const auto sent = f->transport->sentTo(kCreate);
  ASSERT_EQ(sent.size(), 1u);
  QStringList names;
  // Collects the names in the order they were sent, so the comparison below checks both the order
  // and the absence of any card token parameter.
  for (const auto& [name, value] : sent.front().parameters()) names << name;
  EXPECT_EQ(names, (QStringList{"token", "demander_id", "category_id", "budget", "due_date", "title",
                                "description", "skills", "zip", "latitude", "longitude"}));
  EXPECT_EQ(f->sentParameter(kCreate, QStringLiteral("category_id")), QString::number(firstCategory));
  EXPECT_TRUE(f->transport->sentTo(kTokens).empty());
}

TEST_F(PostFormTest, ANewCardTravelsAsATokenAndAnInvalidZipOrRefusedCardSendsNothing) {
  ASSERT_TRUE(f->signInNewClient(QStringLiteral("post-new-card@example.com")));
  HVPostBookingViewController* form = f->openPostForm();
  // A newly signed-up client has no card on file, so the card inputs show. ZIP 00000 is kept until
  // the invalid-ZIP check later in the test.
  ASSERT_TRUE(form->shouldShowCCFields());
  fillProject(form, QStringLiteral("00000"));
  ASSERT_TRUE(form->cardNumberField()->isVisibleTo(form));

  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  // An empty card panel names all three missing inputs in one alert, joined by \r. The order is
  // number, CVC, expiry.
  EXPECT_EQ(
      BookingFormsFixture::alertMessage(),
      QStringLiteral("Please enter a card number\rPlease enter a CVV\rPlease enter an expiration date"));
  halvery_test::dismissAlerts();

  // Focusing the empty expiry, the wheel on the due date just picked, chooses no expiry.
  typeInto(form->cardNumberField(), QStringLiteral("4000000000000002"));
  typeInto(form->cvcField(), QStringLiteral("123"));
  // After fillProject the shared date picker still holds the due date. The check that follows
  // proves that focusing the empty expiry and pressing Done takes none of it.
  ASSERT_EQ(form->datePicker()->date(), form->dueDate().value());
  form->expiryDateField()->becomeFirstResponder();
  form->donePressed();
  EXPECT_TRUE(form->expiryDateField()->text().isEmpty());
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(BookingFormsFixture::alertMessage(), QStringLiteral("Please enter an expiration date"));
  halvery_test::dismissAlerts();
  // Validation fails inside the form, so no token is requested yet.
  EXPECT_TRUE(f->transport->sentTo(kTokens).empty());
  form->cardNumberField()->clear();
  form->cvcField()->clear();

  // A refused card: its readable description, and nothing posted.
  fillCard(form, QStringLiteral("4000000000000002"));
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(BookingFormsFixture::alertMessage(), QStringLiteral("Your card was declined."));
  halvery_test::dismissAlerts();
  // After the refusal the progress animation fades out to alpha 0.
  EXPECT_TRUE(waitUntil([&] { return halvery::viewAlpha(form->progressAnimationView()) == 0.0; }));

  // A ZIP code with no place in the United States: nothing posted either.
  form->cardNumberField()->clear();
  typeInto(form->cardNumberField(), QStringLiteral("4242424242424242"));
  form->donePressed();
  // With the keyboard gone the panel shows from its top again.
  EXPECT_TRUE(waitUntil([&] { return form->confirmBookingScrollView()->contentOffset().y() == 0; }));
  f->saveScreenshot(QStringLiteral("post_form_confirm_new_card.png"));
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(BookingFormsFixture::alertMessage(), projects::kInvalidZipMessage);
  halvery_test::dismissAlerts();
  EXPECT_TRUE(f->transport->sentTo(kCreate).empty());

  // The ZIP code corrected on the project panel; the post goes with a new token.
  form->backPressed();
  EXPECT_FALSE(form->isShowingCCFieldsView());
  EXPECT_EQ(form->backgroundScrollView()->x(), 0);
  form->zipField()->clear();
  typeInto(form->zipField(), QStringLiteral("11201"));
  form->donePressed();
  QTest::mouseClick(form->postButton(), Qt::LeftButton);
  EXPECT_EQ(form->cardNumberField()->text(), QStringLiteral("4242424242424242"));
  QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !f->opener->posted.empty(); }, BookingFormsFixture::kTimeoutMs));
  EXPECT_EQ(f->transport->sentTo(kTokens).size(), 3u);  // refused, unused for the ZIP, used
  EXPECT_TRUE(f->sentParameter(kCreate, QStringLiteral("stripe_token")).startsWith(QStringLiteral("tok_")));
  // The card number may appear in no address. In a body it may appear only in the token request;
  // the create request carries just the token.
  for (const auto& sent : f->transport->sent) {
    EXPECT_FALSE(sent.url.toString().contains(QStringLiteral("4242424242424242")));
    if (sent.path() != kTokens) {
      EXPECT_FALSE(sent.body.contains("4242424242424242")) << sent.path().toStdString();
    }
  }
  // Once the post succeeds, the signed-in user gains a customer ID. It may arrive after the post,
  // hence the wait.
  EXPECT_TRUE(waitUntil([&] { return !f->session->loggedInUser()->stripeCustomerID.isEmpty(); },
                        BookingFormsFixture::kTimeoutMs));
}

TEST_F(PostFormTest, TheProjectPanelsInputsAndTexts) {
  ASSERT_TRUE(f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword));
  HVPostBookingViewController* form = f->openPostForm();
  // The form has ten inputs: seven on the project panel and three on the card panel. These are the
  // lists used in the keyboard test below.
  EXPECT_EQ(form->allFields().size(), 10);

  QTest::mouseClick(form->postButton(), Qt::LeftButton);
  // Posting an empty panel lists all seven missing inputs in field order. The form then stays on
  // the project panel.
  EXPECT_EQ(BookingFormsFixture::alertMessage(),
            QStringLiteral("Please enter a project title\rPlease enter an industry\rPlease enter a project "
                           "dollar amount\rPlease enter a due date\rPlease enter skills\rPlease enter a "
                           "zip\rPlease enter a detailed project description"));
  halvery_test::dismissAlerts();
  EXPECT_FALSE(form->isShowingCCFieldsView());

  // Digits only in the ZIP code and the budget; a paste with anything else is refused whole.
  typeInto(form->zipField(), QStringLiteral("1a0 0-01"));
  EXPECT_EQ(form->zipField()->text(), QStringLiteral("10001"));
  QApplication::clipboard()->setText(QStringLiteral("100 01"));
  form->budgetField()->becomeFirstResponder();
  QTest::keySequence(form->budgetField(), QKeySequence::Paste);
  EXPECT_EQ(form->budgetField()->text(), QString());
  QApplication::clipboard()->setText(QStringLiteral("300"));
  QTest::keySequence(form->budgetField(), QKeySequence::Paste);
  EXPECT_EQ(form->budgetField()->text(), QStringLiteral("300"));
  EXPECT_EQ(form->budgetField()->leftLabelText(), QStringLiteral("$"));

  // The industry comes from its picker only, starting at the first.
  form->industryField()->becomeFirstResponder();
  EXPECT_EQ(form->industryField()->text(), form->allIndustries().first()->categoryName);
  // A typed key does not change the industry. Only the picker can set it.
  QTest::keyClicks(form->industryField(), QStringLiteral("x"));
  EXPECT_EQ(form->industryField()->text(), form->allIndustries().first()->categoryName);
  ASSERT_GT(form->allIndustries().size(), 1);
  form->industryPicker()->didSelectRow(1);
  EXPECT_EQ(form->selectedIndustry(), form->allIndustries().at(1));
  f->saveScreenshot(QStringLiteral("post_form_industry.png"));

  // Nothing before the form loaded can be the due date.
  form->dueDateField()->becomeFirstResponder();
  EXPECT_GE(form->dueDate().value(), form->datePicker()->minimumDate());
  // A date three days before the minimum is clamped to the minimum.
  form->datePicker()->setDate(form->datePicker()->minimumDate().addDays(-3));
  EXPECT_EQ(form->datePicker()->date(), form->datePicker()->minimumDate());
  form->donePressed();

  typeInto(form->bookingTitleField(), QStringLiteral("Menu boards"));
  typeInto(form->skillsField(), QStringLiteral("Lettering"));
  form->donePressed();
  // The description still holds its placeholder. Posting treats that as empty, so only the
  // description message appears.
  EXPECT_EQ(form->descriptionView()->text(), projects::kPostDescriptionPlaceholder);
  f->saveScreenshot(QStringLiteral("post_form_project.png"));
  QTest::mouseClick(form->postButton(), Qt::LeftButton);
  EXPECT_EQ(BookingFormsFixture::alertMessage(),
            QStringLiteral("Please enter a detailed project description"));
  halvery_test::dismissAlerts();

  // "Next" from the description ends editing; back from the project panel leaves and sends nothing.
  form->descriptionView()->becomeFirstResponder();
  // Next on the last input ends editing instead of moving on to another field.
  form->nextPressed();
  EXPECT_FALSE(form->descriptionView()->isEditing());
  // Back on the project panel closes the form and returns to its opener without creating anything.
  form->backPressed();
  EXPECT_TRUE(waitUntil([&] { return f->top() == f->opener; }));
  EXPECT_TRUE(f->transport->sentTo(kCreate).empty());
}

TEST_F(PostFormTest, EveryEditedInputShowsAboveTheKeyboardWithContinueAfterTheDescription) {
  ASSERT_TRUE(f->signInNewClient(QStringLiteral("post-keyboard@example.com")));
  HVPostBookingViewController* form = f->openPostForm();
  ASSERT_TRUE(form->shouldShowCCFields());
  const QList<QWidget*> project{form->bookingTitleField(), form->industryField(), form->budgetField(),
                                form->dueDateField(),      form->skillsField(),   form->zipField(),
                                form->descriptionView()};
  // Each panel is checked with no keyboard and with a 216-pixel one. The button passed alongside
  // each list is checked together with that panel's inputs.
  for (const int keys : {0, 216})
    EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(project, keys, {form->postButton()})) << keys;
  fillProject(form, QStringLiteral("10001"));
  ASSERT_TRUE(form->isShowingCCFieldsView());
  const QList<QWidget*> card{form->cardNumberField(), form->cvcField(), form->expiryDateField()};
  for (const int keys : {0, 216})
    EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(card, keys, {form->confirmButton()})) << keys;
}

TEST_F(PostFormTest, TheDescriptionsWordsStartWhereTheFieldsWordsDo) {
  ASSERT_TRUE(f->signIn(BookingFormsFixture::kClientEmail, BookingFormsFixture::kClientPassword));
  HVPostBookingViewController* form = f->openPostForm();
  halvery::FormTextField* title = form->bookingTitleField();
  halvery::TextView* description = form->descriptionView();
  ASSERT_TRUE(title->text().isEmpty());
  ASSERT_EQ(description->text(), QStringLiteral("Description of project"));
  // This is the horizontal centre of the caret in the empty title field, in the form's
  // coordinates. The description's caret at the start of its text must fall within one pixel of
  // it.
  const int fieldWords =
      title->mapTo(form, title->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()).x();
  const int descriptionWords =
      description->viewport()
          ->mapTo(form, description->cursorRect(QTextCursor(description->document())).center())
          .x();
  EXPECT_NEAR(descriptionWords, fieldWords, 1);
  // Typed words stay where the placeholder was.
  typeInto(description, QStringLiteral("Build the bar."));
  // The same check after typing shows that real text starts where the placeholder did.
  EXPECT_NEAR(description->viewport()
                  ->mapTo(form, description->cursorRect(QTextCursor(description->document())).center())
                  .x(),
              fieldWords, 1);
}
