/*
 * Turns picked media into what the profile screens keep: a photo scaled, cropped and re-encoded as
 * JPEG, and a video whose size and length are checked before its bytes are handed on.
 * ProfileMediaChooser runs the choice as a sheet of sources, then a picker, then pickerFinished,
 * which either emits photoChosen or videoChosen or shows an error. m_imagePickerType, set as each
 * picker opens, is the state that tells pickerFinished which kind of media it received. The free
 * functions build and show the pitch and hourly-rate notices.
 */
#include "accounts/ProfileMedia.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include <cmath>

#include "app/ErrorAlert.h"
#include "app/ImageScaling.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/MovieFile.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"

namespace accounts {

namespace {

using halvery::ImagePicker;

// These texts are both the sheet's labels and the keys that sheetAnswered compares, so changing a
// label also changes the matching.
const QString kCamera = QStringLiteral("Camera");
const QString kLibrary = QStringLiteral("Library");
const QString kPhoto = QStringLiteral("Photo");
const QString kVideo = QStringLiteral("Video");

}  // namespace

QByteArray profilePhotoJPEG(const QImage& image, QImage* scaled) {
  const QImage photo = imageByScalingAndCroppingForSize(image, kProfilePhotoSize);
  // A picture that cannot be scaled gives an empty array, which pickerFinished reports as an
  // unusable photo; `scaled` is written only on success.
  if (photo.isNull()) return {};
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!photo.save(&buffer, "JPEG", 100)) return {};
  if (scaled) *scaled = photo;
  return jpeg;
}

void displayVideoInfo() {
  auto* alert = new halvery::AlertView(
      QStringLiteral("HalveryPitch"),
      QStringLiteral("This is your opportunity to show off your personality. In 22 seconds, please share who "
                     "you are and what you do. Lights, camera, action!"),
      nullptr, QStringLiteral("OK"), {});
  alert->show();
}

QString hourlyRateNoticeMessage(RateNotice notice) {
  const QString first = notice == RateNotice::SignUp
                            ? QStringLiteral("Hourly rate displayed in increments of 1-5 $ signs")
                            : QStringLiteral("Hourly rate will be shown to demanders as 1-5 $ signs");
  // The two wordings differ only in their first line; the shared table follows, with its lines
  // separated by carriage returns.
  return first + QStringLiteral("\r$ = 15 or less\r$$ = 16-25\r$$$ = 26-75\r$$$$ = 76-199\r$$$$$ = 200+");
}

void displayHourlyRateInfo(RateNotice notice) {
  auto* alert =
      new halvery::AlertView(QString(), hourlyRateNoticeMessage(notice), nullptr, QStringLiteral("OK"), {});
  alert->show();
  // The sign-up's notice reads as a left-aligned table.
  if (notice == RateNotice::SignUp && alert->messageBox()) {
    // Only the horizontal alignment bits are replaced, so each label keeps its vertical alignment.
    for (QLabel* label : alert->messageBox()->findChildren<QLabel*>()) {
      label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
    }
  }
}

QString videoTooLongMessage(double seconds) {
  // Seconds are rounded up, so a 22.3-second video reads as 23 rather than as the allowed 22.
  return QStringLiteral("This video is %1 seconds long. Please choose a video pitch of at most %2 seconds.")
      .arg(std::ceil(seconds))
      .arg(kVideoMaximumDuration);
}

// The chooser is a child of the screen, and the pickers it opens are created with the same screen
// as their parent.
ProfileMediaChooser::ProfileMediaChooser(QWidget* screen,
                                         const halvery::ImagePicker::VideoQuality& cameraVideoQuality)
    : QObject(screen), m_screen(screen), m_cameraVideoQuality(cameraVideoQuality) {}

void ProfileMediaChooser::showImagePickerOptions() {
  showSheet(kPhoto);
}

void ProfileMediaChooser::showVideoPickerOptions() {
  showSheet(kVideo);
}

void ProfileMediaChooser::showSheet(const QString& title) {
  // Library is always offered, and Camera only where the picker reports one; the title is captured
  // so the answer knows whether a photo or a video was wanted.
  QStringList sources{kLibrary};
  if (ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera)) sources << kCamera;
  auto* sheet = new halvery::ActionSheet(title, nullptr, QStringLiteral("Cancel"), QString(), sources);
  sheet->setClickHandler(
      this, [this, sheet, title](qint64 index) { sheetAnswered(title, sheet->buttonTitleAtIndex(index)); });
  sheet->showInView(m_screen);
}

