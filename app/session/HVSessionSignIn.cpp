#include "app/session/HVSessionSignIn.h"

#include <QJsonDocument>
#include <QPointer>

#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/screens/NavigationController.h"
#include "platform/storage/KeychainStore.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Log.h"
#include "platform/widgets/AlertView.h"

namespace {

const QString kAccountType = QStringLiteral("AccountType");
const QString kEmail = QStringLiteral("Email");
const QString kPassword = QStringLiteral("Password");
const QString kLinkedInUserToken = QStringLiteral("LinkedInUserToken");
const QString kSessionEndedMessage = QStringLiteral("Your session has ended. Please sign in again.");
const QString kStoredSignInRefusedMessage =
    QStringLiteral("Your saved sign-in was not accepted. Please sign in again.");

// The backend turned down what the stored sign-in holds (a password changed
// elsewhere, a LinkedIn sign-in that expired), as against a sign-in it could not
// take now (too many tries, a server fault) or that it never heard.
bool refusesCredentials(const HVRequestError& error) {
  return error.failure == HVFailure::Refused && error.status >= 400 && error.status < 500 &&
         error.status != 408 && error.status != 429;
}

}  // namespace

void HVSessionSignIn::setSignedIn(const std::shared_ptr<HVUser>& user) {
  m_loggedInUser = user;
  m_loggedIn = user != nullptr;
}

void HVSessionSignIn::forget(const HVSessionListener* listener) {
  if (m_delegate && static_cast<const HVSessionListener*>(m_delegate) == listener) m_delegate = nullptr;
}

void HVSessionSignIn::attemptLoginWithCompletionHandler(std::function<void(bool loggedIn)> completion) {
  HVLoginInfo loginInfo = getCachedLoginInfo();
  if (m_context.defaults && !m_context.defaults->boolForKey(HVLoginModel::kHasLaunchedKey)) {
    // Credentials left behind by an earlier installation are not used.
    cacheLoginInfo({});
    m_context.defaults->setBool(HVLoginModel::kHasLaunchedKey, true);
    m_context.defaults->sync();
    loginInfo.clear();
  }

  QPointer<HVSessionSignIn> self(this);
  const QString accountType = loginInfo.value(kAccountType);
  auto onSignIn = [self, loginInfo, completion](const HVOutcome<HVSignInReply::Result>& outcome) {
    if (self) self->handleStartupSignInReply(outcome, loginInfo, completion);
  };
  if (accountType == u"HV") {
    m_loggingIn = true;
    m_context.handler->send(HVUserSignIn{loginInfo.value(kEmail), loginInfo.value(kPassword)}, onSignIn);
  } else if (accountType == u"LI") {
    m_loggingIn = true;
    m_context.handler->send(HVUserLinkedInSignIn{loginInfo.value(kLinkedInUserToken)}, onSignIn);
  } else {
    m_context.handler->send(HVGetInfo{}, [self, completion](const HVOutcome<HVGetInfo::Result>& outcome) {
      if (!self) return;
      self->m_loggingIn = false;
      self->m_startupSignInUnanswered = !outcome && outcome.error().gotNoAnswer();
      if (completion) completion(self->m_loggedIn);
      if (!self) return;
      if (!outcome) {
        qCWarning(halvery::lcSession).noquote()
            << QStringLiteral("errors getting info: %1").arg(errorText(outcome.errors()));
      } else {
        self->storeCategories(*outcome);
      }
    });
  }
}

void HVSessionSignIn::handleStartupSignInReply(const HVOutcome<HVSignInReply::Result>& outcome,
                                               const HVLoginInfo& stored,
                                               const std::function<void(bool)>& completion) {
  m_loggingIn = false;
  m_startupSignInUnanswered = !outcome && outcome.error().gotNoAnswer();
  if (!outcome) {
    qCWarning(halvery::lcSession).noquote()
        << QStringLiteral("errors signing in: %1").arg(errorText(outcome.errors()));
    // Sent again at every start, a refused password would lock the account: it
    // goes (the e-mail stays for the sign-in screen) and the person is told once.
    // Otherwise the stored credentials stay, to be tried again when the backend
    // can be reached.
    const bool refused = refusesCredentials(outcome.error());
    if (refused) {
      const QString email = stored.value(kAccountType) == u"HV" ? stored.value(kEmail) : QString();
      cacheLoginInfo(email.isEmpty() ? HVLoginInfo() : HVLoginInfo{{kEmail, email}});
    }
    QPointer<HVSessionSignIn> self(this);
    if (completion) completion(m_loggedIn);
    if (self && refused) askToSignInAgain(kStoredSignInRefusedMessage);
    return;
  }
  HVLoginInfo loginInfo;
  if (stored.value(kAccountType) == u"HV") {
    loginInfo = {{kAccountType, QStringLiteral("HV")},
                 {kEmail, stored.value(kEmail)},
                 {kPassword, stored.value(kPassword)}};
  } else {
    loginInfo = {{kAccountType, QStringLiteral("LI")},
                 {kLinkedInUserToken, stored.value(kLinkedInUserToken)}};
  }
  const std::optional<HVSignedIn>& signedIn = *outcome;
  if (!signedIn) {
    // A user the backend could not name would send user 0 with every request: not signed in, and
    // the stored credentials stay for the next attempt.
    qCWarning(halvery::lcSession).noquote() << QStringLiteral("errors signing in: the reply holds no user");
    if (completion) completion(m_loggedIn);
    return;
  }
  const std::optional<HVWorkCategoryList> categories = signedIn->categories;
  m_session.loggedInSuccessfullyWithUserInfo(*signedIn, loginInfo);
  QPointer<HVSessionSignIn> self(this);
  if (completion) completion(m_loggedIn);
  if (self) storeCategories(categories);
}

