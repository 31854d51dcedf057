// SPDX-License-Identifier: MIT
#include "textio/processor.h"

// The C library's header declares its functions with C's _Bool, which g++
// takes in C++ and clang does not; clang's builds (fuzz, lint) ask cpuid.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define TEXTIO_LOADER_FEATURES 1
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif

namespace textio {

#ifdef TEXTIO_LOADER_FEATURES

// The C library's loader asked the processor (and the system, for the
// registers it saves) before the program started; reading its answers leaves
// no virtual machine. "Active" is what the processor has and the system
// lets a program use.
bool has_sse3() {
  static const bool sse3 = CPU_FEATURE_ACTIVE(SSE3);
  return sse3;
}

bool has_fma_avx2() {
  static const bool fma = CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(AVX2);
  return fma;
}

#else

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
    if ((c & bit_FMA) == 0 || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) return false;
    unsigned xcr0 = 0, xcr0_high = 0;
    asm("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    if ((xcr0 & 6) != 6) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
  }();
  return fma;
}

#endif

}  // namespace textio
