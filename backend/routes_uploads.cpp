#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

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
// Room for the other parts and the boundaries around the file.
constexpr std::size_t kMultipartFraming = 64 * 1024;
constexpr const char* kPhotoTooLarge = "The photo is too large (at most 5 MB).";
constexpr const char* kVideoTooLarge = "The video is too large (at most 50 MB).";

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

json upload(Context& ctx, bool video) {
  if (!ctx.request.is_multipart_form_data()) refuse(400, "The upload must be sent as multipart form data.");
  const char* fileName = video ? "video" : "avatar";
  const auto file = ctx.files.find(fileName);
  if (file == ctx.files.end()) refuse(400, std::string("\"") + fileName + "\" is missing.");
  const std::string& data = file->second.content;
  if (data.empty()) refuse(400, "The uploaded file is empty.");
  std::string extension;
  if (video) {
    if (data.size() > kMaxVideo) refuse(413, kVideoTooLarge);
    if (!isMovie(data)) refuse(415, "The video must be a QuickTime or MP4 movie.");
    extension = "mp4";
  } else {
    if (data.size() > kMaxPhoto) refuse(413, kPhotoTooLarge);
    extension = imageKind(data);
    if (extension.empty()) refuse(415, "The photo must be a JPEG or PNG image.");
  }
  const std::int64_t userId = ctx.userId;
  std::string relative = std::string("/media/") + (video ? "videos/" : "avatars/") + std::to_string(userId) +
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
  // The new file is in place; the row moves to it in one transaction with reading the old one, so two
  // uploads at once each let go of the file the other replaced. Until the commit the old file stays: a
  // failed update keeps it and takes the new one away.
  std::optional<std::string> previous;
  try {
    Transaction tx(ctx.db);
    {
      const char* sql =
          video ? "SELECT video_path FROM users WHERE id = ?" : "SELECT avatar_path FROM users WHERE id = ?";
      auto q = ctx.db.query(sql, userId);
      if (!q.next()) refuse(404, "This user does not exist.");
      previous = q.optText(0);
    }
    const char* sql = video ? "UPDATE users SET video_path = ? WHERE id = ?"
                            : "UPDATE users SET avatar_path = ? WHERE id = ?";
    ctx.db.query(sql, relative, userId).run();
    tx.commit();
  } catch (...) {
    removeMediaFile(ctx.config.dataDir, relative);
    throw;
  }
  removeMediaFile(ctx.config.dataDir, previous);
  return {{"url", mediaUrl(ctx.baseUrl, relative)}};
}

}  // namespace

void removeUnreferencedMedia(Connection& db, const std::string& dataDir) {
  std::set<std::string> referenced;
  {
    auto q = db.query(
        "SELECT avatar_path FROM users WHERE avatar_path IS NOT NULL UNION "
        "SELECT video_path FROM users WHERE video_path IS NOT NULL");
    while (q.next()) referenced.insert(q.text(0));
  }
  for (const char* folder : {"avatars", "videos"}) {
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(dataDir) / "media" / folder, ec)) {
      const std::string stored = std::string("/media/") + folder + "/" + entry.path().filename().string();
      if (entry.is_regular_file(ec) && !referenced.count(stored)) std::filesystem::remove(entry.path(), ec);
    }
  }
}

void addUploadRoutes(RouteTable& routes) {
  const Access self = signedInAs({"user_id"});
  routes["user/set_avatar"] = {kPost, self, [](Context& ctx) { return upload(ctx, false); },
                               kMaxPhoto + kMultipartFraming, kPhotoTooLarge};
  routes["user/set_video"] = {kPost, self, [](Context& ctx) { return upload(ctx, true); },
                              kMaxVideo + kMultipartFraming, kVideoTooLarge};
}

}  // namespace hvb
