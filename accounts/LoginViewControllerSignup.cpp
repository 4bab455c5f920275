// The sign-in screen's sign-up: the steps' panels, the photo and video, the
// industry and school, each step's check and the e-mail sign-up request.

#include <QLabel>
#include <QPushButton>

#include "accounts/AccountFormRules.h"
#include "accounts/FormViews.h"
#include "accounts/LoginViewController.h"
#include "accounts/ProfileMedia.h"
#include "accounts/SignInLogic.h"
#include "accounts/WaitWithWayOut.h"
#include "accounts/ZipCheck.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/maps/LocationManager.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/ScrollView.h"

namespace {

// Fields stack at a base y plus n times this step: on step one the e-mail, password and
// confirmation fields land at y 220, 265 and 310, and on the provider's second step at 0, 45 and
// 90.
constexpr int kFieldStep = 45;  // a 44-point field and a 1-point gap

}  // namespace

// ----- building

QPushButton* LoginViewController::makeCompleteWithLinkedInButton(QWidget* content) {
  // At the top of its step's form, scrolling with it.
  QPushButton* button =
      makeButton(content, QStringLiteral("Complete with LinkedIn"), QRect(0, 0, 280, 40), false);
  // The icon comes from the bundle at 20 by 20 points on the 280 by 40 button, which the caller
  // places at the top of its scrolling content.
  button->setIcon(QIcon(halvery::bundlePixmap(QStringLiteral("LinkedIn-Icon"), QSize(20, 20))));
  // Each button made here, on either role's panel, leads to the same handler, and the caller
  // starts its fields at kLinkedInRoom so they sit below it.
  connect(button, &QPushButton::clicked, this, &LoginViewController::completeWithLinkedInPressed);
  return button;
}

// The first step is shared by both roles: the photo, the e-mail and both passwords, then two role
// buttons that each record the role and submit the step, so the panel needs no separate Next
// button.
void LoginViewController::buildStepOnePanel() {
  m_signupStepOneView = makePanel();

  // Clicking opens the photo sheet through photoPressed; setPhotoData later shows the chosen
  // picture in place of the caption, and clearAllFields puts the caption back.
  m_photoUploadButton = new accounts::ProfilePhotoButton(
      m_signupStepOneView, {QStringLiteral("UPLOAD\rPROFILE PHOTO"), /*plusSize=*/60, /*captionSize=*/16});
  m_photoUploadButton->setGeometry(95, 76, 130, 126);
  m_photoUploadButton->setStyleSheet(
      QStringLiteral("QPushButton { background:rgba(255,255,255,0.3); border:1px solid white; }"));
  connect(m_photoUploadButton, &QPushButton::clicked, this, &LoginViewController::photoPressed);

  m_emailField = makeField(m_signupStepOneView, 1, QStringLiteral("Email"), 220);
  m_passwordField = makeField(m_signupStepOneView, 2, QStringLiteral("Password"), 220 + kFieldStep);
  m_passwordField->setEchoMode(QLineEdit::Password);
  m_confirmPasswordField =
      makeField(m_signupStepOneView, 3, QStringLiteral("Confirm Password"), 220 + 2 * kFieldStep);
  m_confirmPasswordField->setEchoMode(QLineEdit::Password);
  // The three fields move to x 20 and keep the y that makeField gave them, which lines them up
  // with the later steps' scroll views, which also start at x 20.
  for (halvery::FormTextField* field : {m_emailField, m_passwordField, m_confirmPasswordField})
    field->move(20, field->y());

  // The role buttons sit side by side: 20 plus 137 plus a 6-point gap puts the second at x 163, so
  // it ends at x 300, the same right edge as the 280-wide fields that start at x 20.
  m_lookingToHireButton =
      makeButton(m_signupStepOneView, QStringLiteral("Looking to Hire"), QRect(20, 376, 137, 44), true);
  connect(m_lookingToHireButton, &QPushButton::clicked, this, &LoginViewController::lookingToHirePressed);
  m_lookingToWorkButton =
      makeButton(m_signupStepOneView, QStringLiteral("Looking to Work"), QRect(163, 376, 137, 44), true);
  connect(m_lookingToWorkButton, &QPushButton::clicked, this, &LoginViewController::lookingToWorkPressed);
}

