// SPDX-License-Identifier: MIT
#include "lsq/residual.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "lsq/kernels.h"

namespace lsq {
namespace {

// The powers of points i.. (kCount of them) side by side: each point's
// products are a chain, and chains side by side keep the processor busy
// where one would leave it waiting on each product in turn.
template <int kCount>
void powers_of(Work& w, int32_t i) {
  std::array<Wide, kCount> pw;
  std::array<double, kCount> at;
  std::array<size_t, kCount> row;
  for (int32_t p = 0; p < kCount; ++p) {
    row[p] = static_cast<size_t>(i + p) * kMaxTerms;
    at[p] = std::fabs(w.t_hi[static_cast<size_t>(i + p)]) * (1 + 0x1p-52);
    pw[p] = Wide{1, 0};
    w.pw_hi[row[p]] = 1;
    w.pw_lo[row[p]] = 0;
    w.apw[row[p]] = 1;
  }
  for (int32_t j = 1; j < w.columns; ++j) {
    for (int32_t p = 0; p < kCount; ++p) {
      pw[p] = mul(pw[p], w.t(i + p));
      w.pw_hi[row[p] + j] = pw[p].hi;
      w.pw_lo[row[p] + j] = pw[p].lo;
      w.apw[row[p] + j] = w.apw[row[p] + j - 1] * at[p] * (1 + 0x1p-52);
    }
  }
}

// The pass with split products, point by point: the fused pass's
// operations in their plainest order.
Pass split_pass(const Work& w, const std::array<Wide, kMaxTerms>& b, int32_t n, bool zero) {
  Pass p;
  std::array<double, kMaxTerms> ab{};
  for (int32_t j = 0; j < n; ++j) ab[j] = std::fabs(b[j].hi) * (1 + 0x1p-52);
  const Ext gr = gamma(3 * n + 4, kWideUnit);
  Ext dr2 = 0;
  double* ar_of = w.r_size.data();
  for (int32_t i = 0; i < w.n; ++i) {
    const double* pw_hi = &w.pw_hi[static_cast<size_t>(i) * kMaxTerms];
    const double* pw_lo = &w.pw_lo[static_cast<size_t>(i) * kMaxTerms];
    const double* apw = &w.apw[static_cast<size_t>(i) * kMaxTerms];
    auto pw = [&](int32_t j) { return Wide{pw_hi[j], pw_lo[j]}; };
    Wide r{w.y[i], 0};
    if (!zero) {
      Wide even{}, odd{};
      for (int32_t j = 0; j + 1 < n; j += 2) {
        even = add(even, mul(pw(j), b[j]));
        odd = add(odd, mul(pw(j + 1), b[j + 1]));
      }
      if (n % 2 == 1) even = add(even, mul(pw(n - 1), b[n - 1]));
      double afit = 0;
      for (int32_t j = 0; j < n; ++j) afit += apw[j] * ab[j];
      r = sub(Wide{w.y[i], 0}, add(even, odd));
      const Ext dr = gr * (std::fabs(w.y[i]) + Ext{afit} * (1 + 0x1p-48L));
      dr2 += dr * dr;
    }
    p.rss = add(p.rss, mul(r, r));
    for (int32_t j = 0; j < n; ++j) p.g[j] = add(p.g[j], mul(pw(j), r));
    ar_of[i] = std::fabs(r.hi) * (1 + 0x1p-52);
  }
  sum_sizes(w, ar_of, n, p.size);
  p.dr = std::sqrt(dr2) * kSlack;
  return p;
}

}  // namespace

void powers(Work& w) {
  int32_t i = 0;
  for (; i + 4 <= w.n; i += 4) powers_of<4>(w, i);
  for (; i < w.n; ++i) powers_of<1>(w, i);
}

void sum_sizes(const Work& w, const double* ar_of, int32_t n, std::array<Ext, kMaxTerms>& size) {
  // The products two to a vector (each lane the double product a[c] ar, as
  // one at a time), then added to the extended sums one by one.
  using Pair = double __attribute__((vector_size(16)));
  in_groups<4>(0, n, [&](auto group, int32_t j) {
    constexpr int kCount = decltype(group)::value;
    constexpr int kPairs = kCount / 2;
    std::array<Ext, kCount> s{};
    for (int32_t i = 0; i < w.n; ++i) {
      const double* a = &w.apw[static_cast<size_t>(i) * kMaxTerms + static_cast<size_t>(j)];
      const double ar = ar_of[static_cast<size_t>(i)];
      double prod[kCount];
      for (int k = 0; k < kPairs; ++k) {
        Pair pair;
        std::memcpy(&pair, a + 2 * k, sizeof pair);
        pair *= ar;
        std::memcpy(&prod[2 * k], &pair, sizeof pair);
      }
      if constexpr (kCount % 2 == 1) prod[kCount - 1] = a[kCount - 1] * ar;
      for (int c = 0; c < kCount; ++c) s[c] += prod[c];
    }
    for (int c = 0; c < kCount; ++c) size[j + c] = s[c];
  });
}

void screen_sums(const Work& w, const ScreenTerms& t, double* f, double* s, double* sp) {
  for (int32_t i = 0; i < w.n; ++i) {
    const size_t row = static_cast<size_t>(i) * kMaxTerms;
    double fi = 0, si = 0, spi = 0;
    for (int32_t j = 0; j < t.n; ++j) {
      fi += w.pw_hi[row + j] * t.b_hi[j];
      si += w.apw[row + j] * t.ab[j];
      spi += w.apw[row + j] * t.ce[j];
    }
    f[i] = fi;
    s[i] = si;
    sp[i] = spi;
  }
}

Pass residual_pass(const Work& w, bool fused, const std::array<Wide, kMaxTerms>& b, int32_t n,
                   bool zero) {
  return fused ? residual_pass_fused(w, b, n, zero) : split_pass(w, b, n, zero);
}

}  // namespace lsq
