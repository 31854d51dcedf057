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
    std::vector<double> coef;  // constant first
    double rss, r2, adjusted_r2, rms, max_residual, max_residual_x;
  } cases[] = {
      {"exact line", {{0, 1}, {1, 3}, {2, 5}}, {1, 2}, 0, 1, 1, 0, 0, 0},
      // Every residual is 0.5 in size: the largest is taken at the first point.
      {"the mean", {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {0.5}, 1, 0, 0, 0.5, 0.5, 0},
      // All y equal: r2 is not defined; no degrees of freedom: nor is the adjusted r2.
      {"flat", {{0, 2}, {1, 2}}, {2}, 0, nan, nan, 0, 0, 0},
      {"two points, a line", {{0, 1}, {1, 2}}, {1, 1}, 0, 1, nan, 0, 0, 0},
      // Residuals that an evaluation in double would lose: 2^60 - (2^60 + x).
      {"cancellation", {{1, 0x1p60}, {2, 0x1p60}}, {0x1p60, 1}, 5, nan, nan, std::sqrt(2.5), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Solver& s = solver.load(c.points);
    const int32_t m = static_cast<int32_t>(c.coef.size()) - 1;
    ASSERT_EQ(s.fit(m).status, Fit::Status::kFit);
    std::array<double, kMaxTerms> coef{};
    std::copy(c.coef.begin(), c.coef.end(), coef.begin());
    const Goodness g = goodness(s, coef, m);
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
  const Goodness g = goodness(s, {1.6, 1.6}, 1);
  EXPECT_NEAR(g.rss, 3.2, 1e-15);
  EXPECT_NEAR(g.standard_error[0], std::sqrt(1.6 * 0.7), 1e-15);
  EXPECT_NEAR(g.standard_error[1], std::sqrt(1.6 * 0.2), 1e-15);
  EXPECT_TRUE(std::isnan(g.standard_error[2]));
}

}  // namespace
}  // namespace lsq
