// The sign-in screen's frame: building the panels, the flips between them,
// the back button, field navigation and the keyboard, and e-mail sign-in.
// Sign-up and LinkedIn live in the two files beside this one.

#include "accounts/LoginViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include "accounts/AccountFormRules.h"
#include "accounts/FormViews.h"
#include "accounts/ProfileMedia.h"
#include "accounts/SignInLogic.h"
#include "accounts/WaitWithWayOut.h"
#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVIndustryPickerBand.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewTransition.h"
#include "platform/system/Log.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormNavigator.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/KeyboardToolbar.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"

namespace {

// The same identifier registers the factory and becomes the screen's object name.
const QString kIdentifier = QStringLiteral("LoginViewController");

}  // namespace

void LoginViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  storyboard.registerScreen(kIdentifier, [](HVContext& context) { return new LoginViewController(context); });
}

halvery::OAuth2Client::Application LoginViewController::linkedInApplication(
    const halvery::Settings& settings) {
  // Brace initialisation fills the Application members in their declared order: authorization URL,
  // token URL, redirect URL, client ID, client secret, the scope list and a final name string.
  return {settings.linkedInAuthorizationURL,
          settings.linkedInTokenURL,
          settings.linkedInRedirectURL,
          settings.linkedInClientID,
          settings.linkedInClientSecret,
          {QStringLiteral("r_basicprofile"), QStringLiteral("r_fullprofile"),
           QStringLiteral("r_emailaddress"), QStringLiteral("r_contactinfo"), QStringLiteral("r_network")},
          QStringLiteral("LinkedInAccessToken")};
}

LoginViewController::LoginViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {
  setObjectName(kIdentifier);
}

void LoginViewController::setDelegate(LoginViewControllerDelegate* delegate) {
  m_delegate.set(delegate);
}

int LoginViewController::step() const {
  return m_backTag;
}

// ----- loading

void LoginViewController::viewDidLoad() {
  HVViewController::viewDidLoad();
  // The frame has to be built first: reloadCategories below uses the industry picker that
  // buildToolbar makes.
  buildFrame();

  // Made here, on the main thread, where all of its answers arrive.
  m_linkedInClient =
      new halvery::OAuth2Client(linkedInApplication(context().settings), context().keychain, nullptr, this);
  // A granted token goes to linkedInTokenReceived and a failure to linkedInFailed; a cancellation
  // is only logged.
  connect(m_linkedInClient, &halvery::OAuth2Client::granted, this,
          &LoginViewController::linkedInTokenReceived);
  connect(m_linkedInClient, &halvery::OAuth2Client::failed, this, &LoginViewController::linkedInFailed);
  connect(m_linkedInClient, &halvery::OAuth2Client::cancelled, this, [] {
    qCInfo(halvery::lcAccounts).noquote() << QStringLiteral("Authorization was cancelled by user");
  });
  connect(m_linkedInClient, &halvery::OAuth2Client::openInBrowserFailed, this, [this](const QUrl& url) {
    // The address is one long word: it is shown in lines at its parameters,
    // and copied whole for pasting.
    const QString address = url.toString(QUrl::FullyEncoded);
    // The clipboard gets the unbroken encoded address before the copy used for display is split
    // into lines.
    QApplication::clipboard()->setText(address);
    QString shown = address;
    // Example: "path?a=1&b=2" is shown as "path?", then "a=1", then "&b=2" on separate lines; each
    // encoded space also ends a line, and the next line is indented by two spaces.
    shown.replace(u'?', QStringLiteral("?\r"))
        .replace(u'&', QStringLiteral("\r&"))
        .replace(QStringLiteral("%20"), QStringLiteral("%20\r  "));
    // The alert has no delegate and a single OK button, and is parented to the window holding this
    // screen.
    auto* alert = new halvery::AlertView(
        QStringLiteral("LinkedIn"),
        QStringLiteral("No web browser could be opened. To sign in with LinkedIn, open this address (it is "
                       "copied, ready to paste) in a browser on this computer:\r\r%1")
            .arg(shown),
        nullptr, QStringLiteral("OK"), {}, window());
    alert->show();
  });

  reloadCategories();
}

LoginViewController::~LoginViewController() {
  // The selector loses its delegate so that it never calls back into a destroyed screen; when it
  // is already gone or is not an HVSchoolSelectorView the cast gives null and nothing happens.
  if (auto* selector = dynamic_cast<HVSchoolSelectorView*>(m_educationSelector.data()))
    selector->setDelegate(nullptr);
}

