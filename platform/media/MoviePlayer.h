#pragma once
// The movie player: plays a video address (remote or local) into a view of its
// own, without playback controls. Times are in seconds.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace halvery {

// The picture of a movie: the latest frame, fitted into the view on black.
// It is a plain painted widget, so it fades and grabs like any other view.
class MovieView : public QWidget {
  Q_OBJECT

 public:
  explicit MovieView(QWidget* parent = nullptr);
  const QImage& currentFrame() const { return m_frame; }
  void showFrame(const QVideoFrame& frame);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_frame;
};

class MoviePlayer : public QObject {
  Q_OBJECT

 public:
  enum class PlaybackState { Stopped, Playing, Paused };

  // Nothing is loaded until prepareToPlay or play.
  explicit MoviePlayer(const QUrl& contentURL, QObject* parent = nullptr);
  ~MoviePlayer() override;

  QUrl contentURL() const { return m_contentURL; }
  // The movie's view; the caller places it (and may parent it). Deleted with
  // the player unless another parent holds it.
  MovieView* view() const { return m_view; }

  // Starts loading the movie (once).
  void prepareToPlay();
  void play();
  void pause();
  // Stops at once; a later play starts from the beginning.
  void stop();

  PlaybackState playbackState() const;
  // NaN until the movie is loaded.
  double currentPlaybackTime() const;
  // Ignored unless finite; held within the movie's length.
  void setCurrentPlaybackTime(double seconds);
  // 0 until known.
  double duration() const;
  // Whether the movie reached its end (it then stays on its last frame).
  bool isAtEnd() const;

 signals:
  void playbackStateChanged();
  void durationChanged();
  // A frame was put into the view (from the event loop, after the sink received it).
  void frameShown();
  void failed(const QString& error);

 private:
  void showPendingFrame();

  QUrl m_contentURL;
  QMediaPlayer* m_player = nullptr;
  QVideoSink* m_sink = nullptr;
  QAudioOutput* m_audio = nullptr;
  QPointer<MovieView> m_view;
  bool m_prepared = false;
  QVideoFrame m_pendingFrame;  // received, not yet drawn
  bool m_frameScheduled = false;
};

}  // namespace halvery
