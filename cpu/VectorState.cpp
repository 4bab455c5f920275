#include "cpu/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace halvery {

namespace {

// Built for AVX on its own, so the rest of the program keeps to the baseline
// instruction set; only called where the CPU has AVX.
__attribute__((target("avx"))) void zeroUpper() {
  _mm256_zeroupper();
}

}  // namespace

void clearUpperVectorState() {
  static const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
  if (hasAvx) zeroUpper();
}

}  // namespace halvery

#else

namespace halvery {

void clearUpperVectorState() {}

}  // namespace halvery

#endif
