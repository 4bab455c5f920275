/*
 * Base screen of the hire and post forms. viewDidLoad builds what both forms share: background,
 * title, back button, keyboard navigator, one date picker, a date formatter and the card client.
 * It must run before the make* builders, which use the navigator and the picker. The editing
 * callbacks record the input being edited in m_firstResponder; selectDate uses it to decide which
 * date field the picker fills, and keyboardWillShow uses it to find the scroll view to inset.
 * firstResponderResign ends editing and removes those insets again. Card fields are shown when
 * there is no logged-in user or the user has no customer ID, and cardFields collects them for
 * validation and the card token.
 */
#include "projects/HVBookingFormViewController.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include <algorithm>

#include "app/Colours.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "platform/networking/CardPaymentClient.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormNavigator.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/ScrollView.h"

namespace {

const QColor kPlaceholderColour(Qt::lightGray);
const QColor kTextColour(Qt::black);

}  // namespace

// Nothing is built here; every widget is created in viewDidLoad.
HVBookingFormViewController::HVBookingFormViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVBookingFormViewController::~HVBookingFormViewController() = default;

// ----- loading

void HVBookingFormViewController::viewDidLoad() {
  HVViewController::viewDidLoad();

  // The background is sized to the screen as it is at load time and lowered beneath every later
  // widget.
  auto* background = new halvery::ImageView(this);
  background->setImageNamed(QStringLiteral("Map-BKG"));
  background->setGeometry(rect());
  background->lower();

  m_titleLabel = new QLabel(this);
  m_titleLabel->setGeometry(50, 20, 220, 44);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_titleLabel->setStyleSheet(QStringLiteral("color:#1f2a24;"));

  m_backButton = halvery::makeIconButton(this, QStringLiteral("Back-Button"), QStringLiteral("Back"),
                                         QRect(5, 22, 40, 40));
  connect(m_backButton, &QPushButton::clicked, this, [this] { backPressed(); });

  // The navigator gets two callbacks: one that reports the input currently being edited and one
  // that ends editing.
  m_navigator = new halvery::FormNavigator(
      this, {[this]() -> QWidget* { return m_firstResponder; }, [this] { firstResponderResign(); }});

  // One picker serves the due-date and the expiry fields; nothing before the
  // moment the form loaded can be picked in either.
  m_datePicker = new halvery::DatePicker(this);
  m_datePicker->setMinimumDate(QDateTime::currentDateTime());
  m_datePicker->hide();
  connect(m_datePicker, &halvery::DatePicker::dateChanged, this, &HVBookingFormViewController::selectDate);

  // selectDate writes dates in this format into both the due-date and the expiry fields.
  m_formatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YYYY"));
  HVNetworkHandler* handler = context().handler;
  // Without a network handler the client is given an empty base URL.
  m_cardClient = halvery::CardPaymentClient::withSettings(
      context().settings, handler ? handler->baseURL() : QUrl(), context().transport);
}

void HVBookingFormViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  const HVUser* me = loginModel() ? loginModel()->loggedInUser().get() : nullptr;
  // This method only ever turns the flag on, so once a visit has shown the card fields, later
  // visits show them too.
  if (!me || me->stripeCustomerID.isEmpty()) m_shouldShowCCFields = true;
  // Fields a form has not built yet are null and are skipped.
  for (QWidget* field : {m_cardNumberField, m_cvcField, m_expiryDateField}) {
    if (field) field->setVisible(m_shouldShowCCFields);
  }
  // Qt::UniqueConnection stops repeated appearances from connecting twice, so keyboardWillShow
  // runs once for each keyboard show.
  connect(halvery::Keyboard::of(this), &halvery::Keyboard::willShow, this,
          &HVBookingFormViewController::keyboardWillShow, Qt::UniqueConnection);
}

void HVBookingFormViewController::viewDidDisappear(bool animated) {
  HVViewController::viewDidDisappear(animated);
  // A screen that is not shown hears nothing of the keyboard.
  halvery::Keyboard::of(this)->disconnect(this);
}

halvery::KeyboardToolbar* HVBookingFormViewController::keyboardToolbar() const {
  return m_navigator->toolbar();
}

