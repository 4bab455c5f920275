/*
 * Builds and drives a two-step hire form on top of HVBookingFormViewController. viewDidLoad places
 * the project panel at x = 0 and the confirmation panel one full width to the right, then adds the
 * agreement sheet. continuePressed validates the project step and slides both panels left;
 * backPressed either slides them back or leaves the screen, and m_step records which panel is in
 * front. confirmPressed validates the card step, then opens the agreement sheet when m_sendICA is
 * set or goes straight to the "Hire" alert. The alert's "Hire" button runs createBooking, which
 * gets a card token only when card fields are shown and passes everything to the delegate through
 * finishHire.
 */
#include "projects/HVCreateBookingViewController.h"

#include <QLabel>
#include <QPushButton>

#include "app/AgreementTexts.h"
#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVUser.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextView.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"

namespace {

// Set as the object name in the constructor and used as the key of the storyboard factory.
const QString kIdentifier = QStringLiteral("HVCreateBookingViewController");
constexpr int kPanelTop = HVBookingFormViewController::kHeaderHeight;
// The strip at the top that the agreement sheet leaves uncovered.
constexpr int kStatusBarHeight = 20;

// Selected: appFont(5, 14), a full-strength green background and white text; unselected:
// appFont(1, 14), green at alpha 0.1 and full green text.
void styleChoice(QPushButton* button, bool selected) {
  button->setFont(halvery::appFont(selected ? 5 : 1, 14));
  button->setStyleSheet(
      QStringLiteral("QPushButton { background:%1; color:%2; border:none; }")
          .arg(styleSheetColour(halveryGreenColourWithAlpha(selected ? 1.0 : 0.1)),
               selected ? QStringLiteral("white") : styleSheetColour(halveryGreenColourWithAlpha(1.0))));
}

}  // namespace

// The factory builds the screen with the storyboard's context and no parent.
void HVCreateBookingViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  storyboard.registerScreen(kIdentifier,
                            [](HVContext& context) { return new HVCreateBookingViewController(context); });
}

HVCreateBookingViewController::HVCreateBookingViewController(HVContext& context, QWidget* parent)
    : HVBookingFormViewController(context, parent) {
  setObjectName(kIdentifier);
}

HVCreateBookingViewController::~HVCreateBookingViewController() = default;

// ----- loading

void HVCreateBookingViewController::viewDidLoad() {
  // The base class sets itself up first; the build steps below rely on its make… helpers and on
  // this widget's size.
  HVBookingFormViewController::viewDidLoad();
  setTitleText(QStringLiteral("Hire"));
  buildStep1();
  buildStep2();
  // Built after both panels, so as the later sibling it is stacked above them.
  buildICAView();
  // Two separate chains, each in on-screen order: the project inputs at y 105, 155, 205 and 255,
  // then the card inputs.
  setInputChains({{m_titleField, m_amountField, dueDateField(), m_descriptionView},
                  {cardNumberField(), cvcField(), expiryDateField()}});
}

void HVCreateBookingViewController::buildStep1() {
  m_step1View = new QWidget(this);
  // The panel fills the area below the header, starting at x = 0.
  m_step1View->setGeometry(0, kPanelTop, width(), height() - kPanelTop);
  m_step1ScrollView = new halvery::ScrollView(m_step1View);
  m_step1ScrollView->setGeometry(m_step1View->rect());
  QWidget* content = m_step1ScrollView->contentView();

  m_profilePictureView = new halvery::ImageView(content);
  m_profilePictureView->setGeometry(20, 10, 80, 80);
  m_profilePictureView->setCornerRadius(10);
  m_profilePictureView->setImageNamed(QStringLiteral("Profile-Blank"));

  m_nameLabel = new halvery::ElidedLabel(content);
  m_nameLabel->setGeometry(112, 10, 188, 80);
  m_nameLabel->setWordWrap(true);
  m_nameLabel->setFont(halvery::appFont(0, 18));
  m_nameLabel->setStyleSheet(QStringLiteral("color:#1f2a24;"));

  m_titleField = makeField(content, QStringLiteral("Project Title"), QRect(20, 105, 280, 40));
  m_amountField = makeField(content, QStringLiteral("Amount"), QRect(20, 155, 280, 40));
  // Comes after makeBudgetField so that Any is the rule left on the field.
  makeBudgetField(m_amountField);
  // The hire amount takes whatever is typed: the check at "Continue" says what is wrong with it.
  m_amountField->setInputRule(halvery::InputRule::Any);
  makeDueDateField(content, QStringLiteral("Due Date"), QRect(20, 205, 280, 40));
  m_descriptionView =
      makeDescriptionView(content, projects::kHireDescriptionPlaceholder, QRect(20, 255, 280, 130));

  m_continueButton = makeButton(content, QStringLiteral("Continue"), QRect(20, 400, 280, 44));
  connect(m_continueButton, &QPushButton::clicked, this, &HVCreateBookingViewController::continuePressed);
  // The content is given the scroll view's own visible size.
  m_step1ScrollView->setContentSize(m_step1ScrollView->size());
}

