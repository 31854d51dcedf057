// SPDX-License-Identifier: MIT
#include "lsq/kernels.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstddef>

#include "lsq/residual.h"

namespace lsq {
namespace {

// Wide values in vector lanes, the high parts in one vector and the low in
// another, with wide.h's add and mul lane by lane: the same operations in
// the same order, so the same bits, for the fused variant of the pass.
// (The compiler's own vector types: the intrinsics' ones carry attributes
// that a template argument drops.)
using Lanes4 = double __attribute__((vector_size(32)));
using Lanes2 = double __attribute__((vector_size(16)));

template <class V>
struct WideLanes {
  V hi, lo;
};

[[gnu::target("fma,avx2")]] inline Lanes4 fused_error(Lanes4 a, Lanes4 b, Lanes4 p) {
  return _mm256_fmsub_pd(a, b, p);
}
[[gnu::target("fma,avx2")]] inline Lanes2 fused_error(Lanes2 a, Lanes2 b, Lanes2 p) {
  return _mm_fmsub_pd(a, b, p);
}

template <class V>
[[gnu::target("fma,avx2"), gnu::always_inline]] inline WideLanes<V> lanes_mul(WideLanes<V> a,
                                                                              WideLanes<V> b) {
  const V p = a.hi * b.hi;
  const V t = fused_error(a.hi, b.hi, p) + (a.hi * b.lo + a.lo * b.hi);
  const V s = p + t;
  return {s, t - (s - p)};
}

template <class V>
[[gnu::target("fma,avx2"), gnu::always_inline]] inline WideLanes<V> lanes_add(WideLanes<V> a,
                                                                              WideLanes<V> b) {
  const V s1 = a.hi + b.hi, b1 = s1 - a.hi;
  const V e1 = (a.hi - (s1 - b1)) + (b.hi - b1);
  const V s2 = a.lo + b.lo, b2 = s2 - a.lo;
  const V e2 = (a.lo - (s2 - b2)) + (b.lo - b2);
  const V u = e1 + s2, h = s1 + u, l = u - (h - s1);
  const V v = l + e2, hi = h + v;
  return {hi, v - (hi - h)};
}

// The sums of pw[j] * b[j] over the even j and over the odd j below n - 1
// (n rounded down to even), in two lanes.
struct EvenOdd {
  Wide even, odd;
};

[[gnu::target("fma,avx2")]] EvenOdd fit_sums_avx(const double* pw_hi, const double* pw_lo,
                                                 const double* b_hi, const double* b_lo,
                                                 int32_t n) {
  WideLanes<Lanes2> sum{_mm_setzero_pd(), _mm_setzero_pd()};
  for (int32_t j = 0; j + 1 < n; j += 2) {
    const WideLanes<Lanes2> a{_mm_loadu_pd(pw_hi + j), _mm_loadu_pd(pw_lo + j)};
    const WideLanes<Lanes2> b{_mm_loadu_pd(b_hi + j), _mm_loadu_pd(b_lo + j)};
    sum = lanes_add(sum, lanes_mul(a, b));
  }
  alignas(16) double hi[2], lo[2];
  _mm_store_pd(hi, sum.hi);
  _mm_store_pd(lo, sum.lo);
  return {{hi[0], lo[0]}, {hi[1], lo[1]}};
}

// Lanes 0, 2, 1, 3 of a, in that order.
[[gnu::target("fma,avx2")]] inline Lanes4 middle_swapped(Lanes4 a) {
  return _mm256_permute4x64_pd(a, 0xd8);
}

// Term j of the powers of points i to i + 3.
[[gnu::target("fma,avx2")]] inline Lanes4 column_of_four(const double* pw, int32_t i, int32_t j) {
  const double* row = pw + static_cast<size_t>(i) * kMaxTerms + j;
  return _mm256_set_pd(row[3 * kMaxTerms], row[2 * kMaxTerms], row[kMaxTerms], row[0]);
}

// What a pass needs of each point's residual r: its parts, and |r| rounded
// up, one array each.
struct Residuals {
  double* hi;
  double* lo;
  double* size;
};

// The fit's values and residuals r = y - (even + odd) of eight points from
// i, in vector lanes. The fit's sums go two points to a vector (the even
// and odd sums of points i and i + 1 in the low and high two lanes of one,
// i + 2 and i + 3 in the next, and so on), each lane doing what
// fit_sums_avx() does; the sums are then gathered four points to a vector
// for the rest, so the bits are those of the point-by-point operations.
// Four vectors' chains of additions run side by side. b2 holds b's pairs
// twice: b[j], b[j + 1], b[j], b[j + 1] from index 2j.
[[gnu::target("fma,avx2")]] void residuals_of_eight_avx(const Work& w, int32_t i,
                                                        const double* b2_hi, const double* b2_lo,
                                                        Wide b_last, int32_t n,
                                                        const Residuals& r) {
  constexpr int kVectors = 4;
  const double* pw_hi = &w.pw_hi[static_cast<size_t>(i) * kMaxTerms];
  const double* pw_lo = &w.pw_lo[static_cast<size_t>(i) * kMaxTerms];
  WideLanes<Lanes4> sum[kVectors];
  for (auto& s : sum) s = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  for (int32_t j = 0; j + 1 < n; j += 2) {
    const WideLanes<Lanes4> b{_mm256_loadu_pd(b2_hi + 2 * j), _mm256_loadu_pd(b2_lo + 2 * j)};
    for (int v = 0; v < kVectors; ++v) {
      const double* hi = pw_hi + 2 * v * kMaxTerms + j;
      const double* lo = pw_lo + 2 * v * kMaxTerms + j;
      const WideLanes<Lanes4> a{_mm256_loadu2_m128d(hi + kMaxTerms, hi),
                                _mm256_loadu2_m128d(lo + kMaxTerms, lo)};
      sum[v] = lanes_add(sum[v], lanes_mul(a, b));
    }
  }
  const Lanes4 sign = _mm256_set1_pd(-0.0);
  for (int half = 0; half < 2; ++half) {
    const WideLanes<Lanes4>& low = sum[2 * half];
    const WideLanes<Lanes4>& high = sum[2 * half + 1];
    // (even of i, even of i + 2, even of i + 1, even of i + 3), then in order.
    WideLanes<Lanes4> even{middle_swapped(_mm256_unpacklo_pd(low.hi, high.hi)),
                           middle_swapped(_mm256_unpacklo_pd(low.lo, high.lo))};
    const WideLanes<Lanes4> odd{middle_swapped(_mm256_unpackhi_pd(low.hi, high.hi)),
                                middle_swapped(_mm256_unpackhi_pd(low.lo, high.lo))};
    const int32_t at = i + 4 * half;
    if (n % 2 == 1) {
      const WideLanes<Lanes4> a{column_of_four(w.pw_hi.data(), at, n - 1),
                                column_of_four(w.pw_lo.data(), at, n - 1)};
      const WideLanes<Lanes4> b{_mm256_set1_pd(b_last.hi), _mm256_set1_pd(b_last.lo)};
      even = lanes_add(even, lanes_mul(a, b));
    }
    const WideLanes<Lanes4> fit = lanes_add(even, odd);
    const WideLanes<Lanes4> res = lanes_add(
        WideLanes<Lanes4>{_mm256_loadu_pd(&w.y[static_cast<size_t>(at)]), _mm256_setzero_pd()},
        WideLanes<Lanes4>{-fit.hi, -fit.lo});
    _mm256_storeu_pd(&r.hi[static_cast<size_t>(at)], res.hi);
    _mm256_storeu_pd(&r.lo[static_cast<size_t>(at)], res.lo);
    _mm256_storeu_pd(&r.size[static_cast<size_t>(at)],
                     _mm256_andnot_pd(sign, res.hi) * _mm256_set1_pd(1 + 0x1p-52));
  }
}

// g[j] = add(g[j], mul(pw[j], r)) over the points in order, for j below
// 4 kVectors, and the residual sum of squares beside them. The sums stay in
// registers from point to point (in memory, each point would wait for the
// store of the one before). Lanes up to the next multiple of four are
// computed too and not used; what they raise in the flags, the solver
// puts back.
template <int kVectors>
[[gnu::target("fma,avx2")]] void sum_products_avx(const Work& w, const Residuals& r, Pass& p) {
  WideLanes<Lanes4> g[kVectors];
  for (auto& gv : g) gv = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  Wide rss{};
  for (int32_t i = 0; i < w.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const Wide ri{r.hi[at], r.lo[at]};
    rss = add(rss, mul<true>(ri, ri));
    const WideLanes<Lanes4> rr{_mm256_set1_pd(ri.hi), _mm256_set1_pd(ri.lo)};
    const double* pw_hi = &w.pw_hi[at * kMaxTerms];
    const double* pw_lo = &w.pw_lo[at * kMaxTerms];
    for (int v = 0; v < kVectors; ++v) {
      const WideLanes<Lanes4> a{_mm256_loadu_pd(pw_hi + 4 * v), _mm256_loadu_pd(pw_lo + 4 * v)};
      g[v] = lanes_add(g[v], lanes_mul(a, rr));
    }
  }
  p.rss = rss;
  for (int v = 0; v < kVectors; ++v) {
    alignas(32) double hi[4], lo[4];
    _mm256_store_pd(hi, g[v].hi);
    _mm256_store_pd(lo, g[v].lo);
    for (int l = 0; l < 4; ++l) p.g[static_cast<size_t>(4 * v + l)] = Wide{hi[l], lo[l]};
  }
}

// The sum of the four lanes of v.
[[gnu::target("fma,avx2")]] inline double lane_sum(Lanes4 v) {
  const Lanes2 low = _mm256_castpd256_pd128(v), high = _mm256_extractf128_pd(v, 1);
  const Lanes2 pair = low + high;
  return pair[0] + pair[1];
}

// The three sums of one point, four terms to a vector; the lanes beyond n
// are masked off, so whatever the row holds there counts for nothing.
template <int kVectors>
[[gnu::target("fma,avx2")]] void screen_point_avx(const Work& w, const ScreenTerms& t,
                                                  const Lanes4& last_mask, size_t row, double* f,
                                                  double* s, double* sp) {
  Lanes4 fv = _mm256_setzero_pd(), sv = fv, spv = fv;
  for (int v = 0; v < kVectors; ++v) {
    Lanes4 pw = _mm256_loadu_pd(&w.pw_hi[row + 4 * v]);
    Lanes4 apw = _mm256_loadu_pd(&w.apw[row + 4 * v]);
    if (v == kVectors - 1) {
      pw = _mm256_and_pd(pw, last_mask);
      apw = _mm256_and_pd(apw, last_mask);
    }
    fv = _mm256_fmadd_pd(pw, _mm256_loadu_pd(&t.b_hi[4 * v]), fv);
    sv = _mm256_fmadd_pd(apw, _mm256_loadu_pd(&t.ab[4 * v]), sv);
    spv = _mm256_fmadd_pd(apw, _mm256_loadu_pd(&t.ce[4 * v]), spv);
  }
  *f = lane_sum(fv);
  *s = lane_sum(sv);
  *sp = lane_sum(spv);
}

template <int kVectors>
[[gnu::target("fma,avx2")]] void screen_all_avx(const Work& w, const ScreenTerms& t, double* f,
                                                double* s, double* sp) {
  const int32_t in_last = t.n - 4 * (kVectors - 1);
  const Lanes4 last_mask = _mm256_castsi256_pd(_mm256_set_epi64x(
      in_last > 3 ? -1 : 0, in_last > 2 ? -1 : 0, in_last > 1 ? -1 : 0, in_last > 0 ? -1 : 0));
  for (int32_t i = 0; i < w.n; ++i) {
    const auto at = static_cast<size_t>(i);
    screen_point_avx<kVectors>(w, t, last_mask, at * kMaxTerms, &f[at], &s[at], &sp[at]);
  }
}

}  // namespace

[[gnu::target("fma,avx2")]] void screen_sums_fused(const Work& w, const ScreenTerms& t, double* f,
                                                   double* s, double* sp) {
  switch ((t.n + 3) / 4) {
    case 1:
      screen_all_avx<1>(w, t, f, s, sp);
      break;
    case 2:
      screen_all_avx<2>(w, t, f, s, sp);
      break;
    case 3:
      screen_all_avx<3>(w, t, f, s, sp);
      break;
    default:
      screen_all_avx<4>(w, t, f, s, sp);
      break;
  }
}

// The pass with fused products, regrouped so that independent chains run
// side by side in vector lanes: the same operations on the same values in
// the same order as the split pass (residual.cc), and so the same bits.
[[gnu::target("fma,avx2")]] Pass residual_pass_fused(const Work& w,
                                                     const std::array<Wide, kMaxTerms>& b,
                                                     int32_t n, bool zero) {
  Pass p;
  std::array<double, kMaxTerms> b_hi{}, b_lo{};
  std::array<double, 2 * kMaxTerms> b2_hi{}, b2_lo{};
  for (int32_t j = 0; j < n; ++j) {
    b_hi[j] = b[j].hi;
    b_lo[j] = b[j].lo;
  }
  for (int32_t j = 0; j + 1 < n; j += 2) {
    for (int32_t k = 0; k < 4; ++k) {
      b2_hi[static_cast<size_t>(2 * j + k)] = b_hi[static_cast<size_t>(j + k % 2)];
      b2_lo[static_cast<size_t>(2 * j + k)] = b_lo[static_cast<size_t>(j + k % 2)];
    }
  }
  const Residuals r{w.r_hi.data(), w.r_lo.data(), w.r_size.data()};
  int32_t i = 0;
  if (zero) {
    for (; i < w.n; ++i) {
      r.hi[static_cast<size_t>(i)] = w.y[i];
      r.lo[static_cast<size_t>(i)] = 0;
      r.size[static_cast<size_t>(i)] = std::fabs(w.y[i]) * (1 + 0x1p-52);
    }
  }
  for (; i + 8 <= w.n; i += 8) {
    residuals_of_eight_avx(w, i, b2_hi.data(), b2_lo.data(), b[n - 1], n, r);
  }
  for (; i < w.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const EvenOdd sums = fit_sums_avx(&w.pw_hi[at * kMaxTerms], &w.pw_lo[at * kMaxTerms],
                                      b_hi.data(), b_lo.data(), n);
    Wide even = sums.even;
    if (n % 2 == 1) {
      even = add(even,
                 mul<true>(Wide{w.pw_hi[at * kMaxTerms + n - 1], w.pw_lo[at * kMaxTerms + n - 1]},
                           b[n - 1]));
    }
    const Wide res = sub(Wide{w.y[i], 0}, add(even, sums.odd));
    r.hi[at] = res.hi;
    r.lo[at] = res.lo;
    r.size[at] = std::fabs(res.hi) * (1 + 0x1p-52);
  }
  // The bound of the residuals' rounding: the fit as a sum of products with
  // the powers, each power within j wide units, the product and the sum
  // within n + 2 more, the subtraction one.
  Ext dr2 = 0;
  if (!zero) {
    std::array<double, kMaxTerms> ab{};
    for (int32_t j = 0; j < n; ++j) ab[j] = std::fabs(b[j].hi) * (1 + 0x1p-52);
    const Ext gr = gamma(3 * n + 4, kWideUnit);
    const auto add_point = [&](int32_t point, double afit) {
      const Ext dr = gr * (std::fabs(w.y[point]) + Ext{afit} * (1 + 0x1p-48L));
      dr2 += dr * dr;
    };
    int32_t point = 0;
    // Each point's sum of apw[j] ab[j] in j's order, four points to a
    // vector, each lane a product and a sum as in the split pass.
    for (; point + 4 <= w.n; point += 4) {
      Lanes4 afit = _mm256_setzero_pd();
      for (int32_t j = 0; j < n; ++j) {
        afit = afit + column_of_four(w.apw.data(), point, j) * _mm256_set1_pd(ab[j]);
      }
      alignas(32) double four[4];
      _mm256_store_pd(four, afit);
      for (int l = 0; l < 4; ++l) add_point(point + l, four[l]);
    }
    for (; point < w.n; ++point) {
      const double* apw = &w.apw[static_cast<size_t>(point) * kMaxTerms];
      double afit = 0;
      for (int32_t j = 0; j < n; ++j) afit += apw[j] * ab[j];
      add_point(point, afit);
    }
  }
  switch ((n + 3) / 4) {
    case 1:
      sum_products_avx<1>(w, r, p);
      break;
    case 2:
      sum_products_avx<2>(w, r, p);
      break;
    case 3:
      sum_products_avx<3>(w, r, p);
      break;
    default:
      sum_products_avx<4>(w, r, p);
      break;
  }
  for (int32_t j = n; j < kMaxTerms; ++j) p.g[j] = Wide{};
  sum_sizes(w, r.size, n, p.size);
  p.dr = std::sqrt(dr2) * kSlack;
  return p;
}

}  // namespace lsq