void LoginViewController::reloadCategories() {
  // The categories are copied only when both the model and its list exist, otherwise the old list
  // is kept; the picker reloads in either case.
  if (loginModel() && loginModel()->workCategories()) m_categories = *loginModel()->workCategories();
  m_industryPicker->reloadAllComponents();
}

void LoginViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  halvery::Keyboard* keyboard = halvery::Keyboard::of(this);
  // UniqueConnection keeps repeated appearances from adding a second connection, which would run
  // each handler twice.
  connect(keyboard, &halvery::Keyboard::willShow, this, &LoginViewController::keyboardDidShow,
          Qt::UniqueConnection);
  connect(keyboard, &halvery::Keyboard::willHide, this, &LoginViewController::keyboardDidHide,
          Qt::UniqueConnection);
}

void LoginViewController::viewDidDisappear(bool animated) {
  HVViewController::viewDidDisappear(animated);
  // A screen that is not shown hears nothing of the keyboard.
  halvery::Keyboard::of(this)->disconnect(this);
}

QWidget* LoginViewController::makePanel() {
  // Each panel fills the flip view and starts hidden; flip shows one and hides the one before it.
  auto* panel = new accounts::MapBackgroundView(m_flipView);
  panel->setGeometry(m_flipView->rect());
  panel->hide();
  return panel;
}

halvery::FormTextField* LoginViewController::makeField(QWidget* container, int tag,
                                                       const QString& placeholder, int y) {
  halvery::FormTextField* field = accounts::makeFormField(container, tag, placeholder, this);
  // Fields default to 44 high at the given y; the sign-in fields are resized to 50 afterwards.
  field->setGeometry(0, y, 280, 44);
  return field;
}

QPushButton* LoginViewController::makeButton(QWidget* container, const QString& title, const QRect& frame,
                                             bool green) {
  return accounts::makeFormButton(container, title, frame, green);
}

void LoginViewController::buildFrame() {
  auto* background = new accounts::MapBackgroundView(this);
  background->setGeometry(rect());
  background->lower();

  m_flipView = new QWidget(this);
  m_flipView->setGeometry(rect());

  // Every field pointer is set by these builders, and styleFields needs all of them before it
  // collects them into m_allFields.
  buildLoginPanel();
  buildStepOnePanel();
  buildDemanderStepTwoPanel();
  buildProviderStepTwoPanel();
  buildProviderStepThreePanel();

  m_titleLabel = new QLabel(QStringLiteral("Sign In"), m_flipView);
  m_titleLabel->setGeometry(50, 20, 220, 44);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_titleLabel->setStyleSheet(QStringLiteral("color:#1f2a24;"));

  // The pager has three pages and stays hidden until a sign-up flip shows it.
  m_pager = new halvery::PageControl(m_flipView);
  m_pager->setGeometry(100, 536, 120, 20);
  m_pager->setNumberOfPages(3);
  m_pager->setPageIndicatorTintColor(halveryGreenColourWithAlpha(0.25));
  m_pager->setCurrentPageIndicatorTintColor(halveryGreenColourWithAlpha(1.0));
  m_pager->hide();

  m_backButton = accounts::makeBackButton(this);
  connect(m_backButton, &QPushButton::clicked, this, &LoginViewController::backPressed);
  // backPressed asks this object first; when end() returns true the press is used up and no flip
  // happens.
  m_wait = new accounts::WaitWithWayOut(*this, m_backButton);

  buildLinkedInOptions();
  // The toolbar step has to come before styleFields, which hands m_navigator to the fields and
  // sets the picker view as their input view.
  buildToolbar();
  styleFields();

  m_educationSelector = accounts::addSchoolSelector(context(), this, QRect(0, 20, 320, height()), this);

  // The screen opens on the sign-in panel.
  m_loginView->show();
  // stackUnder keeps the title label drawn above the panel; flip does the same for every panel it
  // shows.
  m_loginView->stackUnder(m_titleLabel);
  m_currentPanel = m_loginView;
  // A pitch recorded at sign-up uses the camera's low quality.
  m_mediaChooser = new accounts::ProfileMediaChooser(this, halvery::ImagePicker::VideoQuality{});
  connect(m_mediaChooser, &accounts::ProfileMediaChooser::photoChosen, this,
          &LoginViewController::setPhotoData);
  connect(m_mediaChooser, &accounts::ProfileMediaChooser::videoChosen, this,
          &LoginViewController::setVideoData);
}