void HVCreateBookingViewController::buildStep2() {
  m_step2View = new QWidget(this);
  // Starts one width to the right, off screen, until continuePressed slides it to x = 0.
  m_step2View->setGeometry(width(), kPanelTop, width(), height() - kPanelTop);
  m_step2ScrollView = new halvery::ScrollView(m_step2View);
  m_step2ScrollView->setGeometry(m_step2View->rect());
  QWidget* content = m_step2ScrollView->contentView();

  m_infoTextView = makeNotice(content, QRect(20, 10, 280, 140));
  // Keeps the container that makeNotice placed the label in.
  m_infoView = m_infoTextView->parentWidget();
  // The card fields start at y = 160, below the notice that ends at 10 + 140 = 150.
  makeCardFields(content, 160);

  m_sendIcaView = new QWidget(content);
  m_sendIcaView->setObjectName(QStringLiteral("sendIca"));
  // A plain QWidget paints a style-sheet border only with this attribute; the #sendIca selector
  // keeps the border off its child label and buttons.
  m_sendIcaView->setAttribute(Qt::WA_StyledBackground);
  m_sendIcaView->setStyleSheet(QStringLiteral("#sendIca { border:1px solid white; }"));
  auto* question =
      new QLabel(QStringLiteral("Send a consulting agreement (ICA) with this hire?"), m_sendIcaView);
  question->setGeometry(10, 6, 260, 36);
  question->setWordWrap(true);
  question->setAlignment(Qt::AlignCenter);
  question->setFont(halvery::appFont(0, 13));
  question->setStyleSheet(QStringLiteral("color:#1f2a24; border:none;"));
  m_sendICAButton = new QPushButton(QStringLiteral("Send ICA"), m_sendIcaView);
  m_sendICAButton->setGeometry(10, 46, 125, 40);
  m_dontSendICAButton = new QPushButton(QStringLiteral("Don't Send"), m_sendIcaView);
  m_dontSendICAButton->setGeometry(145, 46, 125, 40);
  // NoFocus keeps both choice buttons out of the keyboard focus chain.
  for (QPushButton* button : {m_sendICAButton, m_dontSendICAButton}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
  }
  connect(m_sendICAButton, &QPushButton::clicked, this, &HVCreateBookingViewController::sendICAPressed);
  connect(m_dontSendICAButton, &QPushButton::clicked, this,
          &HVCreateBookingViewController::dontSendICAPressed);
  // Send is the default, and it is drawn now so that both buttons start out styled.
  m_sendICA = true;
  drawICAChoice();

  // The y of 0 is temporary; layOutStep2 sets the real position.
  m_confirmButton = makeButton(content, QStringLiteral("Confirm"), QRect(20, 0, 280, 44));
  connect(m_confirmButton, &QPushButton::clicked, this, &HVCreateBookingViewController::confirmPressed);
  layOutStep2();
}

void HVCreateBookingViewController::layOutStep2() {
  // Without card fields the agreement choice and the button move up into their room.
  const int top = shouldShowCCFields() ? expiryDateField()->geometry().bottom() + 1 + 15 : 160;
  m_sendIcaView->setGeometry(20, top, 280, 96);
  m_confirmButton->move(20, top + 96 + 15);
  // The height is never less than the visible area; with Confirm at 271, bottom() is 314, so the
  // content height is max(height, 325).
  m_step2ScrollView->setContentSize(
      QSize(m_step2ScrollView->width(),
            std::max(m_step2ScrollView->height(), m_confirmButton->geometry().bottom() + 11)));
}

void HVCreateBookingViewController::buildICAView() {
  // The sheet covers the screen below the status bar; its cancel button takes it away again.
  m_icaView = new HVAgreementSheet(this, true);
  // Covers the whole controller except the top kStatusBarHeight (20) pixels.
  m_icaView->setGeometry(rect().adjusted(0, kStatusBarHeight, 0, 0));
  connect(m_icaView, &HVAgreementSheet::agreePressed, this, &HVCreateBookingViewController::icaAgreePressed);
  connect(m_icaView, &HVAgreementSheet::cancelPressed, this,
          &HVCreateBookingViewController::icaCancelPressed);
}

