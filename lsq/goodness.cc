// SPDX-License-Identifier: MIT
#include "lsq/goodness.h"

#include <cmath>
#include <limits>

#include "lsq/wide.h"

namespace lsq {
namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// y - p(x) by Horner's rule in double-double.
Wide residual(const std::array<double, kMaxTerms>& coef, int32_t m, double x, double y) {
  Wide p{coef[static_cast<size_t>(m)], 0};
  for (int32_t k = m - 1; k >= 0; --k) p = add(mul(p, x), Wide{coef[static_cast<size_t>(k)], 0});
  return sub(Wide{y, 0}, p);
}

}  // namespace

Goodness goodness(Solver& solver, const std::array<double, kMaxTerms>& coef, int32_t m) {
  const double* x = solver.x().data();
  const double* y = solver.y().data();
  const auto n = static_cast<int32_t>(solver.x().size());
  Goodness g;
  g.dof = n - (m + 1);
  Wide rss{}, ysum{};
  for (int32_t i = 0; i < n; ++i) {
    const Wide r = residual(coef, m, x[i], y[i]);
    rss = add(rss, mul(r, r));
    ysum = add(ysum, Wide{y[i], 0});
    const double size = std::fabs(static_cast<double>(narrow(r)));
    if (i == 0 || size > g.max_residual) {
      g.max_residual = size;
      g.max_residual_x = x[i];
    }
  }
  // About the mean, which is held in extended precision: an error d in it
  // adds only n d^2 to the sum.
  const Ext mean = n > 0 ? narrow(ysum) / n : 0;
  Wide tss{};
  for (int32_t i = 0; i < n; ++i) {
    const Wide d = sub(Wide{y[i], 0}, widen(mean));
    tss = add(tss, mul(d, d));
  }
  const Ext r = narrow(rss), t = narrow(tss);
  g.rss = finite(rss) ? static_cast<double>(r) : kUndefined;
  g.r2 = finite(tss) && t > 0 ? static_cast<double>(1 - r / t) : kUndefined;
  g.adjusted_r2 = finite(tss) && t > 0 && g.dof > 0
                      ? static_cast<double>(1 - (r / g.dof) / (t / (n - 1)))
                      : kUndefined;
  g.rms = n > 0 ? static_cast<double>(std::sqrt(r / n)) : kUndefined;
  g.standard_error.fill(kUndefined);
  if (g.dof > 0) {
    const Covariance c = solver.covariance_factor(m);
    for (int32_t k = 0; k <= m; ++k) {
      const auto i = static_cast<size_t>(k);
      g.standard_error[i] = static_cast<double>(std::sqrt(r / g.dof * c[i][i]));
    }
  }
  if (!finite(rss)) {
    g.r2 = g.adjusted_r2 = g.rms = kUndefined;
    g.standard_error.fill(kUndefined);
  }
  return g;
}

}  // namespace lsq
