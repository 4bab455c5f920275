/*
 * Lets the user pick a picture or video, either through a non-native file dialog or through a
 * camera capture view. The choice becomes a Result, and the picker emits either
 * didFinishPickingMedia or didCancel, then deletes itself. m_done makes the first answer the only
 * one. finish() closes and disconnects whatever was opened. While a picker is presented and
 * unanswered it sits in a shared list that openPickers reads.
 */
#include "platform/ImagePicker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QWidget>

#include "platform/CameraCapture.h"

namespace halvery {

namespace {

// A function-local static list of guarded pointers: an entry turns null if its picker is deleted
// without removing itself.
QList<QPointer<ImagePicker>>& openList() {
  static QList<QPointer<ImagePicker>> pickers;
  return pickers;
}

// Takes the first standard folder that exists on disk and falls back to the home folder.
QString folderFor(ImagePicker::MediaType type) {
  const QStringList folders = QStandardPaths::standardLocations(type == ImagePicker::MediaType::Movie
                                                                    ? QStandardPaths::MoviesLocation
                                                                    : QStandardPaths::PicturesLocation);
  for (const QString& folder : folders) {
    if (QFileInfo(folder).isDir()) return folder;
  }
  return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

}  // namespace

bool ImagePicker::isSourceTypeAvailable(SourceType source) {
  return source != SourceType::Camera || CameraCapture::isAvailable();
}

// The picker is a child of the presenter, so it is deleted with it even if never answered.
ImagePicker::ImagePicker(QWidget* presenter) : QObject(presenter), m_presenter(presenter) {}

ImagePicker::~ImagePicker() {
  // Covers destruction without an answer, such as the presenter going away.
  openList().removeAll(QPointer<ImagePicker>(this));
  if (m_dialog) m_dialog->deleteLater();
  if (m_camera) m_camera->deleteLater();
}

bool ImagePicker::present() {
  // Refuses a second present while open and any present after an answer.
  if (!isSourceTypeAvailable(m_source) || m_dialog || m_camera || m_done) return false;
  if (m_source == SourceType::Camera) return presentCamera();
  const bool movie = m_mediaType == MediaType::Movie;
  m_dialog = new QFileDialog(m_presenter ? m_presenter->window() : nullptr,
                             movie ? QStringLiteral("Choose a Video") : QStringLiteral("Choose a Photo"),
                             folderFor(m_mediaType));
  m_dialog->setOption(QFileDialog::DontUseNativeDialog);
  m_dialog->setFileMode(QFileDialog::ExistingFile);
  m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Movies are QuickTime or MP4 files, as the camera records them.
  m_dialog->setNameFilter(movie ? QStringLiteral("Videos (*.mov *.mp4 *.m4v *.3gp)")
                                : QStringLiteral("Pictures (*.jpg *.jpeg *.png *.heic *.gif *.bmp *.webp)"));
  connect(m_dialog, &QFileDialog::fileSelected, this, &ImagePicker::chooseFile);
  connect(m_dialog, &QFileDialog::rejected, this, &ImagePicker::cancel);
  // Appended only once the dialog exists, so the list stays in presentation order, oldest first.
  openList().append(this);
  m_dialog->open();
  return true;
}

bool ImagePicker::presentCamera() {
  QWidget* window = m_presenter ? m_presenter->window() : nullptr;
  // The capture view needs a window to be parented to; without a presenter nothing opens.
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
  connect(camera, &CameraCapture::failed, this, [this](const QString& message) {
    if (m_done) return;
    finish();
    emit didCancel(message);
    deleteLater();
  });
  // A camera that cannot start is deleted at once, is never listed, and the call reports false.
  if (!camera->start()) {
    delete camera;
    return false;
  }
  m_camera = camera;
  openList().append(this);
  return true;
}

bool ImagePicker::isPresented() const {
  return (m_dialog || m_camera) && !m_done;
}

void ImagePicker::chooseFile(const QString& path) {
  if (m_done) return;
  Result result;
  result.mediaType = m_mediaType;
  if (m_mediaType == MediaType::Movie) {
    result.mediaURL = QUrl::fromLocalFile(path);
  } else {
    QImageReader reader(path);
    // Applies the file's orientation, so the image comes out upright.
    reader.setAutoTransform(true);
    result.originalImage = reader.read();
    // An unreadable file answers as a cancellation carrying a message, not as a result.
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
  // Deletion is deferred, so slots connected to the signal may still use the picker while it
  // returns.
  deleteLater();
}

void ImagePicker::cancel() {
  if (m_done) return;
  finish();
  emit didCancel();
  deleteLater();
}

void ImagePicker::finish() {
  // Set before any signal goes out, so a slot calling cancel or chooseFile again returns at once.
  m_done = true;
  openList().removeAll(QPointer<ImagePicker>(this));
  if (m_dialog) {
    // Disconnected first, so nothing the dialog or camera emits while closing reaches this picker
    // again.
    disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog->hide();
    m_dialog->deleteLater();
  }
  if (m_camera) {
    disconnect(m_camera, nullptr, this, nullptr);
    m_camera->hide();
    m_camera->deleteLater();
  }
}

// Skips entries whose picker is already gone.
QList<ImagePicker*> ImagePicker::openPickers() {
  QList<ImagePicker*> pickers;
  for (const QPointer<ImagePicker>& picker : openList()) {
    if (picker) pickers.append(picker);
  }
  return pickers;
}

}  // namespace halvery