void HVCreateBookingViewController::viewWillAppear(bool animated) {
  HVBookingFormViewController::viewWillAppear(animated);
  // shouldShowCCFields is read again on every appearance, so the choice and the button follow
  // whether card fields are shown.
  layOutStep2();
  // Without setupWithInfo, the name and the picture stay as they were built.
  if (!m_userInfo) return;
  m_nameLabel->setText(m_userInfo->fullName);
  // Resets to the blank picture first so that an earlier person's photo does not stay up while the
  // new one loads.
  m_profilePictureView->setImageNamed(QStringLiteral("Profile-Blank"));
  if (m_userInfo->photoURL.isEmpty() || !context().imageCache) return;
  // The callback may arrive after the controller is gone; the QPointer guard covers that, and a
  // null image keeps the blank picture.
  QPointer<HVCreateBookingViewController> self(this);
  context().imageCache->getImageWithURL(QUrl(m_userInfo->photoURL), [self](const QImage& image) {
    if (self && !image.isNull()) self->m_profilePictureView->setImage(image);
  });
}

// ----- the keyboard

QList<halvery::ScrollView*> HVCreateBookingViewController::formScrollViews() const {
  // Both panels are handed to the base class for its keyboard handling.
  return {m_step1ScrollView, m_step2ScrollView};
}

int HVCreateBookingViewController::bottomInsetForKeyboard(halvery::ScrollView* scrollView,
                                                          int keyboardHeight) const {
  // On the confirmation panel, 55 px less inset is applied; for example, a 260 px keyboard gives
  // 205.
  return scrollView == m_step2ScrollView ? keyboardHeight - kConfirmationInsetReduction : keyboardHeight;
}

// ----- the project step

std::int32_t HVCreateBookingViewController::amount() const {
  // Whole dollars parsed from the field, or 0 when the text does not parse.
  return projects::wholeDollars(m_amountField->text()).value_or(0);
}

QStringList HVCreateBookingViewController::validateStep1() const {
  return projects::validateHireProject(
      {m_titleField->text(), m_amountField->text(), dueDateField()->text(), m_descriptionView->text()});
}

QStringList HVCreateBookingViewController::validateStep2() const {
  // The current time is passed so that the card's expiry is checked against now.
  return projects::validateHireCard(shouldShowCCFields(), cardFields(), QDateTime::currentDateTime());
}

void HVCreateBookingViewController::continuePressed() {
  const QStringList messages = validateStep1();
  // On errors the form stays on the project step and shows every message.
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // Dismisses the keyboard before the panels move.
  firstResponderResign();
  // The notice is recomputed on each Continue, so an amount changed after going back is picked up.
  m_infoTextView->setText(projects::hireChargeNotice(amount()));
  // The panel is made fully transparent first so that the fade starts from 0.
  halvery::setViewAlpha(m_step2View, 0.0);
  // Set before the animations, so a Back press during the slide already goes back.
  m_step = 1;
  halvery::animateViewAlpha(m_step1View, 0.0, kSlideMs);
  halvery::animateViewAlpha(m_step2View, 1.0, kSlideMs);
  // The project panel slides one width off to the left.
  slideView(m_step1View, -width());
  QPointer<HVCreateBookingViewController> self(this);
  // The title changes only once the slide ends; the QPointer guard skips that if the controller
  // has gone.
  slideView(m_step2View, 0, [self] {
    if (self) self->setTitleText(QStringLiteral("Confirm Project"));
  });
}

void HVCreateBookingViewController::backPressed() {
  // On the project step, Back leaves the screen: a delegate is told of the cancel; without one,
  // the navigation controller pops.
  if (m_step == 0) {
    firstResponderResign();
    if (HVCreateBookingViewControllerDelegate* delegate = m_delegate.get()) {
      delegate->createBookingViewControllerDidCancel();
    } else if (navigationController()) {
      navigationController()->popViewControllerAnimated(true);
    }
    return;
  }
  // The texts of the confirmation step stay for the next time.
  firstResponderResign();
  // Mirrors continuePressed: the project panel fades in from 0 and slides back to x = 0, and the
  // confirmation panel fades out and moves one width to the right.
  m_step = 0;
  halvery::setViewAlpha(m_step1View, 0.0);
  halvery::animateViewAlpha(m_step1View, 1.0, kSlideMs);
  halvery::animateViewAlpha(m_step2View, 0.0, kSlideMs);
  slideView(m_step1View, 0);
  slideView(m_step2View, width());
  setTitleText(QStringLiteral("Hire"));
}

