/*
 * Builds and drives the post-a-project form: a project panel and a confirmation panel that holds a
 * charge notice, card fields when needed and a post button. The industry is chosen only from a
 * picker band; the choice lives in m_selectedIndustry, and the field merely shows its name.
 * Continue validates the project fields and slides the panels, with m_isShowingCCFieldsView
 * recording which one is in front for backPressed. Post Project validates the card, gets a token
 * when card fields are shown, geocodes the ZIP code and sends an HVBookingCreate. A returned
 * booking goes to the delegate, or the screen pops.
 */
#include "projects/HVPostBookingViewController.h"

#include <QLabel>
#include <QPushButton>

#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVIndustryPickerBand.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/maps/Geocoder.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextView.h"

namespace {

const QString kIdentifier = QStringLiteral("HVPostBookingViewController");
// Both panels start below the base form's header.
constexpr int kPanelTop = HVBookingFormViewController::kHeaderHeight;

// The down arrow at the right end of a field chosen from a picker.
QWidget* downArrow() {
  // The same 40 px height as the fields it is placed in.
  auto* arrow = new halvery::ImageView;
  arrow->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  arrow->setImageNamed(QStringLiteral("Down-Arrow-Icon"));
  arrow->resize(30, 40);
  return arrow;
}

}  // namespace

void HVPostBookingViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  storyboard.registerScreen(kIdentifier,
                            [](HVContext& context) { return new HVPostBookingViewController(context); });
}

HVPostBookingViewController::HVPostBookingViewController(HVContext& context, QWidget* parent)
    : HVBookingFormViewController(context, parent) {
  setObjectName(kIdentifier);
}

HVPostBookingViewController::~HVPostBookingViewController() = default;

// ----- loading

void HVPostBookingViewController::viewDidLoad() {
  // The base class sets itself up before the panels are built from its helpers.
  HVBookingFormViewController::viewDidLoad();
  setTitleText(QStringLiteral("Post a Project"));
  // Copied once at load; if there are no categories, the list stays empty and the picker has no
  // rows.
  if (loginModel() && loginModel()->workCategories()) m_allIndustries = *loginModel()->workCategories();
  // Must come after the categories are copied, because the picker band takes m_allIndustries here.
  buildProjectPanel();
  buildConfirmationPanel();
  // Project inputs in their on-screen order (y 10 to 310), then the card inputs as a second chain.
  setInputChains({{m_bookingTitleField, m_industryField, m_budgetField, dueDateField(), m_skillsField,
                   m_zipField, m_descriptionView},
                  {cardNumberField(), cvcField(), expiryDateField()}});
}

void HVPostBookingViewController::buildProjectPanel() {
  // Unlike the hire form, the scroll view itself is the panel that slides.
  m_backgroundScrollView = new halvery::ScrollView(this);
  m_backgroundScrollView->setGeometry(0, kPanelTop, width(), height() - kPanelTop);
  QWidget* content = m_backgroundScrollView->contentView();

  m_bookingTitleField = makeField(content, QStringLiteral("Project Title"), QRect(20, 10, 280, 40));
  m_industryField = makeField(content, QStringLiteral("Industry"), QRect(20, 60, 280, 40));
  // Read-only, so its text changes only through selectIndustryAtIndex.
  m_industryField->setReadOnly(true);
  m_industryField->setCursor(Qt::PointingHandCursor);
  m_industryField->setRightView(downArrow());
  m_budgetField = makeField(content, QStringLiteral("Budget"), QRect(20, 110, 280, 40));
  makeBudgetField(m_budgetField);
  // makeDueDateField returns the field, so the arrow is attached directly.
  makeDueDateField(content, QStringLiteral("Due Date"), QRect(20, 160, 280, 40))->setRightView(downArrow());
  m_skillsField = makeField(content, QStringLiteral("Skills"), QRect(20, 210, 280, 40));
  m_zipField = makeField(content, QStringLiteral("Zip Code"), QRect(20, 260, 280, 40));
  m_zipField->setInputRule(halvery::InputRule::DigitsOnly);
  m_descriptionView =
      makeDescriptionView(content, projects::kPostDescriptionPlaceholder, QRect(20, 310, 280, 110));

  m_postButton = makeButton(content, QStringLiteral("Continue"), QRect(20, 435, 280, 44));
  connect(m_postButton, &QPushButton::clicked, this, &HVPostBookingViewController::continuePressed);
  m_backgroundScrollView->setContentSize(m_backgroundScrollView->size());

  // A picked row goes through selectIndustryAtIndex; the second callback reports the current
  // choice, which may be null.
  const halvery::PickerBand band = makeIndustryPickerBand(
      this, m_allIndustries, 14, [this](int row) { selectIndustryAtIndex(row); },
      [this] { return m_selectedIndustry; });
  m_industryPickerView = band.view;
  m_industryPicker = band.picker;
  // Focusing the industry field shows the picker in place of the keyboard.
  halvery::Keyboard::setInputView(m_industryField, m_industryPickerView);
}