void HVBookingFormViewController::setInputChains(const QList<QList<QWidget*>>& chains) {
  m_navigator->setChains(chains);
}

void HVBookingFormViewController::setTitleText(const QString& title) {
  m_titleLabel->setText(title);
}

// ----- building

halvery::FormTextField* HVBookingFormViewController::makeField(QWidget* container, const QString& placeholder,
                                                               const QRect& frame) {
  // Fields join the navigator's order in the order they are made, and this screen receives their
  // editing callbacks.
  auto* field = new halvery::FormTextField(container);
  field->setGeometry(frame);
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(placeholder);
  field->applyFormStyle(14);
  field->setDelegate(this);
  m_navigator->addInputs({field});
  return field;
}

halvery::TextView* HVBookingFormViewController::makeDescriptionView(QWidget* container,
                                                                    const QString& placeholder,
                                                                    const QRect& frame) {
  auto* view = new halvery::TextView(container);
  view->setGeometry(frame);
  view->setAccessibleName(QStringLiteral("Description"));
  view->setFont(halvery::appFont(0, 14));
  // Its words start where the fields' do: their border, their 10-point blank
  // left view and the line's own 2 points, against this border, this padding
  // and the text's inset.
  view->setStyleSheet(
      QStringLiteral("halvery--TextView { background:rgba(255,255,255,0.3); border:1px solid white; "
                     "padding-left:%1px; }")
          .arg(1 + 10 + 2 - 1 - halvery::TextView::kTextInset));
  // The placeholder is real text in a lighter colour; m_placeholders remembers it so
  // isShowingPlaceholder and textViewDidEndEditing can recognise it.
  view->setText(placeholder);
  view->setTextColour(kPlaceholderColour);
  // A long description scrolls inside the view with the phone's thin bar, not a desktop one.
  halvery::showPhoneScrollIndicator(view);
  view->setDelegate(this);
  m_placeholders.insert(view, placeholder);
  m_navigator->addInputs({view});
  return view;
}

QPushButton* HVBookingFormViewController::makeButton(QWidget* container, const QString& title,
                                                     const QRect& frame) {
  // With NoFocus, pressing the button does not take focus from the input being edited.
  auto* button = new QPushButton(title, container);
  button->setGeometry(frame);
  button->setFont(halvery::appFont(0, 16));
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; border:none; }"
                                       "QPushButton:pressed { background:%2; }")
                            .arg(styleSheetColour(halveryGreenColourWithAlpha(1.0)),
                                 styleSheetColour(halveryGreenColourWithAlpha(0.8))));
  return button;
}

QLabel* HVBookingFormViewController::makeNotice(QWidget* container, const QRect& frame) {
  auto* box = new QWidget(container);
  box->setGeometry(frame);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setObjectName(QStringLiteral("notice"));
  box->setStyleSheet(QStringLiteral("#notice { background:rgba(255,255,255,0.3); border:1px solid white; }"));
  auto* label = new QLabel(box);
  // The text sits 10 points in from the sides and 8 from the top and bottom. Callers set the text
  // on the returned label, while the box around it belongs to the container.
  label->setGeometry(QRect(QPoint(0, 0), frame.size()).adjusted(10, 8, -10, -8));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setFont(halvery::appFont(0, 14));
  label->setStyleSheet(QStringLiteral("color:#1f2a24; background:transparent;"));
  return label;
}

