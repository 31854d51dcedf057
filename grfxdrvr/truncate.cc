// SPDX-License-Identifier: MIT
#include "grfxdrvr/truncate.h"

#include <cpuid.h>

namespace grfxdrvr {

// Asked with the one cpuid question it needs, at the first plot: the
// compiler's own check (__builtin_cpu_supports) links a constructor that asks
// a dozen at every start of the program, and in a virtual machine each
// question leaves the machine.
bool has_fisttp() {
  static const bool sse3 = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSE3) != 0;
  }();
  return sse3;
}

int32_t truncate_by_doubles(long double v) { return textio::truncate_fitting(v); }

}  // namespace grfxdrvr
