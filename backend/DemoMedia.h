#pragma once
// Media of the demo data, built into the service: the talent's video pitch.

#include <cstddef>

namespace hvb {

// An MP4 movie (H.264), served at kDemoPitchPath.
extern const unsigned char kDemoPitch[];
extern const std::size_t kDemoPitchSize;
inline constexpr const char* kDemoPitchPath = "/demo/pitch.mp4";

}  // namespace hvb
