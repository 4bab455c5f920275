#pragma once
// Drawing code built for newer CPUs (Qt's raster engine picks its AVX2 paths at run
// time) can leave the upper halves of the 256-bit vector registers in use. Until
// they are cleared, code built for plain x86-64 (ours, and parts of libm that the
// distance and marker maths call) pays for every vector instruction: a numeric
// pass right after a repaint ran at about half speed.

namespace halvery {

// Clears the upper vector state before a stretch of numeric work. Costs a cycle;
// does nothing on CPUs without AVX and on other architectures.
void clearUpperVectorState();

}  // namespace halvery
