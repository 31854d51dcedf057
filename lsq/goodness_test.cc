// SPDX-License-Identifier: MIT
#include "lsq/goodness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lsq/points_testing.h"

namespace lsq {
namespace {

TEST(Goodness, Figures) {
  PointSolver solver;
  const double nan = std::nan("");
  struct Case {
    const char* what;
    PointList points;
    int32_t m;
    double rss, r2, adjusted_r2, rms, max_residual, max_residual_x;
  } cases[] = {
      {"exact line", {{0, 1}, {1, 3}, {2, 5}}, 1, 0, 1, 1, 0, 0, 0},
      // Every residual is 0.5 in size: the largest is taken at the first point.
      {"the mean", {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 0, 1, 0, 0, 0.5, 0.5, 0},
      // All y equal: r2 is not defined; no degrees of freedom: nor is the adjusted r2.
      {"flat", {{0, 2}, {1, 2}}, 0, 0, nan, nan, 0, 0, 0},
      {"two points, a line", {{0, 1}, {1, 2}}, 1, 0, 1, nan, 0, 0, 0},
      // Residuals that the mean in double would lose (2^60 + 256/3 is none):
      // -256/3, 512/3, -256/3.
      {"cancellation",
       {{0, 0x1p60}, {1, 0x1p60 + 256}, {2, 0x1p60}},
       0,
       393216.0 / 9,
       0,
       0,
       std::sqrt(393216.0 / 27),
       512.0 / 3,
       1},
      // Sums of squares beyond the double range: rss 2E308 has no double,
      // what comes from it has.
      {"huge", {{0, 1e154}, {1, -1e154}}, 0, nan, 0, 0, 1e154, 1e154, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Solver& s = solver.load(c.points);
    const int32_t m = c.m;
    ASSERT_EQ(s.fit(m).status, Fit::Status::kFit);
    static PointResiduals<kMaxPoints> scratch;
    const Goodness g = goodness(s, m, scratch);
    const auto same = [](double got, double want) {
      return std::isnan(want) ? std::isnan(got)
                              : std::fabs(got - want) <= 1e-15 * (1 + std::fabs(want));
    };
    EXPECT_EQ(g.dof, static_cast<int32_t>(c.points.size()) - m - 1);
    EXPECT_PRED2(same, g.rss, c.rss);
    EXPECT_PRED2(same, g.r2, c.r2);
    EXPECT_PRED2(same, g.adjusted_r2, c.adjusted_r2);
    EXPECT_PRED2(same, g.rms, c.rms);
    EXPECT_PRED2(same, g.max_residual, c.max_residual);
    EXPECT_EQ(g.max_residual_x, c.max_residual_x);
  }
}

// The least-squares line through (0, 2), (1, 2), (2, 6), (3, 6) is 1.6 + 1.6x
// with rss 3.2 and 2 degrees of freedom; (V'V)^-1 has the diagonal 0.7, 0.2.
TEST(Goodness, StandardErrors) {
  PointSolver solver;
  Solver& s = solver.load({{0, 2}, {1, 2}, {2, 6}, {3, 6}});
  ASSERT_EQ(s.fit(1).status, Fit::Status::kFit);
  static PointResiduals<kMaxPoints> scratch;
  const Goodness g = goodness(s, 1, scratch);
  EXPECT_NEAR(g.rss, 3.2, 1e-15);
  EXPECT_NEAR(g.standard_error[0], std::sqrt(1.6 * 0.7), 1e-15);
  EXPECT_NEAR(g.standard_error[1], std::sqrt(1.6 * 0.2), 1e-15);
  EXPECT_TRUE(std::isnan(g.standard_error[2]));
}

}  // namespace
}  // namespace lsq
