/*
 * Drives the backend's media handling end to end. Photos and videos are uploaded as multipart
 * forms and judged by their bytes, not by the declared type or file name. Size caps apply, and
 * videos go through a walk over the box structure of the file. Each stored file is served back
 * under /media/ and must match byte for byte. Some tests add SQLite triggers to the server's
 * database so that a row change fails, then check which files remain in the data folder. Others
 * restart the server to see leftover files removed.
 */
#include "BackendFixture.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>

#include "Db.h"

namespace {

// Only the leading bytes matter to the type check; the 200 filler bytes give the file a body, so
// the served copy is a meaningful byte-for-byte comparison.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'j');
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p');
// A 20-byte ftyp box (4 size + 4 type + 4 brand + 8 zero bytes) followed by an empty 8-byte mdat
// box.
const std::string kMovie = std::string("\x00\x00\x00\x14", 4) + "ftypqt  " + std::string(8, '\0') +
                           std::string("\x00\x00\x00\x08", 4) + "mdat";
// Three top-level boxes with no ftyp at all: an 8-byte wide, a 16-byte mdat with eight filler
// bytes, and an 8-byte moov. The test expects this to be accepted too.
const std::string kOldMovie = std::string("\x00\x00\x00\x08", 4) + "wide" +
                              std::string("\x00\x00\x00\x10", 4) + "mdat" + std::string(8, 'x') +
                              std::string("\x00\x00\x00\x08", 4) + "moov";

// Writes the low `bytes` bytes of value, most significant first: bigEndian(20, 4) yields 00 00 00
// 14.
std::string bigEndian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A box with a 32-bit size field, and one with the 64-bit form (size field 1).
std::string box(std::uint32_t size, const std::string& type, const std::string& body = {}) {
  return bigEndian(size, 4) + type + body;
}
// The 32-bit field holds 1 and the real size follows the type as eight bytes, so the header takes
// 16 bytes and a size below 16 is impossible.
std::string bigBox(std::uint64_t size, const std::string& type, const std::string& body = {}) {
  return bigEndian(1, 4) + type + bigEndian(size, 8) + body;
}

// Keeps only the path from "/media/" on, so rawGet can fetch it from the test server whatever host
// the URL names; a URL without "/media/" gives an empty path.
std::string urlPath(const std::string& url) {
  auto at = url.find("/media/");
  return at == std::string::npos ? std::string() : url.substr(at);
}

}  // namespace

TEST_F(BackendTest, PhotoAndVideoUploadsAreCheckedStoredAndServedBack) {
  Account a = signUp("a@example.com", true);
  Account b = signUp("b@example.com", true);
  std::string id = std::to_string(a.id);
  // The user id is a separate argument so a refusal case can send one that is not a number.
  auto photo = [&](const std::string& token, const std::string& data, const std::string& userId) {
    // The parts as the app sends them.
    return multipart(
        "user/set_avatar",
        {{"user_id", userId, "", ""}, {"token", token, "", ""}, {"avatar", data, "image.jpg", "image/jpeg"}});
  };
  // The part declares image/jpeg and a .mov name, so acceptance depends on the file's bytes alone.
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
    // The stored URL must also be what user/show reports, so the upload is recorded on the account
    // and not only written to disk.
    EXPECT_EQ(shown["response"]["user"]["avatar_url"], url);
  }

  struct Refusal {
    const char* what;
    httplib::Result result;
  };
  std::vector<Refusal> refusals;
  refusals.push_back({"not an image", photo(a.token, "GIF89a not a jpeg", id)});
  // A valid JPEG start followed by 6 MB of filler is refused, so the photo size cap lies below
  // that size.
  refusals.push_back({"too large", photo(a.token, kJpeg + std::string(6 * 1024 * 1024, 'x'), id)});
  // Account b's token is paired with account a's user id, so a token can act only for its own
  // account.
  refusals.push_back({"another user's token", photo(b.token, kJpeg, id)});
  refusals.push_back({"no token", photo("", kJpeg, id)});
  refusals.push_back({"user id not a number", photo(a.token, kJpeg, "1 OR 1=1")});
  refusals.push_back({"video that is a photo", video(a.token, kJpeg)});
  refusals.push_back({"video of junk", video(a.token, std::string(64, 'z'))});
  // 51 MB of filler behind a valid movie is refused, so the video cap lies below that size.
  refusals.push_back({"video too large", video(a.token, kMovie + std::string(51 * 1024 * 1024, 'x'))});
  for (auto& r : refusals) {
    ASSERT_TRUE(r.result) << r.what;
    EXPECT_TRUE(isFailure(Json::parse(r.result->body, nullptr, false))) << r.what;
  }
  // A form with no avatar part at all is a failure as well.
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

