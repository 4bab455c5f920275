/*
 * Builds one row of a projects list: a picture, title, date and description over a strip of
 * actions at y 90, plus a review panel shown only for rating. setCellType decides which of the
 * strip's buttons, banner and labels show and where each sits, resetting shared pieces first so a
 * reused row does not keep the last type's layout. Every button and review change goes out through
 * the delegate with the row itself as argument. restoreReview refills the panel with change
 * reports silenced, and showPictureOfUser loads a photo asynchronously, accepting a late result
 * only while the row still shows the same person and project.
 */
#include "projects/HVBookingCell.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <cmath>

#include "app/Colours.h"
#include "app/HVImageCache.h"
#include "app/HVUser.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace {

// The strip lies below the picture and text, which end at y 80.
constexpr int kActionY = 90;
constexpr int kActionHeight = 40;

// Label defaults to QLabel; ElidedLabel is passed where a long text must end in an ellipsis.
template <class Label = QLabel>
Label* makeLabel(QWidget* parent, const QRect& frame, const QFont& font, Qt::Alignment alignment,
                 const QString& style) {
  auto* label = new Label(parent);
  label->setGeometry(frame);
  label->setFont(font);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  label->setStyleSheet(style);
  // Labels let presses through to whatever lies beneath them.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

halvery::ImageButton* imageButton(QWidget* parent, const QRect& frame, const QString& image) {
  auto* button = new halvery::ImageButton(parent);
  button->setGeometry(frame);
  button->setImageName(image);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

HVBookingCell::HVBookingCell(QWidget* parent) : QWidget(parent) {
  resize(kWidth, HVBookingCell::kReviewHeight);
  setAttribute(Qt::WA_StyledBackground);
  // Later elements lie above earlier ones.
  m_profilePictureView = new halvery::ImageView(this);
  m_profilePictureView->setGeometry(10, 10, 80, 70);
  m_profilePictureView->setAttribute(Qt::WA_TransparentForMouseEvents);

  const QString black = QStringLiteral("color: black; background: transparent;");
  // Every row's title in the one size: a title longer than its box ends in an
  // ellipsis, never running into the date or the description.
  m_nameLabel = makeLabel<halvery::ElidedLabel>(this, QRect(100, 10, 145, 35), halvery::appFont(0, 18),
                                                Qt::AlignLeft | Qt::AlignVCenter, black);
  m_dateLabel = makeLabel(this, QRect(255, 10, 60, 20), halvery::appFont(1, 12),
                          Qt::AlignRight | Qt::AlignVCenter, black);
  // A long description ends in an ellipsis on its second line.
  m_descriptionLabel = makeLabel<halvery::ElidedLabel>(
      this, QRect(100, 45, 210, 35), halvery::appFont(1, 14), Qt::AlignLeft | Qt::AlignTop,
      QStringLiteral("color: #333333; background: transparent;"));
  m_budgetLabel =
      makeLabel(this, QRect(0, kActionY, 100, 50), halvery::appFont(1, 14), Qt::AlignCenter, black);

  // Created after the picture and the labels, so it lies above them and covers the full width down
  // to y 80; a press anywhere on that upper part opens the project, while the strip below stays
  // free for its own buttons.
  m_pictureButton = new QPushButton(this);
  m_pictureButton->setGeometry(0, 0, kWidth, 80);
  m_pictureButton->setFlat(true);
  m_pictureButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  m_pictureButton->setAccessibleName(QStringLiteral("Project details"));
  connect(m_pictureButton, &QPushButton::clicked, this, [this] {
    if (auto* d = delegate()) d->bookingCellTapped(this);
  });

  m_pendingBanner = new halvery::ImageView(this);
  m_pendingBanner->setGeometry(210, kActionY, 110, kActionHeight);
  m_pendingBanner->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  m_pendingBanner->setImageNamed(QStringLiteral("Pending-Booking"));
  m_pendingBanner->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Starting places only; setCellType places each action again for the row type.
  m_acceptButton =
      imageButton(this, QRect(106, kActionY, 106, kActionHeight), QStringLiteral("Accept-Booking"));
  connect(m_acceptButton, &QAbstractButton::clicked, this, [this] {
    if (auto* d = delegate()) d->bookingCellAcceptPressed(this);
  });
  m_declineButton =
      imageButton(this, QRect(212, kActionY, 108, kActionHeight), QStringLiteral("Decline-Booking"));
  connect(m_declineButton, &QAbstractButton::clicked, this, [this] {
    if (auto* d = delegate()) d->bookingCellDeclinePressed(this);
  });
  m_completeButton =
      imageButton(this, QRect(200, kActionY, 106, kActionHeight), QStringLiteral("Complete-Booking"));
  connect(m_completeButton, &QAbstractButton::clicked, this, [this] {
    if (auto* d = delegate()) d->bookingCellCompletePressed(this);
  });
  m_messageButton =
      imageButton(this, QRect(100, kActionY, 110, kActionHeight), QStringLiteral("Message-Booking"));
  m_messageButton->setAttribute(Qt::WA_StyledBackground);
  m_messageButton->setStyleSheet(QStringLiteral("background: black;"));
  connect(m_messageButton, &QAbstractButton::clicked, this, [this] {
    if (auto* d = delegate()) d->bookingCellMessagePressed(this);
  });

  m_viewApplicantsButton = new QPushButton(this);
  m_viewApplicantsButton->setGeometry(100, kActionY, 110, kActionHeight);
  m_viewApplicantsButton->setFont(halvery::appFont(1, 14));
  m_viewApplicantsButton->setCursor(Qt::PointingHandCursor);
  connect(m_viewApplicantsButton, &QPushButton::clicked, this, [this] {
    if (auto* d = delegate()) d->bookingCellViewApplicants(this);
  });

  // Spans 0 to 199, the space DemanderPaid and ProviderEarned leave beside the button at 200 or
  // 210.
  m_completionLabel = makeLabel(this, QRect(0, kActionY, 199, kActionHeight), halvery::appFont(0, 14),
                                Qt::AlignCenter, QStringLiteral("color: white; background: black;"));

  // The panel stays hidden except for RateOtherParty, when showReviewView raises it over the rest
  // of the row.
  m_reviewView = new QWidget(this);
  m_reviewView->setGeometry(kReviewX, 0, 240, kReviewHeight);
  m_reviewBackgroundView = new halvery::ImageView(m_reviewView);
  m_reviewBackgroundView->setGeometry(0, 0, 240, kReviewHeight);
  // The picture at its own size, its middle in the panel's, as the screens behind show it.
  m_reviewBackgroundView->setContentMode(halvery::ImageView::ContentMode::Center);
  m_reviewBackgroundView->setImageNamed(QStringLiteral("Map-BKG"));
  m_reviewBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_reviewTitleLabel = makeLabel<halvery::ElidedLabel>(
      m_reviewView, QRect(10, 0, 220, 30), halvery::appFont(1, 12), Qt::AlignLeft | Qt::AlignVCenter, black);
  m_reviewRatingView = new halvery::ImageView(m_reviewView);
  m_reviewRatingView->setGeometry(kRatingX, kRatingY, kRatingWidth, kRatingHeight);
  m_reviewRatingView->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  m_reviewRatingView->setAccessibleName(QStringLiteral("Rating"));
  m_reviewRatingView->setCursor(Qt::PointingHandCursor);
  // The stars follow touches on the panel (picked by where on the panel they land).
  m_reviewView->installEventFilter(this);
  m_reviewRatingView->installEventFilter(this);
  m_reviewBodyView = new QPlainTextEdit(m_reviewView);
  m_reviewBodyView->setGeometry(10, 80, 220, 100);
  m_reviewBodyView->setFont(halvery::appFont(1, 12));
  m_reviewBodyView->setStyleSheet(QStringLiteral(
      "QPlainTextEdit { background: rgba(255,255,255,0.3); border: 1px solid white; color: black; }"));
  m_reviewBodyView->setPlaceholderText(QStringLiteral("Write a review"));
  m_reviewBodyView->installEventFilter(this);
  // Fires for programmatic text too, which reportReviewChange ignores while restoreReview runs.
  connect(m_reviewBodyView, &QPlainTextEdit::textChanged, this, [this] { reportReviewChange(); });
  m_rateButton = new QPushButton(QStringLiteral("Rate"), m_reviewView);
  m_rateButton->resize(120, 40);
  // Centred in the panel and in the space below the review text.
  m_rateButton->move(120 - 60, static_cast<int>(std::lround(207.5 - 20)));
  m_rateButton->setFont(halvery::appFont(0, 14));
  m_rateButton->setCursor(Qt::PointingHandCursor);
  m_rateButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                  .arg(halveryGreenColourWithAlpha(1.0).name()));
  connect(m_rateButton, &QPushButton::clicked, this, [this] {
    // Sends the current text with the last star count set, which is 0 until the stars are touched.
    if (auto* d = delegate())
      d->bookingCellRatePressedWithReviewBody(this, m_reviewBodyView->toPlainText(), m_rating);
  });
  // Starts with zero stars, shown by the Big-Stars-0 picture.
  setStars(0);
  m_reviewView->hide();
}

HVBookingCell::~HVBookingCell() = default;

// Only the x position and width vary; every action shares the strip's y and height.
void HVBookingCell::placeAt(QWidget* view, int x, int width) {
  view->setGeometry(x, kActionY, width, kActionHeight);
}

void HVBookingCell::showApplicantsButton(int x, int width, const QColor& colour, const QString& title,
                                         bool touchable) {
  placeAt(m_viewApplicantsButton, x, width);
  m_viewApplicantsButton->setText(title);
  m_viewApplicantsButton->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(colour.name()));
  // A non-touchable button stays enabled, so its colour is not greyed out, but presses pass
  // through it.
  m_viewApplicantsButton->setAttribute(Qt::WA_TransparentForMouseEvents, !touchable);
  m_viewApplicantsButton->setEnabled(true);
  m_viewApplicantsButton->setCursor(touchable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  m_viewApplicantsButton->show();
}

void HVBookingCell::setCellType(HVBookingRowType type) {
  using T = HVBookingRowType;
  // Each call first puts the message button back at 0, 120 wide, and hides the panel and the
  // applicants button, so a reused row starts from the same state whatever type it had before.
  m_cellType = type;
  placeAt(m_messageButton, 0, 120);
  m_messageButton->show();
  m_reviewView->hide();
  m_viewApplicantsButton->hide();

  const auto shown = [](QWidget* view, bool visible) { view->setVisible(visible); };
  const bool actions = type == T::ProviderAsked;
  shown(m_acceptButton, actions);
  shown(m_declineButton, actions);
  if (actions) {
    placeAt(m_acceptButton, 106, 106);
    placeAt(m_declineButton, 212, 108);
  }
  shown(m_completeButton, type == T::DemanderAtWork);
  if (type == T::DemanderAtWork) placeAt(m_completeButton, 210, 110);
  const bool banner = type == T::DemanderAwaitingAcceptance || type == T::ProviderAtWork;
  shown(m_pendingBanner, banner);
  if (banner) {
    m_pendingBanner->setImageNamed(type == T::DemanderAwaitingAcceptance
                                       ? QStringLiteral("Pending-Booking")
                                       : QStringLiteral("Progress-Booking"));
  }
  shown(m_completionLabel, type == T::DemanderPaid || type == T::ProviderEarned);
  // For RateOtherParty the budget label keeps whatever visibility it already had.
  if (type != T::RateOtherParty)
    shown(m_budgetLabel, type != T::DemanderPaid && type != T::ProviderAsked && type != T::ProviderEarned);

  const QColor black(Qt::black);
  switch (type) {
    case T::DemanderAwaitingAcceptance:
      // Strip reads budget 0 to 100, Applicants 100 to 210 and the pending banner 210 to 320.
      m_messageButton->hide();
      showApplicantsButton(100, 110, black, QStringLiteral("Applicants"), true);
      break;
    case T::DemanderAtWork:
      // The slot at 100 offers the message button: a hired provider is there to
      // talk to, and the row's upper part still opens the project with its applicants.
      placeAt(m_messageButton, 100, 110);
      break;
    case T::DemanderPaid:
      m_messageButton->hide();
      showApplicantsButton(210, 110, black, QStringLiteral("Applicants"), true);
      break;
    case T::ProviderAsked:
      // Strip reads message 0 to 106, accept 106 to 212 and decline 212 to 320, with the budget
      // hidden.
      placeAt(m_messageButton, 0, 106);
      break;
    case T::ProviderAtWork:
      placeAt(m_messageButton, 100, 110);
      break;
    case T::ProviderEarned:
      placeAt(m_messageButton, 200, 120);
      break;
    case T::ApplicantWaiting:
      m_messageButton->hide();
      // Shown but not touchable, with the budget at 0 to 100 to its left.
      showApplicantsButton(100, 220, black, QStringLiteral("Applied"), false);
      break;
    case T::DemanderPosted:
      m_messageButton->hide();
      showApplicantsButton(100, 220, halveryGreenColourWithAlpha(1.0), QStringLiteral("View Applicants"),
                           true);
      break;
    case T::RateOtherParty:
      m_messageButton->hide();
      showReviewView();
      break;
  }
}

void HVBookingCell::showReviewView() {
  m_reviewView->show();
  m_reviewView->raise();
  // Each showing starts with no text and zero stars; a saved review is put back by calling
  // restoreReview afterwards.
  restoreReview(QString(), 0);
}

void HVBookingCell::restoreReview(const QString& reviewBody, std::int32_t rating) {
  // Set around the refill so the textChanged signal from setPlainText is not reported as a user
  // edit.
  m_fillingReview = true;
  m_reviewBodyView->setPlainText(reviewBody);
  // Puts the cursor after the restored text, so typing continues from its end.
  m_reviewBodyView->moveCursor(QTextCursor::End);
  setStars(rating);
  m_fillingReview = false;
}

void HVBookingCell::reportReviewChange() {
  if (m_fillingReview) return;
  if (auto* d = delegate()) d->bookingCellReviewChanged(this, m_reviewBodyView->toPlainText(), m_rating);
}

void HVBookingCell::setStars(std::int32_t stars) {
  m_rating = stars;
  m_reviewRatingView->setImageNamed(QStringLiteral("Big-Stars-%1").arg(stars));
}

std::int32_t HVBookingCell::starsAtPanelX(double x) {
  const float s = static_cast<float>(x / (kRatingWidth / 5.0));
  std::int32_t r = s < 0.5F ? 1 : static_cast<std::int32_t>(s + 0.5F);
  if (r > 5) r -= 1;
  return r;
}

bool HVBookingCell::eventFilter(QObject* watched, QEvent* event) {
  // Only presses on the panel or the stars are handled, and only those landing inside the rating
  // box are consumed; presses elsewhere on the panel carry on as usual.
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == m_reviewView || watched == m_reviewRatingView)) {
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint inPanel =
        widget->mapTo(m_reviewView, static_cast<QMouseEvent*>(event)->position().toPoint());
    if (QRect(kRatingX, kRatingY, kRatingWidth, kRatingHeight).contains(inPanel)) {
      setStars(starsAtPanelX(inPanel.x()));
      reportReviewChange();
      return true;
    }
  } else if (event->type() == QEvent::FocusIn && watched == m_reviewBodyView) {
    if (auto* d = delegate()) d->bookingCellReviewBeganEditing(this, m_reviewBodyView);
  }
  return QWidget::eventFilter(watched, event);
}

