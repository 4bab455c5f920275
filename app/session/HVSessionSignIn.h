#pragma once
// The session's sign-in: the start-up sign-in with the stored credentials,
// sign-out, the end of a session that the backend no longer holds, the
// credentials in the keychain store and the push device token.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/HVLoginModel.h"
#include "app/requests/HVAccountRequests.h"
#include "app/session/HVSessionArea.h"

class HVSessionSignIn : public HVSessionArea {
 public:
  using HVSessionArea::HVSessionArea;

  void attemptLoginWithCompletionHandler(std::function<void(bool loggedIn)> completion);
  void logoutWithCompletionHandler(HVRequestCompletion<HVUserLogout> completion);
  void writeToken(const QString& deviceToken, const std::shared_ptr<HVUser>& user);
  HVLoginInfo getCachedLoginInfo() const;
  void cacheLoginInfo(const HVLoginInfo& loginInfo);

  // The user is signed in (or, with null, no longer).
  void setSignedIn(const std::shared_ptr<HVUser>& user);
  // The backend refused a request sent with `token` because it no longer holds that
  // session: when it is the session held now, it ends, once.
  void sessionEnded(const QString& token);

  const std::shared_ptr<HVUser>& loggedInUser() const { return m_loggedInUser; }
  bool loggedIn() const { return m_loggedIn; }
  bool loggingIn() const { return m_loggingIn; }
  // The last start-up sign-in (or, with no stored account, the start-up
  // information) got no answer: the backend could not be reached.
  bool startupSignInUnanswered() const { return m_startupSignInUnanswered; }
  LoginUpdateDelegate* delegate() const { return m_delegate; }
  void setDelegate(LoginUpdateDelegate* delegate) { m_delegate = delegate; }
  void forget(const HVSessionListener* listener);

 private:
  void handleStartupSignInReply(const HVOutcome<HVSignInReply::Result>& outcome, const HVLoginInfo& stored,
                                const std::function<void(bool)>& completion);
  void storeCategories(const std::optional<HVWorkCategoryList>& categories);
  // The reset of a sign-out: nobody signed in, the polls stopped, the token and the
  // stored password forgotten but the e-mail kept for the next sign-in; the listener is told.
  void signOut();
  // Back where a signed-out person starts: the search screen.
  void backToStart();
  // Says that the person must sign in again, with the sign-in screen one tap away.
  void askToSignInAgain(const QString& message);

  std::shared_ptr<HVUser> m_loggedInUser;
  // The token of the session whose sign-out is on its way.
  QString m_signingOut;
  bool m_loggedIn = false;
  bool m_loggingIn = false;
  bool m_startupSignInUnanswered = false;
  LoginUpdateDelegate* m_delegate = nullptr;
};
