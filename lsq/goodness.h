// SPDX-License-Identifier: MIT
// How well the least-squares fit of an order fits a solver's points.
//
// Every figure comes from the solver's residuals of the fit
// (Solver::residuals(), double-double precision in the solver's scaled
// units), summed as scaled and had in extended precision, so that a figure
// is the fit's and not the rounding's of its coefficients in powers of x,
// and no sum of squares of doubles overflows:
//   points (0, 1), (1, 3), (2, 5), order 1
//     -> rss 0, r2 1, rms 0, largest residual 0 at x 0
//   points (0, 0), (1, 1), (2, 0), (3, 1), order 0
//     -> rss 1, r2 0, adjusted_r2 0, rms 0.5, largest residual 0.5 at x 0
// A figure that is not defined (r2 of points whose y are all equal, the
// adjusted r2 and the standard errors with no degrees of freedom left) or
// that leaves the double range (the rss of y near 1E154 and beyond) is NaN.
#ifndef LSQ_GOODNESS_H_
#define LSQ_GOODNESS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lsq/solver.h"

namespace lsq {

struct Goodness {
  int32_t dof = 0;  // degrees of freedom: points - (order + 1)
  double rss = 0;   // residual sum of squares, sum of (y - p(x))^2
  double r2 = 0;    // 1 - rss / sum of (y - mean y)^2
  // 1 - (rss / dof) / (sum of (y - mean y)^2 / (points - 1))
  double adjusted_r2 = 0;
  double rms = 0;             // root mean square residual, sqrt(rss / points)
  double max_residual = 0;    // the largest |y - p(x)|
  double max_residual_x = 0;  // the x of the first point where it is taken
  // Of the least-squares coefficient of x^k: sqrt(rss / dof * C[k][k]), C
  // from Solver::covariance_factor(); NaN for k beyond the order.
  std::array<double, kMaxTerms> standard_error{};
};

// The goodness of the least-squares fit of order m to the solver's points,
// with the residuals in `scratch`; every figure NaN but dof when
// solver.fit(m) is not kFit.
// Requires: points loaded, no more than kPoints; 0 <= m <= 15.
Goodness goodness(Solver& solver, int32_t m, std::span<Wide> r, std::span<Ext> bound);
template <size_t kPoints>
Goodness goodness(Solver& solver, int32_t m, PointResiduals<kPoints>& scratch) {
  return goodness(solver, m, scratch.r, scratch.bound);
}

}  // namespace lsq

#endif  // LSQ_GOODNESS_H_
