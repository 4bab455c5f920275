#pragma once
// The row of the projects lists: a project's title, creation date,
// description and budget with the other party's photo, and, by its type, the
// message, accept, decline, complete and applicants buttons, a status banner,
// a completion line, or a review panel with five stars and a text. It sends no
// request: every touch goes to its delegate.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/system/WeakDelegate.h"
#include "projects/HVBookingRowType.h"

class HVBooking;
class HVBookingCell;
class HVImageCache;
class HVUser;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace halvery {
class ElidedLabel;
class ImageButton;
class ImageView;
}  // namespace halvery

class HVBookingCellDelegate {
 public:
  virtual void bookingCellMessagePressed(HVBookingCell* cell) = 0;
  virtual void bookingCellCompletePressed(HVBookingCell* cell) = 0;
  virtual void bookingCellAcceptPressed(HVBookingCell* cell) = 0;
  virtual void bookingCellDeclinePressed(HVBookingCell* cell) = 0;
  virtual void bookingCellViewApplicants(HVBookingCell* cell) = 0;
  virtual void bookingCellRatePressedWithReviewBody(HVBookingCell* cell, const QString& reviewBody,
                                                    std::int64_t rating) = 0;
  // A touch on the upper part of the row.
  virtual void bookingCellTapped(HVBookingCell* cell) = 0;
  // The review text is being edited (the screen ends the editing before it rates).
  virtual void bookingCellReviewBeganEditing(HVBookingCell* cell, QWidget* reviewBody) {
    (void)cell;
    (void)reviewBody;
  }
  // A person changed the review text or the stars of the project the row shows.
  virtual void bookingCellReviewChanged(HVBookingCell* cell, const QString& reviewBody, std::int32_t rating) {
    (void)cell;
    (void)reviewBody;
    (void)rating;
  }

 protected:
  ~HVBookingCellDelegate() = default;
};

class HVBookingCell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;
  // The review panel and the stars within it.
  static constexpr int kReviewX = 80;
  static constexpr int kReviewHeight = 235;
  static constexpr int kRatingX = 10;
  static constexpr int kRatingY = 30;
  static constexpr int kRatingWidth = 220;
  static constexpr int kRatingHeight = 45;

  explicit HVBookingCell(QWidget* parent = nullptr);
  ~HVBookingCell() override;

  // A QObject delegate is held weakly.
  void setDelegate(HVBookingCellDelegate* delegate) { m_delegate.set(delegate); }
  HVBookingCellDelegate* delegate() const { return m_delegate.get(); }

  // Arranges the buttons, banner and labels for the type.
  void setCellType(HVBookingRowType type);
  // None until the row is first arranged.
  std::optional<HVBookingRowType> cellType() const { return m_cellType; }
  // Shows the review panel, empty, with no star.
  void showReviewView();
  // Puts back a review begun before the row was configured again; no change is reported.
  void restoreReview(const QString& reviewBody, std::int32_t rating);
  std::int32_t rating() const { return m_rating; }
  // The stars a touch at `x` (in the review panel) picks, 1 to 5.
  static std::int32_t starsAtPanelX(double x);

  // The project the row shows (the screen's own record) and the other party
  // whose photo it shows: "Profile-Blank" until the photo arrives, and the
  // photo only while the row still shows this project and is on screen.
  void setBooking(const std::shared_ptr<HVBooking>& booking) { m_booking = booking; }
  std::shared_ptr<HVBooking> booking() const { return m_booking.lock(); }
  void showPictureOfUser(const std::shared_ptr<HVUser>& user, HVImageCache* cache);

  halvery::ImageView* profilePictureView() const { return m_profilePictureView; }
  halvery::ElidedLabel* nameLabel() const { return m_nameLabel; }
  QLabel* descriptionLabel() const { return m_descriptionLabel; }
  QLabel* dateLabel() const { return m_dateLabel; }
  QLabel* budgetLabel() const { return m_budgetLabel; }
  halvery::ImageButton* messageButton() const { return m_messageButton; }
  halvery::ImageView* pendingBanner() const { return m_pendingBanner; }
  QLabel* completionLabel() const { return m_completionLabel; }
  halvery::ImageButton* completeButton() const { return m_completeButton; }
  halvery::ImageButton* acceptButton() const { return m_acceptButton; }
  halvery::ImageButton* declineButton() const { return m_declineButton; }
  QPushButton* viewApplicantsButton() const { return m_viewApplicantsButton; }
  QPushButton* pictureButton() const { return m_pictureButton; }
  QWidget* reviewView() const { return m_reviewView; }
  QLabel* reviewTitleLabel() const { return m_reviewTitleLabel; }
  halvery::ImageView* reviewBackgroundView() const { return m_reviewBackgroundView; }
  halvery::ImageView* reviewRatingView() const { return m_reviewRatingView; }
  QPlainTextEdit* reviewBodyView() const { return m_reviewBodyView; }
  QPushButton* rateButton() const { return m_rateButton; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setStars(std::int32_t stars);
  void reportReviewChange();
  // Shows the applicants button at (x, 90) `width` wide.
  void showApplicantsButton(int x, int width, const QColor& colour, const QString& title, bool touchable);
  void placeAt(QWidget* view, int x, int width);

  halvery::WeakDelegate<HVBookingCellDelegate> m_delegate;
  std::weak_ptr<HVBooking> m_booking;
  std::weak_ptr<HVUser> m_pictureUser;
  std::optional<HVBookingRowType> m_cellType;
  std::int32_t m_rating = 0;
  // Set while the row itself changes the review, which is no person's change to report.
  bool m_fillingReview = false;

  halvery::ImageView* m_profilePictureView = nullptr;
  halvery::ElidedLabel* m_nameLabel = nullptr;
  QLabel* m_dateLabel = nullptr;
  QLabel* m_descriptionLabel = nullptr;
  QLabel* m_budgetLabel = nullptr;
  QPushButton* m_pictureButton = nullptr;
  halvery::ImageView* m_pendingBanner = nullptr;
  halvery::ImageButton* m_acceptButton = nullptr;
  halvery::ImageButton* m_declineButton = nullptr;
  halvery::ImageButton* m_completeButton = nullptr;
  halvery::ImageButton* m_messageButton = nullptr;
  QPushButton* m_viewApplicantsButton = nullptr;
  QLabel* m_completionLabel = nullptr;
  QWidget* m_reviewView = nullptr;
  halvery::ImageView* m_reviewBackgroundView = nullptr;
  QLabel* m_reviewTitleLabel = nullptr;
  halvery::ImageView* m_reviewRatingView = nullptr;
  QPlainTextEdit* m_reviewBodyView = nullptr;
  QPushButton* m_rateButton = nullptr;
};
