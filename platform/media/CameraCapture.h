#pragma once
// The camera source of the image and video picker: a full-window view over
// the phone window with the camera's picture, a shutter (a photo) or a
// record button (a movie, stopped at the longest allowed length), and
// "Cancel". It reports once, through a signal, and is then done.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <optional>

class QCamera;
class QCameraDevice;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QMediaRecorder;
class QPushButton;
class QTimer;
class QVideoWidget;

namespace halvery {

class CameraCapture : public QWidget {
  Q_OBJECT

 public:
  enum class Mode { Photo, Movie };
  enum class Facing { Back, Front };
  // A movie's picture: the camera's low setting, or a fixed size.
  struct MovieQuality {
    std::optional<QSize> resolution;  // none: the low quality setting
  };

  // Whether the machine has any camera.
  static bool isAvailable();
  // The camera facing that way, else the machine's default camera; false
  // when there is none.
  static bool cameraDevice(Facing facing, QCameraDevice* device);

  // Covers `window`; nothing runs until start().
  CameraCapture(QWidget* window, Mode mode, Facing facing);
  ~CameraCapture() override;

  void setMaximumDuration(double seconds) { m_maximumDuration = seconds; }
  void setMovieQuality(const MovieQuality& quality) { m_quality = quality; }

  // Starts the camera; false (and nothing is reported) when there is none.
  bool start();

  void shutterPressed();
  void cancelPressed();

 signals:
  void photoTaken(const QImage& image);
  // The recorded file lives as long as this view.
  void movieRecorded(const QUrl& file);
  void cancelled();
  void failed(const QString& message);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  void fail(const QString& message);
  void stopRecording();
  void recordingStopped();
  void showElapsed(qint64 milliseconds);

  Mode m_mode;
  Facing m_facing;
  double m_maximumDuration = 0;
  MovieQuality m_quality;
  bool m_done = false;
  bool m_recording = false;

  QMediaCaptureSession* m_session = nullptr;
  QCamera* m_camera = nullptr;
  QImageCapture* m_imageCapture = nullptr;
  QMediaRecorder* m_recorder = nullptr;
  QTemporaryDir m_folder;
  QTimer* m_limit = nullptr;

  QVideoWidget* m_viewfinder = nullptr;
  QWidget* m_bar = nullptr;
  QPushButton* m_shutter = nullptr;
  QPushButton* m_cancel = nullptr;
  QLabel* m_elapsed = nullptr;
};

}  // namespace halvery
