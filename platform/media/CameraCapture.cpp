/*
 * Runs a full-window camera overlay for one photo or one movie. The constructor only builds and
 * lays out the viewfinder, bottom bar, buttons and elapsed-time label. start() then creates the
 * capture session, the camera and either an image capture or a recorder, and wires their signals.
 * Duration and quality must be set before start(), because start() and the duration checks read
 * them. Each way of ending (photoTaken, movieRecorded, cancelled, failed) sets m_done first, so at
 * most one of them is ever emitted, and later signals are ignored.
 */
#include "platform/media/CameraCapture.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFileInfo>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPushButton>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoWidget>

#include <cmath>

#include "platform/widgets/Fonts.h"

namespace halvery {

namespace {

constexpr int kBarHeight = 96;
constexpr int kShutterSize = 64;

// Formats minutes and zero-padded seconds. For example, 65000 ms gives "1:05".
QString clockText(qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

bool CameraCapture::isAvailable() {
  return !QMediaDevices::videoInputs().isEmpty();
}

bool CameraCapture::cameraDevice(Facing facing, QCameraDevice* device) {
  const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
  if (cameras.isEmpty()) return false;
  const QCameraDevice::Position wanted =
      facing == Facing::Front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
  // The first camera facing the wanted way wins. Otherwise the default input is used, or the first
  // listed camera when there is no default.
  for (const QCameraDevice& camera : cameras) {
    if (camera.position() == wanted) {
      *device = camera;
      return true;
    }
  }
  const QCameraDevice fallback = QMediaDevices::defaultVideoInput();
  *device = fallback.isNull() ? cameras.first() : fallback;
  return true;
}

CameraCapture::CameraCapture(QWidget* window, Mode mode, Facing facing)
    : QWidget(window), m_mode(mode), m_facing(facing) {
  // A plain QWidget subclass paints no stylesheet background without this attribute. The "--" in
  // the selector is how Qt style sheets name a class inside a namespace.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("halvery--CameraCapture { background:black; }"));

  m_viewfinder = new QVideoWidget(this);
  m_viewfinder->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);

  m_bar = new QWidget(this);
  m_bar->setAttribute(Qt::WA_StyledBackground);
  m_bar->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.6);"));

  m_cancel = new QPushButton(QStringLiteral("Cancel"), m_bar);
  m_cancel->setFont(appFont(0, 16));
  m_cancel->setCursor(Qt::PointingHandCursor);
  m_cancel->setStyleSheet(
      QStringLiteral("QPushButton { background:transparent; border:none; color:white; }"));
  connect(m_cancel, &QPushButton::clicked, this, &CameraCapture::cancelPressed);

  m_shutter = new QPushButton(m_bar);
  m_shutter->setAccessibleName(mode == Mode::Photo ? QStringLiteral("Take Photo") : QStringLiteral("Record"));
  m_shutter->setCursor(Qt::PointingHandCursor);
  m_shutter->setStyleSheet(
      QStringLiteral("QPushButton { background:%1; border:4px solid white; border-radius:%2px; }")
          .arg(mode == Mode::Photo ? QStringLiteral("white") : QStringLiteral("#d0312d"))
          .arg(kShutterSize / 2));
  connect(m_shutter, &QPushButton::clicked, this, &CameraCapture::shutterPressed);

  m_elapsed = new QLabel(this);
  m_elapsed->setAlignment(Qt::AlignCenter);
  m_elapsed->setFont(appFont(0, 16));
  m_elapsed->setStyleSheet(QStringLiteral("color:white; background:rgba(0,0,0,0.6);"));
  // The elapsed-time label is only shown for movies.
  m_elapsed->setVisible(mode == Mode::Movie);

  m_limit = new QTimer(this);
  m_limit->setSingleShot(true);
  connect(m_limit, &QTimer::timeout, this, &CameraCapture::stopRecording);

