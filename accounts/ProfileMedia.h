#pragma once
// The profile photo and the video pitch as the sign-up and the account screen
// choose them: the "Photo" and "Video" choice sheets, the pickers, the photo's
// scaling, and the two notices about the pitch and the hourly rate.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include "platform/media/ImagePicker.h"

class QWidget;

namespace accounts {

// The photo as it is kept and uploaded.
inline constexpr QSize kProfilePhotoSize{640, 622};
// A pitch is at most this long, and no larger than the backend takes.
constexpr double kVideoMaximumDuration = 22.0;
constexpr qint64 kMaximumVideoBytes = 50LL * 1024 * 1024;

// The picture scaled to fill the photo size and cropped at the centre, as
// JPEG at full quality; `scaled` receives the scaled picture. Empty when the
// picture cannot be scaled.
QByteArray profilePhotoJPEG(const QImage& image, QImage* scaled = nullptr);

// The pitch notice ("HalveryPitch") and the rate notice of each screen.
void displayVideoInfo();
enum class RateNotice { SignUp, Account };
QString hourlyRateNoticeMessage(RateNotice notice);
void displayHourlyRateInfo(RateNotice notice);

// The messages of a chosen video that cannot be a pitch.
QString videoTooLongMessage(double seconds);
inline const QString kUnreadableVideoMessage =
    QStringLiteral("The video could not be read. Please choose a QuickTime or MP4 movie.");
inline const QString kNoCameraMessage = QStringLiteral("No camera is available.");

// The photo and video choice of a screen: a sheet of sources, then the
// picker; a new choice replaces the earlier one, a cancelled one keeps it.
// The camera is the front one; a recording stops at the pitch's length.
class ProfileMediaChooser : public QObject {
  Q_OBJECT

 public:
  // `cameraVideoQuality`: the picture of a pitch recorded here.
  ProfileMediaChooser(QWidget* screen, const halvery::ImagePicker::VideoQuality& cameraVideoQuality);

  // The sheets titled "Photo" and "Video": "Library", "Camera" where the
  // device has one, and "Cancel".
  void showImagePickerOptions();
  void showVideoPickerOptions();
  // Opens the picker of the kind directly.
  void showImagePicker(halvery::ImagePicker::SourceType sourceType);
  void showVideoPicker(halvery::ImagePicker::SourceType sourceType);

  // "Photo" or "Video": what the open picker is choosing.
  QString imagePickerType() const { return m_imagePickerType; }

 signals:
  void photoChosen(const QByteArray& jpeg, const QImage& scaled);
  void videoChosen(const QByteArray& data);

 private:
  void showSheet(const QString& title);
  void sheetAnswered(const QString& title, const QString& button);
  void present(halvery::ImagePicker* picker);
  void pickerFinished(const halvery::ImagePicker::Result& result, bool recorded);

  QPointer<QWidget> m_screen;
  halvery::ImagePicker::VideoQuality m_cameraVideoQuality;
  QString m_imagePickerType;
};

}  // namespace accounts