void HVPostBookingViewController::buildConfirmationPanel() {
  m_confirmBookingScrollView = new halvery::ScrollView(this);
  // Starts one width to the right, off screen.
  m_confirmBookingScrollView->setGeometry(width(), kPanelTop, width(), height() - kPanelTop);
  QWidget* content = m_confirmBookingScrollView->contentView();
  m_ccInfoTextView = makeNotice(content, QRect(20, 10, 280, 160));
  m_ccInfoView = m_ccInfoTextView->parentWidget();
  // The card fields start at y = 185, below the notice that ends at 170.
  makeCardFields(content, 185);
  // The y of 0 is temporary; layOutConfirmationPanel sets the real position.
  m_confirmButton = makeButton(content, QStringLiteral("Post Project"), QRect(20, 0, 280, 44));
  connect(m_confirmButton, &QPushButton::clicked, this, &HVPostBookingViewController::confirmBookingPressed);
  layOutConfirmationPanel();
}

void HVPostBookingViewController::layOutConfirmationPanel() {
  // Without card fields, the button takes their place at 185; with them, it sits 20 px below the
  // expiry field.
  const int top = shouldShowCCFields() ? expiryDateField()->geometry().bottom() + 1 + 20 : 185;
  m_confirmButton->move(20, top);
  m_confirmBookingScrollView->setContentSize(m_confirmBookingScrollView->size());
}

void HVPostBookingViewController::viewWillAppear(bool animated) {
  HVBookingFormViewController::viewWillAppear(animated);
  // Picks up any change in whether card fields are shown each time the screen appears.
  layOutConfirmationPanel();
}

// Every input of both panels: the project ones first, then the card ones.
QList<QWidget*> HVPostBookingViewController::allFields() const {
  return {m_bookingTitleField, m_industryField,   m_budgetField,     dueDateField(), m_skillsField,
          m_zipField,          m_descriptionView, cardNumberField(), cvcField(),     expiryDateField()};
}

QList<halvery::ScrollView*> HVPostBookingViewController::formScrollViews() const {
  return {m_backgroundScrollView, m_confirmBookingScrollView};
}

// ----- editing

bool HVPostBookingViewController::textFieldShouldChangeCharacters(halvery::TextField* field, int start,
                                                                  int length, const QString& replacement) {
  // The industry comes from its picker only.
  if (field == m_industryField) return false;
  return HVBookingFormViewController::textFieldShouldChangeCharacters(field, start, length, replacement);
}

void HVPostBookingViewController::textFieldDidBeginEditing(halvery::TextField* field) {
  HVBookingFormViewController::textFieldDidBeginEditing(field);
  // The wheel opens on the chosen industry by itself; an empty field takes the first.
  if (field == m_industryField && m_industryField->text().isEmpty()) selectIndustryAtIndex(0);
}

void HVPostBookingViewController::selectIndustryAtIndex(int index) {
  // An empty list or an out-of-range row changes nothing, so the previous choice and text stay.
  if (m_allIndustries.isEmpty() || index < 0 || index >= m_allIndustries.size()) return;
  m_selectedIndustry = m_allIndustries.at(index);
  m_industryField->setText(m_selectedIndustry->categoryName);
}

// ----- the panels

QStringList HVPostBookingViewController::validatePostBookingFields() const {
  // The industry is checked by whether one is selected, and the due date by whether it parses, not
  // by their texts.
  return projects::validatePostProject({m_bookingTitleField->text(), m_selectedIndustry != nullptr,
                                        m_budgetField->text(), dueDate().has_value(), m_skillsField->text(),
                                        m_zipField->text(), m_descriptionView->text()});
}

QStringList HVPostBookingViewController::validateCCFields() const {
  return projects::validatePostCard(shouldShowCCFields(), cardFields(), QDateTime::currentDateTime());
}

void HVPostBookingViewController::continuePressed() {
  const QStringList messages = validatePostBookingFields();
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  showConfirmBookingFields();
}

void HVPostBookingViewController::showConfirmBookingFields() {
  firstResponderResign();
  // Set before the slide so that backPressed returns to the project panel.
  m_isShowingCCFieldsView = true;
  // The notice uses the budget in whole dollars, or 0 when the text does not parse.
  m_ccInfoTextView->setText(
      projects::postChargeNotice(projects::wholeDollars(m_budgetField->text()).value_or(0)));
  slideView(m_backgroundScrollView, -width());
  slideView(m_confirmBookingScrollView, 0);
}

