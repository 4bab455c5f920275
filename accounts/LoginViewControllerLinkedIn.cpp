// The sign-in screen's LinkedIn flows: signing in with a registered LinkedIn
// account, starting a sign-up from a LinkedIn profile, and completing an
// e-mail sign-up with one.

#include <QLabel>
#include <QPushButton>

#include "accounts/AccountFormRules.h"
#include "accounts/LinkedInProfileData.h"
#include "accounts/LoginViewController.h"
#include "accounts/SignInLogic.h"
#include "accounts/WaitWithWayOut.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/system/Log.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"

// Builds the role overlay once: a 55% black layer holding a white 260 by 220 box, whose buttons
// carry tags 1 (hire), 2 (work) and 0 (cancel), both as a property and in the call each one makes.
void LoginViewController::buildLinkedInOptions() {
  m_linkedInSignupOptionsView = new QWidget(this);
  // The size is taken from rect() at build time and is not updated here afterwards.
  m_linkedInSignupOptionsView->setGeometry(rect());
  m_linkedInSignupOptionsView->setAttribute(Qt::WA_StyledBackground);
  m_linkedInSignupOptionsView->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.55);"));

  auto* box = new QWidget(m_linkedInSignupOptionsView);
  box->setGeometry(30, 170, 260, 220);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("background:white;"));

  m_linkedInSignupOptionsTitleLabel = new QLabel(QStringLiteral("Sign up with LinkedIn as"), box);
  m_linkedInSignupOptionsTitleLabel->setGeometry(10, 14, 240, 36);
  m_linkedInSignupOptionsTitleLabel->setAlignment(Qt::AlignCenter);
  m_linkedInSignupOptionsTitleLabel->setFont(halvery::appFont(0, 16));
  m_linkedInSignupOptionsTitleLabel->setStyleSheet(QStringLiteral("color:#1f2a24; background:transparent;"));

  m_linkedInHireButton = makeButton(box, QStringLiteral("Looking to Hire"), QRect(20, 60, 220, 44), true);
  m_linkedInHireButton->setProperty("tag", 1);
  connect(m_linkedInHireButton, &QPushButton::clicked, this, [this] { linkedInSignupOptionPressed(1); });
  m_linkedInWorkButton = makeButton(box, QStringLiteral("Looking to Work"), QRect(20, 112, 220, 44), true);
  m_linkedInWorkButton->setProperty("tag", 2);
  connect(m_linkedInWorkButton, &QPushButton::clicked, this, [this] { linkedInSignupOptionPressed(2); });
  m_linkedInOptionsCancelButton = makeButton(box, QStringLiteral("Cancel"), QRect(20, 164, 220, 40), false);
  m_linkedInOptionsCancelButton->setProperty("tag", 0);
  connect(m_linkedInOptionsCancelButton, &QPushButton::clicked, this,
          [this] { linkedInSignupOptionPressed(0); });

  // Starts transparent; showLinkedInSignupOptions raises it and fades it in.
  halvery::setViewAlpha(m_linkedInSignupOptionsView, 0.0);
}

// ----- getting a token

void LoginViewController::signInWithLinkedInPressed() {
  getLinkedInToken(LinkedInFlow::SignIn);
}

void LoginViewController::completeWithLinkedInPressed() {
  getLinkedInToken(LinkedInFlow::Complete);
}

void LoginViewController::getLinkedInToken(LinkedInFlow flow) {
  if (!m_linkedInClient) return;
  const halvery::Settings& settings = context().settings;
  if (settings.linkedInClientID.isEmpty() || settings.linkedInClientSecret.isEmpty() ||
      settings.linkedInRedirectURL.isEmpty()) {
    auto* alert = new halvery::AlertView(
        QStringLiteral("LinkedIn"),
        QStringLiteral("Sign-in with LinkedIn is not set up on this computer: its client identifier, "
                       "secret and redirect address are missing from the settings."),
        nullptr, QStringLiteral("OK"), {}, window());
    alert->show();
    return;
  }
  // The flow is stored before authorize, so that linkedInTokenReceived and linkedInFailed, which
  // run later, branch on the flow that asked.
  m_linkedInFlow = flow;
  m_linkedInClient->authorize();
}

void LoginViewController::linkedInFailed(halvery::OAuth2Client::Stage stage, const QString& error) {
  // Failures only log: a failed authorization code in either flow, otherwise a failed token
  // request worded by flow. Nothing is reset, so the screen stays where it was.
  if (stage == halvery::OAuth2Client::Stage::AuthorizationCode) {
    qCWarning(halvery::lcAccounts).noquote() << QStringLiteral("Authorization failed %1").arg(error);
  } else if (m_linkedInFlow == LinkedInFlow::SignIn) {
    qCWarning(halvery::lcAccounts).noquote() << QStringLiteral("Quering accessToken failed %1").arg(error);
  } else {
    qCWarning(halvery::lcAccounts).noquote() << QStringLiteral("Querying accessToken failed %1").arg(error);
  }
}