void LoginViewController::buildLoginPanel() {
  m_loginView = makePanel();

  m_loginFieldsView = new QWidget(m_loginView);
  // The 101 px height holds two 50 px fields with a 1 px gap, the password field starting at y 51.
  m_loginFieldsView->setGeometry(20, 236, 280, 101);
  m_loginEmailField = makeField(m_loginFieldsView, 1, QStringLiteral("Email"), 0);
  m_loginEmailField->setGeometry(0, 0, 280, 50);
  // The account signed in here last: its e-mail stays when it signs out or its session ends.
  if (HVLoginModel* session = loginModel())
    m_loginEmailField->setText(session->getCachedLoginInfo().value(QStringLiteral("Email")));
  m_loginPasswordField = makeField(m_loginFieldsView, 2, QStringLiteral("Password"), 51);
  m_loginPasswordField->setGeometry(0, 51, 280, 50);
  m_loginPasswordField->setEchoMode(QLineEdit::Password);
  // The rect is kept so that keyboardDidHide can animate the fields back to where they started.
  m_originalLoginFieldsRect = m_loginFieldsView->geometry();

  // The logo sits centred in the room above the e-mail field.
  auto* logo = new QLabel(m_loginView);
  logo->setPixmap(halvery::bundlePixmap(QStringLiteral("HV-Logo"), QSize(114, 102)));
  // Example: with the fields at top 236 the room is QRect(0, 64, 320, 172), whose centre is (159,
  // 149), so the 114 x 102 logo goes to (102, 98).
  const QRect above(0, 64, 320, m_originalLoginFieldsRect.top() - 64);
  logo->setGeometry(QRect(QPoint(0, 0), QSize(114, 102)).translated(above.center() - QPoint(57, 51)));
  m_logoView = logo;

  m_loginButton = makeButton(m_loginView, QStringLiteral("Sign In"), QRect(20, 352, 280, 44), true);
  m_loginButton->setFont(halvery::appFont(5, 16));
  connect(m_loginButton, &QPushButton::clicked, this, &LoginViewController::loginPressed);

  m_signupButton = makeButton(m_loginView, QStringLiteral("Sign Up"), QRect(20, 404, 280, 44), false);
  m_signupButton->setFont(halvery::appFont(1, 16));
  // This replaces the style from makeFormButton: a 10% green fill, full green text and no border.
  m_signupButton->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:%2; border:none; }")
                                    .arg(styleSheetColour(halveryGreenColourWithAlpha(0.1)),
                                         styleSheetColour(halveryGreenColourWithAlpha(1.0))));
  connect(m_signupButton, &QPushButton::clicked, this, &LoginViewController::signupPressed);

  m_linkedInLoginButton =
      makeButton(m_loginView, QStringLiteral("Sign In with LinkedIn"), QRect(20, 476, 280, 44), false);
  m_linkedInLoginButton->setIcon(
      QIcon(halvery::bundlePixmap(QStringLiteral("LinkedIn-Icon"), QSize(20, 20))));
  m_linkedInLoginButton->setIconSize(QSize(20, 20));
  connect(m_linkedInLoginButton, &QPushButton::clicked, this,
          &LoginViewController::signInWithLinkedInPressed);
}

void LoginViewController::buildToolbar() {
  // Each panel's fields are walked in the order of their tags; Next on the
  // sign-in password signs in.
  m_navigator = new halvery::FormNavigator(
      this, {[this]() -> QWidget* { return m_firstResponder; }, [this] { firstResponderResign(); }});
  // The chains come from a callback, so m_allFields is read when the navigator asks for them,
  // after styleFields has filled it.
  m_navigator->setChains([this] { return halvery::FormNavigator::chainsByTag(m_allFields); });
  m_navigator->setActionAfterLast(m_loginPasswordField, [this] { login(); });
  m_toolbar = m_navigator->toolbar();

  const halvery::PickerBand band = makeIndustryPickerBand(
      this, m_categories, 18, [this](int row) { industryPickerDidSelectRow(row); },
      [this] {
        // The picker shows the demander's category while the demander industry field is being
        // edited, and the provider's in every other case.
        return m_firstResponder == m_demanderIndustryField ? m_demanderCategory : m_providerCategory;
      });
  m_industryPickerView = band.view;
  m_industryPicker = band.picker;
  m_industryPicker->reportsTouchOnSelectedRow = true;
}

