#pragma once
// What a QuickTime or MP4 movie file says of itself, read from its boxes
// without decoding it.

#include <QString>

#include <optional>

class QIODevice;

namespace halvery {

// The movie's length in seconds, from the movie header ("moov" / "mvhd").
// Nothing when the file is no QuickTime or MP4 movie, or its header cannot be
// read.
std::optional<double> movieDurationSeconds(const QString& path);
std::optional<double> movieDurationSeconds(QIODevice& device);

}  // namespace halvery
