// SPDX-License-Identifier: MIT
// The solver's slow pass over the points, for a print that the usual steps
// leave undecided: the same Pass as residual_pass() (residual.h), but the
// powers of t held to about 212 bits, the residual r = y - Vb and g = V'r
// summed exactly (exact_sum.h) before they are rounded, so that their
// rounding is relative to r and g themselves rather than to the terms that
// cancel in them.
//   t {0, 0, 0}, y {0.79, 7.9e-31, -0.79}, b = 0 -> g {7.9e-31} to 2^-106
// About a hundred times the cost of the usual pass.
#ifndef LSQ_EXACT_PASS_H_
#define LSQ_EXACT_PASS_H_

#include <array>
#include <cstdint>

#include "lsq/work.h"

namespace lsq {

// The pass for the first n of b + b_low (exact set): false where a value left the
// double range (p is then not to be used).
bool exact_pass(const Work& w, const std::array<Wide, kMaxTerms>& b,
                const std::array<Wide, kMaxTerms>& b_low, int32_t n, Pass& p);

}  // namespace lsq

#endif  // LSQ_EXACT_PASS_H_
