#pragma once
// The session's sign-in: the start-up sign-in with the stored credentials,
// sign-out, the credentials in the keychain store and the push device token.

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

  std::shared_ptr<HVUser> m_loggedInUser;
  bool m_loggedIn = false;
  bool m_loggingIn = false;
  bool m_startupSignInUnanswered = false;
  LoginUpdateDelegate* m_delegate = nullptr;
};
