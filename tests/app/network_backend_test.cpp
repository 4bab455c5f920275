// The request sender against a real backend: large replies travel gzip-compressed, as the network access
// manager asks for them, and read the same as plain ones.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "app/HVNetworkHandler.h"
#include "common/BackendProcess.h"
#include "common/TestSupport.h"

using halvery_test::waitUntil;

namespace {

struct Fetched {
  QByteArray body;
  QByteArray contentEncoding;
};

// One GET on a plain network access manager; `acceptEncoding` empty leaves the header to the manager.
Fetched fetch(const QUrl& url, const QByteArray& acceptEncoding) {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  if (!acceptEncoding.isEmpty()) request.setRawHeader("Accept-Encoding", acceptEncoding);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
  return {reply->readAll(), reply->rawHeader("Content-Encoding")};
}

}  // namespace

TEST(NetworkBackendTest, CompressedSearchRepliesReadTheSameAsPlainOnes) {
  BackendProcess backend{BackendProcess::Options{false, true}};
  ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
  const QUrl search(backend.baseUrl() + QStringLiteral("/users/search_users"));

  const Fetched plain = fetch(search, "identity");
  EXPECT_TRUE(plain.contentEncoding.isEmpty());
  const QJsonDocument expected = QJsonDocument::fromJson(plain.body);
  ASSERT_GT(expected.object().value(QStringLiteral("response")).toArray().size(), 100);

  // Asked for by hand, the manager leaves the bytes as they came: they are gzip.
  const Fetched packed = fetch(search, "gzip");
  EXPECT_EQ(packed.contentEncoding, "gzip");
  EXPECT_TRUE(packed.body.startsWith("\x1f\x8b"));
  EXPECT_LT(packed.body.size(), plain.body.size() / 4);

  // Left to itself, the manager asks for gzip and inflates the reply.
  const Fetched inflated = fetch(search, {});
  EXPECT_EQ(inflated.contentEncoding, "gzip");
  EXPECT_TRUE(inflated.body == plain.body);  // not printed: some 400 KB

  // And the app's sender reads it as the same reply.
  HVNetworkHandler handler(QUrl(backend.baseUrl()));
  std::optional<QJsonObject> reply;
  bool arrived = false;
  handler.sendHVRequestWithTrailingURL(QStringLiteral("users/search_users"), {},
                                       [&](const std::optional<QJsonObject>& r, const QStringList&) {
                                         reply = r;
                                         arrived = true;
                                       });
  ASSERT_TRUE(waitUntil([&] { return arrived; }));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, expected.object());
}
