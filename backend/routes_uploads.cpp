#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "Api.h"
#include "Auth.h"
#include "Config.h"
#include "Db.h"
#include "Routes.h"
#include "Views.h"

using nlohmann::json;

namespace hvb {

namespace {

constexpr std::size_t kMaxPhoto = 5 * 1024 * 1024;
constexpr std::size_t kMaxVideo = 50 * 1024 * 1024;

// Writes `data` to `path` and waits until it is on disk, so that a row committed after it never points
// at a file that a power loss left empty. False when any step fails.
bool writeDurably(const std::filesystem::path& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t written = 0;
  bool ok = true;
  while (ok && written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// The folder's entry for a renamed file reaches the disk too.
bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

std::uint32_t readBigEndian32(const std::string& data, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i]));
  };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// "jpg" or "png" by the file's magic bytes, or empty.
std::string imageKind(const std::string& data) {
  if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
      static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF)
    return "jpg";
  if (data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return "png";
  return {};
}

// True for a QuickTime / MP4 file: its top-level boxes are well formed and one of them is "ftyp" or "moov".
// Every size is checked against the bytes left before it is used, so no claimed size can move the walk
// outside the upload (a 64-bit size near 2^64 would otherwise wrap the position back into range).
bool isMovie(const std::string& data) {
  std::size_t at = 0;
  for (int boxes = 0; boxes < 64 && data.size() - at >= 8; ++boxes) {
    const std::size_t left = data.size() - at;
    std::uint64_t size = readBigEndian32(data, at);
    std::uint64_t header = 8;
    for (std::size_t i = 4; i < 8; ++i) {
      char c = data[at + i];
      if (c < 0x20 || c > 0x7e) return false;
    }
    const bool wanted = data.compare(at + 4, 4, "ftyp") == 0 || data.compare(at + 4, 4, "moov") == 0;
    if (size == 1) {
      if (left < 16) return false;
      size =
          (static_cast<std::uint64_t>(readBigEndian32(data, at + 8)) << 32) | readBigEndian32(data, at + 12);
      header = 16;
    } else if (size == 0) {
      return false;  // a box running to the end of the file, and no ftyp or moov before it
    }
    if (size < header || size > left) return false;
    if (wanted) return true;
    at += static_cast<std::size_t>(size);
  }
  return false;
}

std::string field(const httplib::Request& req, const char* name) {
  if (req.has_file(name)) return req.get_file_value(name).content;
  if (req.has_param(name)) return req.get_param_value(name);
  return {};
}

json upload(Context& ctx, bool video) {
  const httplib::Request& req = ctx.request;
  if (!req.is_multipart_form_data()) refuse(400, "The upload must be sent as multipart form data.");
  const char* fileName = video ? "video" : "avatar";
  std::string userText = field(req, "user_id");
  auto userId = parseInteger(userText);
  if (userText.empty()) refuse(400, "\"user_id\" is missing.");
  if (!userId || *userId < 1 || *userId > 2147483647)
    refuse(400, "\"user_id\" must be an identifier (a positive whole number).");
  if (userForToken(ctx.db, field(req, "token")) != *userId)
    refuse(403, "You may only do this for your own account.");
  if (!req.has_file(fileName)) refuse(400, std::string("\"") + fileName + "\" is missing.");
  const std::string& data = req.get_file_value(fileName).content;
  if (data.empty()) refuse(400, "The uploaded file is empty.");
  std::string extension;
  if (video) {
    if (data.size() > kMaxVideo) refuse(413, "The video is too large (at most 50 MB).");
    if (!isMovie(data)) refuse(415, "The video must be a QuickTime or MP4 movie.");
    extension = "mp4";
  } else {
    if (data.size() > kMaxPhoto) refuse(413, "The photo is too large (at most 5 MB).");
    extension = imageKind(data);
    if (extension.empty()) refuse(415, "The photo must be a JPEG or PNG image.");
  }
  std::string relative = std::string("/media/") + (video ? "videos/" : "avatars/") + std::to_string(*userId) +
                         "-" + randomHex(16) + "." + extension;
  std::filesystem::path target = std::filesystem::path(ctx.config.dataDir) / relative.substr(1);
  std::filesystem::path partial = target;
  partial += ".part";
  std::error_code renameFailed;
  bool stored = writeDurably(partial, data);
  if (stored) std::filesystem::rename(partial, target, renameFailed);
  stored = stored && !renameFailed && syncFolder(target.parent_path());
  if (!stored) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::filesystem::remove(target, ignored);
    refuse(500, "The file could not be stored. Please try again.");
  }
  std::optional<std::string> previous;
  {
    const char* sql =
        video ? "SELECT video_path FROM users WHERE id = ?" : "SELECT avatar_path FROM users WHERE id = ?";
    auto q = ctx.db.query(sql, *userId);
    if (q.next()) previous = q.optText(0);
  }
  const char* sql = video ? "UPDATE users SET video_path = ? WHERE id = ?"
                          : "UPDATE users SET avatar_path = ? WHERE id = ?";
  ctx.db.query(sql, relative, *userId).run();
  removeMediaFile(ctx.config.dataDir, previous);
  return {{"url", mediaUrl(ctx.baseUrl, relative)}};
}

}  // namespace

void addUploadRoutes(RouteTable& routes) {
  routes["user/set_avatar"] = [](Context& ctx) { return upload(ctx, false); };
  routes["user/set_video"] = [](Context& ctx) { return upload(ctx, true); };
}

}  // namespace hvb
