// SPDX-License-Identifier: MIT
#include "lsq/basis.h"

#include <cmath>

namespace lsq {

void to_x_powers(const Scaling& s, int32_t m, const std::array<Wide, kMaxTerms>& b,
                 const std::array<Ext, kMaxTerms>& eb, Fit& fit) {
  std::array<Wide, kMaxTerms> q{}, a{};
  std::array<Ext, kMaxTerms> aq{}, eq{}, sa{}, se{};
  for (int32_t j = 0; j <= m; ++j) {
    const int32_t e = s.yexp - s.xexp * j;
    q[j] = scale(b[j], e);
    aq[j] = std::fabs(narrow(q[j]));
    // Scaling is exact unless the result is subnormal; then add what was lost.
    eq[j] = std::ldexp(eb[j], e) + (std::fabs(q[j].hi) < 0x1p-1000 ? 0x1p-1073L : 0);
  }
  const double c = s.c;
  const Ext ac = std::fabs(Ext{c});
  a[0] = q[m];
  sa[0] = aq[m];
  se[0] = eq[m];
  for (int32_t j = m - 1; j >= 0; --j) {
    const int32_t deg = m - j;  // the degree after this step
    for (int32_t k = deg; k >= 1; --k) {
      a[k] = sub(a[k - 1], mul(a[k], c));
      sa[k] = sa[k - 1] + ac * sa[k];
      se[k] = se[k - 1] + ac * se[k];
    }
    a[0] = sub(q[j], mul(a[0], c));
    sa[0] = aq[j] + ac * sa[0];
    se[0] = eq[j] + ac * se[0];
  }
  const Ext shift = gamma(3 * (m + 1), kWideUnit);
  for (int32_t k = 0; k <= m; ++k) {
    const Ext bound =
        kSafety * (se[k] + shift * sa[k] + 0x1p-100L * std::fabs(narrow(a[k]))) * kSlack;
    if (!finite(a[k]) || !std::isfinite(bound) || !std::isfinite(static_cast<double>(bound))) {
      fit.status = Fit::Status::kFailed;
      return;
    }
    // The interval's ends rounded outward to doubles.
    const Wide low = sub(a[k], widen(bound));
    const Wide high = add(a[k], widen(bound));
    fit.lo[k] = low.lo < 0 ? std::nextafter(low.hi, -HUGE_VAL) : low.hi;
    fit.hi[k] = high.lo > 0 ? std::nextafter(high.hi, HUGE_VAL) : high.hi;
    fit.coef[k] = fit.lo[k] <= 0 && fit.hi[k] >= 0 ? 0 : a[k].hi;
    if (!std::isfinite(fit.lo[k]) || !std::isfinite(fit.hi[k])) {
      fit.status = Fit::Status::kFailed;
      return;
    }
  }
}

BasisMatrix x_from_t(const Scaling& s, int32_t m) {
  BasisMatrix t{};
  const Ext c = s.c;
  for (int32_t j = 0; j <= m; ++j) {
    const Ext scale = std::ldexp(1.0L, -s.xexp * j);
    Ext binomial = 1;  // C(j, k)
    for (int32_t k = j; k >= 0; --k) {
      t[k][j] = binomial * std::pow(-c, j - k) * scale;
      binomial = binomial * k / (j - k + 1);
    }
  }
  return t;
}

}  // namespace lsq
