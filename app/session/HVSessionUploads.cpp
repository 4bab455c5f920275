#include "app/session/HVSessionUploads.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/system/Log.h"

HVSessionUploads::HVSessionUploads(HVLoginModel& session, HVContext& context)
    : HVSessionArea(session, context) {}

HVSessionUploads::~HVSessionUploads() = default;

void HVSessionUploads::uploadPhotoWithDataToPost(const QByteArray& data) {
  upload(UploadKind::Photo, data);
}

void HVSessionUploads::uploadVideoWithDataToPost(const QByteArray& data) {
  upload(UploadKind::Video, data);
}

void HVSessionUploads::cacheImageData(const QByteArray& data, const QString& url) {
  HVImageCache* cache = m_context.imageCache;
  if (!cache) return;
  const QImage image = QImage::fromData(data);
  if (!image.isNull()) cache->cacheImage(image, QUrl(url));
}

void HVSessionUploads::upload(UploadKind kind, const QByteArray& data) {
  const std::shared_ptr<HVUser> user = m_session.loggedInUser();
  HVNetworkHandler* handler = m_context.handler;
  if (!user || !handler) return;
  const bool photo = kind == UploadKind::Photo;
  QString previousURL;
  if (photo) {
    ++m_photoUploads;
    // Shown at once under a temporary address until the backend gives the real one.
    previousURL = user->photoURL;
    user->photoURL = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    cacheImageData(data, user->photoURL);
    // Records of this user fetched before (search results, a conversation) still carry the old
    // address, whose file the backend drops once it has the new one: they show the new photo too.
    if (!previousURL.isEmpty()) cacheImageData(data, previousURL);
  } else {
    ++m_videoUploads;
    previousURL = user->videoURL;
  }
  const QString temporaryURL = photo ? user->photoURL : QString();
  auto done = [self = QPointer<HVSessionUploads>(this), kind, user, previousURL, temporaryURL,
               data](const HVOutcome<QString>& outcome) {
    if (self) self->finishUpload(kind, outcome, user, previousURL, temporaryURL, data);
  };
  if (photo) {
    handler->send(HVUserSetAvatar{data}, std::move(done));
  } else {
    handler->send(HVUserSetVideo{data}, std::move(done));
  }
}

void HVSessionUploads::finishUpload(UploadKind kind, const HVOutcome<QString>& outcome,
                                    const std::shared_ptr<HVUser>& user, const QString& previousURL,
                                    const QString& temporaryURL, const QByteArray& data) {
  const bool photo = kind == UploadKind::Photo;
  int& running = photo ? m_photoUploads : m_videoUploads;
  running = std::max(0, running - 1);  // the flag stays up while another upload of this kind runs
  const QString what = photo ? QStringLiteral("image") : QStringLiteral("video");

  if (outcome) {
    const QString& url = *outcome;
    if (photo) {
      user->photoURL = url;
      cacheImageData(data, url);
    } else {
      user->videoURL = url;
    }
    qCInfo(halvery::lcSession).noquote() << QStringLiteral("uploaded %1 successfully").arg(what);
    emit photo ? m_session.photoUploadFinished(true) : m_session.videoUploadFinished(true);
    return;
  }
  QStringList failure = outcome.error().texts;
  switch (outcome.error().failure) {
    case HVFailure::NoAnswer:
    case HVFailure::TimedOut:
    case HVFailure::TooLarge:
      qCWarning(halvery::lcSession).noquote()
          << QStringLiteral("error uploading %1: %2").arg(what, failure.join(u"; "));
      break;
    case HVFailure::Unreadable:
      qCWarning(halvery::lcSession).noquote() << QStringLiteral("error parsing: %1").arg(failure.join(u"; "));
      break;
    case HVFailure::Refused:
    case HVFailure::SessionEnded:
      // The server's own messages, not the reply: bodies stay out of the log.
      qCWarning(halvery::lcSession).noquote()
          << QStringLiteral("error(server) uploading %1: %2").arg(what, errorText(failure));
      break;
  }
  // Not uploaded: the profile goes back to the photo the backend has, downloaded again.
  if (photo && user->photoURL == temporaryURL) user->photoURL = previousURL;
  if (photo && !previousURL.isEmpty() && m_context.imageCache)
    m_context.imageCache->removeImage(QUrl(previousURL));
  failure.prepend(photo ? QStringLiteral("Your photo could not be uploaded.")
                        : QStringLiteral("Your video pitch could not be uploaded."));
  // A session that ended is said once, by the session.
  if (outcome.error().failure != HVFailure::SessionEnded) displayErrors(failure);
  emit photo ? m_session.photoUploadFinished(false) : m_session.videoUploadFinished(false);
}
