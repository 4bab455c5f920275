// The projects screen's actions that change projects: accepting (with the
// payout bank popup and the agreement sheet), declining, completing and rating.
// Each acts on the project it was asked for; a reply for a project that is no
// longer in the lists changes nothing and the lists are fetched again.

#include "app/AgreementTexts.h"
#include "app/ErrorAlert.h"
#include "app/HVBooking.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"
#include "projects/HVBankInfoView.h"
#include "projects/HVBookingsViewController.h"

namespace {

QString longDate(const std::optional<QDateTime>& date) {
  return date ? halvery::DateFunctions::formatDateStyle(halvery::DateFunctions::secondsSince1970(*date),
                                                        halvery::DateFunctions::DateStyle::Long)
              : QString();
}

}  // namespace

std::shared_ptr<HVBooking> HVBookingsViewController::listedBooking(const std::shared_ptr<HVBooking>& booking,
                                                                   std::int32_t bookingID) const {
  if (m_lists.segmentOf(booking) != HVBookingSegment::None) return booking;
  std::shared_ptr<HVBooking> found;
  for (const auto& candidate : m_lists.all()) {
    if (candidate->bookingID == bookingID) found = candidate;
  }
  return found;
}

// ----- confirmations

void HVBookingsViewController::confirm(const QString& message, const std::shared_ptr<HVBooking>& booking,
                                       std::function<void(const std::shared_ptr<HVBooking>&)> answer) {
  if (!booking) return;
  auto* alert = new halvery::AlertView(QString(), message, nullptr, QStringLiteral("No"),
                                       {QStringLiteral("Yes")}, this);
  std::weak_ptr<HVBooking> asked = booking;
  const std::int32_t askedID = booking->bookingID;
  alert->setClickHandler(this, [this, alert, asked, askedID, answer = std::move(answer)](qint64 index) {
    if (alert->buttonTitleAtIndex(index) != QLatin1StringView("Yes")) return;
    // The project asked about, or the one with its identifier that a fetch brought meanwhile.
    if (const std::shared_ptr<HVBooking> booking = listedBooking(asked.lock(), askedID)) answer(booking);
  });
  alert->show();
}

void HVBookingsViewController::bookingCellAcceptPressed(HVBookingCell* cell) {
  confirm(QStringLiteral("Accept this project?"), bookingOfCell(cell),
          [this](const std::shared_ptr<HVBooking>& booking) { decideAcceptance(booking, true); });
}

void HVBookingsViewController::bookingCellDeclinePressed(HVBookingCell* cell) {
  confirm(QStringLiteral("Decline this project?"), bookingOfCell(cell),
          [this](const std::shared_ptr<HVBooking>& booking) { declineBooking(booking); });
}

void HVBookingsViewController::bookingCellCompletePressed(HVBookingCell* cell) {
  confirm(QStringLiteral("Complete project?"), bookingOfCell(cell),
          [this](const std::shared_ptr<HVBooking>& booking) { completeBooking(booking); });
}

// ----- accepting

bool HVBookingsViewController::agreementWasSent(const HVBooking& booking) const {
  const std::shared_ptr<HVUser> user = me();
  // An applicant the demander accepted: that acceptance says; a direct hire: the project does.
  if (user && booking.userWasAcceptedByDemander(*user)) return booking.icaWasSentForAcceptedUser(*user);
  return booking.icaSent;
}

bool HVBookingsViewController::hasPayoutAccount(const HVBooking& booking) const {
  const std::shared_ptr<HVUser> user = me();
  if (!user) return false;
  // The payouts go to the project's provider, who is the signed-in talent, or the applicant who
  // becomes it on accepting. Either record of that person may be the fresher: the project's comes
  // with the last fetch, the session's is refreshed once bank details are saved. Bank details on
  // file are never asked for again (a second answer would replace the account).
  const std::shared_ptr<HVUser>& provider = booking.provider;
  if (provider && provider->userID == user->userID && !provider->stripeRecipientID.isEmpty()) return true;
  return !user->stripeRecipientID.isEmpty();
}