void HVPostBookingViewController::hideConfirmBookingFields() {
  firstResponderResign();
  m_isShowingCCFieldsView = false;
  slideView(m_backgroundScrollView, 0);
  slideView(m_confirmBookingScrollView, width());
}

void HVPostBookingViewController::backPressed() {
  // From the confirmation panel, Back returns to the project panel; from the project panel, the
  // screen pops without telling the delegate.
  if (m_isShowingCCFieldsView) {
    hideConfirmBookingFields();
    return;
  }
  firstResponderResign();
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ----- posting

void HVPostBookingViewController::failPost(const QString& message) {
  // Every failure after beginAnimatingProgress passes through here, so the overlay always comes
  // down.
  displayErrors(QStringList{message});
  stopAnimatingProgress();
}

void HVPostBookingViewController::confirmBookingPressed() {
  const QStringList messages = validateCCFields();
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  firstResponderResign();
  beginAnimatingProgress();
  QPointer<HVPostBookingViewController> self(this);
  // Each confirm places the ZIP code again and, with a card, makes a new token.
  auto placeAndPost = [self](const QString& token) {
    // Stops quietly if the form has gone before the token arrives.
    if (!self) return;
    self->geocodeZipString(self->m_zipField->text(),
                           [self, token](std::optional<halvery::GeoCoordinate> location) {
                             if (!self) return;
                             // A ZIP code that finds no location ends the post with the
                             // invalid-ZIP message.
                             if (!location) return self->failPost(projects::kInvalidZipMessage);
                             self->postBookingWithLocation(*location, token);
                           });
  };
  // Without card fields, geocoding starts at once with an empty token.
  if (!shouldShowCCFields()) return placeAndPost(QString());
  getCardToken([self, placeAndPost](const halvery::CardTokenResult& result) {
    if (!self) return;
    // A token failure shows its error and stops the overlay.
    if (!result.token) return self->failPost(result.error);
    placeAndPost(result.token->tokenId);
  });
}

void HVPostBookingViewController::geocodeZipString(
    const QString& zip, std::function<void(std::optional<halvery::GeoCoordinate> location)> completion) {
  // Without a geocoder, every ZIP code counts as not found.
  halvery::Geocoder* geocoder = context().geocoder;
  if (!geocoder) {
    completion(std::nullopt);
    return;
  }
  // The geocoder's error text is ignored; only the first location in the United States counts, and
  // none counts as not found.
  geocoder->geocodeAddressString(
      zip, this,
      [completion = std::move(completion)](const QList<halvery::Placemark>& placemarks, const QString&) {
        completion(projects::firstUnitedStatesLocation(placemarks));
      });
}

void HVPostBookingViewController::postBookingWithLocation(halvery::GeoCoordinate location,
                                                          const QString& token) {
  HVNetworkHandler* handler = context().handler;
  const std::shared_ptr<HVUser> me = loginModel() ? loginModel()->loggedInUser() : nullptr;
  // A missing handler or user ends the post with a log-in message.
  if (!handler || !me) return failPost(QStringLiteral("To proceed, you must log in. Thx"));

  HVBookingCreate::Post post;
  // Falls back to 0 when nothing is chosen, although validation already requires a choice.
  post.categoryID = m_selectedIndustry ? m_selectedIndustry->categoryID : 0;
  post.budget = projects::wholeDollars(m_budgetField->text()).value_or(0);
  post.dueDate = dueDate().value_or(QDateTime());
  post.title = m_bookingTitleField->text();
  post.description = m_descriptionView->text();
  post.skills = m_skillsField->text();
  post.zip = m_zipField->text();
  post.location = location;
  post.cardToken = token;

  // The overlay is up since the confirm; the form keeps its texts on a refusal so that the
  // person can confirm again.
  handler->send(HVBookingCreate{post},
                whileShown<HVBookingCreate>(*this, [token, me](HVPostBookingViewController& self,
                                                               const std::shared_ptr<HVBooking>& booking) {
                  // The backend has put the new card on file by now.
                  if (!token.isEmpty() && self.loginModel()) self.loginModel()->updateBankAndCCInfo();
                  // No booking comes back: the error is shown and the form stays as it was.
                  if (!booking) {
                    displayErrors(QStringList{projects::kNoProjectMessage});
                    return;
                  }
                  // The delegate gets the new booking along with the posting user; without a
                  // delegate, the navigation controller pops.
                  if (HVPostBookingViewControllerDelegate* delegate = self.m_delegate.get()) {
                    delegate->postBookingViewControllerDidFinishWithResult(HVPostBookingResult{booking, me});
                  } else if (self.navigationController()) {
                    self.navigationController()->popViewControllerAnimated(true);
                  }
                }));
}
