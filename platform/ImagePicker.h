#pragma once
// The image and video picker: the library is a file chooser over the app's
// window. Like the platform's picker it reports through signals and is
// answered later; the picker deletes itself once it has answered.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QFileDialog;
class QWidget;

namespace halvery {

class ImagePicker : public QObject {
  Q_OBJECT

 public:
  enum class SourceType { PhotoLibrary, SavedPhotosAlbum, Camera };
  enum class MediaType { Image, Movie };

  struct Result {
    MediaType mediaType = MediaType::Image;
    QImage originalImage;  // images: the picture as chosen, turned upright
    QUrl mediaURL;         // movies: the chosen file
  };

  // Whether the source can be used here: both libraries are files; there is
  // no camera source yet.
  static bool isSourceTypeAvailable(SourceType source);

  explicit ImagePicker(QWidget* presenter);
  ~ImagePicker() override;

  void setSourceType(SourceType source) { m_source = source; }
  SourceType sourceType() const { return m_source; }
  void setMediaType(MediaType type) { m_mediaType = type; }
  MediaType mediaType() const { return m_mediaType; }
  // Seconds; kept for a recording source.
  void setVideoMaximumDuration(double seconds) { m_maximumDuration = seconds; }
  double videoMaximumDuration() const { return m_maximumDuration; }

  // Opens the chooser; false (and nothing opens) when the source cannot be used.
  bool present();
  bool isPresented() const;

  // As if the person chose the file, or cancelled.
  void chooseFile(const QString& path);
  void cancel();

  // The pickers presented and not yet answered, oldest first.
  static QList<ImagePicker*> openPickers();

 signals:
  void didFinishPickingMedia(const halvery::ImagePicker::Result& result);
  // Also when a chosen file is no picture: `error` then says so.
  void didCancel(const QString& error = {});

 private:
  void finish();

  QPointer<QWidget> m_presenter;
  QPointer<QFileDialog> m_dialog;
  SourceType m_source = SourceType::PhotoLibrary;
  MediaType m_mediaType = MediaType::Image;
  double m_maximumDuration = 0;
  bool m_done = false;
};

}  // namespace halvery
