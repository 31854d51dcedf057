// SPDX-License-Identifier: MIT
#include "trendln/powsums.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "textio/guard.h"
#include "trendln/fit_testing.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using PowSumsTest = FitTest;

TEST_F(PowSumsTest, SumsOfThePowers) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    std::vector<double> xpow;   // xpowsum[0..]
    std::vector<double> xypow;  // xypowsum[0..]
  } cases[] = {
      {"(1,1) (2,2) (3,3)", {{1, 1}, {2, 2}, {3, 3}}, {3, 6, 14, 36, 98}, {6, 14, 36}},
      // Odd powers of negative x are negative, even ones positive.
      {"all x negative", {{-1, 1}, {-2, 1}}, {2, -3, 5, -9, 17}, {2, -3, 5, -9}},
      // x = 0 adds to no sum of a power 1 or more, but counts in entry 0.
      {"x = 0", {{0, 5}, {2, 1}}, {2, 2, 4, 8, 16}, {6, 2, 4, 8}},
      {"no points", {}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    restart();
    load(c.points);
    const PowerSums& s = storage().sums;
    for (size_t k = 0; k < c.xpow.size(); ++k) {
      EXPECT_DOUBLE_EQ(s.xpowsum(k), c.xpow[k]) << c.name << ", xpowsum " << k;
    }
    for (size_t k = 0; k < c.xypow.size(); ++k) {
      EXPECT_DOUBLE_EQ(s.xypowsum(k), c.xypow[k]) << c.name << ", xypowsum " << k;
    }
    for (int k = 0; k <= kMaxPower; ++k) {
      EXPECT_FALSE(s.xpow_overflow(k) || s.xypow_overflow(k)) << c.name << ", power " << k;
    }
  }
}

TEST_F(PowSumsTest, ShowsTheWaitMessage) {
  powsums();
  EXPECT_EQ(console_bytes(), "PLEASE WAIT... COMPUTING COEFFICIENTS.");
}

TEST_F(PowSumsTest, OverflowedSumsAreMarkedAndOnlyTheOrdersThatNeedThemAreUnusable) {
  struct Case {
    const char* name;
    std::pair<double, double> point;
    int first_xpow_overflow, first_xypow_overflow;  // 31: none
    int highest_usable_order;
  } cases[] = {
      // 1e11^28 = 1e308 still fits; 1e11^29 does not.
      {"|x| = 1e11", {-1e11, 1}, 29, 29, 14},
      // Only y·x^k overflows: 1e300 · 10^9 = 1e309.
      {"large y", {10, 1e300}, 31, 9, 8},
      {"large y, x = 0", {0, 1e300}, 31, 31, kMaxOrder},
  };
  for (const Case& c : cases) {
    restart();
    load({c.point});  // does not end the run
    const PowerSums& s = storage().sums;
    for (int k = 0; k <= kMaxPower; ++k) {
      EXPECT_EQ(s.xpow_overflow(k), k >= c.first_xpow_overflow) << c.name << ", x^" << k;
      EXPECT_EQ(s.xypow_overflow(k), k >= c.first_xypow_overflow) << c.name << ", y·x^" << k;
    }
    EXPECT_DOUBLE_EQ(s.xpowsum(0), 1) << c.name;
    EXPECT_DOUBLE_EQ(s.xypowsum(0), c.point.second) << c.name;
    for (int m = 0; m <= kMaxOrder; ++m) {
      EXPECT_EQ(sums_usable(m), m <= c.highest_usable_order) << c.name << ", order " << m;
    }
  }
}

// The sums as a pass per sum takes them: each sum over the points in order,
// every power by the power function afresh, the flags looked at once at the
// end of the sum's pass; a failure of the pass marks the sum.
struct SumsOnePerPass {
  std::vector<double> xpow, xypow;
  std::vector<bool> xpow_overflow, xypow_overflow;
};

