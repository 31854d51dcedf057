// SPDX-License-Identifier: MIT
#include "trendln/powsums.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

}  // namespace
}  // namespace trendln