// The demander's form scrolls in a 280 by 458 view at (20, 70); its content holds the LinkedIn
// button, six fields from kLinkedInRoom down, and the Complete Profile button.
void LoginViewController::buildDemanderStepTwoPanel() {
  m_demanderStepTwoView = makePanel();
  m_demanderScrollView = accounts::makeFormScrollView(m_demanderStepTwoView, QRect(20, 70, 280, 458));
  QWidget* content = m_demanderScrollView->contentView();
  m_demanderCompleteWithLinkedInButton = makeCompleteWithLinkedInButton(content);
  const int top = kLinkedInRoom;
  m_demanderFirstNameField = makeField(content, 1, QStringLiteral("First Name"), top);
  m_demanderLastNameField = makeField(content, 2, QStringLiteral("Last Name"), top + kFieldStep);
  m_demanderZipField = makeField(content, 3, QStringLiteral("ZIP"), top + 2 * kFieldStep);
  m_demanderCompanyField = makeField(content, 4, QStringLiteral("Company"), top + 3 * kFieldStep);
  m_demanderCompanyDescriptionField =
      makeField(content, 5, QStringLiteral("Company Description"), top + 4 * kFieldStep);
  m_demanderIndustryField = makeField(content, 6, QStringLiteral("Industry"), top + 5 * kFieldStep);
  // The button sits 10 points below the sixth field's slot, at kLinkedInRoom + 280.
  m_demanderCompleteProfileButton = makeButton(content, QStringLiteral("Complete Profile"),
                                               QRect(0, top + 6 * kFieldStep + 10, 280, 44), true);
  connect(m_demanderCompleteProfileButton, &QPushButton::clicked, this,
          &LoginViewController::demanderCompleteProfilePressed);
  // The content height is the button's last row plus one, plus a 5-point margin. QRect::bottom()
  // is y + height - 1, so with T for kLinkedInRoom a 44-tall button from T + 280 has bottom() T +
  // 323, and the height comes to T + 329.
  m_demanderScrollView->setContentSize(
      QSize(280, m_demanderCompleteProfileButton->geometry().bottom() + 1 + 5));
}

// The provider's second step has no LinkedIn button, so its fields start at y 0, and the video
// button and Continue follow them in the same scroll view.
void LoginViewController::buildProviderStepTwoPanel() {
  m_providerStepTwoView = makePanel();
  m_providerStepTwoScrollView = accounts::makeFormScrollView(m_providerStepTwoView, QRect(20, 70, 280, 458));
  QWidget* content = m_providerStepTwoScrollView->contentView();
  m_providerFirstNameField = makeField(content, 1, QStringLiteral("First Name"), 0);
  m_providerLastNameField = makeField(content, 2, QStringLiteral("Last Name"), kFieldStep);
  m_providerZipField = makeField(content, 3, QStringLiteral("ZIP"), 2 * kFieldStep);

  m_videoUploadButton = new QPushButton(content);
  // At 3 * 45 + 10 = 145 and 96 tall, the video button has bottom() 240.
  m_videoUploadButton->setGeometry(0, 3 * kFieldStep + 10, 280, 96);
  m_videoUploadButton->setCursor(Qt::PointingHandCursor);
  m_videoUploadButton->setAccessibleName(QStringLiteral("Video Pitch"));
  m_videoUploadButton->setText(QStringLiteral("+ UPLOAD\n22 SECOND VIDEO PITCH"));
  m_videoUploadButton->setFont(halvery::appFont(0, 16));
  m_videoUploadButton->setStyleSheet(QStringLiteral(
      "QPushButton { background:rgba(255,255,255,0.3); border:1px solid white; color:#7d8782; }"));
  connect(m_videoUploadButton, &QPushButton::clicked, this, &LoginViewController::videoPressed);
  // The info button is created after the video button, so it stacks above it at its top right. It
  // starts at x 252 and is 22 wide, so it ends at 274, 6 points inside the 280-wide button, and it
  // sits 6 points below the button's top.
  m_videoInfoButton = accounts::makeInfoButton(content, QRect(252, m_videoUploadButton->y() + 6, 22, 22));
  connect(m_videoInfoButton, &QPushButton::clicked, this, &LoginViewController::displayVideoInfo);

  // Continue starts 11 past bottom(), which leaves a 10-point gap and puts it at y 251; the
  // content height then comes to 294 + 1 + 5 = 300.
  m_providerContinueButton =
      makeButton(content, QStringLiteral("Continue"),
                 QRect(0, m_videoUploadButton->geometry().bottom() + 11, 280, 44), true);
  connect(m_providerContinueButton, &QPushButton::clicked, this,
          &LoginViewController::providerContinuePressed);
  m_providerStepTwoScrollView->setContentSize(
      QSize(280, m_providerContinueButton->geometry().bottom() + 1 + 5));
}

