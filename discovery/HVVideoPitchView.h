#pragma once
// The full-screen video pitch player laid over a screen: the movie, a progress
// bar that follows the playback and jumps where it is touched, a close button
// and, for another user's pitch, message, hire and favourite buttons, whose
// touches go to the delegate (the screen underneath).

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/HVScreenInterfaces.h"
#include "platform/system/WeakDelegate.h"

class HVVideoBar;

namespace halvery {
class ImageButton;
class MoviePlayer;
class Storyboard;
}  // namespace halvery

class HVVideoBarDelegate {
 public:
  virtual ~HVVideoBarDelegate() = default;
  // The played fraction, 0 to 1.
  virtual float getProgress() = 0;
  // A touch on the bar ended at `fraction` of its width (below 0 or above 1
  // when it ended beyond the bar's ends).
  virtual void videoBarDidSelectTime(HVVideoBar* bar, float fraction) = 0;
};

class HVVideoBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kUpdateIntervalMs = 50;

  // The repeating progress timer starts at once and ends with the bar.
  HVVideoBar(const QRect& frame, HVVideoBarDelegate* delegate, QWidget* parent = nullptr);
  ~HVVideoBar() override;

  void setDelegate(HVVideoBarDelegate* delegate) { m_delegate.set(delegate); }
  HVVideoBarDelegate* delegate() const { return m_delegate.get(); }

  void updateProgress();
  // Stops the timer for good.
  void invalidateTimer();

  QWidget* progressView() const { return m_progressView; }
  const QTimer& progressUpdateTimer() const { return m_progressUpdateTimer; }
  bool scrubbing() const { return m_scrubbing; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  float fractionAt(double x) const;
  void setProgressWidth(double fraction);

  QWidget* m_progressView = nullptr;
  QTimer m_progressUpdateTimer;
  bool m_scrubbing = false;
  halvery::WeakDelegate<HVVideoBarDelegate> m_delegate;
};

class HVVideoPitchView : public QWidget, public HVVideoPitchPlayer, public HVVideoBarDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVVideoPitchView");
  static constexpr int kFadeMs = 500;
  static constexpr int kMovieSide = 320;
  static constexpr int kBarHeight = 15;

  explicit HVVideoPitchView(QWidget* parent = nullptr);
  ~HVVideoPitchView() override;

  // Registers the player under "HVVideoPitchView" for the screen base.
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // The played fraction of `time` in a movie of `duration` seconds: 0 unless the
  // duration is positive and the time finite, and never outside 0..1.
  static float progressWithTime(double time, double duration);

  // HVVideoPitchPlayer
  void setupWithFrame(const QRect& frame, HVVideoPitchViewDelegate* delegate, bool showMessageHireFavourite,
                      const QUrl& urlToPlay, bool favouriteButtonSelected) override;
  void showVideoPitchView() override;
  void dismissVideoPitchView() override;
  void setFavouriteButtonSelected(bool selected) override;

  // HVVideoBarDelegate
  float getProgress() override;
  void videoBarDidSelectTime(HVVideoBar* bar, float fraction) override;

  void cancelPressed();
  void messagePressed();
  void hirePressed();
  void favouritePressed();

  HVVideoPitchViewDelegate* delegate() const { return m_delegate.get(); }
  void setDelegate(HVVideoPitchViewDelegate* delegate) { m_delegate.set(delegate); }

  halvery::ImageButton* hireButton() const { return m_hireButton; }
  halvery::ImageButton* messageButton() const { return m_messageButton; }
  halvery::ImageButton* cancelButton() const { return m_cancelButton; }
  halvery::ImageButton* favouriteButton() const { return m_favouriteButton; }
  HVVideoBar* progressBar() const { return m_progressBar; }
  halvery::MoviePlayer* moviePlayerController() const;
  bool favouriteButtonSelected() const { return m_favouriteButtonSelected; }

 private:
  halvery::ImageButton* m_hireButton = nullptr;
  halvery::ImageButton* m_messageButton = nullptr;
  halvery::ImageButton* m_cancelButton = nullptr;
  halvery::ImageButton* m_favouriteButton = nullptr;
  QPointer<HVVideoBar> m_progressBar;
  QPointer<halvery::MoviePlayer> m_moviePlayerController;
  bool m_favouriteButtonSelected = false;
  bool m_dismissed = false;
  halvery::WeakDelegate<HVVideoPitchViewDelegate> m_delegate;
};