// The multipart body is read strictly: a part's content ends where the "\r\n--boundary" delimiter
// begins, so the app's body stores the file to the byte, a body with an extra line break before its
// closing delimiter keeps those bytes, and a body that is cut short or framed by another boundary
// stores nothing.
TEST_F(BackendTest, MultipartBodiesAreReadToTheByte) {
  Account a = signUp("a@example.com", true);
  // The boundary is a long run of dashes and digits; the file content below contains only its
  // first 20 characters.
  const std::string boundary = "---------------------------14737809831466499882746641449";
  // Each part ends with CRLF, which is the start of the next delimiter, so the content the server
  // must extract is exactly `value`.
  auto part = [&](const std::string& name, const std::string& value, bool file) {
    std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    if (file) head += "; filename=\"image.jpg\"\r\nContent-Type: image/jpeg";
    return head + "\r\n\r\n" + value + "\r\n";
  };
  const std::string fields = part("user_id", std::to_string(a.id), false) + part("token", a.token, false);
  const std::string closing = "--" + boundary + "--\r\n";
  // The file carries CRLF CRLF, "--" and a 20-character prefix of the boundary, so only a full
  // "\r\n--boundary" may end a part, not any prefix of it.
  const std::string photo = kJpeg + "\r\n\r\n--" + boundary.substr(0, 20) + "\r\n";
  struct Case {
    const char* what;
    std::string body;
    std::string boundaryInHeader;
    std::string stored;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"the app's body", fields + part("avatar", photo, true) + closing, boundary, photo},
      {"an empty line before the closing delimiter", fields + part("avatar", kJpeg, true) + "\r\n" + closing,
       boundary, kJpeg + "\r\n"},
      {"no closing delimiter", fields + part("avatar", kJpeg, true), boundary, ""},
      {"cut short inside the file", fields + part("avatar", kJpeg, true).substr(0, 300), boundary, ""},
      {"framed by another boundary", fields + part("avatar", kJpeg, true) + closing, "other-boundary", ""},
  };
  for (const Case& c : cases) {
    // Posted through m_client directly, so the body and the boundary named in the header can
    // disagree.
    auto result =
        m_client->Post("/user/set_avatar", c.body, "multipart/form-data; boundary=" + c.boundaryInHeader);
    ASSERT_TRUE(result) << c.what;
    Json reply = Json::parse(result->body, nullptr, false);
    // An empty `stored` means the upload must be refused, with a failure body and an error status.
    if (c.stored.empty()) {
      EXPECT_TRUE(isFailure(reply)) << c.what;
      EXPECT_GE(result->status, 400) << c.what;
      continue;
    }
    ASSERT_TRUE(isSuccess(reply)) << c.what << ": " << reply.dump();
    auto served = rawGet(urlPath(reply["response"]["url"]));
    ASSERT_TRUE(served) << c.what;
    EXPECT_EQ(served->body, c.stored) << c.what;
  }
}