void LoginViewController::styleFields() {
  // All 23 form fields from the four panels, sign-in included; this list is also what the
  // navigator's chains are built from.
  m_allFields = {m_demanderFirstNameField,
                 m_demanderLastNameField,
                 m_demanderZipField,
                 m_demanderCompanyField,
                 m_demanderCompanyDescriptionField,
                 m_demanderIndustryField,
                 m_providerFirstNameField,
                 m_providerLastNameField,
                 m_providerZipField,
                 m_providerIndustryField,
                 m_providerSkillsField,
                 m_providerHourlyRateField,
                 m_providerExperienceField,
                 m_providerYearsExperienceField,
                 m_providerTaglineField,
                 m_providerEducationField,
                 m_providerPortfolioField,
                 m_providerSummaryField,
                 m_emailField,
                 m_passwordField,
                 m_confirmPasswordField,
                 m_loginEmailField,
                 m_loginPasswordField};
  m_noSpaceTextFields = {m_emailField, m_demanderFirstNameField, m_demanderLastNameField, m_passwordField,
                         m_confirmPasswordField};
  m_onlyNumberTextFields = {m_providerZipField, m_demanderZipField, m_providerHourlyRateField,
                            m_providerYearsExperienceField};
  // The common setup runs first; the blank and digit rules below are then set on their subsets.
  accounts::setUpFormFields(m_allFields, m_navigator);
  for (halvery::FormTextField* field : m_noSpaceTextFields)
    field->setInputRule(accounts::InputRule::NoBlanks);
  for (halvery::FormTextField* field : m_onlyNumberTextFields)
    field->setInputRule(accounts::InputRule::DigitsOnly);
  // The industry fields are filled by the picker only.
  accounts::makeChoiceFields({m_demanderIndustryField, m_providerIndustryField, m_providerEducationField});
  for (halvery::FormTextField* field : {m_demanderIndustryField, m_providerIndustryField})
    halvery::Keyboard::setInputView(field, m_industryPickerView);
}

// ----- flips

void LoginViewController::flip(bool forward, const FlipTarget& target, int endTag, bool closeKeyboard,
                               std::function<void()> afterwards) {
  // The keyboard closes before the animation starts, while the old panel is still shown.
  if (closeKeyboard) firstResponderResign();
  // The completion may run after the screen is gone; the QPointer lets it return without touching
  // freed memory.
  QPointer<LoginViewController> self(this);
  halvery::transitionWithView(
      m_flipView, forward ? halvery::ViewTransition::FlipFromRight : halvery::ViewTransition::FlipFromLeft,
      kFlipDurationMs,
      [this, target] {
        // The old panel is hidden only when it differs from the target, so flipping to the panel
        // already shown leaves it visible.
        if (m_currentPanel && m_currentPanel != target.panel) m_currentPanel->hide();
        target.panel->show();
        target.panel->stackUnder(m_titleLabel);
        m_currentPanel = target.panel;
        // Each optional is applied only when set, so nullopt keeps the current title or pager
        // state; backToSignupStepOne, for example, keeps the title and pager visibility but sets
        // three pages, page 0.
        if (target.title) m_titleLabel->setText(*target.title);
        if (target.pagerShown) m_pager->setVisible(*target.pagerShown);
        if (target.page) m_pager->setCurrentPage(*target.page);
        if (target.pages) m_pager->setNumberOfPages(*target.pages);
      },
      [self, endTag, afterwards = std::move(afterwards)] {
        if (!self) return;
        // The step changes only when the animation ends, so a back press during a flip acts on the
        // step being left.
        self->m_backTag = endTag;
        if (afterwards) afterwards();
      });
}

void LoginViewController::signupPressed() {
  // Sign-up shows step one with the title "Sign Up" and the pager visible at page 0 of 3.
  flip(true, {m_signupStepOneView, QStringLiteral("Sign Up"), true, 3, 0}, StepOne, true);
}

void LoginViewController::backToSignupStepOne() {
  flip(false, {m_signupStepOneView, std::nullopt, std::nullopt, 3, 0}, StepOne, true);
}

void LoginViewController::backToSignupStepTwoProvider() {
  // Only the page changes, to 1; the page count and title stay as they are.
  flip(false, {m_providerStepTwoView, std::nullopt, std::nullopt, std::nullopt, 1}, StepTwo, true);
}

