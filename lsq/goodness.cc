// SPDX-License-Identifier: MIT
#include "lsq/goodness.h"

#include <cmath>
#include <limits>

#include "lsq/wide.h"

namespace lsq {
namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The exponent that takes the largest |v(i)|, i < count, into [1/2, 1): a sum
// of squares of the values so scaled cannot overflow. 0 for all zeros.
template <class F>
int scale_of(int32_t count, F&& v) {
  double largest = 0;
  for (int32_t i = 0; i < count; ++i) largest = std::fmax(largest, std::fabs(v(i)));
  int e = 0;
  if (largest > 0 && std::isfinite(largest)) std::frexp(largest, &e);
  return e;
}

double to_double(Ext v) {
  const auto d = static_cast<double>(v);
  return std::isfinite(d) ? d : kUndefined;
}

}  // namespace

Goodness goodness(Solver& solver, int32_t m, std::span<Wide> residuals, std::span<Ext> bounds) {
  const double* x = solver.x().data();
  const double* y = solver.y().data();
  const auto n = static_cast<int32_t>(solver.x().size());
  Goodness g;
  g.dof = n - (m + 1);
  g.standard_error.fill(kUndefined);
  int32_t yexp = 0;
  if (!solver.residuals(m, residuals, bounds, &yexp)) {
    g.rss = g.r2 = g.adjusted_r2 = g.rms = g.max_residual = g.max_residual_x = kUndefined;
    return g;
  }
  Wide rss{}, ysum{};
  double largest = 0;  // |r| in the solver's units
  for (int32_t i = 0; i < n; ++i) {
    const Wide r = residuals[static_cast<size_t>(i)];
    rss = add(rss, mul(r, r));
    const double size = std::fabs(r.hi);
    if (i == 0 || size > largest) {
      largest = size;
      g.max_residual_x = x[i];
    }
  }
  g.max_residual = to_double(std::ldexp(Ext{largest}, yexp));
  // y scaled by a power of two, and about the mean, which is had in
  const int ey = scale_of(n, [&](int32_t i) { return y[i]; });
  for (int32_t i = 0; i < n; ++i) ysum = add(ysum, Wide{std::ldexp(y[i], -ey), 0});
  // extended precision, corrected once in wide precision: an error d in it
  // adds only n d^2 to the sum.
  Wide mean{};
  if (n > 0) {
    mean = widen(narrow(ysum) / n);
    mean = add(mean, widen(narrow(sub(ysum, mul(mean, static_cast<double>(n)))) / n));
  }
  Wide tss{};
  for (int32_t i = 0; i < n; ++i) {
    const Wide d = sub(Wide{std::ldexp(y[i], -ey), 0}, mean);
    tss = add(tss, mul(d, d));
  }
  const Ext r = std::ldexp(narrow(rss), 2 * yexp);
  const Ext t = std::ldexp(narrow(tss), 2 * ey);
  g.rss = to_double(r);
  g.r2 = t > 0 ? to_double(1 - r / t) : kUndefined;
  g.adjusted_r2 = t > 0 && g.dof > 0 ? to_double(1 - (r / g.dof) / (t / (n - 1))) : kUndefined;
  g.rms = n > 0 ? to_double(std::sqrt(r / n)) : kUndefined;
  if (g.dof > 0) {
    const Covariance c = solver.covariance_factor(m);
    for (int32_t k = 0; k <= m; ++k) {
      const auto i = static_cast<size_t>(k);
      g.standard_error[i] = to_double(std::sqrt(r / g.dof * c[i][i]));
    }
  }
  return g;
}

}  // namespace lsq