void HVBookingCell::showPictureOfUser(const std::shared_ptr<HVUser>& user, HVImageCache* cache) {
  // Records the person the row is meant to show, and puts back the blank picture first so a reused
  // row never keeps another person's photo.
  m_pictureUser = user;
  m_profilePictureView->setImageNamed(QStringLiteral("Profile-Blank"));
  // No user, no photo URL or no cache leaves the blank picture.
  if (!user || user->photoURL.isEmpty() || !cache) return;
  QPointer<HVBookingCell> target(this);
  std::weak_ptr<HVUser> wanted = user;
  std::weak_ptr<HVBooking> shownBooking = m_booking;
  // A cached photo is handed over at once, to the row being filled (which the table shows only
  // afterwards); a later one only while the row is on screen and still shows that project.
  auto filling = std::make_shared<bool>(true);
  cache->getImageWithURL(QUrl(user->photoURL), [target, wanted, shownBooking, filling](const QImage& image) {
    // A destroyed row clears the guarded pointer, and a null image leaves the blank picture in
    // place.
    if (!target || image.isNull()) return;
    if (!*filling && (!target->isVisible() || target->m_pictureUser.lock() != wanted.lock() ||
                      target->booking() != shownBooking.lock()))
      return;
    target->m_profilePictureView->setImage(image);
  });
  *filling = false;
}
