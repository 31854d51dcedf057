// SPDX-License-Identifier: MIT
#include "grfxdrvr/truncate.h"

namespace grfxdrvr {

bool has_fisttp() {
  static const bool sse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse3") != 0;
  }();
  return sse3;
}

int32_t truncate_by_doubles(long double v) { return textio::truncate_fitting(v); }

}  // namespace grfxdrvr
