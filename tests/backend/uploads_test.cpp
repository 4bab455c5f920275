#include "BackendFixture.h"

namespace {

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'j');
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p');
const std::string kMovie = std::string("\x00\x00\x00\x14", 4) + "ftypqt  " + std::string(8, '\0') +
                           std::string("\x00\x00\x00\x08", 4) + "mdat";
const std::string kOldMovie = std::string("\x00\x00\x00\x08", 4) + "wide" +
                              std::string("\x00\x00\x00\x10", 4) + "mdat" + std::string(8, 'x') +
                              std::string("\x00\x00\x00\x08", 4) + "moov";

std::string urlPath(const std::string& url) {
  auto at = url.find("/media/");
  return at == std::string::npos ? std::string() : url.substr(at);
}

}  // namespace

TEST_F(BackendTest, PhotoAndVideoUploadsAreCheckedStoredAndServedBack) {
  Account a = signUp("a@example.com", true);
  Account b = signUp("b@example.com", true);
  std::string id = std::to_string(a.id);
  auto photo = [&](const std::string& token, const std::string& data, const std::string& userId) {
    // The parts as the app sends them.
    return multipart(
        "user/set_avatar",
        {{"user_id", userId, "", ""}, {"token", token, "", ""}, {"avatar", data, "image.jpg", "image/jpeg"}});
  };
  auto video = [&](const std::string& token, const std::string& data) {
    return multipart(
        "user/set_video",
        {{"token", token, "", ""}, {"user_id", id, "", ""}, {"video", data, "video.mov", "image/jpeg"}});
  };

  for (const std::string& image : {kJpeg, kPng}) {
    auto result = photo(a.token, image, id);
    ASSERT_TRUE(result);
    Json reply = Json::parse(result->body);
    ASSERT_TRUE(isSuccess(reply)) << reply.dump();
    std::string url = reply["response"]["url"];
    auto served = rawGet(urlPath(url));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, image);
    Json shown = get("user/show", {{"user_id", id}, {"token", a.token}});
    EXPECT_EQ(shown["response"]["user"]["avatar_url"], url);
  }

  struct Refusal {
    const char* what;
    httplib::Result result;
  };
  std::vector<Refusal> refusals;
  refusals.push_back({"not an image", photo(a.token, "GIF89a not a jpeg", id)});
  refusals.push_back({"too large", photo(a.token, kJpeg + std::string(6 * 1024 * 1024, 'x'), id)});
  refusals.push_back({"another user's token", photo(b.token, kJpeg, id)});
  refusals.push_back({"no token", photo("", kJpeg, id)});
  refusals.push_back({"user id not a number", photo(a.token, kJpeg, "1 OR 1=1")});
  refusals.push_back({"video that is a photo", video(a.token, kJpeg)});
  refusals.push_back({"video of junk", video(a.token, std::string(64, 'z'))});
  refusals.push_back({"video too large", video(a.token, kMovie + std::string(51 * 1024 * 1024, 'x'))});
  for (auto& r : refusals) {
    ASSERT_TRUE(r.result) << r.what;
    EXPECT_TRUE(isFailure(Json::parse(r.result->body, nullptr, false))) << r.what;
  }
  EXPECT_TRUE(isFailure(post("user/set_avatar", {{"user_id", id}, {"token", a.token}})));

  for (const std::string& movie : {kMovie, kOldMovie}) {
    auto result = video(a.token, movie);
    ASSERT_TRUE(result);
    Json reply = Json::parse(result->body);
    ASSERT_TRUE(isSuccess(reply)) << reply.dump();
    auto served = rawGet(urlPath(reply["response"]["url"]));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, movie);
  }
}