// The provider's last step holds nine fields below the LinkedIn button; the last three are
// labelled optional, and validateSignupStepThreeProvider checks none of them.
void LoginViewController::buildProviderStepThreePanel() {
  m_providerStepThreeView = makePanel();
  m_providerStepThreeScrollView =
      accounts::makeFormScrollView(m_providerStepThreeView, QRect(20, 70, 280, 458));
  QWidget* content = m_providerStepThreeScrollView->contentView();
  m_providerCompleteWithLinkedInButton = makeCompleteWithLinkedInButton(content);
  const int top = kLinkedInRoom;
  m_providerIndustryField = makeField(content, 1, QStringLiteral("Industry"), top);
  m_providerSkillsField = makeField(content, 2, QStringLiteral("Skills"), top + kFieldStep);
  m_providerHourlyRateField = makeField(content, 3, QStringLiteral("Hourly Rate"), top + 2 * kFieldStep);
  m_providerExperienceField = makeField(content, 4, QStringLiteral("Experience"), top + 3 * kFieldStep);
  m_providerYearsExperienceField =
      makeField(content, 5, QStringLiteral("Years in Industry"), top + 4 * kFieldStep);
  m_providerTaglineField = makeField(content, 6, QStringLiteral("Tagline"), top + 5 * kFieldStep);
  // This field's text comes from the school selector's choice, and currentForm passes on
  // m_selectedSchool rather than this text.
  m_providerEducationField =
      makeField(content, 7, QStringLiteral("Education (optional)"), top + 6 * kFieldStep);
  m_providerPortfolioField =
      makeField(content, 8, QStringLiteral("Portfolio Link (optional)"), top + 7 * kFieldStep);
  m_providerSummaryField = makeField(content, 9, QStringLiteral("Summary (optional)"), top + 8 * kFieldStep);
  // The info button sits inside the Hourly Rate field, 11 points down its 44-point height, so the
  // 22-point button is centred: 11 + 22 + 11 = 44.
  m_hourlyRateInfoButton = accounts::makeInfoButton(content, QRect(252, top + 2 * kFieldStep + 11, 22, 22));
  connect(m_hourlyRateInfoButton, &QPushButton::clicked, this, &LoginViewController::displayHourlyRateInfo);
  // At kLinkedInRoom + 9 * 45 + 10 = kLinkedInRoom + 415, 10 points below the ninth field's slot.
  m_providerCompleteProfileButton = makeButton(content, QStringLiteral("Complete Profile"),
                                               QRect(0, top + 9 * kFieldStep + 10, 280, 44), true);
  connect(m_providerCompleteProfileButton, &QPushButton::clicked, this,
          &LoginViewController::providerCompleteProfilePressed);
  m_providerStepThreeScrollView->setContentSize(
      QSize(280, m_providerCompleteProfileButton->geometry().bottom() + 1 + 5));
}

// The JPEG bytes are what step one's photo check counts and what finishSignup uploads; the image
// is only what the button displays.
void LoginViewController::setPhotoData(const QByteArray& jpeg, const QImage& shown) {
  m_photoData = jpeg;
  m_photoUploadButton->showPhoto(shown);
}

// ----- photo, video and the notices

void LoginViewController::photoPressed() {
  // The chooser shows its sheet and returns at once; any chosen photo arrives later through its
  // signal, not from this call.
  m_mediaChooser->showImagePickerOptions();
}

void LoginViewController::videoPressed() {
  m_mediaChooser->showVideoPickerOptions();
}