// When Animations gives no positive duration, the view jumps to x and done runs at once, before
// this returns. Otherwise the animation is owned by the view, deleted when stopped, and done runs
// when it finishes. Only x changes.
void HVBookingFormViewController::slideView(QWidget* view, int x, std::function<void()> done) {
  const int duration = halvery::Animations::duration(kSlideMs);
  if (duration <= 0) {
    view->move(x, view->y());
    if (done) done();
    return;
  }
  auto* animation = new QPropertyAnimation(view, "pos", view);
  animation->setDuration(duration);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setEndValue(QPoint(x, view->y()));
  if (done) connect(animation, &QPropertyAnimation::finished, this, std::move(done));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

halvery::FormTextField* HVBookingFormViewController::makeDueDateField(QWidget* container,
                                                                      const QString& placeholder,
                                                                      const QRect& frame) {
  // Read-only, so typing cannot change it; the shared picker appears in place of the keyboard.
  m_dueDateField = makeField(container, placeholder, frame);
  m_dueDateField->setReadOnly(true);
  m_dueDateField->setCursor(Qt::PointingHandCursor);
  halvery::Keyboard::setInputView(m_dueDateField, m_datePicker);
  return m_dueDateField;
}

// Budget fields accept digits only and are listed so the editing callbacks can show a "$" in front
// while editing.
void HVBookingFormViewController::makeBudgetField(halvery::FormTextField* field) {
  field->setInputRule(halvery::InputRule::DigitsOnly);
  m_budgetFields.append(field);
}

// Layout check: CVV runs from 20 to 155 and expiry from 165 to 300, so together they end at the
// card number's right edge (20 + 280 = 300).
void HVBookingFormViewController::makeCardFields(QWidget* container, int top) {
  m_cardNumberField = makeField(container, QStringLiteral("Card Number"), QRect(20, top, 280, 40));
  m_cvcField = makeField(container, QStringLiteral("CVV"), QRect(20, top + 50, 135, 40));
  m_expiryDateField = makeField(container, QStringLiteral("Expiration Date"), QRect(165, top + 50, 135, 40));
  m_expiryDateField->setReadOnly(true);
  m_expiryDateField->setCursor(Qt::PointingHandCursor);
  halvery::Keyboard::setInputView(m_expiryDateField, m_datePicker);
}

// ----- editing

bool HVBookingFormViewController::isDateField(const QWidget* field) const {
  // Null never matches, even before the date fields are built.
  return field && (field == m_dueDateField || field == m_expiryDateField);
}

void HVBookingFormViewController::textFieldDidBeginEditing(halvery::TextField* field) {
  // Set before anything else, because the selectDate call below relies on it to find the due-date
  // field.
  m_firstResponder = field;
  if (isDateField(field)) {
    // A field that has its date keeps it: the picker starts there. An empty
    // due date takes the picker's date at once; an empty expiry stays empty
    // until the wheel is turned, so no card is sent with an expiry nobody chose.
    const std::optional<QDateTime>& date = field == m_dueDateField ? m_dueDate : m_expiryDate;
    if (date) {
      m_datePicker->setDate(*date);
    } else if (field == m_dueDateField) {
      selectDate(m_datePicker->date());
    }
  }
  // While a budget field is being edited it shows "$" on the left; the blank left view replaces it
  // only if the field is left empty.
  if (auto* budget = qobject_cast<halvery::FormTextField*>(field); budget && m_budgetFields.contains(budget))
    budget->setLeftLabel(QStringLiteral("$"), 15);
}

void HVBookingFormViewController::textFieldDidEndEditing(halvery::TextField* field) {
  auto* budget = qobject_cast<halvery::FormTextField*>(field);
  if (budget && m_budgetFields.contains(budget) && budget->text().isEmpty()) budget->setBlankLeftView(5);
}

bool HVBookingFormViewController::textFieldShouldChangeCharacters(halvery::TextField* field, int, int,
                                                                  const QString& replacement) {
  auto* formField = qobject_cast<halvery::FormTextField*>(field);
  // Inputs that are not form fields accept any change; the replaced range is ignored and only the
  // new text is checked against the rule.
  return !formField || halvery::acceptsReplacement(formField->inputRule(), replacement);
}

bool HVBookingFormViewController::textFieldShouldReturn(halvery::TextField*) {
  // Return closes editing rather than moving on to the next input.
  firstResponderResign();
  return true;
}

void HVBookingFormViewController::textViewDidBeginEditing(halvery::TextView* view) {
  m_firstResponder = view;
  // A placeholder is cleared as editing starts, so the person types into an empty view in the
  // normal text colour.
  if (isShowingPlaceholder(view)) {
    view->setText(QString());
    view->setTextColour(kTextColour);
  }
}

void HVBookingFormViewController::textViewDidEndEditing(halvery::TextView* view) {
  // A view left empty gets its placeholder back; a view not registered in m_placeholders gets an
  // empty string.
  if (view->text().isEmpty()) {
    view->setTextColour(kPlaceholderColour);
    view->setText(m_placeholders.value(view));
  }
}

bool HVBookingFormViewController::isShowingPlaceholder(const halvery::TextView* view) const {
  // Typed text that equals the placeholder also counts as showing it.
  return m_placeholders.contains(view) && view->text() == m_placeholders.value(view);
}

QString HVBookingFormViewController::descriptionText(const halvery::TextView* view) const {
  // Returns the text as shown, placeholder included; the form checks treat the placeholder as
  // empty.
  return view->text();
}

// The date goes to whichever date field is being edited; if neither is, the picker's change is
// dropped.
void HVBookingFormViewController::selectDate(const QDateTime& date) {
  halvery::FormTextField* field = nullptr;
  if (m_firstResponder == m_dueDateField) {
    m_dueDate = date;
    field = m_dueDateField;
  } else if (m_firstResponder == m_expiryDateField) {
    m_expiryDate = date;
    field = m_expiryDateField;
  }
  if (field) field->setText(m_formatter->stringFromDate(date));
}

// ----- the keyboard bar

void HVBookingFormViewController::nextPressed() {
  m_navigator->next();
}

void HVBookingFormViewController::previousPressed() {
  m_navigator->previous();
}

void HVBookingFormViewController::donePressed() {
  m_navigator->done();
}

// Editing ends first, then the keyboard inset is removed from every form scroll view.
void HVBookingFormViewController::firstResponderResign() {
  if (auto* field = qobject_cast<halvery::TextField*>(m_firstResponder.data())) {
    if (field->isEditing()) field->resignFirstResponder();
  } else if (auto* view = qobject_cast<halvery::TextView*>(m_firstResponder.data())) {
    if (view->isEditing()) view->resignFirstResponder();
  }
  for (halvery::ScrollView* scrollView : formScrollViews()) {
    scrollView->setContentInset(QMargins());
    // What was scrolled up into the keyboard's room comes back down with it gone.
    const int lowest = std::max(0, scrollView->contentSize().height() - scrollView->height());
    const QPointF offset = scrollView->contentOffset();
    if (offset.y() > lowest) scrollView->setContentOffset(QPointF(offset.x(), lowest), true);
  }
}

// ----- the keyboard

int HVBookingFormViewController::bottomInsetForKeyboard(halvery::ScrollView*, int keyboardHeight) const {
  // The inset equals the keyboard's height, so the content can scroll until its bottom clears the
  // keyboard.
  return keyboardHeight;
}

void HVBookingFormViewController::keyboardWillShow(const halvery::KeyboardNotification& notification) {
  QWidget* input = m_firstResponder;
  if (!input) return;
  for (halvery::ScrollView* scrollView : formScrollViews()) {
    // Only the scroll view containing the input gets an inset, and the loop stops at the first
    // such view.
    if (!scrollView->isAncestorOf(input)) continue;
    const int keyboardHeight = notification.endFrame.height();
    // The keyboard then scrolls the input (and a Continue just below it) into view above itself.
    scrollView->setContentInset(
        QMargins(0, 0, 0, std::max(0, bottomInsetForKeyboard(scrollView, keyboardHeight))));
    return;
  }
}

// ----- card

projects::CardFields HVBookingFormViewController::cardFields() const {
  // Fields that were never built leave their strings empty. The expiry date comes from the picker,
  // not from parsing the field's text.
  projects::CardFields fields;
  if (m_cardNumberField) fields.number = m_cardNumberField->text();
  if (m_cvcField) fields.cvc = m_cvcField->text();
  if (m_expiryDateField) fields.expiry = m_expiryDateField->text();
  fields.expiryDate = m_expiryDate;
  return fields;
}

void HVBookingFormViewController::getCardToken(
    std::function<void(const halvery::CardTokenResult& result)> completion) {
  // An expiry that was never picked goes out as month and year 0, as set by cardFromFields.
  m_cardClient->createTokenWithCard(projects::cardFromFields(cardFields()), this, std::move(completion));
}
