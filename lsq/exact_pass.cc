// SPDX-License-Identifier: MIT
#include "lsq/exact_pass.h"

#include <cmath>
#include <cstddef>

#include "lsq/exact_sum.h"

namespace lsq {
namespace {

// The parts kept of a power of t and of a residual: about 212 bits.
constexpr int32_t kParts = 4;
using Parts = std::array<double, kParts>;

Ext magnitude(const Parts& v) {
  Ext s = 0;
  for (const double d : v) s += std::fabs(Ext{d});
  return s;
}

}  // namespace

bool exact_pass(const Work& w, const std::array<Wide, kMaxTerms>& b,
                const std::array<Wide, kMaxTerms>& b_low, int32_t n, Pass& p) {
  p = Pass{};
  p.exact = true;
  std::array<ExactSum, kMaxTerms> g;
  std::array<Parts, kMaxTerms> pw{};
  Ext dv2 = 0, dr2 = 0, r2 = 0;
  for (int32_t i = 0; i < w.n; ++i) {
    // t^j to kParts parts, each within perr of the exact power of t
    // (|t| <= 1, so an earlier power's error does not grow).
    const Wide t = w.t(i);
    pw[0] = Parts{1, 0, 0, 0};
    Ext perr = 0;
    for (int32_t j = 1; j < n; ++j) {
      ExactSum s;
      for (const double q : pw[j - 1]) {
        s.add_product(q, t.hi);
        s.add_product(q, t.lo);
      }
      Ext rest = 0;
      s.lead<kParts>(pw[j], &rest);
      if (!s.finite()) return false;
      perr += rest;
      dv2 += perr * perr;
    }
    ExactSum r;
    r.add(w.y[static_cast<size_t>(i)]);
    for (int32_t j = 0; j < n; ++j) {
      for (const double q : pw[j]) {
        r.add_product(-q, b[j].hi);
        r.add_product(-q, b[j].lo);
        r.add_product(-q, b_low[j].hi);
        r.add_product(-q, b_low[j].lo);
      }
    }
    Parts rp{};
    Ext rest = 0;
    r.lead<kParts>(rp, &rest);
    if (!r.finite()) return false;
    dr2 += rest * rest;
    const Ext size = magnitude(rp);
    r2 += size * size;
    const Wide rw = fast_two_sum(rp[0], rp[1]);
    p.rss = add(p.rss, mul(rw, rw));
    for (int32_t j = 0; j < n; ++j) {
      for (const double q : pw[j]) {
        for (const double rk : rp) g[j].add_product(q, rk);
      }
    }
  }
  Ext dg2 = 0, b2 = 0;
  for (int32_t j = 0; j < n; ++j) {
    Ext rest = 0;
    p.g[j] = g[j].wide(&rest);
    if (!g[j].finite()) return false;
    dg2 += rest * rest;
    const Ext bj = std::fabs(Ext{b[j].hi}) + std::fabs(Ext{b[j].lo}) + std::fabs(Ext{b_low[j].hi}) +
                   std::fabs(Ext{b_low[j].lo});
    b2 += bj * bj;
  }
  // With V the exact powers and U the kept ones (|V - U| <= dv, Frobenius),
  // g = U'r' for the kept residual r' of y - Ub: g - V'(y - Vb) is
  // (U - V)'r' + V'(r' - (y - Ub)) + V'(V - U)b. The middle and last terms
  // reach the correction through VX, as a residual's rounding does (dr);
  // the first through X, as g's own (dg).
  const Ext dv = std::sqrt(dv2);
  p.dr = (std::sqrt(dr2) + dv * std::sqrt(b2)) * kSlack;
  p.dg = (std::sqrt(dg2) + dv * std::sqrt(r2)) * kSlack;
  return std::isfinite(p.dr) && std::isfinite(p.dg) && finite(p.rss);
}

}  // namespace lsq
