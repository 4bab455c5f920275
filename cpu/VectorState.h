#pragma once
// Code built for newer CPUs (Qt's raster engine and the backend's gzip compressor
// pick their AVX paths at run time) can leave the upper halves of the
// vector registers in use. Until they are cleared, code built for plain x86-64
// (ours, SQLite, and parts of libm that the distance and marker maths call) pays for
// every vector instruction: a numeric pass right after a repaint ran at about half
// speed.

namespace halvery {

// Clears the upper vector state before a stretch of numeric work. Costs a cycle;
// does nothing on CPUs without AVX and on other architectures.
void clearUpperVectorState();

}  // namespace halvery