void ProfileMediaChooser::sheetAnswered(const QString& title, const QString& button) {
  const bool camera = button == kCamera;
  // Cancel, or any other title, ends the flow without opening a picker. A library photo comes from
  // SavedPhotosAlbum and a library video from PhotoLibrary.
  if (!camera && button != kLibrary) return;
  if (title == kPhoto) {
    showImagePicker(camera ? ImagePicker::SourceType::Camera : ImagePicker::SourceType::SavedPhotosAlbum);
  } else {
    showVideoPicker(camera ? ImagePicker::SourceType::Camera : ImagePicker::SourceType::PhotoLibrary);
  }
}

void ProfileMediaChooser::showImagePicker(ImagePicker::SourceType sourceType) {
  // This is set before the picker opens, because pickerFinished branches on it when the result
  // comes back.
  m_imagePickerType = kPhoto;
  auto* picker = new ImagePicker(m_screen);
  picker->setSourceType(sourceType);
  picker->setMediaType(ImagePicker::MediaType::Image);
  if (sourceType == ImagePicker::SourceType::Camera)
    picker->setCameraDevice(ImagePicker::CameraDevice::Front);
  present(picker);
}

void ProfileMediaChooser::showVideoPicker(ImagePicker::SourceType sourceType) {
  m_imagePickerType = kVideo;
  auto* picker = new ImagePicker(m_screen);
  picker->setSourceType(sourceType);
  // The limit is set for every source, and pickerFinished relies on it for recordings, which it
  // does not measure.
  picker->setVideoMaximumDuration(kVideoMaximumDuration);
  picker->setMediaType(ImagePicker::MediaType::Movie);
  if (sourceType == ImagePicker::SourceType::Camera) {
    picker->setVideoQuality(m_cameraVideoQuality);
    picker->setCameraDevice(ImagePicker::CameraDevice::Front);
  }
  present(picker);
}

void ProfileMediaChooser::present(ImagePicker* picker) {
  // The source is read once here and captured, so the result handler knows it without the picker,
  // which is deleted if presenting fails.
  const bool recorded = picker->sourceType() == ImagePicker::SourceType::Camera;
  connect(picker, &ImagePicker::didFinishPickingMedia, this,
          [this, recorded](const ImagePicker::Result& result) { pickerFinished(result, recorded); });
  // A plain cancel is silent and keeps any earlier choice; only a non-empty error is shown.
  connect(picker, &ImagePicker::didCancel, this, [](const QString& error) {
    if (!error.isEmpty()) displayErrors(QStringList{error});
  });
  if (picker->present()) return;
  delete picker;
  // The sheet offered only sources that were there; one may have gone since.
  if (recorded) displayErrors(QStringList{kNoCameraMessage});
}

void ProfileMediaChooser::pickerFinished(const ImagePicker::Result& result, bool recorded) {
  // For a video, the file's size is checked before anything else, so a 60 MB file is refused
  // before any measuring; a library file's length is checked next.
  if (m_imagePickerType == kVideo) {
    const QString path = result.mediaURL.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      displayErrors(QStringList{QStringLiteral("The video could not be read.")});
      return;
    }
    if (file.size() > kMaximumVideoBytes) {
      displayErrors(QStringList{QStringLiteral("The video is too large (at most 50 MB).")});
      return;
    }
    // A recording stops at the limit by itself; a file from the library is
    // measured, and one that cannot be is no movie the backend takes.
    if (!recorded) {
      const std::optional<double> seconds = halvery::movieDurationSeconds(file);
      if (!seconds) {
        displayErrors(QStringList{kUnreadableVideoMessage});
        return;
      }
      if (*seconds > kVideoMaximumDuration) {
        displayErrors(QStringList{videoTooLongMessage(*seconds)});
        return;
      }
    }
    // Rewinds after the open file has been handed to movieDurationSeconds, so readAll returns the
    // whole movie.
    file.seek(0);
    emit videoChosen(file.readAll());
    return;
  }
  QImage scaled;
  // Photos go through profilePhotoJPEG, and both the JPEG bytes and the scaled picture go out with
  // the signal.
  const QByteArray jpeg = profilePhotoJPEG(result.originalImage, &scaled);
  if (jpeg.isEmpty()) {
    displayErrors(QStringList{QStringLiteral("The photo could not be used.")});
    return;
  }
  emit photoChosen(jpeg, scaled);
}

}  // namespace accounts
