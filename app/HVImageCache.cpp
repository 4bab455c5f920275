#include "app/HVImageCache.h"

#include <QColor>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <algorithm>

#include "app/Colours.h"
#include "app/ImageScaling.h"
#include "platform/networking/HttpTransport.h"
#include "platform/storage/Settings.h"
#include "platform/widgets/BundleImage.h"

namespace {

// The backend takes photos of at most 5 MB; a larger answer is no photo of ours.
constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;

// The whole address: pictures that share a path on different hosts, or differ
// only in their query, are different pictures.
QString remoteKey(const QUrl& url) {
  return QString::fromUtf8(url.toEncoded());
}

bool isDownloadable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

HVImageCache::HVImageCache(std::shared_ptr<halvery::HttpTransport> transport, QObject* parent)
    : QObject(parent),
      m_transport(transport ? std::move(transport) : std::make_shared<halvery::NetworkTransport>()),
      m_remoteImages(halvery::Settings::kDefaultImageCacheBytes) {}

HVImageCache::~HVImageCache() = default;

void HVImageCache::getImageWithURL(const QUrl& url, ImageCompletion completion) {
  if (!url.isEmpty()) {
    // Looking a picture up makes it the most recently used.
    if (const QImage* hit = m_remoteImages.object(remoteKey(url))) {
      // A copy: what the completion caches may push this entry out.
      const QImage image = *hit;
      completion(image);
      return;
    }
  }
  if (!isDownloadable(url)) {
    // Local files and other schemes are never fetched; a miss still answers later, like a failed download.
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion)]() { completion(QImage()); }, Qt::QueuedConnection);
    return;
  }
  // Rows on screen ask for the same picture at once: one download answers them all.
  const QString key = remoteKey(url);
  if (const auto waiting = m_downloading.constFind(key); waiting != m_downloading.constEnd()) {
    waiting.value()->push_back(std::move(completion));
    return;
  }
  auto waiting = std::make_shared<std::vector<ImageCompletion>>();
  waiting->push_back(std::move(completion));
  m_downloading.insert(key, waiting);
  QNetworkRequest request(url);
  request.setTransferTimeout(int(m_downloadTimeout.count()));
  // A server that trickles a picture would keep a connection to it, which the
  // requests to the backend share, for as long as it likes.
  halvery::setDeadline(request, m_downloadTimeout);
  halvery::setMaxBodySize(request, kMaxImageBytes);
  m_transport->send(
      request, "GET", {},
      [self = QPointer<HVImageCache>(this), url, key, waiting](const halvery::HttpResult& result) {
        QImage image;
        if (result.error.isEmpty() && result.statusCode >= 200 && result.statusCode < 300) {
          image = QImage::fromData(result.body);
        }
        if (self) {
          self->m_downloading.remove(key);
          if (!image.isNull()) self->cacheImage(image, url);
        }
        for (const ImageCompletion& completion : *waiting) completion(image);
      });
}

void HVImageCache::cacheImage(const QImage& image, const QUrl& url) {
  if (image.isNull() || url.isEmpty()) return;
  m_remoteImages.insert(remoteKey(url), new QImage(image), image.sizeInBytes());
}

void HVImageCache::setMaximumBytes(qint64 bytes) {
  m_remoteImages.setMaxCost(std::max<qint64>(0, bytes));
}

void HVImageCache::removeImage(const QUrl& url) {
  m_remoteImages.remove(remoteKey(url));
}

void HVImageCache::dumpCache() {
  m_remoteImages.clear();
}

QString HVImageCache::composedKey(const QString& name, const QSize& size, const QColor& color) {
  return QStringLiteral("%1-{%2, %3}-%4")
      .arg(name)
      .arg(size.width())
      .arg(size.height())
      .arg(colourDescriptionString(color));
}

QImage HVImageCache::imageNamed(const QString& name, const QSize& size, const QColor& color) {
  const QString key = composedKey(name, size, color);
  const auto found = m_composedImages.constFind(key);
  if (found != m_composedImages.constEnd()) return found.value();
  const QImage image = imageOfSize(size, color, halvery::bundleImage(name));
  m_composedImages.insert(key, image);
  return image;
}