void HVSessionSignIn::storeCategories(const std::optional<HVWorkCategoryList>& categories) {
  m_session.setWorkCategories(m_session.getWorkCategoriesWithInfo(categories));
}

void HVSessionSignIn::writeToken(const QString& deviceToken, const std::shared_ptr<HVUser>& user) {
  if (!user || deviceToken.isEmpty() || deviceToken == user->deviceToken) return;
  m_context.handler->send(
      HVUserSetDeviceToken{hvCredentialsOf(*user), deviceToken}, [](const HVOutcome<HVNoResult>& outcome) {
        if (!outcome)
          qCWarning(halvery::lcSession).noquote()
              << QStringLiteral("errors setting the device token: %1").arg(errorText(outcome.errors()));
      });
}

void HVSessionSignIn::logoutWithCompletionHandler(HVRequestCompletion<HVUserLogout> completion) {
  if (!m_loggedInUser) return;
  const QString token = m_loggedInUser->userToken;
  m_signingOut = token;
  QPointer<HVSessionSignIn> self(this);
  m_context.handler->send(HVUserLogout{}, [self, token, completion](const HVOutcome<HVNoResult>& outcome) {
    if (self && self->m_signingOut == token) self->m_signingOut.clear();
    if (completion) completion(outcome);
    // A session that has ended already was signed out when the backend said so
    // (sessionEnded); other failures (no answer, a refusal) leave the user signed in.
    if (!self || !outcome || !self->m_loggedInUser || self->m_loggedInUser->userToken != token) return;
    self->signOut();
    // The screen that asked may have stopped waiting (Back): the session is gone all the
    // same, so no screen of it stays open.
    if (self) self->backToStart();
  });
}

void HVSessionSignIn::backToStart() {
  if (HVNavigation* navigation = m_context.navigation) {
    if (halvery::NavigationController* stack = navigation->navigationController())
      stack->popToRootViewControllerAnimated(false);
  }
}

void HVSessionSignIn::signOut() {
  QString email = getCachedLoginInfo().value(kEmail);
  if (email.isEmpty() && m_loggedInUser) email = m_loggedInUser->userEmail;
  m_session.resetState();
  if (!email.isEmpty()) cacheLoginInfo({{kEmail, email}});
  if (m_delegate) m_delegate->userLoggedOut();
}

void HVSessionSignIn::sessionEnded(const QString& token) {
  // Every request sent with the ended session is refused: only the first refusal of
  // the session held now ends it, and later ones find another session or none.
  if (token.isEmpty() || !m_loggedInUser || m_loggedInUser->userToken != token) return;
  const bool signingOut = m_signingOut == token;
  qCInfo(halvery::lcSession).noquote() << QStringLiteral("the backend has ended the session");
  QPointer<HVSessionSignIn> self(this);
  signOut();
  if (!self) return;
  backToStart();
  // A sign-out on its way ends as it would have; anything else is told once.
  if (self && !signingOut) askToSignInAgain(kSessionEndedMessage);
}

void HVSessionSignIn::askToSignInAgain(const QString& message) {
  auto* alert =
      new halvery::AlertView(QString(), message, nullptr, QStringLiteral("OK"), {QStringLiteral("Sign In")});
  alert->setClickHandler(this, [this, alert](qint64 index) {
    if (alert->buttonTitleAtIndex(index) != u"Sign In") return;
    if (HVNavigation* navigation = m_context.navigation) navigation->showLogin();
  });
  alert->show();
}

HVLoginInfo HVSessionSignIn::getCachedLoginInfo() const {
  if (!m_context.keychain) return {};
  const std::optional<QByteArray> data = m_context.keychain->data(HVLoginModel::kLoginInfoKey);
  if (!data) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(*data);
  if (!doc.isObject()) return {};
  HVLoginInfo info;
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.value().isString()) info.insert(it.key(), it.value().toString());
  }
  return info;
}

void HVSessionSignIn::cacheLoginInfo(const HVLoginInfo& loginInfo) {
  if (!m_context.keychain) return;
  QJsonObject object;
  for (auto it = loginInfo.begin(); it != loginInfo.end(); ++it) object.insert(it.key(), it.value());
  if (!m_context.keychain->setData(HVLoginModel::kLoginInfoKey,
                                   QJsonDocument(object).toJson(QJsonDocument::Compact))) {
    qCWarning(halvery::lcSession).noquote() << QStringLiteral("the login info could not be stored");
  }
}