void LoginViewController::displayVideoInfo() {
  accounts::displayVideoInfo();
}

void LoginViewController::displayHourlyRateInfo() {
  // SignUp selects the sign-up wording and the left-aligned layout of the notice.
  accounts::displayHourlyRateInfo(accounts::RateNotice::SignUp);
}

// ----- industry and school

void LoginViewController::industryPickerDidSelectRow(int row) {
  // The row indexes m_categories, and a row outside that range changes nothing.
  if (row < 0 || row >= m_categories.size()) return;
  const std::shared_ptr<HVWorkCategory>& category = m_categories.at(row);
  // One picker serves both Industry fields: the focused field decides whose category is set, and
  // with neither focused the choice is dropped. The sign-up parameters use the category object,
  // not this text.
  if (m_firstResponder == m_providerIndustryField) {
    m_providerCategory = category;
    m_providerIndustryField->setText(category->categoryName);
  } else if (m_firstResponder == m_demanderIndustryField) {
    m_demanderCategory = category;
    m_demanderIndustryField->setText(category->categoryName);
  }
}

void LoginViewController::showSchoolSelector() {
  accounts::showSchoolSelector(m_educationSelector);
}

void LoginViewController::schoolSelectorDidSelectSchool(HVSchoolSelectorView* selector,
                                                        std::shared_ptr<HVSchool> school) {
  // A null school clears the Education text; in every case the selector closes and focus is given
  // up.
  m_selectedSchool = std::move(school);
  m_providerEducationField->setText(m_selectedSchool ? m_selectedSchool->schoolName : QString());
  if (selector) selector->hideSelector();
  firstResponderResign();
}

// Cancelling keeps any earlier school and its text; only the selector closes.
void LoginViewController::schoolSelectorDidCancel(HVSchoolSelectorView* selector) {
  if (selector) selector->hideSelector();
  firstResponderResign();
}

// ----- steps

accounts::SignupForm LoginViewController::currentForm() const {
  // Snapshots both roles' fields whatever the role, so each validator and signupParameters read
  // one struct. Photo and video count only as present or absent, and the Education text is left
  // out because the selected school stands for it.
  accounts::SignupForm form;
  form.email = m_emailField->text();
  form.password = m_passwordField->text();
  form.confirmPassword = m_confirmPasswordField->text();
  form.hasPhoto = !m_photoData.isEmpty();
  form.wantsToBeProvider = m_wantsToBeProvider;
  form.demanderFirstName = m_demanderFirstNameField->text();
  form.demanderLastName = m_demanderLastNameField->text();
  form.demanderZip = m_demanderZipField->text();
  form.demanderCompany = m_demanderCompanyField->text();
  form.demanderCompanyDescription = m_demanderCompanyDescriptionField->text();
  form.demanderIndustry = m_demanderIndustryField->text();
  form.providerFirstName = m_providerFirstNameField->text();
  form.providerLastName = m_providerLastNameField->text();
  form.providerZip = m_providerZipField->text();
  form.hasVideo = !m_videoData.isEmpty();
  form.providerIndustry = m_providerIndustryField->text();
  form.skills = m_providerSkillsField->text();
  form.hourlyRate = m_providerHourlyRateField->text();
  form.experience = m_providerExperienceField->text();
  form.yearsExperience = m_providerYearsExperienceField->text();
  form.tagline = m_providerTaglineField->text();
  form.portfolio = m_providerPortfolioField->text();
  form.summary = m_providerSummaryField->text();
  form.demanderCategory = m_demanderCategory;
  form.providerCategory = m_providerCategory;
  form.school = m_selectedSchool;
  return form;
}

void LoginViewController::lookingToHirePressed() {
  m_wantsToBeProvider = false;
  completedSignupStepOne();
}

void LoginViewController::lookingToWorkPressed() {
  m_wantsToBeProvider = true;
  completedSignupStepOne();
}

void LoginViewController::demanderCompleteProfilePressed() {
  completedSignupStepTwoDemander();
}

void LoginViewController::providerContinuePressed() {
  completedSignupStepTwoProvider();
}

void LoginViewController::providerCompleteProfilePressed() {
  completedSignupStepThreeProvider();
}

