/*
 * Shows either the in-window media library or the camera overlay and turns the first answer into
 * one signal. present() opens a view once, and every answer goes through finishWith or cancel.
 * Those call finish(), which marks the picker done, disconnects and hides the view and schedules
 * its deletion; the picker then deletes itself. The m_done check at the start of each answer path
 * lets only the first answer through.
 */
#include "platform/media/ImagePicker.h"

#include <QImageReader>
#include <QWidget>

#include "platform/media/CameraCapture.h"
#include "platform/media/MediaLibrary.h"
#include "platform/widgets/ModalOverlay.h"

namespace halvery {

bool ImagePicker::isSourceTypeAvailable(SourceType source) {
  return source != SourceType::Camera || CameraCapture::isAvailable();
}

// Parenting to the presenter also deletes the picker with it.
ImagePicker::ImagePicker(QWidget* presenter) : QObject(presenter), m_presenter(presenter) {}

ImagePicker::~ImagePicker() {
  if (m_overlay) m_overlay->deleteLater();
  if (m_camera) m_camera->deleteLater();
}

bool ImagePicker::present() {
  // A picker presents only once: not while a view is open, and not after it has answered.
  if (!isSourceTypeAvailable(m_source) || m_overlay || m_camera || m_done) return false;
  if (m_source == SourceType::Camera) return presentCamera();
  // Drawn inside the window, as the alerts are: no other window takes the
  // focus, so no touch or key is lost when it goes, and the screen's field
  // keeps its focus for typing.
  m_overlay = new ModalOverlay(m_presenter, ModalOverlay::Placement::Fill, this);
  m_library = new MediaLibrary(m_mediaType == MediaType::Movie ? MediaLibrary::Kind::Movies
                                                               : MediaLibrary::Kind::Pictures);
  m_overlay->setPanel(m_library);
  connect(m_library, &MediaLibrary::fileChosen, this, &ImagePicker::chooseFile);
  connect(m_library, &MediaLibrary::cancelled, this, &ImagePicker::cancel);
  connect(m_overlay, &ModalOverlay::keyPressed, this, [this](int key) {
    if (key == Qt::Key_Escape) cancel();
  });
  m_overlay->open();
  return true;
}

bool ImagePicker::presentCamera() {
  // The camera covers the presenter's top-level window rather than the presenter itself.
  QWidget* window = m_presenter ? m_presenter->window() : nullptr;
  if (!window) return false;
  const bool movie = m_mediaType == MediaType::Movie;
  auto* camera = new CameraCapture(
      window, movie ? CameraCapture::Mode::Movie : CameraCapture::Mode::Photo,
      m_cameraDevice == CameraDevice::Front ? CameraCapture::Facing::Front : CameraCapture::Facing::Back);
  camera->setMaximumDuration(m_maximumDuration);
  camera->setMovieQuality({m_videoQuality.resolution});
  connect(camera, &CameraCapture::photoTaken, this, [this](const QImage& image) {
    Result result;
    result.mediaType = MediaType::Image;
    result.originalImage = image;
    finishWith(result);
  });
  connect(camera, &CameraCapture::movieRecorded, this, [this](const QUrl& file) {
    Result result;
    result.mediaType = MediaType::Movie;
    result.mediaURL = file;
    finishWith(result);
  });
  connect(camera, &CameraCapture::cancelled, this, &ImagePicker::cancel);
  // A camera failure is reported as a cancellation that carries the message.
  connect(camera, &CameraCapture::failed, this, [this](const QString& message) {
    if (m_done) return;
    finish();
    emit didCancel(message);
    deleteLater();
  });
  // When no camera could be started, the view is removed at once and m_camera stays unset, so
  // present() may be called again.
  if (!camera->start()) {
    delete camera;
    return false;
  }
  m_camera = camera;
  return true;
}

bool ImagePicker::isPresented() const {
  return (m_overlay || m_camera) && !m_done;
}

MediaLibrary* ImagePicker::library() const {
  // After the picker is done, null is returned even while the library's deletion is still pending.
  return m_done ? nullptr : m_library.data();
}

void ImagePicker::chooseFile(const QString& path) {
  if (m_done) return;
  Result result;
  result.mediaType = m_mediaType;
  if (m_mediaType == MediaType::Movie) {
    result.mediaURL = QUrl::fromLocalFile(path);
  } else {
    QImageReader reader(path);
    // Auto-transform applies the image's stored orientation, which gives the upright picture
    // promised in Result.
    reader.setAutoTransform(true);
    result.originalImage = reader.read();
    if (result.originalImage.isNull()) {
      finish();
      emit didCancel(QStringLiteral("The file is not a picture that can be read."));
      deleteLater();
      return;
    }
  }
  finishWith(result);
}

void ImagePicker::finishWith(const Result& result) {
  if (m_done) return;
  finish();
  // A recorded file lives until the capture view goes, after this answer.
  emit didFinishPickingMedia(result);
  deleteLater();
}

void ImagePicker::cancel() {
  if (m_done) return;
  finish();
  emit didCancel();
  deleteLater();
}

// The views are deleted later, not at once, because finish usually runs inside one of their own
// signals. Disconnecting first keeps anything they emit before going from reaching the picker.
void ImagePicker::finish() {
  m_done = true;
  if (m_overlay) {
    disconnect(m_library, nullptr, this, nullptr);
    disconnect(m_overlay, nullptr, this, nullptr);
    m_overlay->hide();
    m_overlay->deleteLater();
  }
  if (m_camera) {
    disconnect(m_camera, nullptr, this, nullptr);
    m_camera->hide();
    m_camera->deleteLater();
  }
}

}  // namespace halvery
