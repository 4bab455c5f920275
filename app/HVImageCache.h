#pragma once
// The shared in-memory image cache: remote pictures by their whole address,
// at most a set number of bytes of them (the least recently used go first),
// and bundle images drawn centred on a coloured canvas.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QColor;
class QSize;
class QUrl;

namespace halvery {
class HttpTransport;
}

class HVImageCache : public QObject {
  Q_OBJECT

 public:
  // A null image means there is none (failed, refused or undecodable).
  using ImageCompletion = std::function<void(const QImage& image)>;

  static constexpr std::chrono::milliseconds kDefaultDownloadTimeout{40000};

  // Without a transport the cache makes its own on QNetworkAccessManager.
  explicit HVImageCache(std::shared_ptr<halvery::HttpTransport> transport = nullptr,
                        QObject* parent = nullptr);
  ~HVImageCache() override;

  // A cached picture is handed over before this returns; a missing one is
  // downloaded (http and https only) and handed over later on the main thread.
  void getImageWithURL(const QUrl& url, ImageCompletion completion);
  // Ignored when the image or the address is absent.
  void cacheImage(const QImage& image, const QUrl& url);
  // Forgets the picture of one address: the next request downloads it again.
  void removeImage(const QUrl& url);
  // Empties the remote pictures; composed images stay.
  void dumpCache();
  // The bundle image `name` drawn at its own size, centred on a canvas of
  // `size` filled with `color`; kept by name, size and colour.
  QImage imageNamed(const QString& name, const QSize& size, const QColor& color);

  void setDownloadTimeout(std::chrono::milliseconds timeout) { m_downloadTimeout = timeout; }
  // The bound of the remote pictures, in bytes of decoded image; lowering it
  // lets the least recently used go at once. A picture larger than the bound
  // is handed over but not kept.
  void setMaximumBytes(qint64 bytes);
  qint64 maximumBytes() const { return m_remoteImages.maxCost(); }
  qint64 remoteImageBytes() const { return m_remoteImages.totalCost(); }
  qsizetype remoteImageCount() const { return m_remoteImages.count(); }

  // The key of a composed image: "name-{width, height}-r,g,b,a".
  static QString composedKey(const QString& name, const QSize& size, const QColor& color);

 private:
  std::shared_ptr<halvery::HttpTransport> m_transport;
  QCache<QString, QImage> m_remoteImages;  // by the whole address, costed in bytes
  // Completions waiting for a download in flight, by the whole address.
  QHash<QString, std::shared_ptr<std::vector<ImageCompletion>>> m_downloading;
  QHash<QString, QImage> m_composedImages;
  std::chrono::milliseconds m_downloadTimeout = kDefaultDownloadTimeout;
};
