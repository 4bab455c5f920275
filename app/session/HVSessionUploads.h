#pragma once
// The session's uploads: the signed-in user's photo and video pitch, sent as
// multipart bodies; a photo shows at once under a temporary address.

#include <QByteArray>
#include <QString>

#include <memory>

#include "app/requests/HVRequest.h"
#include "app/session/HVSessionArea.h"

class HVUser;

class HVSessionUploads : public HVSessionArea {
 public:
  HVSessionUploads(HVLoginModel& session, HVContext& context);
  ~HVSessionUploads() override;

  void uploadPhotoWithDataToPost(const QByteArray& data);
  void uploadVideoWithDataToPost(const QByteArray& data);

  bool isUploadingVideo() const { return m_videoUploads > 0; }
  bool isUploadingPhoto() const { return m_photoUploads > 0; }

 private:
  enum class UploadKind { Photo, Video };
  void upload(UploadKind kind, const QByteArray& data);
  void finishUpload(UploadKind kind, const HVOutcome<QString>& outcome, const std::shared_ptr<HVUser>& user,
                    const QString& previousURL, const QString& temporaryURL, const QByteArray& data);
  void cacheImageData(const QByteArray& data, const QString& url);

  int m_videoUploads = 0;  // running uploads of each kind
  int m_photoUploads = 0;
};
