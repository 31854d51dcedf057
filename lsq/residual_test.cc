// SPDX-License-Identifier: MIT
// The residual pass's two ways against each other, and its sums of sizes
// against the sum taken one product at a time, bit for bit.
#include "lsq/residual.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "textio/processor.h"

namespace lsq {
namespace {

// A Work over its own arrays, with random scaled points and their powers.
struct PassFixture {
  std::vector<double> t_hi, t_lo, y, pw_hi, pw_lo, apw, r_hi, r_lo, r_size;
  Work w;

  PassFixture(std::mt19937_64& rng, int32_t n, int32_t columns) {
    std::uniform_real_distribution<double> unit(-1, 1);
    const auto size = static_cast<size_t>(n);
    for (auto* v : {&t_hi, &t_lo, &y, &r_hi, &r_lo, &r_size}) v->assign(size, 0);
    for (auto* v : {&pw_hi, &pw_lo, &apw}) v->assign(size * kMaxTerms, 0);
    for (size_t i = 0; i < size; ++i) {
      t_hi[i] = unit(rng);
      t_lo[i] = t_hi[i] * 0x1p-60 * unit(rng);
      y[i] = std::ldexp(unit(rng), static_cast<int>(rng() % 8));
    }
    w.n = n;
    w.columns = columns;
    w.t_hi = t_hi;
    w.t_lo = t_lo;
    w.y = y;
    w.pw_hi = pw_hi;
    w.pw_lo = pw_lo;
    w.apw = apw;
    w.r_hi = r_hi;
    w.r_lo = r_lo;
    w.r_size = r_size;
    powers(w);
  }
};

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// An extended value's 80 bits, as two words.
std::pair<uint64_t, uint64_t> bits(Ext v) {
  uint64_t words[2] = {0, 0};
  std::memcpy(words, &v, 10);
  return {words[0], words[1]};
}

// Every count of points around the vector widths (8 points in the fused
// pass's lanes, 4 in its sums), every number of terms, b zero and not.
TEST(ResidualPass, FusedAndSplitGiveTheSameBits) {
  if (!textio::has_fma_avx2()) GTEST_SKIP() << "no FMA and AVX2 here";
  std::mt19937_64 rng(20270101);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const int32_t n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 250, 1000}) {
    PassFixture f(rng, n, kMaxTerms);
    for (int32_t terms = 1; terms <= kMaxTerms; ++terms) {
      std::array<Wide, kMaxTerms> b{};
      for (int32_t j = 0; j < terms; ++j) {
        b[j].hi = std::ldexp(unit(rng), static_cast<int>(rng() % 20) - 10);
        b[j].lo = b[j].hi * 0x1p-54 * unit(rng);
      }
      for (const bool zero : {false, true}) {
        const Pass fused = residual_pass(f.w, true, b, terms, zero);
        const Pass split = residual_pass(f.w, false, b, terms, zero);
        SCOPED_TRACE(::testing::Message() << n << " points, " << terms << " terms, zero " << zero);
        EXPECT_EQ(bits(fused.dr), bits(split.dr));
        EXPECT_EQ(bits(fused.rss.hi), bits(split.rss.hi));
        EXPECT_EQ(bits(fused.rss.lo), bits(split.rss.lo));
        for (int32_t j = 0; j < kMaxTerms; ++j) {
          EXPECT_EQ(bits(fused.g[j].hi), bits(split.g[j].hi)) << "g " << j;
          EXPECT_EQ(bits(fused.g[j].lo), bits(split.g[j].lo)) << "g " << j;
          EXPECT_EQ(bits(fused.size[j]), bits(split.size[j])) << "size " << j;
        }
      }
    }
  }
}

// size[j] is the extended sum, in point order, of each double product.
TEST(ResidualPass, SizesAreTheSumOfEachProduct) {
  std::mt19937_64 rng(20270102);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const int32_t n : {1, 2, 5, 1000}) {
    PassFixture f(rng, n, kMaxTerms);
    std::vector<double> ar(static_cast<size_t>(n));
    for (double& a : ar) a = std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30);
    for (int32_t terms = 1; terms <= kMaxTerms; ++terms) {
      std::array<Ext, kMaxTerms> size{};
      sum_sizes(f.w, ar.data(), terms, size);
      for (int32_t j = 0; j < kMaxTerms; ++j) {
        Ext want = 0;
        for (int32_t i = 0; j < terms && i < n; ++i) {
          want += f.apw[static_cast<size_t>(i) * kMaxTerms + static_cast<size_t>(j)] *
                  ar[static_cast<size_t>(i)];
        }
        EXPECT_EQ(bits(size[j]), bits(want)) << n << " points, " << terms << " terms, size " << j;
      }
    }
  }
}

}  // namespace
}  // namespace lsq
