// SPDX-License-Identifier: MIT
// Raster positions as whole numbers: the truncation toward zero of a long
// double that has a 32-bit one (textio::fits32), the value that
// static_cast<int32_t> gives, without the cast's change of the x87 control
// word.
//
// A plot truncates about 5000 positions, and the cast sets the rounding to
// "toward zero" and back around each store: two control-word loads, each of
// which waits for every x87 operation before it. SSE3's fisttp truncates
// whatever the rounding mode says, in one instruction from the x87 register;
// a processor without SSE3 goes by way of doubles (textio::truncate_fitting).
//   3.75 -> 3   -0.5 -> 0   -2147483648.9 -> -2147483648   2147483647.99 -> 2147483647
#ifndef GRFXDRVR_TRUNCATE_H_
#define GRFXDRVR_TRUNCATE_H_

#include <cmath>
#include <cstdint>

#include "textio/guard.h"
#include "textio/processor.h"

namespace grfxdrvr {

// Whether v has a 32-bit truncation: neither NaN nor outside fits32(). NaN
// is tested apart, since a comparison with it would raise the invalid flag.
inline bool has_position(long double v) { return !std::isnan(v) && textio::fits32(v); }

// has_position(lo) && has_position(hi) where lo <= hi (a marker's two ends),
// with half the comparisons: lo alone can fall below the range, hi alone
// above it (the bounds are those of textio::fits32).
inline bool has_positions(long double lo, long double hi) {
  return !std::isnan(lo) && !std::isnan(hi) && lo > -2147483649.0L && hi < 2147483648.0L;
}

// Whether this processor has fisttp (SSE3, which the x86-64 baseline does not
// promise).
inline bool has_fisttp() { return textio::has_sse3(); }

// textio::truncate_fitting(v), out of line, so that the plot's loops hold
// only the fisttp path that is taken, and its x87 registers stay free.
int32_t truncate_by_doubles(long double v);

// The truncation of v, which must have one (has_position); by fisttp when `fisttp` (which
// has_fisttp() must have given), else by way of doubles. Neither raises a
// failure flag (fisttp raises inexact for a fraction, as the cast does).
inline int32_t truncate_position(long double v, bool fisttp) {
  if (!fisttp) [[unlikely]] {
    return truncate_by_doubles(v);
  }
  int32_t r;
  // "t": v on top of the x87 stack, which fisttp pops ("st" clobbered).
  asm("fisttpl %0" : "=m"(r) : "t"(v) : "st");
  return r;
}

}  // namespace grfxdrvr

#endif  // GRFXDRVR_TRUNCATE_H_
