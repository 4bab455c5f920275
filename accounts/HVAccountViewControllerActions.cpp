// The account screen's actions: saving the form, the three popups and their
// requests, signing out and deleting the account.

#include <QDate>

#include "accounts/AccountForm.h"
#include "accounts/HVAccountViewController.h"
#include "accounts/SignInLogic.h"
#include "accounts/WaitWithWayOut.h"
#include "accounts/ZipCheck.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/networking/CardPaymentClient.h"
#include "platform/screens/NavigationController.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// When the signed-in user has this location mode after a save, saveSucceeded sends the saved
// user's location again.
const QString kAddressMode = QStringLiteral("address");

// Shows a one-button "OK" alert. In this file the delegate is always the screen, whose
// alertViewClickedButtonAtIndex acts only on the OK of kSavedMessage.
void showNotice(const QString& title, const QString& message, halvery::AlertViewDelegate* delegate) {
  auto* alert = new halvery::AlertView(title, message, delegate, QStringLiteral("OK"), {});
  alert->show();
}

}  // namespace

// ----- saving

void HVAccountViewController::savePressed() {
  firstResponderResign();
  // Any validation message stops the save before the ZIP lookup or any request.
  const QStringList messages = validateFields();
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // An account is never placed nowhere: the ZIP must name a place.
  QPointer<HVAccountViewController> self(this);
  accounts::checkZipCode(context().geocoder, m_zipField->text(), this, [self](const QString& problem) {
    if (!self) return;
    // A non-empty problem text means the ZIP named no place, so the account is not sent.
    if (!problem.isEmpty()) {
      displayErrors(problem);
      return;
    }
    self->updateUserAccount();
  });
}

void HVAccountViewController::updateUserAccount() {
  // Without a loaded profile there is nothing to update and nothing is sent.
  if (!m_userProfile) return;
  // The ID and token are copied now, so the reply builds the saved user from the values the
  // request was sent with, not from whatever m_userProfile holds when the reply arrives.
  const std::int32_t userID = m_userProfile->userID;
  const QString userToken = m_userProfile->userToken;
  // Personal details and a new password go in the body, never in the address.
  sendShowingProgress(
      *this, accounts::accountDetailsRequest(*m_userProfile, currentForm(), m_provider, m_newPassword),
      [userID, userToken](HVAccountViewController& self, const HVSavedAccount& account) {
        // A reply without the account changes nothing: the session and the
        // stored credentials stay as they were.
        const std::shared_ptr<HVUser> saved = accounts::savedUser(account, userID, userToken);
        if (!saved) {
          displayErrors(accounts::kUnreadableAccountReply);
          return;
        }
        self.saveSucceeded(saved);
      });
}

void HVAccountViewController::saveSucceeded(const std::shared_ptr<HVUser>& saved) {
  // The delegate call below may destroy this screen, so the guard is checked after it and before
  // any member is touched.
  QPointer<HVAccountViewController> self(this);
  HVLoginModel* session = loginModel();
  // The session gets the saved user before the delegate hears of it, so a delegate that reads the
  // session sees the new details.
  if (session) session->setLoggedInUser(saved);
  if (HVAccountViewControllerDelegate* delegate = m_delegate.get()) delegate->userDidUpdateInformation(saved);
  if (!self) return;
  // Pressing the notice's OK leads to backPressed through alertViewClickedButtonAtIndex.
  showNotice(QString(), kSavedMessage, this);
  // Without a session, the cached login, the uploads and the location update are all skipped.
  if (!session) return;
  // The new password is what the next start signs in with, whatever the account began as.
  if (m_newPassword) session->cacheLoginInfo(accounts::emailLoginInfo(saved->userEmail, *m_newPassword));
  // Pending media are uploaded only after the account itself has been saved; empty data means
  // nothing was picked.
  if (!m_videoData.isEmpty()) session->uploadVideoWithDataToPost(m_videoData);
  if (!m_imageData.isEmpty()) session->uploadPhotoWithDataToPost(m_imageData);
  // This check reads the session's user as it stands after setLoggedInUser above.
  if (session->loggedInUser() && session->loggedInUser()->locationMode == kAddressMode)
    session->updateUserLocation(saved, kAddressMode);
}

// ----- popups

bool HVAccountViewController::isPopupVisible(const QWidget* popup) {
  // Any alpha above zero counts, so a popup still fading in or out is visible; a null popup never
  // is.
  return popup && halvery::viewAlpha(popup) > 0.0;
}

void HVAccountViewController::showPopup(QWidget* popup) {
  firstResponderResign();
  // The back button is raised above the popup so it stays clickable while the popup covers the
  // screen.
  popup->raise();
  m_backButton->raise();
  halvery::animateViewAlpha(popup, 1.0, kPopupFadeMs);
}

