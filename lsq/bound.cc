// SPDX-License-Identifier: MIT
#include "lsq/bound.h"

#include <algorithm>
#include <cmath>

namespace lsq {
namespace {

// How far in magnitude (log2) the coefficients of the powers of t and their
// bounds can be from the values that the scaled points give, at any step:
// with |t| <= 1, |y| <= 2^64 (as scaled) and |X| <= 2^64, b and its bound
// grow by less than 2^160 a step from less than 2^214 after the first, and
// kMaxSteps - 1 steps follow it.
constexpr int32_t kStepReach = 900;

}  // namespace

Conditioning conditioning(const Work& w, int32_t n) {
  Conditioning k;
  k.eta = 1;
  Ext x2 = 0, v2 = 0, z2 = 0, zabs2 = 0, dv2 = 0;
  const Ext qr = gamma(kQrConstant * w.n * w.columns, kUnit);
  for (int32_t i = 0; i < n; ++i) {
    Ext row2 = 0;
    for (int32_t j = i; j < n; ++j) row2 += w.x[i][j] * w.x[i][j];
    k.xrow[i] = std::sqrt(row2) * kSlack;
    x2 += row2;
    v2 += w.colnorm[i] * w.colnorm[i];
    // The powers of t were rounded to extended precision and raised by
    // repeated products: a relative error of at most 2i + 2 units.
    const Ext dv = (qr + gamma(2 * i + 2, kUnit)) * w.colnorm[i];
    dv2 += dv * dv;
    for (int32_t j = i; j < n; ++j) {
      Ext s = 0, sabs = 0;
      for (int32_t l = i; l <= j; ++l) {
        s += w.r[i][l] * w.x[l][j];
        sabs += std::fabs(w.r[i][l] * w.x[l][j]);
      }
      const Ext z = s - (i == j ? 1 : 0);
      z2 += z * z;
      zabs2 += sabs * sabs;
    }
  }
  k.xnorm = std::sqrt(x2) * kSlack;
  k.vnorm = std::sqrt(v2);
  const Ext zeta = (std::sqrt(z2) + gamma(n + 1, kUnit) * std::sqrt(zabs2)) * kSlack;
  if (!(zeta < kMaxEta) || !std::isfinite(k.xnorm)) return k;
  const Ext beta = std::sqrt(dv2) * k.xnorm / (1 - zeta) * kSlack;
  const Ext e = 2 * beta + beta * beta;
  k.eta = ((1 + zeta) * (1 + zeta) * (1 + e) - 1) * kSlack;
  if (!std::isfinite(k.eta)) k.eta = 1;
  return k;
}

// With |q_j| = |b_j| 2^(yexp - j xexp), the Taylor shift by c leaves each
// coefficient and bound at most 2^(m+1) max_j |q_j| max(1, |c|)^j.
bool cannot_fail(const Work& w, int32_t m, const Conditioning& k) {
  if (!(w.ymax <= 0x1p64) || !(k.xnorm <= 0x1p64L)) return false;
  int32_t cexp = 0;
  if (std::fabs(w.scaling.c) >= 1) std::frexp(w.scaling.c, &cexp);
  int32_t reach = 0;
  for (int32_t j = 0; j <= m; ++j) {
    reach = std::max(reach, w.scaling.yexp - j * w.scaling.xexp + j * cexp);
  }
  return kStepReach + reach + m + 1 <= 1000;
}

}  // namespace lsq