// Each step's handler keeps the same order: give up focus, read and check the form, and either
// show all messages at once and stay on the panel, or move on.
void LoginViewController::completedSignupStepOne() {
  firstResponderResign();
  const QStringList messages = accounts::validateSignupStepOne(currentForm());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // The role chosen by the button decides which second-step panel is flipped in.
  if (m_wantsToBeProvider) {
    flip(true, {m_providerStepTwoView, std::nullopt, std::nullopt, 3, 1}, StepTwo, true);
  } else {
    flip(true, {m_demanderStepTwoView, std::nullopt, std::nullopt, 2, 1}, StepTwo, true);
  }
}

void LoginViewController::completedSignupStepTwoDemander() {
  firstResponderResign();
  const QStringList messages = accounts::validateSignupStepTwoDemander(currentForm());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // For a demander the second step is the last, so the sign-up request goes out only after the ZIP
  // passes checkZipThen.
  checkZipThen(m_demanderZipField->text(), [this] { signup(); });
}

void LoginViewController::completedSignupStepTwoProvider() {
  firstResponderResign();
  const QStringList messages = accounts::validateSignupStepTwoProvider(currentForm());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // A provider's ZIP is checked before step three opens, so a bad ZIP is reported while its field
  // is still on screen.
  checkZipThen(m_providerZipField->text(), [this] {
    flip(true, {m_providerStepThreeView, std::nullopt, std::nullopt, std::nullopt, 2}, StepThree, true);
  });
}

void LoginViewController::completedSignupStepThreeProvider() {
  firstResponderResign();
  const QStringList messages = accounts::validateSignupStepThreeProvider(currentForm());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // There is no ZIP check here, because the provider's ZIP was checked before this panel opened.
  signup();
}

void LoginViewController::checkZipThen(const QString& zip, std::function<void()> then) {
  // Progress shows while the check runs and stops when it answers. `then` runs only when the
  // answer holds no problem; a non-empty problem is shown instead. If the controller is gone by
  // then, the QPointer makes the callback return before touching it.
  beginAnimatingProgress();
  QPointer<LoginViewController> self(this);
  accounts::checkZipCode(context().geocoder, zip, this,
                         [self, then = std::move(then)](const QString& problem) {
                           if (!self) return;
                           self->stopAnimatingProgress();
                           if (!problem.isEmpty()) {
                             displayErrors(QStringList{problem});
                             return;
                           }
                           then();
                         });
}

QString LoginViewController::locationMode() const {
  // Without a location manager the status counts as NotDetermined, so a mode is still derived and
  // sent.
  const int status = context().locationManager ? context().locationManager->authorizationStatus()
                                               : halvery::LocationManager::NotDetermined;
  return accounts::locationModeForAuthorizationStatus(status);
}

void LoginViewController::signup() {
  // A LinkedIn token kept from earlier in the flow sends the whole sign-up through LinkedIn
  // instead.
  if (m_linkedInAccessToken) {
    signUpWithLinkedIn();
    return;
  }
  HVNetworkHandler* handler = context().handler;
  // With no network handler, nothing is sent and no message is shown.
  if (!handler) return;
  const accounts::SignupForm form = currentForm();
  // An empty token makes signupEnded store e-mail credentials, and m_wait->begin receives that
  // completion for the request.
  handler->send(HVUserSignup{accounts::signupParameters(form, m_wantsToBeProvider, locationMode())},
                m_wait->begin<HVUserSignup>(signupEnded(QString())));
}