void HVAccountViewController::hidePopup(QWidget* popup, std::function<void()> emptied) {
  firstResponderResign();
  QPointer<HVAccountViewController> self(this);
  // The guard and the visibility check run when the fade ends, not now.
  halvery::animateViewAlpha(popup, 0.0, kPopupFadeMs, [self, popup, emptied = std::move(emptied)] {
    if (!self) return;
    // Shown again before it faded out: it keeps its texts.
    if (isPopupVisible(popup)) return;
    // This runs only when the popup really ended up hidden, so a popup reopened mid-fade keeps
    // what the user typed.
    if (emptied) emptied();
    emit self->popupHidden(popup);
  });
}

void HVAccountViewController::showChangePasswordPopup() {
  showPopup(m_changePasswordView);
}

void HVAccountViewController::hideChangePasswordPopup() {
  // There is no clearing callback, so the password fields keep their text after this popup closes.
  hidePopup(m_changePasswordView);
}

void HVAccountViewController::showChangeBankInfoPopup() {
  showPopup(m_changeBankInfoView);
}

void HVAccountViewController::hideChangeBankInfoPopup() {
  // Closing the bank popup empties its fields once the fade has finished.
  hidePopup(m_changeBankInfoView, [this] { clearBankInfo(); });
}

void HVAccountViewController::showChangeCCInfoPopup() {
  showPopup(m_changeCCInfoView);
}

void HVAccountViewController::hideChangeCCInfoPopup() {
  hidePopup(m_changeCCInfoView, [this] { clearCCInfo(); });
}

void HVAccountViewController::clearBankInfo() {
  m_bankNumberField->clear();
  m_routingNumberField->clear();
  m_accountTypeField->clear();
}

void HVAccountViewController::clearCCInfo() {
  m_cardNumberField->clear();
  m_cvcField->clear();
  m_expiryDateField->clear();
  // The picked date is dropped too, so a new card needs a new pick before getStripeToken will do
  // anything.
  m_cardExpiryDate.reset();
}

void HVAccountViewController::changePasswordPressed() {
  showChangePasswordPopup();
}

void HVAccountViewController::changeBankInfoPressed() {
  showChangeBankInfoPopup();
}

void HVAccountViewController::changeCCInfoPressed() {
  showChangeCCInfoPopup();
}

void HVAccountViewController::backPressed() {
  // When m_wait->end() returns true, the wait takes the press and nothing else happens. Otherwise
  // the first visible popup, in this order, is closed, and only when none is visible does the
  // screen pop.
  if (m_wait->end()) return;
  if (isPopupVisible(m_changePasswordView)) {
    hideChangePasswordPopup();
  } else if (isPopupVisible(m_changeBankInfoView)) {
    hideChangeBankInfoPopup();
  } else if (isPopupVisible(m_changeCCInfoView)) {
    hideChangeCCInfoPopup();
  } else if (halvery::NavigationController* navigation = navigationController()) {
    firstResponderResign();
    navigation->popViewControllerAnimated(true);
  }
}

void HVAccountViewController::changePasswordContinuePressed() {
  const QStringList messages =
      accounts::validatePasswordChange(m_passwordField->text(), m_confirmPasswordField->text());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  // The new password is only held here; updateUserAccount sends it on the next save, and
  // saveSucceeded caches it for sign-in.
  m_newPassword = m_passwordField->text();
  hideChangePasswordPopup();
}

void HVAccountViewController::datePicked(const QDateTime& date) {
  // An invalid date is ignored, leaving the field text and m_cardExpiryDate as they were.
  if (!date.isValid()) return;
  m_expiryDateField->setText(m_formatter->stringFromDate(date));
  // The date is kept as well as the text because getStripeToken takes the month and year from this
  // value, not from the field.
  m_cardExpiryDate = date;
}

// ----- bank account and card

void HVAccountViewController::changeBankInfoContinuePressed() {
  const QStringList messages = accounts::validateBankAccount(
      m_bankNumberField->text(), m_routingNumberField->text(), m_accountTypeField->text());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  writeBankInfoToBackend();
}

void HVAccountViewController::writeBankInfoToBackend() {
  HVLoginModel* session = loginModel();
  // Without a signed-in user the call returns before progress starts, so no progress indicator is
  // left running.
  if (!session || !session->loggedInUser()) return;
  firstResponderResign();
  beginAnimatingProgress();
  session->setBankDetails(
      {m_accountTypeField->text(), m_routingNumberField->text(), m_bankNumberField->text()},
      whileShown<HVUserSetBankAccount>(*this, [](HVAccountViewController& self, bool) {
        // The bool in the reply is not read: the notice is shown whatever it says.
        showNotice(QString(), kBankSavedMessage, &self);
      }));
}

