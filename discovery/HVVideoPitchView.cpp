/*
 * Provides two classes: a progress bar that polls its delegate every 50 ms and lets touches scrub,
 * and the full-screen pitch player that uses it. The player starts transparent. setupWithFrame
 * builds its children, with itself as the bar's delegate. showVideoPitchView fades in and then
 * starts playback. dismissVideoPitchView stops playback and the bar's timer, fades out, deletes
 * the movie player and bar, and then the view itself. The m_dismissed flag makes later show,
 * dismiss and seek calls do nothing.
 */
#include "discovery/HVVideoPitchView.h"

#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/Colours.h"
#include "discovery/HVRowViews.h"
#include "platform/media/MoviePlayer.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/Log.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

const QString kFavouriteOn = QStringLiteral("Profile-Favourite");
const QString kFavouriteOff = QStringLiteral("Profile-Favourite-Off");

}  // namespace

// ----- the bar

HVVideoBar::HVVideoBar(const QRect& frame, HVVideoBarDelegate* delegate, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  // A faint track shows where the bar can be touched.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("HVVideoBar { background: rgba(255, 255, 255, 40); }"));
  m_delegate.set(delegate);
  // The timer is a member: it cannot outlive the bar it redraws.
  m_progressUpdateTimer.setInterval(kUpdateIntervalMs);
  connect(&m_progressUpdateTimer, &QTimer::timeout, this, &HVVideoBar::updateProgress);
  m_progressUpdateTimer.start();

  m_progressView = new QWidget(this);
  m_progressView->setGeometry(0, 0, 0, height());
  m_progressView->setAttribute(Qt::WA_StyledBackground);
  m_progressView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_progressView->setStyleSheet(QStringLiteral("background: %1; border: 1px solid white;")
                                    .arg(halveryGreenColourWithAlpha(1.0).name()));
}

HVVideoBar::~HVVideoBar() = default;

void HVVideoBar::updateProgress() {
  // While a finger is on the bar, polling leaves the fill where the finger put it.
  if (m_scrubbing) return;
  HVVideoBarDelegate* d = delegate();
  // With no delegate the fill empties.
  setProgressWidth(d ? d->getProgress() : 0.0);
}

void HVVideoBar::invalidateTimer() {
  m_progressUpdateTimer.stop();
}

float HVVideoBar::fractionAt(double x) const {
  // A zero width gives 0 instead of dividing by zero. Positions past the ends give values below 0
  // or above 1, which are not clamped here.
  return width() > 0 ? static_cast<float>(x / width()) : 0.0f;
}

void HVVideoBar::setProgressWidth(double fraction) {
  // Beyond the ends the fill stops at the bar's edges.
  const double held = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  m_progressView->setGeometry(0, 0, static_cast<int>(std::lround(held * width())), height());
}

void HVVideoBar::mousePressEvent(QMouseEvent* event) {
  m_scrubbing = true;
  const float fraction = fractionAt(event->position().x());
  // Logs the touched fraction to six decimals.
  qCDebug(halvery::lcSearch).noquote() << QStringLiteral("video bar: %1").arg(fraction, 0, 'f', 6);
  setProgressWidth(fraction);
  event->accept();
}

void HVVideoBar::mouseMoveEvent(QMouseEvent* event) {
  if (m_scrubbing) setProgressWidth(fractionAt(event->position().x()));
  event->accept();
}

void HVVideoBar::mouseReleaseEvent(QMouseEvent* event) {
  const float fraction = fractionAt(event->position().x());
  event->accept();
  // The fraction goes to the delegate unclamped; scrubbing ends only after the delegate has
  // handled it.
  if (HVVideoBarDelegate* d = delegate()) d->videoBarDidSelectTime(this, fraction);
  m_scrubbing = false;
}

// ----- the player

HVVideoPitchView::HVVideoPitchView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("HVVideoPitchView { background: rgba(0, 0, 0, 230); }"));
  // Fully transparent until showVideoPitchView fades it in.
  halvery::setViewAlpha(this, 0.0);
}

HVVideoPitchView::~HVVideoPitchView() = default;

void HVVideoPitchView::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The factory ignores the context and makes a bare view; it has no children until setupWithFrame
  // runs.
  storyboard.registerScreen(kIdentifier, [](HVContext&) { return new HVVideoPitchView; });
}

halvery::MoviePlayer* HVVideoPitchView::moviePlayerController() const {
  return m_moviePlayerController;
}

float HVVideoPitchView::progressWithTime(double time, double duration) {
  // The negated comparison also rejects a NaN duration, since NaN > 0 is false. Example: time 30
  // of 120 gives 0.25; time 150 gives 1.
  if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(time)) return 0.0f;
  return static_cast<float>(std::clamp(time / duration, 0.0, 1.0));
}

