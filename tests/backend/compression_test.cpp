/*
 * Checks how the server compresses replies: fetch turns off httplib's own decompression so the raw
 * bytes and headers can be compared with a plain reply, and gunzip inflates them with libdeflate,
 * checking the trailer's CRC. Large replies come from the demo seed's user search, small ones from
 * an unknown path and a filtered search.
 */
#include <libdeflate.h>

#include <optional>

#include "BackendFixture.h"
#include "Seed.h"

namespace {

// The whole gzip member: header, deflate stream, and the trailer's CRC and length, all checked.
std::optional<std::string> gunzip(const std::string& packed, std::size_t expectedSize) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  // The buffer is sized to the expected body; a larger inflated result makes libdeflate fail, and
  // size reports the actual length for a shorter one.
  std::string out(expectedSize, '\0');
  std::size_t size = 0;
  const bool ok = libdeflate_gzip_decompress(d, packed.data(), packed.size(), out.data(), out.size(),
                                             &size) == LIBDEFLATE_SUCCESS;
  libdeflate_free_decompressor(d);
  if (!ok) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace

class CompressionTest : public BackendTest {
 protected:
  // A client that leaves the reply's bytes as they came.
  httplib::Result fetch(const std::string& target, const std::optional<std::string>& acceptEncoding) {
    httplib::Client client("127.0.0.1", m_server->port());
    // Without this, httplib would inflate the reply itself and the Content-Encoding check would
    // see already inflated bytes.
    client.set_decompress(false);
    httplib::Headers headers;
    if (acceptEncoding) headers.emplace("Accept-Encoding", *acceptEncoding);
    return client.Get(target, headers);
  }
};

TEST_F(CompressionTest, LargeRepliesAreGzipOnlyForClientsThatTakeItAndInflateToTheSameBody) {
  // The seed makes the search reply exceed 100000 bytes, so it is large enough to be compressed.
  hvb::seedDemo(m_server->database());
  const std::string search = "/users/search_users";
  auto plain = fetch(search, "identity");
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200);
  ASSERT_GT(plain->body.size(), 100000u);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_TRUE(isSuccess(Json::parse(plain->body)));

  struct Case {
    std::optional<std::string> acceptEncoding;
    bool gzip;
  };
  // A q of 0 refuses a coding, and a wildcard accepts gzip unless gzip itself is named with q=0.
  const Case cases[] = {
      {std::nullopt, false},
      {"gzip", true},
      {"gzip, deflate", true},  // what the app's network access manager sends
      {"GZIP", true},
      {"br;q=1.0, gzip;q=0.8, *;q=0.1", true},
      {"*", true},
      {"deflate, br", false},
      {"identity", false},
      {"gzip;q=0", false},
      {"*;q=0", false},
      {"*, gzip;q=0", false},  // the named coding wins over the wildcard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acceptEncoding.value_or("(no header)"));
    auto reply = fetch(search, c.acceptEncoding);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // Vary is sent on plain replies too, so caches keep one copy per Accept-Encoding.
    EXPECT_EQ(reply->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json; charset=utf-8");
    if (!c.gzip) {
      EXPECT_FALSE(reply->has_header("Content-Encoding"));
      EXPECT_TRUE(reply->body == plain->body);  // not printed: some 400 KB
      continue;
    }
    EXPECT_EQ(reply->get_header_value("Content-Encoding"), "gzip");
    // The compressed body must be under a quarter of the plain one, with a Content-Length that
    // matches what arrived.
    EXPECT_LT(reply->body.size(), plain->body.size() / 4);
    EXPECT_EQ(reply->get_header_value("Content-Length"), std::to_string(reply->body.size()));
    EXPECT_TRUE(gunzip(reply->body, plain->body.size()) == plain->body);
  }

  // A client that inflates by itself (zlib, as most do) reads the same body.
  httplib::Client inflating("127.0.0.1", m_server->port());
  // This client keeps httplib's default decompression, so the body it returns is already inflated.
  auto inflated = inflating.Get(search, {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(inflated);
  EXPECT_EQ(inflated->get_header_value("Content-Encoding"), "gzip");
  EXPECT_TRUE(inflated->body == plain->body);
}

TEST_F(CompressionTest, SmallRepliesStayPlain) {
  // Both replies stay under 1024 bytes and are sent plain even though gzip is accepted; the first
  // is a failure envelope.
  for (const std::string target : {"/nowhere", "/users/search_users?type=provider"}) {
    SCOPED_TRACE(target);
    auto reply = fetch(target, "gzip, deflate");
    ASSERT_TRUE(reply);
    EXPECT_LT(reply->body.size(), 1024u);
    EXPECT_FALSE(reply->has_header("Content-Encoding"));
    EXPECT_FALSE(Json::parse(reply->body, nullptr, false).is_discarded());
  }
}