void HVBookingsViewController::decideAcceptance(const std::shared_ptr<HVBooking>& booking, bool checkPayout) {
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  m_bookingToAccept = booking;
  m_bookingToAcceptID = booking->bookingID;
  if (checkPayout && !hasPayoutAccount(*booking)) {
    showBankInfoPopup();
    return;
  }
  if (agreementWasSent(*booking)) {
    showICAViewWithBooking(booking);
  } else {
    acceptBooking(booking);
  }
}

void HVBookingsViewController::showICAViewWithBooking(const std::shared_ptr<HVBooking>& booking) {
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  const std::shared_ptr<HVUser> demander = booking->demander();
  // Before the demander's pick is taken up the project has no provider yet: the consultant is me.
  const QString consultant = booking->provider ? booking->provider->fullName : user->fullName;
  m_icaView->setAgreementText(
      icaStringWithCreationDate(longDate(booking->dateCreated), demander ? demander->fullName : QString(),
                                consultant, booking->bookingDescription, QString::number(booking->budget),
                                longDate(booking->dueDate), QStringLiteral("Two Weeks")));
  m_icaView->showSheet();
  if (menuScrollView()) halvery::animateViewAlpha(menuScrollView(), 0.0, HVAgreementSheet::kFadeMs);
}

void HVBookingsViewController::hideICAView() {
  if (m_icaView->isShown()) m_icaView->hideSheet();
}

std::shared_ptr<HVBooking> HVBookingsViewController::bookingToAccept() const {
  return listedBooking(m_bookingToAccept.lock(), m_bookingToAcceptID);
}

void HVBookingsViewController::bookingToAcceptGone() {
  hideICAView();
  if (m_bankInfoView->isShown()) hideBankInfoPopup();
  displayErrors(QStringList{kProjectGoneMessage});
}

void HVBookingsViewController::acceptICAPressed() {
  // The lists may have been fetched again while the agreement was read: the same project, by its identifier.
  if (const std::shared_ptr<HVBooking> booking = bookingToAccept()) {
    m_bookingToAccept = booking;
    acceptBooking(booking);
  } else {
    bookingToAcceptGone();
  }
}

void HVBookingsViewController::cancelICAPressed() {
  hideICAView();
}

template <class R>
void HVBookingsViewController::sendBookingAction(
    const R& request, const std::shared_ptr<HVBooking>& booking,
    std::function<void(const std::shared_ptr<HVBooking>&, const typename R::Result&)> done) {
  if (!context().handler || !booking) return;
  const std::weak_ptr<HVBooking> asked = booking;
  const std::int32_t bookingID = booking->bookingID;
  sendShowingProgress(*this, request,
                      [asked, bookingID, done = std::move(done)](HVBookingsViewController& self,
                                                                 const typename R::Result& result) {
                        const std::shared_ptr<HVBooking> listed = self.listedBooking(asked.lock(), bookingID);
                        if (!listed) {
                          // Done on the backend, for a project the lists lost meanwhile: the fetch shows
                          // where it is now.
                          self.hideICAView();
                          self.formatBookings();
                          return;
                        }
                        done(listed, result);
                      });
}

void HVBookingsViewController::acceptBooking(const std::shared_ptr<HVBooking>& booking) {
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  sendBookingAction<HVBookingAccept>(HVBookingAccept{booking->bookingID}, booking,
                                     [this, user](const std::shared_ptr<HVBooking>& booking, HVNoResult) {
                                       booking->accepted = true;
                                       if (!booking->provider) booking->provider = user;
                                       m_lists.move(booking, HVBookingSegment::Pending,
                                                    HVBookingSegment::Current);
                                       m_bookingsTableView->reloadData();
                                       hideICAView();
                                       recountBadge();
                                       reloadTitleLabel();
                                     });
}

// ----- declining, completing, rating

void HVBookingsViewController::declineBooking(const std::shared_ptr<HVBooking>& booking) {
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  sendBookingAction<HVBookingReject>(HVBookingReject{booking->bookingID}, booking,
                                     [this](const std::shared_ptr<HVBooking>& booking, HVNoResult) {
                                       m_lists.remove(booking);
                                       m_bookingsTableView->reloadData();
                                       recountBadge();
                                       reloadTitleLabel();
                                     });
}

void HVBookingsViewController::completeBooking(const std::shared_ptr<HVBooking>& booking) {
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  sendBookingAction<HVBookingComplete>(
      HVBookingComplete{booking->bookingID}, booking,
      [this](const std::shared_ptr<HVBooking>& booking, const HVBookingChanges& changes) {
        // It stays in its list; its row turns to the review panel.
        booking->applyChanges(changes);
        m_bookingsTableView->reloadData();
        recountBadge();
      });
}

