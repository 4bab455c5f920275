#pragma once
// The menu screen "Work" (the Projects tile): the signed-in user's projects as
// demander, provider or applicant in three lists, CURRENT, PENDING and
// COMPLETED, chosen on a segments view with a count on each button. It fetches
// the projects on every showing and on its own tile, opens the post form, the
// conversation and the project's detail screen and takes their results back,
// and runs the actions of the rows: accept (with the payout bank popup and the
// agreement sheet), decline, complete and rate.

#include <QHash>
#include <QList>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "projects/HVBookingCell.h"
#include "projects/HVBookingsLogic.h"

class HVAgreementSheet;
class HVBankInfoView;
class QLabel;
class QPushButton;

namespace halvery {
class DateFormatter;
class Storyboard;
class TableView;
}  // namespace halvery

class HVBookingsViewController : public HVViewController,
                                 public HVBookingCellDelegate,
                                 public HVPostBookingViewControllerDelegate,
                                 public HVApplicantsViewControllerDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("Work");
  static inline const QString kCellIdentifier = QStringLiteral("identifier");
  static constexpr int kMenuTile = 2;
  static constexpr int kSlideMs = 500;
  static constexpr int kTopBarHeight = 70;

  explicit HVBookingsViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVBookingsViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // --- view life ---
  void viewDidLoad() override;
  void layoutHomeMenu() override;
  void scrollViewDidScroll() override;
  void viewWillAppear(bool animated) override;
  void showMenuAnimated(bool animated) override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;

  // --- the lists ---
  // Fetches the signed-in user's projects and sorts them into the three lists.
  void formatBookings();
  void updateBookingSegmentLabels();
  void showBookingSegmentsViewAnimated(bool animated);
  void showCurrentBookingsSegment();
  void showPendingBookingsSegment();
  void showCompletedBookingsSegment();
  void setAttributedTitleWithNumberOfBookings(std::int64_t count, const QString& trailing);
  void reloadTitleLabel();
  void resetBookings();
  void resetLoggedInUserOpenBookings();

  // --- actions of the scene ---
  void bookingSegmentSelected(QObject* sender);
  void backPressed();
  void searchPressed();
  void postPressed();

  // --- HVBookingCellDelegate ---
  void bookingCellMessagePressed(HVBookingCell* cell) override;
  void bookingCellCompletePressed(HVBookingCell* cell) override;
  void bookingCellAcceptPressed(HVBookingCell* cell) override;
  void bookingCellDeclinePressed(HVBookingCell* cell) override;
  void bookingCellViewApplicants(HVBookingCell* cell) override;
  void bookingCellRatePressedWithReviewBody(HVBookingCell* cell, const QString& reviewBody,
                                            std::int64_t rating) override;
  void bookingCellTapped(HVBookingCell* cell) override;
  void bookingCellReviewBeganEditing(HVBookingCell* cell, QWidget* reviewBody) override;
  void bookingCellReviewChanged(HVBookingCell* cell, const QString& reviewBody, std::int32_t rating) override;

  // --- returns ---
  void postBookingViewControllerDidFinishWithResult(const HVPostBookingResult& result) override;
  void applicantsViewControllerDidChooseApplicant(QWidget* screen, std::shared_ptr<HVUser> applicant,
                                                  std::shared_ptr<HVBooking> booking) override;
  void applicantsViewControllerDidDeleteBooking(QWidget* screen, std::shared_ptr<HVBooking> booking) override;

  // --- project actions (each on the project it was asked for) ---
  void acceptBooking(const std::shared_ptr<HVBooking>& booking);
  void declineBooking(const std::shared_ptr<HVBooking>& booking);
  void completeBooking(const std::shared_ptr<HVBooking>& booking);
  void reviewBooking(const std::shared_ptr<HVBooking>& booking, std::int64_t rating, const QString& body,
                     bool rateProvider);
  void showICAViewWithBooking(const std::shared_ptr<HVBooking>& booking);
  void hideICAView();
  void acceptICAPressed();
  void cancelICAPressed();
  void showBankInfoPopup();
  void hideBankInfoPopup();
  void bankInfoContinuePressed();
  void bankInfoCancelPressed();

  // --- state ---
  const HVBookingLists& lists() const { return m_lists; }
  HVBookingSegment shownSegment() const { return m_shown; }
  // The list shown, or the empty list before one is chosen.
  const HVBookingLists::List& bookings() const { return m_lists.list(m_shown); }
  std::int32_t rememberedUserID() const { return m_lastUserID; }
  // Said when the agreement sheet or the bank popup is answered for a project that has left the lists.
  static inline const QString kProjectGoneMessage =
      QStringLiteral("This project can no longer be accepted: it was withdrawn or declined meanwhile.");
  std::shared_ptr<HVBooking> bookingOfCell(HVBookingCell* cell) const;

  // --- views ---
  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* searchButton() const { return m_searchButton; }
  QPushButton* backButton() const { return m_backButton; }
  QPushButton* postButton() const { return m_postButton; }
  halvery::TableView* bookingsTableView() const { return m_bookingsTableView; }
  QWidget* bookingSegmentsView() const { return m_bookingSegmentsView; }
  QPushButton* currentBookingsButton() const { return m_currentBookingsButton; }
  QPushButton* pendingBookingsButton() const { return m_pendingBookingsButton; }
  QPushButton* completedBookingsButton() const { return m_completedBookingsButton; }
  QLabel* currentBookingsLabel() const { return m_currentBookingsLabel; }
  QLabel* pendingBookingsLabel() const { return m_pendingBookingsLabel; }
  QLabel* completedBookingsLabel() const { return m_completedBookingsLabel; }
  QWidget* noResultsView() const { return m_noResultsView; }
  HVAgreementSheet* icaView() const { return m_icaView; }
  HVBankInfoView* bankInfoView() const { return m_bankInfoView; }

 private:
  void buildScene();
  QPushButton* makeSegmentButton(const QString& title, int y, QLabel** countLabel);
  void showSegment(HVBookingSegment segment);
  QWidget* cellForRow(halvery::TableView* table, int row);
  int heightForRow(int row) const;
  // The signed-in user, or null: nobody is a party while nobody is signed in.
  std::shared_ptr<HVUser> me() const;
  // The shown row of a project, or -1.
  int rowOfBooking(const std::shared_ptr<HVBooking>& booking) const;
  void openDetails(const std::shared_ptr<HVBooking>& booking, bool allowHiring, bool allowDeleting,
                   bool showApplicants, bool showDemanderAndProvider);
  // Asks `message` with "No" and "Yes"; "Yes" answers with the project.
  void confirm(const QString& message, const std::shared_ptr<HVBooking>& booking,
               std::function<void(const std::shared_ptr<HVBooking>&)> answer);
  // After "Yes" to accepting, and after the bank details were saved.
  void decideAcceptance(const std::shared_ptr<HVBooking>& booking, bool checkPayout);
  bool agreementWasSent(const HVBooking& booking) const;
  // Whether the talent accepting the project has a payout account on record.
  bool hasPayoutAccount(const HVBooking& booking) const;
  // The listed record of a project: `booking` itself while a list holds it, else the record with
  // its identifier that a fetch brought meanwhile; null when no list holds the project any more.
  std::shared_ptr<HVBooking> listedBooking(const std::shared_ptr<HVBooking>& booking,
                                           std::int32_t bookingID) const;
  // The project the agreement sheet or the bank popup is open for, as the lists now hold it.
  std::shared_ptr<HVBooking> bookingToAccept() const;
  // Closes the sheet and the popup with a message when their project has left the lists.
  void bookingToAcceptGone();
  // Sends a project action with the progress overlay; on success, while the screen lives, `done`
  // gets the project as the lists now hold it and the request's result. A project no list holds
  // any more changes nothing, and the lists are fetched again.
  template <class R>
  void sendBookingAction(
      const R& request, const std::shared_ptr<HVBooking>& booking,
      std::function<void(const std::shared_ptr<HVBooking>&, const typename R::Result&)> done);
  // The projects badge of the home menu, by the session's rule over the lists.
  void recountBadge();
  void resignFirstResponder();
  // Keeps the bank popup under the home menu.
  void stackPopupUnderMenu();

  HVBookingLists m_lists;
  HVBookingSegment m_shown = HVBookingSegment::None;
  // The user the lists were last fetched for (0: nobody); the screen is kept
  // for the life of the process, and so is this.
  std::int32_t m_lastUserID = 0;
  // The project waiting for the agreement sheet or the bank details, and its identifier, by which a
  // fetch's new record of it is found while they are open.
  std::weak_ptr<HVBooking> m_bookingToAccept;
  std::int32_t m_bookingToAcceptID = 0;
  QPointer<QWidget> m_firstResponder;
  // Reviews begun and not yet sent, by project identifier: rows are configured again on every
  // fetch, scroll and action, and a person's words must outlive that.
  struct ReviewDraft {
    QString body;
    std::int32_t rating = 0;
  };
  QHash<std::int32_t, ReviewDraft> m_reviewDrafts;
  std::unique_ptr<halvery::DateFormatter> m_dateFormatter;

  QLabel* m_titleLabel = nullptr;
  QPushButton* m_searchButton = nullptr;
  QPushButton* m_backButton = nullptr;
  QPushButton* m_postButton = nullptr;
  halvery::TableView* m_bookingsTableView = nullptr;
  QWidget* m_bookingSegmentsView = nullptr;
  QPushButton* m_currentBookingsButton = nullptr;
  QPushButton* m_pendingBookingsButton = nullptr;
  QPushButton* m_completedBookingsButton = nullptr;
  QLabel* m_currentBookingsLabel = nullptr;
  QLabel* m_pendingBookingsLabel = nullptr;
  QLabel* m_completedBookingsLabel = nullptr;
  QWidget* m_noResultsView = nullptr;
  QLabel* m_noResultsLabel = nullptr;
  HVAgreementSheet* m_icaView = nullptr;
  HVBankInfoView* m_bankInfoView = nullptr;
};