void LoginViewController::linkedInTokenReceived(const QString& accessToken) {
  if (m_linkedInFlow == LinkedInFlow::SignIn) {
    checkBackendForLinkedInUser(accessToken);
    return;
  }
  // The completion can run after the screen is gone, so it holds a QPointer and checks it first.
  QPointer<LoginViewController> self(this);
  checkLinkedInUserWithAccessToken(accessToken, [self, accessToken](const HVLinkedInCheck& check) {
    if (!self) return;
    // A LinkedIn member already registered cannot complete a new sign-up; the token and profile
    // are not stored.
    if (check.registered) {
      auto* alert = new halvery::AlertView(QString(), QStringLiteral("User already exists"), nullptr,
                                           QStringLiteral("OK"), {}, self->window());
      alert->show();
      return;
    }
    self->m_linkedInAccessToken = accessToken;
    self->m_linkedInUserInfo = check.profile;
    // The completing flow keeps the role the e-mail sign-up already chose.
    self->m_linkedInWantsToBeProvider = self->m_wantsToBeProvider;
    // Passes false for overrideStepOneFields here, where the user has already typed step one; the
    // role overlay path passes true.
    self->fillFieldsWithLinkedInInfo(check.profile, false);
  });
}

void LoginViewController::checkLinkedInUserWithAccessToken(
    const QString& accessToken, std::function<void(const HVLinkedInCheck& check)> completion) {
  HVNetworkHandler* handler = context().handler;
  // Without a network handler nothing is sent and the completion never runs, so the caller gets no
  // answer.
  if (!handler) return;
  // The completion is wrapped by whileShown and then by m_wait->begin; an empty optional shows the
  // unreadable-reply error and skips the completion.
  handler->send(HVUserCheckLinkedInUser{accessToken},
                m_wait->begin<HVUserCheckLinkedInUser>(whileShown<HVUserCheckLinkedInUser>(
                    *this, [completion = std::move(completion)](LoginViewController&,
                                                                const std::optional<HVLinkedInCheck>& check) {
                      if (!check) {
                        displayErrors(QStringList{accounts::kUnreadableSignInReply});
                        return;
                      }
                      completion(*check);
                    })));
}

void LoginViewController::checkBackendForLinkedInUser(const QString& accessToken) {
  QPointer<LoginViewController> self(this);
  checkLinkedInUserWithAccessToken(accessToken, [self, accessToken](const HVLinkedInCheck& check) {
    if (!self) return;
    // The token is stored before the branch, so it is still there for the LinkedIn sign-up the
    // role overlay leads to.
    self->m_linkedInAccessToken = accessToken;
    // The backend does not know this LinkedIn user: the role overlay opens, with the profile kept
    // for filling the forms after the choice.
    if (!check.registered) {
      self->m_linkedInUserInfo = check.profile;
      self->showLinkedInSignupOptions();
      return;
    }
    const std::optional<HVSignedIn>& signedIn = check.member;
    // Registered, but the reply holds no user: the token is dropped and the unreadable-reply error
    // is shown.
    if (!signedIn) {
      self->m_linkedInAccessToken.reset();
      displayErrors(QStringList{accounts::kUnreadableSignInReply});
      return;
    }
    // Without a login model the token stays stored and nobody is signed in.
    if (!self->loginModel()) return;
    self->loginModel()->loggedInSuccessfullyWithUserInfo(*signedIn, accounts::linkedInLoginInfo(accessToken));
    // self is checked again after the model call, so the delegate is told only if the screen still
    // exists.
    if (self) self->tellDelegateFinishedLogin();
  });
}

// ----- the role choice of a new LinkedIn account

void LoginViewController::showLinkedInSignupOptions() {
  // Raised so the overlay sits above its sibling panels before it fades in.
  m_linkedInSignupOptionsView->raise();
  halvery::animateViewAlpha(m_linkedInSignupOptionsView, 1.0, kOptionsFadeMs);
}

void LoginViewController::hideLinkedInSignupOptions() {
  halvery::animateViewAlpha(m_linkedInSignupOptionsView, 0.0, kOptionsFadeMs);
}

void LoginViewController::linkedInSignupOptionPressed(int tag) {
  if (tag == 1 || tag == 2) {
    linkedInUserWantsToBeProvider(tag == 2);
  } else {
    // Closed without a role: no LinkedIn sign-up is under way, so a later sign-up goes by e-mail.
    m_linkedInAccessToken.reset();
    m_linkedInUserInfo.reset();
  }
  hideLinkedInSignupOptions();
}

