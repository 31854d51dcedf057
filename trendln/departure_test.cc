// SPDX-License-Identifier: MIT
#include "trendln/departure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lsq/points_testing.h"
#include "textio/fields.h"
#include "trendln/fit_testing.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using DepartureTest = FitTest;

// The extended print is the double's print wherever both exist, and goes on
// beyond the double range: the interval of a coefficient is printed in it.
TEST(ExtendedFieldTest, IsTheFieldOfADouble) {
  const struct {
    long double v;
    const char* field;
  } cases[] = {
      {0.123456785L, "   .12345679E+00"},  // through 16 digits ...850, then half up
      {0x1p-1074L, "   .49406565-323"},    // the smallest subnormal
      {-1.7976931348623157e308L, "  -.17976931+309"},
      {1e308L * 2, "   .20000000+309"},    // no double holds it
      {9.999999995L, "   .10000000E+02"},  // the carry into the exponent
      {0, "   .00000000E+00"},
  };
  for (const auto& c : cases) EXPECT_EQ(extended_field(c.v), c.field) << static_cast<double>(c.v);
  std::mt19937_64 rng(31);
  for (int i = 0; i < 200000; ++i) {
    const double d = std::bit_cast<double>(rng());
    if (!std::isfinite(d)) continue;
    ASSERT_EQ(extended_field(d), textio::expfield(d, 16, 8)) << d;
  }
}

TEST(PrintToleranceTest, IsHalfAUnitInThe8thDigit) {
  EXPECT_EQ(print_tolerance(0), 0);
  EXPECT_NEAR(print_tolerance(315.97L), 5e-6L, 1e-20L);
  EXPECT_NEAR(print_tolerance(1e300L) / 5e292L, 1, 1e-15L);
  EXPECT_NEAR(print_tolerance(0.9L), 5e-9L, 1e-24L);
}

// Years at order 7 cannot be held by powers of x in double: the table, as
// the program evaluates it, is off in the 3rd digit; at order 2 it is right.
TEST_F(DepartureTest, TheTableOfYearsAtHighOrdersDeparts) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i <= 20; ++i) points.emplace_back(1980 + 2 * i, 340 + 4.2 * i + 0.3 * (i % 3));
  for (const auto& [order, departs] : {std::pair{2, false}, std::pair{7, true}}) {
    restart();
    load(points);
    Fit& f = storage().fit;
    f.m = order;
    const StableFit fit = stable_fit(order);
    ASSERT_EQ(fit.status, StableFit::Status::kFit);
    for (int32_t j = 1; j <= order + 1; ++j)
      f.coef(j) = fit.nearest[static_cast<size_t>(order + 1 - j)];
    const Departure d = table_departure(order);
    EXPECT_TRUE(d.evaluated);
    EXPECT_EQ(d.departs, departs) << "order " << order;
  }
}

// The cheap look decides both checks as the exact path does: over point
// sets of every kind, each order's stable fit shown, and the same with its
// constant moved by about the print's tolerance (so that points sit at the
// edge of departing), and when the 8-digit equation is off, with the same
// difference at the same x.
TEST_F(DepartureTest, TheScreenDecidesAsTheExactPath) {
  std::mt19937_64 rng(20270101);
  std::vector<lsq::PointList> sets;
  sets.reserve(51);
  for (int i = 0; i < 40; ++i) sets.push_back(lsq::random_points(rng));
  for (int i = 0; i < 10; ++i) sets.push_back(lsq::wide_points(rng));
  lsq::PointList years;
  for (int i = 0; i < 300; ++i) years.emplace_back(1900 + i / 3.0, 10 * std::sin(i / 40.0) + i % 7);
  sets.push_back(years);
  int departs = 0, stays = 0, off = 0, on = 0;
  for (size_t set = 0; set < sets.size(); ++set) {
    restart();
    load(sets[set]);
    Fit& f = storage().fit;
    for (int32_t order = 0; order <= kMaxOrder; order += 1 + static_cast<int32_t>(rng() % 3)) {
      const StableFit fit = stable_fit(order);
      if (fit.status != StableFit::Status::kFit) continue;
      f.m = order;
      for (const double moved : {0.0, 0.5, 0.99, 1.0, 1.01, 2.0, 100.0}) {
        for (int32_t j = 1; j <= order + 1; ++j) {
          f.coef(j) = fit.nearest[static_cast<size_t>(order + 1 - j)];
        }
        if (moved != 0) {
          std::array<double, kMaxPoints> calc{};
          if (!table_values(calc)) continue;
          double largest = 0;
          for (int32_t i = 0; i < storage().points.n; ++i) {
            largest = std::max(largest, std::fabs(calc[static_cast<size_t>(i)]));
          }
          f.coef(order + 1) += moved * static_cast<double>(print_tolerance(largest));
        }
        SCOPED_TRACE(::testing::Message()
                     << "set " << set << ", order " << order << ", moved " << moved);
        const Departure exact = table_departure(order, Check::kExact);
        const Departure screened = table_departure(order);
        EXPECT_EQ(screened.evaluated, exact.evaluated);
        EXPECT_EQ(screened.departs, exact.departs);
        (exact.departs ? departs : stays) += 1;
        const Drift drift_exact = printed_drift(Check::kExact);
        const Drift drift = printed_drift();
        EXPECT_EQ(drift.off, drift_exact.off);
        if (drift_exact.off) {
          ++off;
          EXPECT_EQ(drift.by, drift_exact.by);
          EXPECT_EQ(drift.at_x, drift_exact.at_x);
        } else {
          ++on;
        }
      }
    }
  }
  // Both answers of both checks were met.
  EXPECT_GT(departs, 20);
  EXPECT_GT(stays, 20);
  EXPECT_GT(off, 20);
  EXPECT_GT(on, 20);
  std::printf("departs %d, stays %d; off %d, not off %d\n", departs, stays, off, on);
}

// A coefficient below the normal range of doubles is rounded to a double
// with an error far above 2^-53 of it, and a large x carries that into the
// value. Here the 8-digit print of 2042 * 2^-1074 (1.0088820E-320, 4.8E-8
// below it) is off from the table at x = 9E300 by more than the table's
// print shows, while the print rounded back to a double is the coefficient
// itself: the look must leave such points to the exact path.
TEST_F(DepartureTest, ACoefficientBelowTheNormalRangeIsNotTrusted) {
  const double coef = 2042 * 0x1p-1074;
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 3; ++i) {
    const double x = 9e300 * (1 + i * 1e-15);
    points.emplace_back(x, coef * x);
  }
  load(points);
  Fit& f = storage().fit;
  f.m = 1;
  f.coef(1) = coef;
  f.coef(2) = 0;
  const Drift exact = printed_drift(Check::kExact);
  EXPECT_TRUE(exact.off);
  const Drift screened = printed_drift();
  EXPECT_EQ(screened.off, exact.off);
  EXPECT_EQ(screened.by, exact.by);
}

}  // namespace
}  // namespace trendln
