// SPDX-License-Identifier: MIT
// How well an equation fits a solver's points.
//
// Every figure comes from the equation's own coefficients (the doubles it
// holds, not their 8-digit prints), evaluated at double-double precision, so
// that a figure is the equation's and not the rounding's:
//   points (0, 1), (1, 3), (2, 5), equation 1 + 2x
//     -> rss 0, r2 1, rms 0, largest residual 0 at x 0
//   points (0, 0), (1, 1), (2, 0), (3, 1), equation 0.5
//     -> rss 1, r2 0, adjusted_r2 0, rms 0.5, largest residual 0.5 at x 0
// A figure that is not defined (r2 of points whose y are all equal, the
// adjusted r2 and the standard errors with no degrees of freedom left) or
// that leaves the double range is NaN.
#ifndef LSQ_GOODNESS_H_
#define LSQ_GOODNESS_H_

#include <array>
#include <cstdint>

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

// The goodness of fit of the equation sum of coef[k] x^k, k = 0..m, to the
// solver's points.
// Requires: points loaded; 0 <= m <= 15; solver.fit(m) is kFit (for the
// standard errors).
Goodness goodness(Solver& solver, const std::array<double, kMaxTerms>& coef, int32_t m);

}  // namespace lsq

#endif  // LSQ_GOODNESS_H_