void LoginViewController::linkedInUserWantsToBeProvider(bool provider) {
  m_linkedInWantsToBeProvider = provider;
  // Fills with overrideStepOneFields true, after the flag is set, so the profile's names go to the
  // chosen role's fields.
  if (m_linkedInUserInfo) fillFieldsWithLinkedInInfo(*m_linkedInUserInfo, true);
  // A token is already held, so the complete-with-LinkedIn buttons are hidden and their forms
  // shifted up.
  hideCompleteWithLinkedInButtons();
  // Step one (password and photo) is skipped; the pager keeps its visibility.
  if (provider) {
    // Talent flips to page 2 of 3 and a client to page 2 of 2, both ending on StepTwo.
    flip(true, {m_providerStepTwoView, std::nullopt, std::nullopt, 3, 2}, StepTwo, false);
  } else {
    flip(true, {m_demanderStepTwoView, std::nullopt, std::nullopt, 2, 2}, StepTwo, false);
  }
}

namespace {

// A filled-in text shows from its start.
void showFilled(halvery::FormTextField* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

}  // namespace

void LoginViewController::fillFieldsWithLinkedInInfo(const HVLinkedInProfile& info,
                                                     bool overrideStepOneFields) {
  m_linkedInUserInfo = info;
  const accounts::LinkedInFormFill fill =
      accounts::linkedInFormFill(info, m_linkedInWantsToBeProvider, overrideStepOneFields);
  // Only the values the fill gives are written; every other field keeps its text.
  if (fill.email) showFilled(m_emailField, *fill.email);
  // Names go to the fields of the role the LinkedIn sign-up takes, so m_linkedInWantsToBeProvider
  // must be set before this call.
  halvery::FormTextField* firstName =
      m_linkedInWantsToBeProvider ? m_providerFirstNameField : m_demanderFirstNameField;
  halvery::FormTextField* lastName =
      m_linkedInWantsToBeProvider ? m_providerLastNameField : m_demanderLastNameField;
  if (fill.firstName) showFilled(firstName, *fill.firstName);
  if (fill.lastName) showFilled(lastName, *fill.lastName);
  if (fill.tagline) showFilled(m_providerTaglineField, *fill.tagline);
  if (fill.experience) showFilled(m_providerExperienceField, *fill.experience);
  if (fill.hourlyRate) {
    showFilled(m_providerHourlyRateField, *fill.hourlyRate);
    // The rate field gets a $ label on its left, added only when the profile supplies a rate.
    m_providerHourlyRateField->setLeftLabel(QStringLiteral("$"), 15);
  }
  if (fill.summary) showFilled(m_providerSummaryField, *fill.summary);
}

namespace {

// Everything of a form below its top button moves by `by`, and the form's length with it.
void shiftFormBelow(halvery::ScrollView* scroll, const QWidget* button, int by) {
  // Every direct widget child of the content view except the button moves. With by = -45, a field
  // at y 145 moves to 100, and a content height of 600 becomes 555.
  for (QObject* child : scroll->contentView()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget != button) widget->move(widget->x(), widget->y() + by);
  }
  const QSize size = scroll->contentSize();
  scroll->setContentSize(QSize(size.width(), size.height() + by));
}

}  // namespace

void LoginViewController::hideCompleteWithLinkedInButtons() {
  // The buttons hide on every call, but the forms shift only on the first call after a show.
  m_demanderCompleteWithLinkedInButton->hide();
  m_providerCompleteWithLinkedInButton->hide();
  if (m_completeWithLinkedInButtonsHidden) return;
  m_completeWithLinkedInButtonsHidden = true;
  // Each form takes the room its button leaves.
  shiftFormBelow(m_providerStepThreeScrollView, m_providerCompleteWithLinkedInButton, -kLinkedInRoom);
  shiftFormBelow(m_demanderScrollView, m_demanderCompleteWithLinkedInButton, -kLinkedInRoom);
}

void LoginViewController::showCompleteWithLinkedInButtons() {
  m_demanderCompleteWithLinkedInButton->show();
  m_providerCompleteWithLinkedInButton->show();
  if (!m_completeWithLinkedInButtonsHidden) return;
  m_completeWithLinkedInButtonsHidden = false;
  shiftFormBelow(m_providerStepThreeScrollView, m_providerCompleteWithLinkedInButton, kLinkedInRoom);
  shiftFormBelow(m_demanderScrollView, m_demanderCompleteWithLinkedInButton, kLinkedInRoom);
}

// ----- the LinkedIn sign-up

void LoginViewController::signUpWithLinkedIn() {
  HVNetworkHandler* handler = context().handler;
  if (!handler) return;
  // With no token or profile stored, an empty token or identifier is sent.
  const QString token = m_linkedInAccessToken.value_or(QString());
  const QString linkedInID = m_linkedInUserInfo ? m_linkedInUserInfo->linkedInID : QString();
  // The role comes from m_linkedInWantsToBeProvider, and signupEnded gets the same token, so the
  // new account signs in through LinkedIn.
  handler->send(HVUserLinkedInSignup{accounts::linkedInSignupParameters(
                    currentForm(), m_linkedInWantsToBeProvider, token, linkedInID, locationMode())},
                m_wait->begin<HVUserLinkedInSignup>(signupEnded(token)));
}