  // The overlay covers the whole window, and resizeEvent keeps the layout in step afterwards.
  if (window) setGeometry(window->rect());
  layOut();
}

CameraCapture::~CameraCapture() {
  // Marking the view done and disconnecting first keeps signals emitted during teardown from
  // reaching fail or recordingStopped.
  m_done = true;
  if (m_recorder) m_recorder->disconnect(this);
  if (m_camera) {
    m_camera->disconnect(this);
    m_camera->stop();
  }
}

bool CameraCapture::start() {
  QCameraDevice device;
  // When no camera is found, nothing is created and no signal is emitted.
  if (!cameraDevice(m_facing, &device)) return false;

  m_session = new QMediaCaptureSession(this);
  m_camera = new QCamera(device, this);
  m_session->setCamera(m_camera);
  m_session->setVideoOutput(m_viewfinder);
  connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& description) {
    fail(QStringLiteral("The camera could not be used: %1").arg(description));
  });

  if (m_mode == Mode::Photo) {
    m_imageCapture = new QImageCapture(this);
    m_session->setImageCapture(m_imageCapture);
    connect(m_imageCapture, &QImageCapture::imageAvailable, this, [this](int, const QVideoFrame& frame) {
      // A second frame after the view has reported is dropped.
      if (m_done) return;
      const QImage image = frame.toImage();
      if (image.isNull()) {
        fail(QStringLiteral("The photo could not be taken."));
        return;
      }
      m_done = true;
      emit photoTaken(image);
    });
    connect(m_imageCapture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& description) {
              fail(QStringLiteral("The photo could not be taken: %1").arg(description));
            });
  } else {
    // Sound is recorded only when there is some audio input; otherwise the movie has no audio
    // input.
    if (!QMediaDevices::audioInputs().isEmpty()) m_session->setAudioInput(new QAudioInput(this));
    m_recorder = new QMediaRecorder(this);
    m_session->setRecorder(m_recorder);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder->setMediaFormat(format);
    if (m_quality.resolution) {
      m_recorder->setVideoResolution(*m_quality.resolution);
    } else {
      m_recorder->setQuality(QMediaRecorder::LowQuality);
    }
    // The file goes into the temporary folder, so it lasts as long as this view. If the folder
    // could not be made, the recorder picks its own location.
    if (m_folder.isValid())
      m_recorder->setOutputLocation(
          QUrl::fromLocalFile(QDir(m_folder.path()).filePath(QStringLiteral("pitch.mp4"))));
    connect(m_recorder, &QMediaRecorder::durationChanged, this, [this](qint64 milliseconds) {
      showElapsed(milliseconds);
      // A maximum of 0 means no limit. For example, 30 s gives a stop at 30000 ms of recorded
      // time.
      if (m_maximumDuration > 0 && milliseconds >= std::llround(m_maximumDuration * 1000)) stopRecording();
    });
    connect(m_recorder, &QMediaRecorder::recorderStateChanged, this,
            [this](QMediaRecorder::RecorderState state) {
              // The stop is reported only for a recording this view started.
              if (state == QMediaRecorder::StoppedState && m_recording) recordingStopped();
            });
    connect(m_recorder, &QMediaRecorder::errorOccurred, this,
            [this](QMediaRecorder::Error, const QString& description) {
              fail(QStringLiteral("The video could not be recorded: %1").arg(description));
            });
    // Shows "0:00 / 0:30" for a 30 s limit before recording begins.
    showElapsed(0);
  }
  m_camera->start();
  show();
  raise();
  return true;
}

void CameraCapture::shutterPressed() {
  if (m_done) return;
  if (m_mode == Mode::Photo) {
    // A press while the capture is not ready does nothing; it is not queued.
    if (!m_imageCapture || !m_imageCapture->isReadyForCapture()) return;
    m_imageCapture->capture();
    return;
  }
  if (!m_recorder) return;
  // For movies the shutter toggles between starting and stopping.
  if (m_recording) {
    stopRecording();
    return;
  }
  m_recording = true;
  m_shutter->setAccessibleName(QStringLiteral("Stop"));
  m_recorder->record();
  // The recorder's own clock stops it at the limit; this is the backstop.
  if (m_maximumDuration > 0) m_limit->start(static_cast<int>(std::ceil(m_maximumDuration * 1000)) + 500);
}

void CameraCapture::stopRecording() {
  m_limit->stop();
  // Calling this again once stopped only stops the timer.
  if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState) m_recorder->stop();
}

void CameraCapture::recordingStopped() {
  // m_recording is cleared even after the view is done, so the state stays correct.
  m_recording = false;
  if (m_done) return;
  const QUrl location = m_recorder->actualLocation();
  // The file the recorder actually wrote must exist; if it does not, the recording counts as a
  // failure.
  if (!QFileInfo(location.toLocalFile()).isFile()) {
    fail(QStringLiteral("The video could not be recorded."));
    return;
  }
  m_done = true;
  emit movieRecorded(location);
}

void CameraCapture::cancelPressed() {
  if (m_done) return;
  m_done = true;
  // The recorder is disconnected before it is stopped, so its stop and errors cannot reach
  // recordingStopped or fail.
  if (m_recorder) m_recorder->disconnect(this);
  stopRecording();
  emit cancelled();
}

void CameraCapture::fail(const QString& message) {
  if (m_done) return;
  // Only the first failure is reported. Disconnecting keeps further camera and recorder errors
  // from arriving.
  m_done = true;
  m_limit->stop();
  if (m_recorder) m_recorder->disconnect(this);
  if (m_camera) m_camera->disconnect(this);
  emit failed(message);
}

void CameraCapture::showElapsed(qint64 milliseconds) {
  // The total is shown as the maximum duration rounded to whole milliseconds.
  m_elapsed->setText(QStringLiteral("%1 / %2").arg(clockText(milliseconds),
                                                   clockText(std::llround(m_maximumDuration * 1000))));
}

void CameraCapture::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void CameraCapture::layOut() {
  m_viewfinder->setGeometry(rect());
  // The bar is 96 points tall at the bottom. Cancel sits at its left, the round shutter in its
  // middle, and the elapsed label near the top of the view.
  m_bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
  m_cancel->setGeometry(10, (kBarHeight - 44) / 2, 80, 44);
  m_shutter->setGeometry((width() - kShutterSize) / 2, (kBarHeight - kShutterSize) / 2, kShutterSize,
                         kShutterSize);
  m_elapsed->setGeometry(0, 20, width(), 30);
}

}  // namespace halvery