// ----- the confirmation step

void HVCreateBookingViewController::sendICAPressed() {
  m_sendICA = true;
  drawICAChoice();
}

void HVCreateBookingViewController::dontSendICAPressed() {
  m_sendICA = false;
  drawICAChoice();
}

// The two buttons always take opposite styles, so exactly one looks selected.
void HVCreateBookingViewController::drawICAChoice() {
  styleChoice(m_sendICAButton, m_sendICA);
  styleChoice(m_dontSendICAButton, !m_sendICA);
}

void HVCreateBookingViewController::confirmPressed() {
  // Card errors keep the form on the confirmation step.
  const QStringList messages = validateStep2();
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  firstResponderResign();
  // Both paths end at the same alert; the ICA path goes through the sheet's agree button first.
  if (m_sendICA) {
    showICAView();
  } else {
    showConfirmationAlert();
  }
}

void HVCreateBookingViewController::showICAView() {
  // With no logged-in user, the agreement gets an empty name.
  const HVUser* me = loginModel() ? loginModel()->loggedInUser().get() : nullptr;
  using halvery::DateFunctions::DateStyle;
  const QString today =
      halvery::DateFunctions::formatDateStyle(halvery::DateFunctions::nowSeconds(), DateStyle::Long);
  // An empty string when no due date is chosen.
  const QString due = dueDate() ? halvery::DateFunctions::formatDateStyle(
                                      halvery::DateFunctions::secondsSince1970(*dueDate()), DateStyle::Long)
                                : QString();
  // Filled from today's date, the user's name, the description, the amount as a whole number and
  // the due date; the remaining values are fixed here.
  m_icaView->setAgreementText(icaStringWithCreationDate(today, me ? me->fullName : QString(), QString(),
                                                        m_descriptionView->text(), QString::number(amount()),
                                                        due, QStringLiteral("Two Weeks")));
  m_icaView->showSheet();
}

void HVCreateBookingViewController::icaAgreePressed() {
  // The sheet stays up under the alert.
  showConfirmationAlert();
}

void HVCreateBookingViewController::icaCancelPressed() {
  // Cancel only hides the sheet; the form stays on the confirmation step with its choice.
  m_icaView->hideSheet();
}

void HVCreateBookingViewController::showConfirmationAlert() {
  // Parented to the window, with a Cancel button and a single "Hire" button.
  auto* alert = new halvery::AlertView(
      QString(), projects::hireConfirmationMessage(m_userInfo ? m_userInfo->fullName : QString()), nullptr,
      QStringLiteral("Cancel"), {QStringLiteral("Hire")}, window());
  // Matched by title, so only "Hire" creates the booking and Cancel does nothing.
  alert->setClickHandler(this, [this, alert](qint64 index) {
    if (alert->buttonTitleAtIndex(index) == QLatin1String("Hire")) createBooking();
  });
  alert->show();
}

void HVCreateBookingViewController::createBooking() {
  // The overlay goes up first; every path ends either at finishHire or at stopAnimatingProgress.
  beginAnimatingProgress();
  // No card is asked for, so an empty token goes on.
  if (!shouldShowCCFields()) {
    finishHire(QString());
    return;
  }
  QPointer<HVCreateBookingViewController> self(this);
  // A token failure shows the error and takes the overlay down.
  getCardToken([self](const halvery::CardTokenResult& result) {
    if (!self) return;
    if (!result.token) {
      // The form stays on the confirmation step with its texts.
      auto* alert = new halvery::AlertView(QStringLiteral("Error"), result.error, nullptr,
                                           QStringLiteral("OK"), {}, self->window());
      alert->show();
      self->stopAnimatingProgress();
      return;
    }
    self->finishHire(result.token->tokenId);
  });
}

void HVCreateBookingViewController::finishHire(const QString& token) {
  // Without a delegate nothing is sent; only the overlay is taken down.
  HVCreateBookingViewControllerDelegate* delegate = m_delegate.get();
  if (!delegate) {
    stopAnimatingProgress();
    return;
  }
  // A refusal stops this form's overlay through the delegate; a hire taken pops the form.
  delegate->createBookingViewControllerDidFinishWithUser(m_userInfo, m_titleField->text(), amount(),
                                                         dueDate().value_or(QDateTime()),
                                                         m_descriptionView->text(), token, m_sendICA);
}
