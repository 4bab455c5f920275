/*
 * Reads a QuickTime or MP4 movie's length from its box structure without decoding any media.
 * findBox walks the sibling boxes of one byte range; it is used first on the whole file to find
 * "moov", then inside that box to find "mvhd", whose timescale and duration give the seconds.
 * Every read is bounded by the enclosing box, and a bad size, short read or unknown duration
 * yields nothing instead of a length.
 */
#include "platform/media/MovieFile.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <cstdint>
#include <limits>

namespace halvery {

namespace {

// contentStart is just past the box header; end is one past the box's last byte.
struct Box {
  QByteArray type;
  qint64 contentStart = 0;
  qint64 end = 0;
};

// Seeks, then requires the full count; a short read counts as failure.
bool readExactly(QIODevice& device, qint64 at, char* into, qint64 count) {
  return device.seek(at) && device.read(into, count) == count;
}

// The box of `type` among those in [start, end), or nothing when the boxes
// there are not well formed before it is found.
std::optional<Box> findBox(QIODevice& device, qint64 start, qint64 end, const char* type) {
  qint64 at = start;
  // Eight bytes are the least a box header takes: a 32-bit size and a four-byte type.
  while (end - at >= 8) {
    uchar header[16];
    if (!readExactly(device, at, reinterpret_cast<char*>(header), 8)) return std::nullopt;
    quint64 size = qFromBigEndian<quint32>(header);
    qint64 headerSize = 8;
    // A size of 1 means a 64-bit size follows the type, making the header 16 bytes.
    if (size == 1) {
      if (end - at < 16 || !readExactly(device, at + 8, reinterpret_cast<char*>(header + 8), 8))
        return std::nullopt;
      size = qFromBigEndian<quint64>(header + 8);
      headerSize = 16;
    } else if (size == 0) {
      size = static_cast<quint64>(end - at);  // the box runs to the end
    }
    // Also guarantees progress: a valid size is at least the header's length, so each loop moves
    // at forward and the walk ends.
    if (size < static_cast<quint64>(headerSize) || size > static_cast<quint64>(end - at)) return std::nullopt;
    Box box{QByteArray(reinterpret_cast<const char*>(header + 4), 4), at + headerSize,
            at + static_cast<qint64>(size)};
    if (box.type == type) return box;
    at = box.end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> movieDurationSeconds(QIODevice& device) {
  // The walk seeks back and forth, which a sequential device cannot do.
  if (!device.isOpen() || device.isSequential()) return std::nullopt;
  const std::optional<Box> movie = findBox(device, 0, device.size(), "moov");
  if (!movie) return std::nullopt;
  const std::optional<Box> header = findBox(device, movie->contentStart, movie->end, "mvhd");
  if (!header) return std::nullopt;

  // Version and flags, then the times: 32-bit fields in version 0, the dates
  // and the duration 64-bit in version 1.
  uchar fields[32];
  const qint64 available = header->end - header->contentStart;
  if (available < 1 || !readExactly(device, header->contentStart, reinterpret_cast<char*>(fields), 1))
    return std::nullopt;
  const bool wide = fields[0] == 1;
  // Version 0 holds version and flags, creation, modification, timescale and duration in 20 bytes;
  // version 1 widens the two dates and the duration to 32 bytes, moving timescale to offset 20 and
  // duration to 24.
  const qint64 needed = wide ? 4 + 8 + 8 + 4 + 8 : 4 + 4 + 4 + 4 + 4;
  if (available < needed ||
      !readExactly(device, header->contentStart, reinterpret_cast<char*>(fields), needed))
    return std::nullopt;
  quint32 timescale = 0;
  quint64 duration = 0;
  bool unknown = false;
  if (wide) {
    timescale = qFromBigEndian<quint32>(fields + 20);
    duration = qFromBigEndian<quint64>(fields + 24);
    // A duration of all ones means the length is unknown.
    unknown = duration == std::numeric_limits<quint64>::max();
  } else {
    timescale = qFromBigEndian<quint32>(fields + 12);
    duration = qFromBigEndian<quint32>(fields + 16);
    unknown = duration == std::numeric_limits<quint32>::max();
  }
  if (timescale == 0 || unknown) return std::nullopt;
  // A timescale of 600 and a duration of 9000 give 15 seconds.
  return static_cast<double>(duration) / timescale;
}

std::optional<double> movieDurationSeconds(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return movieDurationSeconds(file);
}

}  // namespace halvery
