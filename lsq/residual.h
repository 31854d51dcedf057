// SPDX-License-Identifier: MIT
// The solver's pass over the points: for coefficients b of the powers of t,
// the residuals r = y - Vb and g = V'r in wide precision, the residual sum of
// squares, and the bounds of their rounding (Pass). Two ways give the same
// bits: fused multiply-adds in vector lanes (kernels.h), where the processor
// has them, and split products point by point.
//   t {-1, 0, 1}, y {1, 0, 1}, b = 0 (zero) -> r = y, g {2, 0}, rss 2
#ifndef LSQ_RESIDUAL_H_
#define LSQ_RESIDUAL_H_

#include <array>
#include <cstdint>

#include "lsq/work.h"

namespace lsq {

// w.pw_hi, w.pw_lo (t^j in wide precision) and w.apw (|t|^j rounded up) of
// the w.n points, for the usable columns.
void powers(Work& w);

// The pass for the first n of b; zero: b is all 0 (r = y, no rounding of
// r). fused: by fma (the processor must have FMA and AVX2), else by split
// products. The terms of g beyond n are 0.
Pass residual_pass(const Work& w, bool fused, const std::array<Wide, kMaxTerms>& b, int32_t n,
                   bool zero);

// The sizes of the pass: size[j] = the sum over the points, in order, of
// the double apw[j] |r| (ar_of[i] = |r_i| rounded up) in extended precision.
void sum_sizes(const Work& w, const double* ar_of, int32_t n, std::array<Ext, kMaxTerms>& size);

// The coefficients of a look at the residuals (Solver::residual_screen):
// b's high parts, |b_hi| rounded up (ab), and ce >= eb + |b_low|, as
// doubles, 0 from n on.
struct ScreenTerms {
  int32_t n = 0;
  std::array<double, kMaxTerms> b_hi{}, ab{}, ce{};
};

// Per point i of w: f[i] = the sum of pw_hi[j] b_hi[j], s[i] = of apw[j]
// ab[j] and sp[i] = of apw[j] ce[j] over j < n, in double, term by term.
void screen_sums(const Work& w, const ScreenTerms& t, double* f, double* s, double* sp);

}  // namespace lsq

#endif  // LSQ_RESIDUAL_H_
