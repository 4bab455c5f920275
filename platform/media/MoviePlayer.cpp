#include "platform/media/MoviePlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/system/Log.h"

namespace halvery {

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MovieView::showFrame(const QVideoFrame& frame) {
  const QImage image = frame.toImage();
  if (image.isNull()) return;
  m_frame = image;
  update();
}

void MovieView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (m_frame.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF drawn = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
  const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                      drawn.height());
  painter.drawImage(target, m_frame);
}

MoviePlayer::MoviePlayer(const QUrl& contentURL, QObject* parent)
    : QObject(parent), m_contentURL(contentURL), m_view(new MovieView) {
  m_player = new QMediaPlayer(this);
  m_sink = new QVideoSink(this);
  m_player->setVideoSink(m_sink);
  // A player with an audio output and no device to play it on can fail (or,
  // with some media back ends, crash), so sound goes out only where there is
  // somewhere to send it.
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
  }
  // The media back end hands each frame over on this thread and waits at most 300 ms for it to be
  // taken: a frame whose handling outlasts the wait counts as a failed render, and the movie stops with
  // "Internal data stream error". Drawing a frame can take that long (on a display the first conversion
  // sets up the graphics; on a busy machine any frame may), so the frame is only kept here and drawn from
  // the event loop: the latest one, when several arrived meanwhile.
  connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    m_pendingFrame = frame;
    if (m_frameScheduled) return;
    m_frameScheduled = true;
    QMetaObject::invokeMethod(this, &MoviePlayer::showPendingFrame, Qt::QueuedConnection);
  });
  connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MoviePlayer::playbackStateChanged);
  connect(m_player, &QMediaPlayer::durationChanged, this, &MoviePlayer::durationChanged);
  connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& error) {
    qCWarning(lcPlatform).noquote() << QStringLiteral("movie player: %1").arg(error);
    emit failed(error);
  });
}

MoviePlayer::~MoviePlayer() {
  m_player->stop();
  if (m_view && !m_view->parent()) delete m_view.data();
}

void MoviePlayer::showPendingFrame() {
  m_frameScheduled = false;
  // The frame holds one of the decoder's buffers: it goes back once drawn.
  const QVideoFrame frame = std::exchange(m_pendingFrame, QVideoFrame());
  if (!m_view) return;
  m_view->showFrame(frame);
  emit frameShown();
}

void MoviePlayer::prepareToPlay() {
  if (m_prepared) return;
  m_prepared = true;
  m_player->setSource(m_contentURL);
}

void MoviePlayer::play() {
  prepareToPlay();
  m_player->play();
}

void MoviePlayer::pause() {
  m_player->pause();
}

void MoviePlayer::stop() {
  m_player->stop();
}

MoviePlayer::PlaybackState MoviePlayer::playbackState() const {
  switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
      return PlaybackState::Playing;
    case QMediaPlayer::PausedState:
      return PlaybackState::Paused;
    case QMediaPlayer::StoppedState:
      break;
  }
  return PlaybackState::Stopped;
}

double MoviePlayer::currentPlaybackTime() const {
  if (!m_prepared || m_player->duration() <= 0) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(m_player->position()) / 1000.0;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
  if (!std::isfinite(seconds)) return;
  const double length = duration();
  const double held = length > 0 ? std::clamp(seconds, 0.0, length) : std::max(seconds, 0.0);
  m_player->setPosition(static_cast<qint64>(std::llround(held * 1000.0)));
}

double MoviePlayer::duration() const {
  return std::max<qint64>(m_player->duration(), 0) / 1000.0;
}

bool MoviePlayer::isAtEnd() const {
  return m_player->mediaStatus() == QMediaPlayer::EndOfMedia;
}

}  // namespace halvery