SumsOnePerPass sums_one_per_pass(const std::vector<std::pair<double, double>>& points) {
  SumsOnePerPass r;
  r.xpow.assign(kMaxPower + 1, 0);
  r.xypow.assign(kMaxPower + 1, 0);
  r.xpow_overflow.assign(kMaxPower + 1, false);
  r.xypow_overflow.assign(kMaxPower + 1, false);
  for (int k = 1; k <= kMaxPower; ++k) {
    double& xsum = r.xpow[static_cast<size_t>(k)];
    r.xpow_overflow[static_cast<size_t>(k)] = !textio::math_ok([&] {
      for (const auto& [x, y] : points) xsum = static_cast<double>(Ext{xsum} + textio::power(x, k));
    });
    double& xysum = r.xypow[static_cast<size_t>(k)];
    r.xypow_overflow[static_cast<size_t>(k)] = !textio::math_ok([&] {
      for (const auto& [x, y] : points) {
        xysum = static_cast<double>(Ext{xysum} + Ext{textio::power(x, k)} * y);
      }
    });
  }
  return r;
}

// The sums of one pass over the points are those of a pass per sum, bit for
// bit, failed ones included (their values as far as they got), on point sets
// whose powers or sums fail at points in the middle.
TEST_F(PowSumsTest, OnePassGivesTheSumsOfAPassPerSum) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(-2, 2);
  auto near_one = [&](int n) {
    std::vector<std::pair<double, double>> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v.emplace_back(unit(rng), unit(rng) * 100);
    return v;
  };
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> points;
  };
  std::vector<Case> cases = {
      {"1000 points near 1", near_one(1000)},
      {"the session's points", {}},
      {"special x", {{0, 1}, {-0.0, 2}, {1, 3}, {-1, 4}, {5e-324, 5}, {-2.2e-308, 6}, {0.5, 7}}},
  };
  cases[1].points.reserve(1000);
  for (int i = 1; i <= 1000; ++i) {
    cases[1].points.emplace_back(i / 500.0, std::sin(3 * i / 500.0));
  }
  // A large x among small ones: its powers fail from some k on, its sums
  // stop there with the partial sums of the points before it.
  for (double big : {1e11, -1e11, 2e15, 1e20, -1e30, 1e300, 1.7976931348623157e308}) {
    std::vector<std::pair<double, double>> v = near_one(50);
    v.insert(v.begin() + 20, {big, 3});
    cases.push_back({"x " + std::to_string(big) + " at point 21", v});
  }
  // Sums that overflow by their additions alone, and through y.
  cases.push_back({"additions overflow", {{1e154, 1}, {1e154, 1}, {-1e154, 1}, {2, 1}}});
  cases.push_back({"y overflows", {{3, 1e300}, {3, 1e300}, {-2, -1e308}, {0.5, 1}}});
  for (const Case& c : cases) {
    restart();
    const SumsOnePerPass want = sums_one_per_pass(c.points);
    load(c.points);
    EXPECT_EQ(std::fetestexcept(textio::kFpFailFlags), 0) << c.name;
    const PowerSums& s = storage().sums;
    for (int k = 1; k <= kMaxPower; ++k) {
      const size_t j = static_cast<size_t>(k);
      EXPECT_EQ(std::bit_cast<uint64_t>(s.xpowsum(k)), std::bit_cast<uint64_t>(want.xpow[j]))
          << c.name << ", x^" << k;
      EXPECT_EQ(std::bit_cast<uint64_t>(s.xypowsum(k)), std::bit_cast<uint64_t>(want.xypow[j]))
          << c.name << ", y·x^" << k;
      EXPECT_EQ(s.xpow_overflow(k), want.xpow_overflow[j]) << c.name << ", x^" << k;
      EXPECT_EQ(s.xypow_overflow(k), want.xypow_overflow[j]) << c.name << ", y·x^" << k;
    }
  }
}

}  // namespace
}  // namespace trendln