TEST_F(BackendTest, VideoWithHostileBoxSizesIsRefusedAsUnsupported) {
  Account a = signUp("a@example.com", true);
  const std::string ftyp = box(20, "ftyp", "qt  " + std::string(8, '\0'));
  const std::uint64_t huge = ~std::uint64_t{0};
  struct Case {
    const char* what;
    std::string data;
  };
  // Both wrap cases rely on 64-bit overflow. At offset 0, a size of 2^64-4 moves the walk to
  // 2^64-4, four bytes before the start. At offset 8, a size of 2^64-8 moves it back to 0, which
  // would restart the walk forever. Every case must end in the same 415 refusal.
  std::vector<Case> cases = {
      {"zero size before any ftyp", box(0, "wide") + ftyp},
      {"zero size ftyp", box(0, "ftyp", "qt  ")},
      {"size smaller than its header", box(4, "wide") + ftyp},
      {"size past the end", box(0xFFFFFFFF, "wide") + ftyp},
      {"ftyp longer than the file", box(4096, "ftyp", "qt  ")},
      {"64-bit size that wraps the walk to just before the start", bigBox(huge - 3, "wide") + ftyp},
      {"64-bit size that wraps the walk back to the start", box(8, "wide") + bigBox(huge - 7, "free")},
      {"64-bit size of all ones", bigBox(huge, "wide") + ftyp},
      {"64-bit size past the end", bigBox(std::uint64_t{1} << 40, "mdat") + ftyp},
      {"64-bit size smaller than its header", bigBox(8, "wide") + ftyp},
      {"64-bit size of zero", bigBox(0, "ftyp", "qt  ")},
      {"64-bit header cut short", bigEndian(1, 4) + "wide" + bigEndian(0, 4)},
      {"type that is not text", box(8, std::string("\0\x01\x02\x03", 4)) + ftyp},
      {"more boxes than the walk takes",
       [] {
         // One hundred empty 8-byte free boxes put the ftyp at offset 800, beyond the number of
         // boxes the walk visits.
         std::string many;
         for (int i = 0; i < 100; ++i) many += box(8, "free");
         return many;
       }() +
           ftyp},
  };
  for (const auto& c : cases) {
    auto result = multipart("user/set_video", {{"token", a.token, "", ""},
                                               {"user_id", std::to_string(a.id), "", ""},
                                               {"video", c.data, "video.mov", "video/quicktime"}});
    ASSERT_TRUE(result) << c.what;
    // Every malformed layout gets 415 and the same message, whatever step of the walk rejects it.
    EXPECT_EQ(result->status, 415) << c.what;
    Json reply = Json::parse(result->body, nullptr, false);
    ASSERT_TRUE(isFailure(reply)) << c.what;
    EXPECT_EQ(reply["errors"][0], "The video must be a QuickTime or MP4 movie.") << c.what;
  }
  // The same walk still finds an ftyp behind well-formed boxes of both size forms.
  auto good =
      multipart("user/set_video", {{"token", a.token, "", ""},
                                   {"user_id", std::to_string(a.id), "", ""},
                                   {"video", box(8, "wide") + bigBox(24, "free", std::string(8, 'x')) + ftyp,
                                    "video.mov", "video/quicktime"}});
  // The offsets are: wide 0–8, the 64-bit free box 8–32 (16-byte header plus eight bytes), and
  // ftyp from 32.
  ASSERT_TRUE(good);
  EXPECT_TRUE(isSuccess(Json::parse(good->body, nullptr, false))) << good->body;
}

