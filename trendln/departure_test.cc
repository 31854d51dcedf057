// SPDX-License-Identifier: MIT
#include "trendln/departure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
}  // namespace trendln
