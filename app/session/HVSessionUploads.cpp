#include "app/session/HVSessionUploads.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

#include "app/Extensions.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/networking/HttpTransport.h"
#include "platform/system/Log.h"

HVSessionUploads::HVSessionUploads(HVLoginModel& session, HVContext& context)
    : HVSessionArea(session, context), m_transport(context.transport) {
  if (!m_transport) m_transport = std::make_shared<halvery::NetworkTransport>();
}

HVSessionUploads::~HVSessionUploads() = default;

QByteArray HVSessionUploads::photoUploadBody(std::int32_t userID, const QString& userToken,
                                             const QByteArray& data) {
  return HVUserSetAvatar{data}.body({userID, userToken});
}

QByteArray HVSessionUploads::videoUploadBody(std::int32_t userID, const QString& userToken,
                                             const QByteArray& data) {
  return HVUserSetVideo{data}.body({userID, userToken});
}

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
  if (!user) return;
  const bool photo = kind == UploadKind::Photo;
  const HVCredentials me = hvCredentialsOf(*user);
  const QByteArray body = photo ? HVUserSetAvatar{data}.body(me) : HVUserSetVideo{data}.body(me);
  QUrl url = m_context.settings.backendBaseURL;
  if (!url.isValid() && m_context.handler) url = m_context.handler->baseURL();
  const QStringView path = photo ? HVUserSetAvatar::kPath : HVUserSetVideo::kPath;
  const QString address = url.toString(QUrl::StripTrailingSlash) + u'/' + path.toString();
  QNetworkRequest request{QUrl(address)};
  request.setRawHeader("Content-Type",
                       QStringLiteral("multipart/form-data; boundary=%1").arg(kHVUploadBoundary).toUtf8());
  request.setRawHeader("Content-Length", QByteArray::number(body.size()));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(30000);
  // The timeout is for the whole request, which a server trickling its answer never
  // ends otherwise; and the body, with the session token, goes to the backend only.
  halvery::setDeadline(request, std::chrono::milliseconds(30000));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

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
  QPointer<HVSessionUploads> self(this);
  m_transport->send(request, "POST", body,
                    [self, kind, user, previousURL, temporaryURL, data](const halvery::HttpResult& result) {
                      if (self) self->finishUpload(kind, result, user, previousURL, temporaryURL, data);
                    });
}

void HVSessionUploads::finishUpload(UploadKind kind, const halvery::HttpResult& result,
                                    const std::shared_ptr<HVUser>& user, const QString& previousURL,
                                    const QString& temporaryURL, const QByteArray& data) {
  const bool photo = kind == UploadKind::Photo;
  int& running = photo ? m_photoUploads : m_videoUploads;
  running = std::max(0, running - 1);  // the flag stays up while another upload of this kind runs
  const QString what = photo ? QStringLiteral("image") : QStringLiteral("video");

  QStringList failure;
  QJsonParseError parseError{};
  const QJsonDocument doc =
      result.error.isEmpty() ? QJsonDocument::fromJson(result.body, &parseError) : QJsonDocument();
  if (!result.error.isEmpty()) {
    qCWarning(halvery::lcSession).noquote()
        << QStringLiteral("error uploading %1: %2").arg(what, result.error);
    failure << result.error;
  } else if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    qCWarning(halvery::lcSession).noquote()
        << QStringLiteral("error parsing: %1").arg(parseError.errorString());
    failure << QStringLiteral("The server's answer could not be read.");
  } else if (doc.object().value(QStringLiteral("status")).toString() == u"failed") {
    for (const QJsonValue& e : doc.object().value(QStringLiteral("errors")).toArray())
      failure << e.toString();
    // The server's own messages, not the reply: bodies stay out of the log.
    qCWarning(halvery::lcSession).noquote()
        << QStringLiteral("error(server) uploading %1: %2").arg(what, errorText(failure));
  } else {
    const QString url = HVUploadReply::decode(doc.object());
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
  // Not uploaded: the profile goes back to the photo the backend has, downloaded again.
  if (photo && user->photoURL == temporaryURL) user->photoURL = previousURL;
  if (photo && !previousURL.isEmpty() && m_context.imageCache)
    m_context.imageCache->removeImage(QUrl(previousURL));
  failure.prepend(photo ? QStringLiteral("Your photo could not be uploaded.")
                        : QStringLiteral("Your video pitch could not be uploaded."));
  displayErrors(failure);
  emit photo ? m_session.photoUploadFinished(false) : m_session.videoUploadFinished(false);
}