void HVAccountViewController::changeCCInfoContinuePressed() {
  const QStringList messages =
      accounts::validateCard(m_cvcField->text(), m_cardNumberField->text(), m_expiryDateField->text());
  if (!messages.isEmpty()) {
    displayErrors(messages);
    return;
  }
  getStripeToken();
}

halvery::CardPaymentClient* HVAccountViewController::cardClient() {
  // The client is built on first use and then kept; with no network handler, the backend URL is
  // empty.
  if (!m_cardClient) {
    const QUrl backend = context().handler ? context().handler->baseURL() : QUrl();
    m_cardClient = halvery::CardPaymentClient::withSettings(context().settings, backend, context().transport);
  }
  return m_cardClient.get();
}

void HVAccountViewController::getStripeToken() {
  // Without a picked expiry date nothing happens and no progress starts.
  if (!m_cardExpiryDate) return;
  firstResponderResign();
  beginAnimatingProgress();
  const QDate expiry = m_cardExpiryDate->date();
  const halvery::Card card{m_cardNumberField->text(), m_cvcField->text(), expiry.month(), expiry.year()};
  QPointer<HVAccountViewController> self(this);
  cardClient()->createTokenWithCard(card, this, [self](const halvery::CardTokenResult& result) {
    if (!self) return;
    // A missing token shows the error and stops progress. On success, progress keeps running into
    // writeCCInfoToBackendWithStripeToken.
    if (!result.token) {
      showNotice(QStringLiteral("Error"), result.error, self);
      self->stopAnimatingProgress();
      return;
    }
    self->writeCCInfoToBackendWithStripeToken(result.token->tokenId);
  });
}

void HVAccountViewController::writeCCInfoToBackendWithStripeToken(const QString& cardToken) {
  HVLoginModel* session = loginModel();
  // getStripeToken started the progress, so this early return must stop it.
  if (!session || !session->loggedInUser()) {
    stopAnimatingProgress();
    return;
  }
  session->setCreditCardWithToken(
      cardToken, whileShown<HVUserSetCreditCard>(*this, [](HVAccountViewController& self, bool) {
        showNotice(QString(), kCardSavedMessage, &self);
      }));
}

// ----- sign-out and deletion

void HVAccountViewController::logoutPressed() {
  HVLoginModel* session = loginModel();
  // Nothing happens when nobody is signed in.
  if (!session || !session->loggedIn()) return;
  firstResponderResign();
  // The completion is wrapped by m_wait->begin, the same object that backPressed asks with end()
  // before doing anything else.
  session->logoutWithCompletionHandler(m_wait->begin<HVUserLogout>(
      whileShown<HVUserLogout>(*this, [](HVAccountViewController& self, HVNoResult) {
        // After sign-out, the navigation stack is popped back to its root.
        if (halvery::NavigationController* navigation = self.navigationController())
          navigation->popToRootViewControllerAnimated(true);
      })));
}

void HVAccountViewController::deleteAccountPressed() {
  firstResponderResign();
  // Only a press on Delete, matched in alertViewClickedButtonAtIndex, leads to deleteUserAccount;
  // Cancel does nothing.
  auto* alert = new halvery::AlertView(QString(), kDeleteQuestion, this, QStringLiteral("Cancel"),
                                       {QStringLiteral("Delete")});
  alert->show();
}

void HVAccountViewController::deleteUserAccount() {
  HVLoginModel* session = loginModel();
  // No request is sent without a signed-in user.
  if (!session || !session->loggedInUser()) return;
  sendShowingProgress(*this, HVUserDestroy{}, [](HVAccountViewController& self, bool confirmed) {
    // Only a confirmed deletion ends the session.
    if (!confirmed) {
      displayErrors(HVLoginModel::kUnreadableReply);
      return;
    }
    // The session state is reset first, and then the stack goes back to its root.
    if (HVLoginModel* session = self.loginModel()) session->resetState();
    if (halvery::NavigationController* navigation = self.navigationController())
      navigation->popToRootViewControllerAnimated(true);
  });
}

void HVAccountViewController::alertViewClickedButtonAtIndex(halvery::AlertView* alertView,
                                                            qint64 buttonIndex) {
  if (!alertView) return;
  // Presses are told apart by the button title together with the alert's message text. Only the
  // saved notice's OK and the delete question's Delete do anything; the other notices' OK and
  // Cancel are ignored.
  const QString button = alertView->buttonTitleAtIndex(buttonIndex);
  if (button == u"OK" && alertView->message() == kSavedMessage) {
    backPressed();
  } else if (button == u"Delete" && alertView->message() == kDeleteQuestion) {
    deleteUserAccount();
  }
}
