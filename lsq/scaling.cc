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
  // t is exact but where its low part falls below the double range: what is
  // lost there (under 2^-1074 a point, far below anything the QR resolves)
  // is kept in t_loss for the bound.
  int32_t t_lost = 0;
  for (int32_t i = 0; i < w.n; ++i) {
    const Wide d = two_sum(x[i], -s.c);
    const Wide t = scale(d, -s.xexp);
    w.t_hi[i] = t.hi;
    w.t_lo[i] = t.lo;
    const Wide back = scale(t, s.xexp);
    if (!finite(d) || back.hi != d.hi) w.failed = true;
    if (back.lo != d.lo) ++t_lost;
  }
  w.t_loss = std::sqrt(static_cast<Ext>(t_lost)) * 0x1p-1074L;
  // y as a share of the largest |y|: a y so far below it that it falls below
  // the double range loses under 2^-1074 (scaled), kept in y_loss.
  double ymax = 0;
  for (int32_t i = 0; i < w.n; ++i) ymax = std::max(ymax, std::fabs(y[i]));
  s.yexp = 0;
  if (ymax > 0 && std::isfinite(ymax)) std::frexp(ymax, &s.yexp);
  int32_t y_lost = 0;
  w.ymax = 0;
  for (int32_t i = 0; i < w.n; ++i) {
    w.y[i] = std::ldexp(y[i], -s.yexp);
    if (std::ldexp(w.y[i], s.yexp) != y[i]) ++y_lost;
    w.ymax = std::max(w.ymax, std::fabs(w.y[i]));
  }
  w.y_loss = std::sqrt(static_cast<Ext>(y_lost)) * 0x1p-1074L;
}

}  // namespace lsq
