// SPDX-License-Identifier: MIT
#include "textio/processor.h"

#include <cpuid.h>

namespace textio {

bool has_sse3() {
  static const bool sse3 = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSE3) != 0;
  }();
  return sse3;
}

bool has_fma_avx2() {
  static const bool fma = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    // OSXSAVE has to be seen before xgetbv runs, which is an invalid instruction without it.
    if ((c & bit_FMA) == 0 || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) return false;
    unsigned xcr0 = 0, xcr0_high = 0;
    asm("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    if ((xcr0 & 6) != 6) return false;
    // Leaf 7 overwrites all four variables, so leaf 1's bits are tested first. A processor without
    // leaf 7 gives 0 here, hence false.
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
  }();
  return fma;
}

}  // namespace textio