void HVVideoPitchView::setupWithFrame(const QRect& frame, HVVideoPitchViewDelegate* delegate,
                                      bool showMessageHireFavourite, const QUrl& urlToPlay,
                                      bool favouriteButtonSelected) {
  // All children are created here; before this runs every accessor returns null and getProgress
  // returns 0.
  setGeometry(frame);
  m_delegate.set(delegate);
  const int h = frame.height();

  m_cancelButton = new halvery::ImageButton(this);
  m_cancelButton->setGeometry(5, 25, 40, 40);
  m_cancelButton->setImageName(QStringLiteral("Back-Icon-White"));
  m_cancelButton->setAccessibleName(QStringLiteral("Close"));
  connect(m_cancelButton, &QAbstractButton::clicked, this, &HVVideoPitchView::cancelPressed);

  m_moviePlayerController = new halvery::MoviePlayer(urlToPlay, this);
  QWidget* movieView = m_moviePlayerController->view();
  movieView->setParent(this);
  // A 320×320 movie whose top is h/2 - 170, e.g. 114 for h = 568. The bar sits directly below it,
  // at 434.
  movieView->setGeometry(0, h / 2 - 170, kMovieSide, kMovieSide);
  movieView->show();

  m_progressBar =
      new HVVideoBar(QRect(0, movieView->geometry().bottom() + 1, kMovieSide, kBarHeight), this, this);

  // Without these buttons, setFavouriteButtonSelected does nothing and favouriteButtonSelected
  // stays false.
  if (showMessageHireFavourite) {
    m_favouriteButton = new halvery::ImageButton(this);
    m_favouriteButton->setGeometry(270, 25, 45, 45);
    // Runs after m_favouriteButton is assigned, since the setter returns early while it is null.
    setFavouriteButtonSelected(favouriteButtonSelected);
    m_favouriteButton->setAccessibleName(QStringLiteral("Favourite"));
    connect(m_favouriteButton, &QAbstractButton::clicked, this, &HVVideoPitchView::favouritePressed);

    m_hireButton = new halvery::ImageButton(this);
    // Hire takes the bottom right half and message the bottom left half, each 160 wide.
    m_hireButton->setGeometry(160, h - 50, 160, 52);
    m_hireButton->setImageName(QStringLiteral("Profile-Hire"));
    m_hireButton->setAccessibleName(QStringLiteral("Hire"));
    connect(m_hireButton, &QAbstractButton::clicked, this, &HVVideoPitchView::hirePressed);

    m_messageButton = new halvery::ImageButton(this);
    m_messageButton->setGeometry(0, h - 50, 160, 52);
    m_messageButton->setImageName(QStringLiteral("Profile-Message"));
    m_messageButton->setAccessibleName(QStringLiteral("Message"));
    connect(m_messageButton, &QAbstractButton::clicked, this, &HVVideoPitchView::messagePressed);
  }
}

void HVVideoPitchView::showVideoPitchView() {
  // A dismissed view is never faded back in.
  if (m_dismissed) return;
  QPointer<HVVideoPitchView> self(this);
  halvery::animateViewAlpha(this, 1.0, kFadeMs, [self] {
    // Dismissing during the fade ends it early; such a pitch never plays.
    if (!self || self->m_dismissed || !self->m_moviePlayerController) return;
    self->m_moviePlayerController->prepareToPlay();
    self->m_moviePlayerController->play();
  });
}

void HVVideoPitchView::dismissVideoPitchView() {
  if (m_dismissed) return;
  m_dismissed = true;
  // Playback and the bar's polling stop at once, before the fade-out begins.
  if (m_moviePlayerController) m_moviePlayerController->stop();
  if (m_progressBar) m_progressBar->invalidateTimer();
  QPointer<HVVideoPitchView> self(this);
  halvery::animateViewAlpha(this, 0.0, kFadeMs, [self] {
    if (!self) return;
    // Deleting through the QPointers nulls them, so later getProgress and seek calls find no
    // player. A pointer that is already null makes the delete do nothing.
    delete self->m_moviePlayerController.data();
    delete self->m_progressBar.data();
    self->hide();
    // The view itself is freed only after this callback returns.
    self->deleteLater();
  });
}

float HVVideoPitchView::getProgress() {
  if (!m_moviePlayerController) return 0.0f;
  return progressWithTime(m_moviePlayerController->currentPlaybackTime(),
                          m_moviePlayerController->duration());
}

void HVVideoPitchView::videoBarDidSelectTime(HVVideoBar*, float fraction) {
  if (!m_moviePlayerController || m_dismissed) return;
  // Touching the bar while the movie is not playing starts it before seeking.
  if (m_moviePlayerController->playbackState() != halvery::MoviePlayer::PlaybackState::Playing) {
    m_moviePlayerController->prepareToPlay();
    m_moviePlayerController->play();
  }
  // Seeks to the fraction of the duration, e.g. 0.5 of 120 seconds goes to 60.
  m_moviePlayerController->setCurrentPlaybackTime(fraction * m_moviePlayerController->duration());
}

void HVVideoPitchView::cancelPressed() {
  if (HVVideoPitchViewDelegate* d = delegate()) d->videoPitchViewCancelPressed(this);
}

void HVVideoPitchView::messagePressed() {
  if (HVVideoPitchViewDelegate* d = delegate()) d->videoPitchViewMessagePressed(this);
}

void HVVideoPitchView::hirePressed() {
  if (HVVideoPitchViewDelegate* d = delegate()) d->videoPitchViewHirePressed(this);
}

// The delegate shows the outcome with setFavouriteButtonSelected.
void HVVideoPitchView::favouritePressed() {
  if (HVVideoPitchViewDelegate* d = delegate()) d->videoPitchViewFavouritePressed(this);
}

void HVVideoPitchView::setFavouriteButtonSelected(bool selected) {
  // With no favourite button the call is ignored and the selected state is not stored.
  if (!m_favouriteButton) return;
  m_favouriteButtonSelected = selected;
  m_favouriteButton->setImageName(selected ? kFavouriteOn : kFavouriteOff);
}