void LoginViewController::backToLogin() {
  QPointer<LoginViewController> self(this);
  // Once the flip has ended, the LinkedIn token and user info are dropped, every field is cleared
  // and the LinkedIn completion buttons are shown again.
  flip(false, {m_loginView, QStringLiteral("Sign In"), false, std::nullopt, std::nullopt}, SignIn, true,
       [self] {
         if (!self) return;
         self->m_linkedInAccessToken.reset();
         self->m_linkedInUserInfo.reset();
         self->clearAllFields();
         self->showCompleteWithLinkedInButtons();
       });
}

void LoginViewController::backPressed() {
  // While a request is waiting, ending the wait is all a back press does.
  if (m_wait->end()) return;
  switch (m_backTag) {
    case SignIn:
      if (halvery::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
      break;
    case StepOne:
      backToLogin();
      break;
    case StepTwo:
      // With LinkedIn user info present, back from step two goes straight to sign-in rather than
      // to step one.
      if (m_linkedInUserInfo) {
        backToLogin();
      } else {
        backToSignupStepOne();
      }
      break;
    case StepThree:
      backToSignupStepTwoProvider();
      break;
    default:
      break;
  }
}

// ----- fields and the keyboard

void LoginViewController::textFieldDidBeginEditing(halvery::TextField* textField) {
  auto* field = qobject_cast<halvery::FormTextField*>(textField);
  if (!field) return;
  m_firstResponder = field;
  if (field == m_providerEducationField) {
    firstResponderResign();
    // The field gives up focus at once, and the selector opens on the next turn of the event loop
    // through the zero-delay timer.
    QTimer::singleShot(0, this, &LoginViewController::showSchoolSelector);
    return;
  }
  // While it is edited the hourly rate shows a "$" prefix; textFieldDidEndEditing puts a blank
  // left view back when it ends empty.
  if (field == m_providerHourlyRateField) field->setLeftLabel(QStringLiteral("$"), 15);
  if (field == m_providerIndustryField || field == m_demanderIndustryField) {
    // The categories may have arrived after the screen was made.
    if (m_categories.isEmpty()) reloadCategories();
    // The field shows what the wheel shows from the start, as the post form's does.
    if (field->text().isEmpty()) industryPickerDidSelectRow(m_industryPicker->selectedRow());
  }
}

void LoginViewController::textFieldDidEndEditing(halvery::TextField* textField) {
  if (textField == m_providerHourlyRateField && textField->text().isEmpty())
    m_providerHourlyRateField->setBlankLeftView(5);
}

bool LoginViewController::textFieldShouldChangeCharacters(halvery::TextField* textField, int, int,
                                                          const QString& replacement) {
  // Only the replacement text is checked; the position and length of the change are ignored.
  return accounts::formFieldAccepts(textField, replacement);
}

bool LoginViewController::textFieldShouldReturn(halvery::TextField*) {
  // Return closes the keyboard and lets the field handle the key.
  firstResponderResign();
  return true;
}

void LoginViewController::nextPressed() {
  m_navigator->next();
}

void LoginViewController::previousPressed() {
  m_navigator->previous();
}

void LoginViewController::donePressed() {
  m_navigator->done();
}

void LoginViewController::firstResponderResign() {
  // Only a field that is being edited resigns, but the insets of all three scroll views are reset
  // every time.
  if (m_firstResponder && m_firstResponder->isEditing()) m_firstResponder->resignFirstResponder();
  for (halvery::ScrollView* scroll :
       {m_demanderScrollView, m_providerStepTwoScrollView, m_providerStepThreeScrollView}) {
    scroll->setContentInset(QMargins(0, 0, 0, 0));
  }
}

void LoginViewController::keyboardDidShow(const halvery::KeyboardNotification& info) {
  halvery::FormTextField* field = m_firstResponder;
  if (!field) return;
  const int keyboardHeight = info.endFrame.height();
  if (m_demanderScrollView->isAncestorOf(field)) {
    // The bottom inset of the scroll view holding the field grows by the keyboard height, so its
    // lower fields can be scrolled above the keyboard.
    m_demanderScrollView->setContentInset(QMargins(0, 0, 0, keyboardHeight));
  } else if (m_providerStepThreeScrollView->isAncestorOf(field)) {
    m_providerStepThreeScrollView->setContentInset(QMargins(0, 0, 0, keyboardHeight));
  } else if (m_providerStepTwoScrollView->isAncestorOf(field)) {
    // Step two's inset is set only while it is zero, so a later show with another keyboard height
    // keeps the first value.
    if (m_providerStepTwoScrollView->contentInset().bottom() == 0)
      m_providerStepTwoScrollView->setContentInset(QMargins(0, 0, 0, keyboardHeight));
  }
  // The keyboard shows the field above itself once this answer is given.
  if (field->parentWidget() != m_loginFieldsView) return;

  // The keyboard frame arrives in window coordinates and is mapped into this screen's coordinates.
  const int keyboardTop = mapFrom(window(), info.endFrame.topLeft()).y();
  const QRect fields = m_loginFieldsView->geometry();
  // Example: fields at y 236 and 101 high end at 337; with the keyboard top at 300 they move by
  // 300 - 5 - 337 = -42, up to y 194, leaving 5 px above the keyboard.
  const int fieldsBottom = m_loginFieldsView->parentWidget()->mapTo(this, QPoint(0, fields.bottom() + 1)).y();
  // When the fields already end above the keyboard, nothing moves.
  if (fieldsBottom <= keyboardTop) return;
  const QRect raised = fields.translated(0, keyboardTop - 5 - fieldsBottom);
  // The animation is a child of the fields view and deletes itself when it stops, using the
  // keyboard's own duration and curve.
  auto* animation = new QPropertyAnimation(m_loginFieldsView, "geometry", m_loginFieldsView);
  animation->setDuration(halvery::Animations::duration(info.animationDurationMs));
  animation->setEasingCurve(info.animationCurve);
  animation->setEndValue(raised);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoginViewController::keyboardDidHide(const halvery::KeyboardNotification& info) {
  // Only a sign-in field being edited makes the fields go back down; fields on the other panels
  // were never moved.
  if (!m_firstResponder || m_firstResponder->parentWidget() != m_loginFieldsView) return;
  auto* animation = new QPropertyAnimation(m_loginFieldsView, "geometry", m_loginFieldsView);
  animation->setDuration(halvery::Animations::duration(info.animationDurationMs));
  animation->setEasingCurve(info.animationCurve);
  animation->setEndValue(m_originalLoginFieldsRect);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ----- e-mail sign-in

void LoginViewController::loginPressed() {
  login();
}

QStringList LoginViewController::validateLogin() const {
  return accounts::validateLogin(m_loginEmailField->text(), m_loginPasswordField->text());
}

void LoginViewController::login() {
  const QStringList messages = validateLogin();
  if (!messages.isEmpty()) {
    // Any message stops the sign-in; the request is never sent.
    displayErrors(messages);
    return;
  }
  HVNetworkHandler* handler = context().handler;
  // With no network handler, sign-in quietly does nothing.
  if (!handler) return;
  firstResponderResign();
  // The reply handler keeps the values that were sent, so editing the fields while waiting changes
  // nothing.
  const QString email = m_loginEmailField->text();
  const QString password = m_loginPasswordField->text();
  handler->send(
      HVUserSignIn{email, password},
      m_wait->begin<HVUserSignIn>(whileShown<HVUserSignIn>(
          *this, [email, password](LoginViewController& self, const std::optional<HVSignedIn>& signedIn) {
            // An unreadable reply has already shown its error here; a missing login model also
            // stops without telling the delegate.
            if (!signedInOrShowError(signedIn) || !self.loginModel()) return;
            // The guard checks that the screen still exists after the model has taken the sign-in,
            // before the delegate is told.
            QPointer<LoginViewController> guard(&self);
            self.loginModel()->loggedInSuccessfullyWithUserInfo(*signedIn,
                                                                accounts::emailLoginInfo(email, password));
            if (guard) guard->tellDelegateFinishedLogin();
          })));
}

bool LoginViewController::waiting() const {
  return m_wait->waiting();
}

bool LoginViewController::signedInOrShowError(const std::optional<HVSignedIn>& signedIn) {
  // An empty reply becomes a single kUnreadableSignInReply message; the result says whether a
  // reply was present.
  if (!signedIn) displayErrors(QStringList{accounts::kUnreadableSignInReply});
  return signedIn.has_value();
}

void LoginViewController::tellDelegateFinishedLogin() {
  // With no delegate set, nothing is called.
  if (LoginViewControllerDelegate* delegate = m_delegate.get()) delegate->loginViewControllerFinishedLogin();
}

void LoginViewController::alertViewClickedButtonAtIndex(halvery::AlertView* alertView, qint64 buttonIndex) {
  // Any button not titled "Cancel" counts as finishing; a null alert does nothing.
  if (alertView && alertView->buttonTitleAtIndex(buttonIndex) != QLatin1String("Cancel"))
    tellDelegateFinishedLogin();
}
