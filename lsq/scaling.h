// SPDX-License-Identifier: MIT
// The solver's points scaled so that every value of the solve stays in
// range: t = (x - c) / 2^xexp with c the midpoint of the x range and
// 2^xexp at or above the half range (|t| <= 1, each t exact as a wide
// value but for a low part below the double range), and y / 2^yexp with
// 2^yexp at or above the largest |y| (exact but for a y below the double
// range once scaled). What those lose is bounded in t_loss and y_loss.
//   x {1, 2, 3}      -> c 2, xexp 1, t {-0.5, 0, 0.5}
//   x {0, 10}        -> c 5, xexp 3, t {-0.625, 0.625}
//   y {1.5, -6}      -> yexp 3, y {0.1875, -0.75}
#ifndef LSQ_SCALING_H_
#define LSQ_SCALING_H_

#include <cstdint>
#include <span>

#include "lsq/work.h"

namespace lsq {

// The number of distinct values among x[0..n-1], and the smallest and
// largest of them (0 and 0 when n is 0); sorted has room for n values.
int32_t count_distinct(const double* x, int32_t n, double* sorted, double* xmin, double* xmax);

// w.t, w.y, w.ymax, w.t_loss, w.y_loss and w.scaling of the w.n points;
// w.failed when the x range overflows.
void scale_points(Work& w, std::span<const double> x, std::span<const double> y, double xmin,
                  double xmax);

}  // namespace lsq

#endif  // LSQ_SCALING_H_
