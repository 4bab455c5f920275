#pragma once
// The image and video picker: the library is a grid of the user's pictures or
// movies drawn inside the app's window, the camera a capture view over it (only
// where the machine has a camera). Like the platform's picker it reports
// through signals and is answered later; the picker deletes itself once it has
// answered.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <optional>

class QWidget;

namespace halvery {

class CameraCapture;
class MediaLibrary;
class ModalOverlay;

class ImagePicker : public QObject {
  Q_OBJECT

 public:
  enum class SourceType { PhotoLibrary, SavedPhotosAlbum, Camera };
  enum class MediaType { Image, Movie };
  enum class CameraDevice { Rear, Front };
  // A recorded movie's picture: the camera's low setting, or a fixed size.
  struct VideoQuality {
    std::optional<QSize> resolution;
  };

  struct Result {
    MediaType mediaType = MediaType::Image;
    QImage originalImage;  // images: the picture as chosen, turned upright
    QUrl mediaURL;         // movies: the chosen file
  };

  // Whether the source can be used here: both libraries are files; the
  // camera only while the machine has one.
  static bool isSourceTypeAvailable(SourceType source);

  explicit ImagePicker(QWidget* presenter);
  ~ImagePicker() override;

  void setSourceType(SourceType source) { m_source = source; }
  SourceType sourceType() const { return m_source; }
  void setMediaType(MediaType type) { m_mediaType = type; }
  MediaType mediaType() const { return m_mediaType; }
  // Seconds: a recording stops there.
  void setVideoMaximumDuration(double seconds) { m_maximumDuration = seconds; }
  double videoMaximumDuration() const { return m_maximumDuration; }
  // The camera to record with, and a recording's picture.
  void setCameraDevice(CameraDevice device) { m_cameraDevice = device; }
  CameraDevice cameraDevice() const { return m_cameraDevice; }
  void setVideoQuality(const VideoQuality& quality) { m_videoQuality = quality; }
  VideoQuality videoQuality() const { return m_videoQuality; }

  // Opens the library or the camera; false (and nothing opens) when the
  // source cannot be used.
  bool present();
  bool isPresented() const;
  // The library while it is open, else null.
  MediaLibrary* library() const;

  // As if the person chose the file, or cancelled.
  void chooseFile(const QString& path);
  void cancel();

 signals:
  void didFinishPickingMedia(const halvery::ImagePicker::Result& result);
  // Also when a chosen file is no picture: `error` then says so.
  void didCancel(const QString& error = {});

 private:
  bool presentCamera();
  void finishWith(const Result& result);
  void finish();

  QPointer<QWidget> m_presenter;
  QPointer<ModalOverlay> m_overlay;  // holds the library
  QPointer<MediaLibrary> m_library;
  QPointer<CameraCapture> m_camera;
  SourceType m_source = SourceType::PhotoLibrary;
  MediaType m_mediaType = MediaType::Image;
  double m_maximumDuration = 0;
  CameraDevice m_cameraDevice = CameraDevice::Rear;
  VideoQuality m_videoQuality;
  bool m_done = false;
};

}  // namespace halvery