HVRequestCompletion<HVUserSignup> LoginViewController::signupEnded(const QString& linkedInToken) {
  // The credentials are read now, when the request is sent, and captured in the completion, so
  // edits made while waiting do not change what is stored or retried.
  const QString email = m_emailField->text();
  const QString password = m_passwordField->text();
  const HVLoginInfo loginInfo = linkedInToken.isEmpty() ? accounts::emailLoginInfo(email, password)
                                                        : accounts::linkedInLoginInfo(linkedInToken);
  // whileShown wraps the success path, and finishSignup runs only when signedInOrShowError accepts
  // the reply.
  HVRequestCompletion<HVUserSignup> ended = whileShown<HVUserSignup>(
      *this, [loginInfo](LoginViewController& self, const std::optional<HVSignedIn>& signedIn) {
        if (signedInOrShowError(signedIn)) self.finishSignup(*signedIn, loginInfo);
      });
  // Only the retry needs the controller itself; every other outcome, and a refusal that arrives
  // after the controller is gone, goes straight to `ended`.
  return [self = QPointer<LoginViewController>(this), loginInfo,
          ended](HVOutcome<HVUserSignup::Result>&& outcome) {
    // An earlier attempt whose answer was not waited for may have made the account.
    if (self && !outcome && accounts::refusedAsTaken(outcome.error())) {
      self->signInToTakenAccount(loginInfo, outcome, ended);
      return;
    }
    ended(std::move(outcome));
  };
}

// Signs in with the credentials the sign-up used. If that fails or its reply holds no user,
// `refused` gets the sign-up's own refusal, so the user sees the sign-up's error rather than the
// sign-in's.
void LoginViewController::signInToTakenAccount(const HVLoginInfo& loginInfo,
                                               const HVOutcome<HVSignInReply::Result>& refusal,
                                               const HVRequestCompletion<HVUserSignup>& refused) {
  HVNetworkHandler* handler = context().handler;
  // The refusal is handed on as a copy: the completion takes its outcome to keep.
  if (!handler) {
    refused(HVOutcome<HVSignInReply::Result>(refusal));
    return;
  }
  const HVRequestCompletion<HVUserSignIn> signedIn =
      [self = QPointer<LoginViewController>(this), loginInfo, refusal,
       refused](const HVOutcome<HVSignInReply::Result>& outcome) {
        // If the controller is gone by the time of the reply, nothing happens, not even the
        // refusal.
        if (!self) return;
        // A reply without errors but with no user also counts as a failure here.
        if (!outcome || !*outcome) {
          refused(HVOutcome<HVSignInReply::Result>(refusal));
          return;
        }
        // The same loginInfo goes on, so what is stored matches the credentials that just worked.
        self->finishSignup(**outcome, loginInfo);
      };
  // By the kind of account, as the start-up sign-in goes; the sign-in types all answer as a sign-up does.
  if (loginInfo.value(QStringLiteral("AccountType")) == QLatin1String("LI")) {
    handler->send(HVUserLinkedInSignIn{loginInfo.value(QStringLiteral("LinkedInUserToken"))},
                  m_wait->begin<HVUserLinkedInSignIn>(signedIn));
  } else {
    handler->send(
        HVUserSignIn{loginInfo.value(QStringLiteral("Email")), loginInfo.value(QStringLiteral("Password"))},
        m_wait->begin<HVUserSignIn>(signedIn));
  }
}

void LoginViewController::finishSignup(const HVSignedIn& signedIn, const HVLoginInfo& loginInfo) {
  // The welcome alert shows before the session is checked, so it appears even when no login model
  // is there to install the user.
  m_welcomeAlert = new halvery::AlertView(
      QString(), QStringLiteral("Congratulations, and welcome to Halvery! Your account is now active."), this,
      QString(), {QStringLiteral("OK")}, window());
  m_welcomeAlert->show();
  HVLoginModel* session = loginModel();
  if (!session) return;
  session->loggedInSuccessfullyWithUserInfo(signedIn, loginInfo);
  // Both go out for the user just installed, a LinkedIn account's photo too:
  // LinkedIn brings none here.
  if (!m_videoData.isEmpty()) session->uploadVideoWithDataToPost(m_videoData);
  if (!m_photoData.isEmpty()) session->uploadPhotoWithDataToPost(m_photoData);
}

void LoginViewController::clearAllFields() {
  // Every registered field is emptied first, then the selections that live outside any field's
  // text.
  for (halvery::FormTextField* field : m_allFields) field->setText(QString());
  m_demanderCategory.reset();
  m_providerCategory.reset();
  m_selectedSchool.reset();
  // The photo and pitch go with the form, so that no later sign-up uploads what it does not show.
  m_photoData.clear();
  m_videoData.clear();
  // The photo button returns to its caption to match the cleared photo data.
  m_photoUploadButton->showEmptyTitle();
}
