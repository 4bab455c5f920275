/*
 * Drives HVImageCache against a loopback server that serves PNG bodies and counts requests by
 * path. A miss is downloaded and answered later on the main thread, while a hit is answered before
 * the request call returns. Pictures asked for while in flight share one download, and entries are
 * keyed by the whole address. Failures are never stored, and downloads can time out. Remote
 * pictures obey a byte bound that drops the least recently used first and can be cleared by
 * dumpCache, while composed bundle images are kept apart from that clearing.
 */
#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QSize>
#include <QThread>
#include <QUrl>

#include "app/HVImageCache.h"
#include "tests/app/network_test_server.h"

using halvery_test::LoopbackServer;
using halvery_test::waitUntil;

namespace {

// Encodes a filled picture as PNG bytes so the server can hand it out as a response body. The
// default size is 3x2.
std::string pngOf(QColor color, QSize size = QSize(3, 2)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// One request's completion calls.
struct Delivery {
  // Each request is expected to deliver exactly once, failures included.
  int calls = 0;
  // Stays true only if every delivery ran on the application's thread.
  bool onMainThread = true;
  QImage image;

  // The completion captures this, so the Delivery must still exist when the cache calls back. Each
  // test waits on it before it goes out of scope.
  HVImageCache::ImageCompletion completion() {
    return [this](const QImage& i) {
      ++calls;
      onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      image = i;
    };
  }
  // Returns false if no delivery arrives within waitUntil's limit.
  bool wait() {
    return waitUntil([this] { return calls > 0; });
  }
};

class ImageCacheTest : public ::testing::Test {
 protected:
  ImageCacheTest() {
    // The answers are registered before any request, so every test can fetch them.
    server.answer("/photos/a.png", {200, pngOf(Qt::red), "image/png"});
    server.answer("/photos/b.png", {200, pngOf(Qt::blue, QSize(4, 4)), "image/png"});
  }
  QUrl url(const QString& target) const { return QUrl(server.url(target)); }

  LoopbackServer server;
  // Members are destroyed in reverse order, so the cache goes before the server.
  HVImageCache cache;
};

TEST_F(ImageCacheTest, DownloadsOnceThenAnswersFromTheCache) {
  Delivery first;
  cache.getImageWithURL(url("/photos/a.png?v=1"), first.completion());
  EXPECT_EQ(first.calls, 0);  // a miss answers later
  ASSERT_TRUE(first.wait());
  EXPECT_TRUE(first.onMainThread);
  ASSERT_FALSE(first.image.isNull());
  EXPECT_EQ(first.image.size(), QSize(3, 2));
  EXPECT_EQ(first.image.pixelColor(0, 0), QColor(Qt::red));

  Delivery hit;
  cache.getImageWithURL(url("/photos/a.png?v=1"), hit.completion());
  EXPECT_EQ(hit.calls, 1);  // before the call returns
  // An equal cacheKey shows that the very same stored image was handed out, not a fresh decode.
  EXPECT_EQ(hit.image.cacheKey(), first.image.cacheKey());
  // The server counts by path, so the query does not split the count. One request means the second
  // ask never reached it.
  EXPECT_EQ(server.count("/photos/a.png"), 1u);
}

TEST_F(ImageCacheTest, AskersOfAPictureInFlightShareOneDownload) {
  Delivery first, second;
  cache.getImageWithURL(url("/photos/b.png"), first.completion());
  cache.getImageWithURL(url("/photos/b.png"), second.completion());
  // Both asks are made before either is answered, yet the server sees one request and each
  // completion runs once.
  ASSERT_TRUE(waitUntil([&] { return first.calls > 0 && second.calls > 0; }));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_TRUE(second.onMainThread);
  EXPECT_EQ(second.image.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(server.count("/photos/b.png"), 1u);
}

TEST_F(ImageCacheTest, KeysByTheWholeAddress) {
  // Same path, other query: another picture, fetched on its own.
  server.answer("/photos/same.png", {200, pngOf(Qt::red), "image/png"});
  Delivery red;
  cache.getImageWithURL(url("/photos/same.png?user=1"), red.completion());
  ASSERT_TRUE(red.wait());
  // Re-registering the path lets the test tell from the colour whether the second address was
  // really fetched.
  server.answer("/photos/same.png", {200, pngOf(Qt::blue), "image/png"});
  Delivery blue;
  cache.getImageWithURL(url("/photos/same.png?user=2"), blue.completion());
  ASSERT_TRUE(blue.wait());
  EXPECT_EQ(blue.image.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(server.count("/photos/same.png"), 2u);

  // Same path on another host is not taken from the cache either.
  cache.cacheImage(red.image, QUrl("http://elsewhere.invalid/photos/b.png"));
  Delivery other;
  cache.getImageWithURL(url("/photos/b.png"), other.completion());
  ASSERT_TRUE(other.wait());
  // 4x4 is the server's b.png. The 3x2 red picture stored under the other host was not used.
  EXPECT_EQ(other.image.size(), QSize(4, 4));

  // An address with only a path is found again by the same address.
  cache.cacheImage(blue.image, QUrl("avatars/me.png"));
  Delivery local;
  cache.getImageWithURL(QUrl("avatars/me.png"), local.completion());
  // One call before the method returns marks a hit, even for an address with no scheme or host.
  EXPECT_EQ(local.calls, 1);
  EXPECT_EQ(local.image.cacheKey(), blue.image.cacheKey());
}

TEST_F(ImageCacheTest, FailuresDeliverNothingAndAreTriedAgain) {
  struct Case {
    const char* name;
    QUrl address;
  };
  server.answer("/photos/page.html", {200, "<html></html>", "text/html"});
  server.answer("/photos/missing.png", {404, pngOf(Qt::red), "image/png"});
  // Each case is tried twice. Because a failure stores nothing, the second try behaves like the
  // first: answered later, on the main thread, with a null image.
  const std::vector<Case> cases = {
      {"not an image", url("/photos/page.html")},   {"HTTP error", url("/photos/missing.png")},
      {"local file", QUrl("file:///etc/hostname")}, {"other scheme", QUrl("ftp://127.0.0.1/photos/a.png")},
      {"only a path", QUrl("/photos/a.png")},       {"empty", QUrl()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int attempt = 0; attempt < 2; ++attempt) {
      Delivery delivery;
      cache.getImageWithURL(c.address, delivery.completion());
      // Even an address the cache refuses outright is answered only after the call returns.
      EXPECT_EQ(delivery.calls, 0);
      ASSERT_TRUE(delivery.wait());
      EXPECT_TRUE(delivery.onMainThread);
      EXPECT_TRUE(delivery.image.isNull());
    }
  }
  EXPECT_EQ(server.count("/photos/page.html"), 2u);  // nothing stored, so fetched again
  EXPECT_EQ(server.count("/photos/missing.png"), 2u);
  // The ftp and path-only cases name a.png, yet the server never sees that path.
  EXPECT_EQ(server.count("/photos/a.png"), 0u);  // refused addresses are never fetched
}

TEST_F(ImageCacheTest, DownloadsTimeOut) {
  // The server accepts this request but never answers it.
  server.answer("/photos/slow.png", {200, "", "image/png", /*hang=*/true});
  // A 200 ms limit lets the hang end quickly with a null image.
  cache.setDownloadTimeout(std::chrono::milliseconds(200));
  Delivery delivery;
  cache.getImageWithURL(url("/photos/slow.png"), delivery.completion());
  ASSERT_TRUE(delivery.wait());
  EXPECT_TRUE(delivery.image.isNull());
  // The timeout delivers once; no second call follows.
  EXPECT_EQ(delivery.calls, 1);
}

TEST_F(ImageCacheTest, DumpCacheDropsRemotePicturesOnly) {
  Delivery first;
  cache.getImageWithURL(url("/photos/a.png"), first.completion());
  ASSERT_TRUE(first.wait());
  // The composed image is made before the dump so the test can check that it survives.
  const QImage composed = cache.imageNamed("Logo", QSize(240, 100), QColor(0x23, 0x90, 0x60));

  cache.dumpCache();
  Delivery again;
  cache.getImageWithURL(url("/photos/a.png"), again.completion());
  // No call yet: after the dump, the remote picture is a miss again.
  EXPECT_EQ(again.calls, 0);
  ASSERT_TRUE(again.wait());
  EXPECT_FALSE(again.image.isNull());
  EXPECT_EQ(server.count("/photos/a.png"), 2u);
  // The composed image is still the same cached one.
  EXPECT_EQ(cache.imageNamed("Logo", QSize(240, 100), QColor(0x23, 0x90, 0x60)).cacheKey(),
            composed.cacheKey());
}

TEST_F(ImageCacheTest, KeepsAtMostItsBoundTheLeastRecentlyUsedGoingFirst) {
  // 10x10 pictures of 4 bytes a pixel: two fit the bound, a third does not.
  const qint64 picture = 10 * 10 * 4;
  // The bound is 400 + 400 + 200 = 1000 bytes. Two pictures (800) fit, and a third (1200) would
  // not.
  cache.setMaximumBytes(2 * picture + picture / 2);
  for (int i = 0; i < 12; ++i)
    server.answer("/photos/p" + std::to_string(i) + ".png",
                  {200, pngOf(Qt::green, QSize(10, 10)), "image/png"});
  auto photo = [&](int i) { return url(QStringLiteral("/photos/p%1.png").arg(i)); };
  auto fetch = [&](int i) {
    Delivery delivery;
    cache.getImageWithURL(photo(i), delivery.completion());
    // A hit is a completion that ran before getImageWithURL returned.
    const bool hit = delivery.calls == 1;
    EXPECT_TRUE(delivery.wait());
    EXPECT_EQ(delivery.image.sizeInBytes(), picture);
    return hit;
  };

  EXPECT_FALSE(fetch(0));
  EXPECT_FALSE(fetch(1));
  // After this the order is p1 then p0, so p1 is now the least recently used.
  EXPECT_TRUE(fetch(0));   // now the most recently used
  // Adding p2 would make 1200 bytes, so p1 is dropped, leaving p0 and p2.
  EXPECT_FALSE(fetch(2));  // p1 goes
  EXPECT_EQ(cache.remoteImageCount(), 2);
  EXPECT_TRUE(fetch(0));
  EXPECT_TRUE(fetch(2));
  EXPECT_FALSE(fetch(1));
  // p1 was dropped and then fetched again, so the server saw it twice.
  EXPECT_EQ(server.count("/photos/p1.png"), 2u);

  // A long session: the cache never holds more than its bound.
  for (int i = 3; i < 12; ++i) {
    fetch(i);
    EXPECT_LE(cache.remoteImageBytes(), cache.maximumBytes());
    EXPECT_LE(cache.remoteImageCount(), 2);
  }

  // Lowering the bound lets pictures go at once; one larger than the bound is handed over, not kept.
  cache.setMaximumBytes(picture);
  // A 400-byte bound leaves room for one picture, so one of the two goes at once.
  EXPECT_EQ(cache.remoteImageCount(), 1);
  cache.setMaximumBytes(picture - 1);
  // At 399 bytes no picture fits, so all are dropped.
  EXPECT_EQ(cache.remoteImageCount(), 0);
  EXPECT_FALSE(fetch(11));
  EXPECT_EQ(cache.remoteImageCount(), 0);
  // Still a miss: the 400-byte picture is delivered but not kept, so the second ask downloads
  // again.
  EXPECT_FALSE(fetch(11));
}

TEST_F(ImageCacheTest, ComposesBundleImagesCentredByNameSizeAndColour) {
  const QColor green(0x23, 0x90, 0x60);
  // The 200x80 logo is centred on the 240x100 canvas at offset (20, 10).
  const QImage image = cache.imageNamed("Logo", QSize(240, 100), green);
  ASSERT_EQ(image.size(), QSize(240, 100));
  EXPECT_EQ(image.pixelColor(0, 0), green);  // canvas colour outside the 200x80 logo
  EXPECT_EQ(image.pixelColor(239, 99), green);
  EXPECT_NE(image.pixelColor(20 + 36 - 26, 10 + 40), green);  // the logo's ring, shifted by (20, 10)

  // The same name, size and colour return the same cached image. Changing any one of the three
  // gives a new one.
  EXPECT_EQ(cache.imageNamed("Logo", QSize(240, 100), green).cacheKey(), image.cacheKey());
  QColor halfGreen = green;
  halfGreen.setAlphaF(0.5);
  const QImage other = cache.imageNamed("Logo", QSize(240, 100), QColor(Qt::white));
  const QImage half = cache.imageNamed("Logo", QSize(240, 100), halfGreen);
  const QImage smaller = cache.imageNamed("Logo", QSize(40, 40), green);
  EXPECT_NE(other.cacheKey(), image.cacheKey());
  EXPECT_NE(half.cacheKey(), image.cacheKey());
  EXPECT_FALSE(half.hasAlphaChannel());  // an opaque canvas, whatever the colour's alpha
  EXPECT_EQ(smaller.size(), QSize(40, 40));
  // The key joins the name, the size in braces and the colour's description text with dashes.
  EXPECT_EQ(HVImageCache::composedKey("Star", QSize(40, 40), green).toStdString(),
            "Star-{40, 40}-0.137255,0.564706,0.376471,1.000000");

  // No such bundle image: the plain canvas.
  const QImage blank = cache.imageNamed("No-Such-Image", QSize(10, 10), green);
  // With no bundle image, the whole canvas is the given colour.
  EXPECT_EQ(blank.pixelColor(5, 5), green);
}

}  // namespace
