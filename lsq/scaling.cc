// SPDX-License-Identifier: MIT
#include "lsq/scaling.h"

#include <algorithm>
#include <cmath>

namespace lsq {

int32_t count_distinct(const double* x, int32_t n, double* sorted, double* xmin, double* xmax) {
  std::copy(x, x + n, sorted);
  std::sort(sorted, sorted + n);
  int32_t d = n > 0 ? 1 : 0;
  for (int32_t i = 1; i < n; ++i) d += sorted[i] != sorted[i - 1] ? 1 : 0;
  *xmin = n > 0 ? sorted[0] : 0;
  *xmax = n > 0 ? sorted[n - 1] : 0;
  return d;
}

void scale_points(Work& w, std::span<const double> x, std::span<const double> y, double xmin,
                  double xmax) {
  Scaling& s = w.scaling;
  s.c = static_cast<double>((Ext{xmin} + xmax) / 2);
  const Ext half = std::max(Ext{xmax} - s.c, Ext{s.c} - xmin);
  s.xexp = 0;
  if (half > 0) std::frexp(half, &s.xexp);
  for (int32_t i = 0; i < w.n; ++i) {
    const Wide d = two_sum(x[i], -s.c);
    const Wide t = scale(d, -s.xexp);
    w.t_hi[i] = t.hi;
    w.t_lo[i] = t.lo;
    const Wide back = scale(t, s.xexp);
    if (!finite(d) || back.hi != d.hi || back.lo != d.lo) w.failed = true;
  }
  double ymax = 0;
  for (int32_t i = 0; i < w.n; ++i) ymax = std::max(ymax, std::fabs(y[i]));
  s.yexp = 0;
  if (ymax > 0 && std::isfinite(ymax)) std::frexp(ymax, &s.yexp);
  for (int32_t i = 0; i < w.n; ++i) {
    const double yi = y[i];
    if (std::ldexp(std::ldexp(yi, -s.yexp), s.yexp) != yi) s.yexp = 0;
  }
  w.ymax = 0;
  for (int32_t i = 0; i < w.n; ++i) {
    w.y[i] = std::ldexp(y[i], -s.yexp);
    w.ymax = std::max(w.ymax, std::fabs(w.y[i]));
  }
}

}  // namespace lsq
