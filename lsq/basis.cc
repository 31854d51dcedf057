// SPDX-License-Identifier: MIT
#include "lsq/basis.h"

#include <cmath>
#include <cstddef>

#include "lsq/exact_sum.h"

namespace lsq {

namespace {

// The interval's ends of a coefficient of value a and bound e (a - e and
// a + e, each given as hi + lo with |lo| small beside hi) rounded outward to
// doubles; an end beyond the double range is infinite.
template <class T>
void outward(T low_hi, T low_lo, T high_hi, T high_lo, double* lo, double* hi) {
  *lo = static_cast<double>(low_hi);
  if (*lo > low_hi || (*lo == low_hi && low_lo < 0)) *lo = std::nextafter(*lo, -HUGE_VAL);
  *hi = static_cast<double>(high_hi);
  if (*hi < high_hi || (*hi == high_hi && high_lo > 0)) *hi = std::nextafter(*hi, HUGE_VAL);
}

// Whether a wide value is where the shift in wide precision loses what it
// holds: near the top of the double range (where Dekker's splitting
// overflows, or a bound added to it would) or near the bottom (where its low
// part, or it, is subnormal).
bool out_of_reach(Wide v) {
  const double a = std::fabs(v.hi);
  return !finite(v) || a > 0x1p990 || (a != 0 && a < 0x1p-960);
}

// The Taylor shift in wide precision: a_k with the shifts of |q| (sa) and of
// the bounds (se). False when a value is out of reach.
bool shift_wide(const Scaling& s, int32_t m, const std::array<Wide, kMaxTerms>& b,
                const std::array<Ext, kMaxTerms>& eb, std::array<Wide, kMaxTerms>& a,
                std::array<Ext, kMaxTerms>& sa, std::array<Ext, kMaxTerms>& se) {
  std::array<Wide, kMaxTerms> q{};
  std::array<Ext, kMaxTerms> aq{}, eq{};
  for (int32_t j = 0; j <= m; ++j) {
    const int32_t e = s.yexp - s.xexp * j;
    q[j] = scale(b[j], e);
    // A q_j that underflows to 0 has lost all it held, and no bound counts it.
    if ((out_of_reach(q[j]) || q[j].hi == 0) && (b[j].hi != 0 || b[j].lo != 0)) return false;
    aq[j] = std::fabs(narrow(q[j]));
    eq[j] = std::ldexp(eb[j], e);
  }
  const double c = s.c;
  const Ext ac = std::fabs(Ext{c});
  a = {};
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
  for (int32_t k = 0; k <= m; ++k) {
    if (out_of_reach(a[k]) && a[k].hi != 0) return false;
  }
  return true;
}

// A pair of extended values, hi + lo, for the shift where wide values cannot
// hold it: about 128 bits and the extended exponent range, which holds any
// coefficient of doubles' powers, with error-free transformations as in
// wide.h (Dekker's split at 32 bits for the 64-bit significand).
struct ExtPair {
  Ext hi = 0, lo = 0;
};

ExtPair pair_sum(Ext a, Ext b) {
  const Ext s = a + b;
  const Ext bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

ExtPair pair_fast_sum(Ext a, Ext b) {
  const Ext s = a + b;
  return {s, b - (s - a)};
}

ExtPair pair_prod(Ext a, Ext b) {
  constexpr Ext kSplit = 0x1p32L + 1;
  const Ext p = a * b;
  const Ext ca = kSplit * a, cb = kSplit * b;
  const Ext ah = ca - (ca - a), al = a - ah;
  const Ext bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

ExtPair pair_add(ExtPair a, ExtPair b) {
  const ExtPair s = pair_sum(a.hi, b.hi), t = pair_sum(a.lo, b.lo);
  ExtPair u = pair_fast_sum(s.hi, s.lo + t.hi);
  return pair_fast_sum(u.hi, u.lo + t.lo);
}

ExtPair pair_mul(ExtPair a, Ext c) {
  const ExtPair p = pair_prod(a.hi, c);
  return pair_fast_sum(p.hi, p.lo + a.lo * c);
}

// The relative error of one operation above, with room to spare (u = 2^-64:
// sums 3u^2, products 7u^2).
constexpr Ext kPairUnit = 0x1p-124L;

// fit's interval, nearest double, spread and coefficient k from a value
// held as a pair of extended values and its bound; false (kFailed) where
// they leave the double range but for the cases below.
bool pair_ends(ExtPair ax, Ext bound, int32_t k, Fit& fit) {
  const auto i = static_cast<size_t>(k);
  auto nearest = static_cast<double>(ax.hi + ax.lo);
  if (!std::isfinite(bound) || !std::isfinite(ax.hi)) {
    fit.status = Fit::Status::kFailed;
    return false;
  }
  const ExtPair low = pair_add(ax, {-bound, 0});
  const ExtPair high = pair_add(ax, {bound, 0});
  outward(low.hi, low.lo, high.hi, high.lo, &fit.lo[i], &fit.hi[i]);
  // An end beyond the double range for a coefficient at the top of the
  // range, known to far more digits than a double holds; or for one whose
  // bound is that large but whose interval holds 0 (tiny x at a high
  // order): it is shown as 0, and the table's check against the fitted
  // values, which do not depend on it, tells whether that will do.
  const bool holds_zero = low.hi <= 0 && high.hi >= 0;
  if (!std::isfinite(fit.lo[i]) || !std::isfinite(fit.hi[i]) || !std::isfinite(nearest)) {
    if (holds_zero) {
      if (!std::isfinite(nearest)) nearest = 0;
    } else if (!(bound <= 0x1p-40L * std::fabs(ax.hi)) || !std::isfinite(nearest)) {
      fit.status = Fit::Status::kFailed;
      return false;
    }
  }
  fit.nearest[i] = nearest;
  fit.spread[i] = (bound + std::fabs((ax.hi - nearest) + ax.lo)) * kSlack;
  fit.coef[i] = fit.lo[i] <= 0 && fit.hi[i] >= 0 ? 0 : nearest;
  return true;
}

}  // namespace

void to_x_powers(const Scaling& s, int32_t m, const std::array<Wide, kMaxTerms>& b,
                 const std::array<Ext, kMaxTerms>& eb, Fit& fit) {
  std::array<Wide, kMaxTerms> a{};
  std::array<Ext, kMaxTerms> sa{}, se{};
  if (shift_wide(s, m, b, eb, a, sa, se)) {
    const Ext shift = gamma(3 * (m + 1), kWideUnit);
    for (int32_t k = 0; k <= m; ++k) {
      const Ext bound =
          kSafety * (se[k] + shift * sa[k] + 0x1p-100L * std::fabs(narrow(a[k]))) * kSlack;
      // A bound below the normal doubles would round in wide precision,
      // perhaps to 0: the extended values hold it.
      if (!std::isfinite(bound) || !std::isfinite(static_cast<double>(bound)) ||
          (bound != 0 && bound < 0x1p-960L))
        break;
      const Wide low = sub(a[k], widen(bound));
      const Wide high = add(a[k], widen(bound));
      outward(low.hi, low.lo, high.hi, high.lo, &fit.lo[k], &fit.hi[k]);
      if (!std::isfinite(fit.lo[k]) || !std::isfinite(fit.hi[k])) break;
      fit.nearest[k] = a[k].hi;
      fit.spread[k] = (bound + std::fabs(Ext{a[k].lo})) * kSlack;
      fit.coef[k] = fit.lo[k] <= 0 && fit.hi[k] >= 0 ? 0 : a[k].hi;
      if (k == m) return;
    }
  }
  // The same shift in pairs of extended values, each q_j exact in them; the
  // ends rounded outward once, from the extended values.
  std::array<ExtPair, kMaxTerms> q{}, ax{};
  std::array<Ext, kMaxTerms> aq{}, eq{};
  for (int32_t j = 0; j <= m; ++j) {
    const int32_t e = s.yexp - s.xexp * j;
    q[j] = pair_fast_sum(std::ldexp(Ext{b[j].hi}, e), std::ldexp(Ext{b[j].lo}, e));
    aq[j] = std::fabs(q[j].hi);
    eq[j] = std::ldexp(eb[j], e);
  }
  const Ext c = s.c;
  const Ext ac = std::fabs(c);
  ax[0] = q[m];
  sa[0] = aq[m];
  se[0] = eq[m];
  for (int32_t j = m - 1; j >= 0; --j) {
    const int32_t deg = m - j;
    for (int32_t k = deg; k >= 1; --k) {
      ax[k] = pair_add(ax[k - 1], pair_mul(ax[k], -c));
      sa[k] = sa[k - 1] + ac * sa[k];
      se[k] = se[k - 1] + ac * se[k];
    }
    ax[0] = pair_add(q[j], pair_mul(ax[0], -c));
    sa[0] = aq[j] + ac * sa[0];
    se[0] = eq[j] + ac * se[0];
  }
  const Ext shift = gamma(3 * (m + 1), kPairUnit);
  for (int32_t k = 0; k <= m; ++k) {
    const Ext bound = kSafety * (se[k] + shift * sa[k] + 0x1p-120L * std::fabs(ax[k].hi)) * kSlack;
    if (!pair_ends(ax[k], bound, k, fit)) return;
  }
}

void to_x_powers_exactly(const Scaling& s, int32_t m, const std::array<Wide, kMaxTerms>& b,
                         const std::array<Wide, kMaxTerms>& b_low,
                         const std::array<Ext, kMaxTerms>& eb, Fit& fit) {
  // The shift by u = -c / 2^xexp of the coefficients of the powers of t
  // gives those of the powers of (x / 2^xexp), which differ from the
  // coefficients of x by a power of two each: all of it exact where the
  // values keep well inside the double range, but for the parts beyond
  // four, whose sum bounds what they drop.
  const double u = std::ldexp(-s.c, -s.xexp);
  bool in_reach = std::ldexp(u, s.xexp) == -s.c && std::fabs(u) <= 0x1p64;
  for (int32_t j = 0; j <= m; ++j) {
    for (const double v : {b[j].hi, b[j].lo, b_low[j].hi, b_low[j].lo}) {
      in_reach = in_reach && std::isfinite(v) && std::fabs(v) <= 0x1p800;
    }
  }
  if (!in_reach) {
    // In wide precision, b_low counted in the bound.
    std::array<Ext, kMaxTerms> wider{};
    for (int32_t j = 0; j <= m; ++j) {
      wider[j] = (eb[j] + std::fabs(narrow(b_low[j]))) * kSlack;
    }
    to_x_powers(s, m, b, wider, fit);
    return;
  }
  using Parts = std::array<double, 4>;
  auto parts_of = [&](int32_t j) { return Parts{b[j].hi, b[j].lo, b_low[j].hi, b_low[j].lo}; };
  std::array<Parts, kMaxTerms> a{};
  std::array<Ext, kMaxTerms> err{};
  const Ext au = std::fabs(Ext{u});
  // a_to = a_from + u a_to (from: the parts of a coefficient or of b_j),
  // err_to likewise with what the parts kept drop.
  auto step = [&](const Parts& from, Ext from_err, int32_t to) {
    ExactSum sum;
    for (const double v : from) sum.add(v);
    for (const double v : a[to]) sum.add_product(u, v);
    Ext rest = 0;
    Parts out{};
    sum.lead<4>(out, &rest);
    a[to] = out;
    err[to] = (from_err + au * err[to] + rest) * kSlack;
  };
  a[0] = parts_of(m);
  err[0] = eb[m];
  for (int32_t j = m - 1; j >= 0; --j) {
    for (int32_t k = m - j; k >= 1; --k) step(a[k - 1], err[k - 1], k);
    step(parts_of(j), eb[j], 0);
  }
  for (int32_t k = 0; k <= m; ++k) {
    // The coefficient of x^k is 2^(yexp - xexp k) times that of (x/2^xexp)^k.
    const int32_t e = s.yexp - s.xexp * k;
    const Parts& p = a[k];
    const ExtPair ak =
        pair_fast_sum(std::ldexp(Ext{p[0]}, e), std::ldexp(Ext{p[1]} + Ext{p[2]} + p[3], e));
    const Ext bound = kSafety * (std::ldexp(err[k], e) + 0x1p-120L * std::fabs(ak.hi)) * kSlack;
    if (!pair_ends(ak, bound, k, fit)) return;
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