void HVBookingsViewController::bookingCellReviewBeganEditing(HVBookingCell*, QWidget* reviewBody) {
  m_firstResponder = reviewBody;
}

void HVBookingsViewController::bookingCellReviewChanged(HVBookingCell* cell, const QString& reviewBody,
                                                        std::int32_t rating) {
  const std::shared_ptr<HVBooking> booking = bookingOfCell(cell);
  if (!booking) return;
  if (reviewBody.isEmpty() && rating == 0) {
    m_reviewDrafts.remove(booking->bookingID);
  } else {
    m_reviewDrafts.insert(booking->bookingID, ReviewDraft{reviewBody, rating});
  }
}

void HVBookingsViewController::bookingCellRatePressedWithReviewBody(HVBookingCell* cell,
                                                                    const QString& reviewBody,
                                                                    std::int64_t rating) {
  if (rating < 1) {
    displayErrors(QStringList{
        QStringLiteral("Everyone loves a little feedback. Please consider submitting a review.")});
    return;
  }
  resignFirstResponder();
  const std::shared_ptr<HVBooking> booking = bookingOfCell(cell);
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  if (HVBookingsLogic::isDemander(*booking, user.get())) {
    reviewBooking(booking, rating, reviewBody, true);
  } else if (HVBookingsLogic::isProvider(*booking, user.get())) {
    reviewBooking(booking, rating, reviewBody, false);
  }
}

void HVBookingsViewController::reviewBooking(const std::shared_ptr<HVBooking>& booking, std::int64_t rating,
                                             const QString& body, bool rateProvider) {
  const std::shared_ptr<HVUser> user = me();
  if (!booking || !user) return;
  const auto rated = [this](const std::shared_ptr<HVBooking>& booking, const HVBookingChanges& changes) {
    m_reviewDrafts.remove(booking->bookingID);
    booking->applyChanges(changes);
    // Only a project taken out of CURRENT joins COMPLETED: never a second row of it.
    m_lists.move(booking, HVBookingSegment::Current, HVBookingSegment::Completed);
    m_bookingsTableView->reloadData();
    recountBadge();
    reloadTitleLabel();
  };
  const HVBookingRating review{booking->bookingID, rating, body};
  if (rateProvider) {
    sendBookingAction<HVBookingRateProvider>(HVBookingRateProvider{review}, booking, rated);
  } else {
    sendBookingAction<HVBookingRateDemander>(HVBookingRateDemander{review}, booking, rated);
  }
}

// ----- the bank popup

void HVBookingsViewController::showBankInfoPopup() {
  m_bankInfoView->showPopup();
  stackPopupUnderMenu();
}

void HVBookingsViewController::hideBankInfoPopup() {
  m_bankInfoView->hidePopup();
}

void HVBookingsViewController::bankInfoCancelPressed() {
  hideBankInfoPopup();
}

void HVBookingsViewController::bankInfoContinuePressed() {
  const QString type = m_bankInfoView->accountTypeField()->text();
  const QString routing = m_bankInfoView->routingNumberField()->text();
  const QString account = m_bankInfoView->accountNumberField()->text();
  const QStringList missing = HVBookingsLogic::missingBankFields(type, routing, account);
  if (!missing.isEmpty()) {
    displayErrors(missing);
    return;
  }
  const std::shared_ptr<HVUser> user = me();
  HVLoginModel* session = loginModel();
  if (!user || !session) return;
  m_bankInfoView->donePressed();
  beginAnimatingProgress();
  // Sent in a POST body; the session refreshes the payout identifiers once the details are saved.
  session->setBankDetails(HVBankDetails{type, routing, account},
                          whileShown<HVUserSetBankAccount>(*this, [](HVBookingsViewController& self, bool) {
                            self.hideBankInfoPopup();
                            // On with the project the bank details were asked for, as the lists now hold it.
                            if (const std::shared_ptr<HVBooking> booking = self.bookingToAccept()) {
                              self.decideAcceptance(booking, false);
                            } else {
                              self.bookingToAcceptGone();
                            }
                          }));
}