TEST_F(BackendTest, AccountDeletionTakesItsMediaOnlyOnceTheAccountIsGone) {
  Account a = signUp("a@example.com", true);
  const std::string id = std::to_string(a.id);
  std::vector<std::string> media;
  // The video is sent as a part named "file" with an image type; as in the first test, only its
  // bytes decide what it is.
  for (const auto& [path, field, data] :
       {std::tuple{"user/set_avatar", "avatar", kJpeg}, std::tuple{"user/set_video", "video", kMovie}}) {
    auto result = multipart(
        path, {{"user_id", id, "", ""}, {"token", a.token, "", ""}, {field, data, "file", "image/jpeg"}});
    ASSERT_TRUE(result);
    Json reply = Json::parse(result->body);
    ASSERT_TRUE(isSuccess(reply)) << reply.dump();
    media.push_back(urlPath(reply["response"]["url"]));
  }
  // A status of 0 stands for "no response", so a server failure shows up as a mismatch rather than
  // a crash.
  auto servedStatuses = [&] {
    std::vector<int> statuses;
    for (const auto& path : media) {
      auto served = rawGet(path);
      statuses.push_back(served ? served->status : 0);
    }
    return statuses;
  };
  const Fields fields{{"user_id", id}, {"token", a.token}};

  // Storage that refuses the deletion: the account stays, and so do its photo and video.
  hvb::Connection& db = m_server->database().connection();
  // The trigger aborts every DELETE on users. The account must survive, and both files must still
  // be served, so the files are removed only after the row deletion succeeds.
  db.exec(
      "CREATE TRIGGER refuse_deletion BEFORE DELETE ON users BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_TRUE(isFailure(post("user/destroy", fields)));
  EXPECT_TRUE(isSuccess(get("user/show", fields)));
  EXPECT_EQ(servedStatuses(), (std::vector<int>{200, 200}));

  db.exec("DROP TRIGGER refuse_deletion");
  ASSERT_TRUE(isSuccess(post("user/destroy", fields)));
  // Once the row is gone, both media paths give 404.
  EXPECT_EQ(servedStatuses(), (std::vector<int>{404, 404}));
}

namespace {

// The files in one media folder, by their stored path ("/media/avatars/...").
std::set<std::string> storedFiles(const std::filesystem::path& dataDir, const std::string& folder) {
  // Names are built in the same "/media/folder/name" form that urlPath gives, so they compare
  // directly with served paths; a missing folder makes directory_iterator throw.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir / "media" / folder))
    files.insert("/media/" + folder + "/" + entry.path().filename().string());
  return files;
}

}  // namespace

// A new photo takes the old one's place in one step: while the row cannot be changed the old photo stays
// and the new file goes, and uploads sent at once leave only the file the account shows.
TEST_F(BackendTest, ANewPhotoReplacesTheOldOneWholeOrNotAtAll) {
  Account a = signUp("a@example.com", true);
  const std::string id = std::to_string(a.id);
  const std::filesystem::path data = m_dir / "data";
  auto photo = [&](const std::string& data) {
    auto result = multipart(
        "user/set_avatar",
        {{"user_id", id, "", ""}, {"token", a.token, "", ""}, {"avatar", data, "image.jpg", "image/jpeg"}});
    // A transport failure yields a default Reply, which the expectations below then reject.
    return result ? Reply{result->status, Json::parse(result->body, nullptr, false)} : Reply{};
  };
  auto shownPhoto = [&] {
    return urlPath(get("user/show", {{"user_id", id}, {"token", a.token}})["response"]["user"]["avatar_url"]);
  };
  Reply first = photo(kJpeg);
  ASSERT_TRUE(isSuccess(first.body));
  const std::string kept = urlPath(first.body["response"]["url"]);

  hvb::Connection& db = m_server->database().connection();
  // Only updates of avatar_path are blocked, so the new file is written but its row change fails.
  db.exec(
      "CREATE TRIGGER refuse_photo BEFORE UPDATE OF avatar_path ON users BEGIN SELECT RAISE(ABORT, 'disk "
      "full'); END");
  Reply failed = photo(kPng);
  // A storage failure is reported as 500, not as a bad request.
  EXPECT_EQ(failed.status, 500);
  EXPECT_TRUE(isFailure(failed.body));
  // Exactly one file remains, the old one: the PNG written for the failed upload has been removed.
  EXPECT_EQ(storedFiles(data, "avatars"), std::set<std::string>{kept});
  EXPECT_EQ(shownPhoto(), kept);
  auto served = rawGet(kept);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, kJpeg);
  db.exec("DROP TRIGGER refuse_photo");

  // Eight uploads run at once, each with distinct bytes (kJpeg plus its index), so each would be a
  // different file. Each thread uses its own client and a 120-second read timeout.
  std::vector<Reply> replies(8);
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < replies.size(); ++i)
    senders.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", m_server->port());
      client.set_read_timeout(120, 0);
      auto result = client.Post(
          "/user/set_avatar",
          httplib::MultipartFormDataItems{{"user_id", id, "", ""},
                                          {"token", a.token, "", ""},
                                          {"avatar", kJpeg + std::to_string(i), "image.jpg", "image/jpeg"}});
      if (result) replies[i] = {result->status, Json::parse(result->body, nullptr, false)};
    });
  for (auto& sender : senders) sender.join();
  for (const auto& reply : replies) EXPECT_TRUE(isSuccess(reply.body)) << reply.body.dump();
  // All eight succeed, yet only the file the account shows remains on disk.
  EXPECT_EQ(storedFiles(data, "avatars"), std::set<std::string>{shownPhoto()});
}

// A crash between writing a file and changing its row (or between a deletion and its files) leaves files
// that no account shows; the next start takes them away and keeps every file in use.
TEST_F(BackendTest, FilesThatNoAccountShowsAreRemovedAtStart) {
  Account a = signUp("a@example.com", true);
  auto result = multipart("user/set_video", {{"user_id", std::to_string(a.id), "", ""},
                                             {"token", a.token, "", ""},
                                             {"video", kMovie, "video.mov", "image/jpeg"}});
  ASSERT_TRUE(result);
  const std::string video = urlPath(Json::parse(result->body)["response"]["url"]);
  const std::filesystem::path media = m_dir / "data" / "media";
  // The strays are an avatar no row names, a ".part" file and a video for id 99, all written
  // straight to disk.
  for (const auto& stray :
       {media / "avatars" / (std::to_string(a.id) + "-0123.jpg"),
        media / "avatars" / (std::to_string(a.id) + "-4567.jpg.part"), media / "videos" / "99-89ab.mp4"})
    std::ofstream(stray) << "left by a crash";
  restart();
  // Account a never set a photo, so every avatar file is a stray and none remains.
  EXPECT_TRUE(storedFiles(m_dir / "data", "avatars").empty());
  EXPECT_EQ(storedFiles(m_dir / "data", "videos"), std::set<std::string>{video});
  auto served = rawGet(video);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, kMovie);
}
