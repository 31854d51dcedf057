// SPDX-License-Identifier: MIT
#include "trendln/table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grfxdrvr/presenter.h"
#include "grfxdrvr/video.h"
#include "textio/failure_testing.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "trendln/coefficients.h"
#include "trendln/fit_testing.h"
#include "trendln/normal.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using TableTest = FitTest;

TEST_F(TableTest, EvaluatesThePolynomial) {
  struct Case {
    const char* name;
    std::vector<double> coef;  // highest power first
    double x, y;
  } cases[] = {
      {"order 0 is the constant", {3}, 1e300, 3},
      {"order 2", {1.5, -0.25, 3}, 2, 8.5},
      {"negative x, odd and even powers", {1, 1, 1, 1}, -2, -5},
      {"x = 0 leaves the constant", {7, 5, -1}, 0, -1},
  };
  for (const Case& c : cases) {
    restart();
    Fit& f = storage().fit;
    f.m = static_cast<int32_t>(c.coef.size()) - 1;
    for (size_t j = 0; j < c.coef.size(); ++j) f.coef(j + 1) = c.coef[j];
    EXPECT_DOUBLE_EQ(evaluate(c.x), c.y) << c.name;
  }
}

TEST_F(TableTest, RangesStepAndSamples) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    int m;
    double xmin, xmax, ymin, ymax, step;
    double first_y, last_x, last_y;  // samples 1 and 500
  } cases[] = {
      {"a line", {{0, 1}, {1, 3}, {2, 5}}, 1, 0, 2, 1, 5, 0.004, 1, 1.996, 4.992},
      {"the same points in another order",
       {{2, 5}, {0, 1}, {1, 3}},
       1,
       0,
       2,
       1,
       5,
       0.004,
       1,
       1.996,
       4.992},
      {"one point", {{2, 7}}, 0, 2, 2, 7, 7, 0, 7, 2, 7},
      // The y range is that of the calculated values, not of the points.
      {"a point above the fit", {{0, 0}, {1, 9}, {2, 0}}, 0, 0, 2, 3, 3, 0.004, 3, 1.996, 3},
  };
  for (const Case& c : cases) {
    restart();
    load(c.points);
    ASSERT_TRUE(solve_order(c.m)) << c.name;
    test_table();
    const Fit& f = storage().fit;
    EXPECT_EQ(f.xmin, c.xmin) << c.name;
    EXPECT_EQ(f.xmax, c.xmax) << c.name;
    EXPECT_NEAR(f.ymin, c.ymin, 1e-12) << c.name;
    EXPECT_NEAR(f.ymax, c.ymax, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(f.step, c.step) << c.name;
    EXPECT_EQ(f.running_x, c.xmin) << c.name;
    sample_curve();
    EXPECT_EQ(f.curvex(1), c.xmin) << c.name;
    EXPECT_NEAR(f.curvey(1), c.first_y, 1e-12) << c.name;
    EXPECT_NEAR(f.curvex(500), c.last_x, 1e-12) << c.name;
    EXPECT_NEAR(f.curvey(500), c.last_y, 1e-12) << c.name;
  }
}

// The values of many points come from powers kept per set of bases: they
// must be those of the bases at hand, whatever was evaluated before them
// (another order, another point set, the other set of bases).
TEST_F(TableTest, ManyValuesAreThoseOfTheirBases) {
  const std::vector<double> first = {0.5, -1.25, 2, 3, 1e-3}, second = {0.5, -1.25, 2, 3.5, 7};
  const struct {
    const char* name;
    const std::vector<double>* x;
    std::vector<double> coef;  // highest power first
    Bases bases;
  } cases[] = {
      {"order 2", &first, {1.5, -0.25, 3}, Bases::kPoints},
      {"a higher order on the same points", &first, {0.5, 1, -2, 0.125, 1}, Bases::kPoints},
      {"the same order, another constant", &first, {0.5, 1, -2, 0.125, 2}, Bases::kPoints},
      {"the same polynomial again", &first, {0.5, 1, -2, 0.125, 2}, Bases::kPoints},
      {"a zero of the other sign", &first, {0.5, 1, -0.0, 0.125, 2}, Bases::kPoints},
      {"a lower order", &first, {-3, 7}, Bases::kPoints},
      {"other points, the same count", &second, {0.5, 1, -2, 0.125, 1}, Bases::kPoints},
      {"the first points again, as samples", &first, {1, 0, 0, 0, 0, 0, 2}, Bases::kSamples},
      {"fewer bases", &second, {1, 2, 3, 4}, Bases::kSamples},
      {"order 0", &second, {-0.0}, Bases::kPoints},
  };
  for (const auto& c : cases) {
    const std::vector<double>& x = *c.x;
    const auto count =
        static_cast<int32_t>(c.bases == Bases::kSamples && &x == &second ? 3 : x.size());
    Fit& f = storage().fit;
    f.m = static_cast<int32_t>(c.coef.size()) - 1;
    for (size_t j = 0; j < c.coef.size(); ++j) f.coef(j + 1) = c.coef[j];
    std::vector<double> y(x.size(), -1);
    evaluate_unchecked(x.data(), y.data(), count, c.bases);
    for (int32_t i = 0; i < count; ++i) {
      const double want = evaluate(x[static_cast<size_t>(i)]);
      EXPECT_EQ(std::bit_cast<uint64_t>(y[static_cast<size_t>(i)]), std::bit_cast<uint64_t>(want))
          << c.name << ", x = " << x[static_cast<size_t>(i)];
    }
  }
}

// The fit's figures go to the plot only when something may show them: a
// presenter put in place is always handed them, TRENDLN_DISPLAY=none never.
TEST_F(TableTest, HandsTheFiguresOnlyWhenTheyMayBeShown) {
  const char* setting = std::getenv("TRENDLN_DISPLAY");
  const std::optional<std::string> saved =
      setting ? std::optional<std::string>(setting) : std::nullopt;
  setenv("TRENDLN_DISPLAY", "none", 1);
  const std::unique_ptr<grfxdrvr::Presenter> shown = grfxdrvr::make_null_presenter();
  for (const bool forced : {true, false}) {
    restart();
    load({{0, 1}, {1, 3}, {2, 4}});
    ASSERT_TRUE(solve_order(1));
    test_table();
    grfxdrvr::use_presenter(forced ? shown.get() : nullptr);
    hand_fit_to_plot();
    const grfxdrvr::PlotInfo& plot = grfxdrvr::plot_info();
    EXPECT_EQ(plot.order, 1);
    EXPECT_EQ(plot.calculated != nullptr, forced);
    EXPECT_EQ(std::isnan(plot.r2), !forced) << plot.r2;
    EXPECT_EQ(std::isnan(plot.rms), !forced) << plot.rms;
    if (forced) {
      EXPECT_NEAR(plot.r2, 1 - (1.0 / 6) / (14.0 / 3), 1e-12);
    }
  }
  grfxdrvr::use_presenter(nullptr);
  if (saved) {
    setenv("TRENDLN_DISPLAY", saved->c_str(), 1);
  } else {
    unsetenv("TRENDLN_DISPLAY");
  }
}

// The values are computed ahead with one look at the flags; a failure among
// them must still come at its own row or sample, after the ones before it.
TEST_F(TableTest, AFailureComesAtItsRowOrSample) {
  load({{1, 0}, {2, 0}, {1e10, 0}, {3, 0}});
  Fit& f = storage().fit;
  f.m = 1;
  f.coef(1) = 1e300;  // 1e300 x overflows from x = 180 on
  f.coef(2) = 0;
  for (int round = 0; round < 2; ++round) {  // nothing of a failed pass is kept
    EXPECT_EQ(textio::code_of([] { test_table(); }), 6104) << round;
    const std::string console = console_bytes();
    EXPECT_NE(console.find(".20000000E+01"), std::string::npos) << "the row before the failure";
    EXPECT_EQ(console.find(".10000000E+11"), std::string::npos) << "the failing row";
    EXPECT_EQ(std::fetestexcept(textio::kFpFailFlags), 0);
  }

  f.coef(1) = 0;
  test_table();
  f.coef(1) = 1e300;
  EXPECT_EQ(textio::code_of([] { sample_curve(); }), 6104);
  // The samples up to x = 1.8e8 are taken, each x reached from the one
  // before; the first beyond fails and stays in the running x.
  int taken = 0;
  while (taken < 500 && f.curvex(taken + 1) != 0) ++taken;
  ASSERT_GT(taken, 1);
  ASSERT_LT(taken, 500);
  EXPECT_EQ(f.running_x, f.curvex(taken) + f.step);
  EXPECT_GT(f.running_x * 1e300, DBL_MAX);
  EXPECT_LE(f.curvex(taken) * 1e300, DBL_MAX);
  textio::fpclear();
}

TEST_F(TableTest, TableRecords) {
  load({{1.5, -0.25}});
  Fit& f = storage().fit;
  f.m = 0;
  f.coef(1) = 0;
  test_table();
  const std::string skip10(10, ' '), skip5(5, ' '), rule(16, '-');
  const std::string heading =
      skip10 + "   ORIGINAL X   " + skip5 + "   ORIGINAL Y   " + skip5 + "  CALCULATED Y  ";
  const std::string rules = skip10 + rule + skip5 + rule + skip5 + rule;
  const std::string row =
      skip10 + "   .15000000E+01" + skip5 + "  -.25000000E+00" + skip5 + "   .00000000E+00";
  EXPECT_EQ(report_bytes(), " \r\n \r\n \r\n TEST OF FUNCTION...\r\n" + heading + "\r\n" + rules +
                                "\r\n\r\n" + row + "\r\n");
  // The line of the wait message was pending, so the first empty record ends it.
  EXPECT_EQ(console_bytes(), "\r\n\r\n\r\n\r\nTEST OF FUNCTION...\r\n" + heading.substr(1) +
                                 "\r\n" + rules.substr(1) + "\r\n\r\n" + row.substr(1));
}

// The rows are kept from one table to the next: a row shows its own point
// whatever the table before it showed at the same place.
TEST_F(TableTest, RowsShowTheirOwnPoints) {
  const std::vector<std::vector<std::pair<double, double>>> sets = {
      {{1.5, -0.25}, {2, 1}}, {{1.5, -0.25}, {2, 3}}, {{-0.0, -0.25}, {2, 3}}, {{1.5, -0.25}}};
  for (const auto& points : sets) {
    restart();
    load(points);
    Fit& f = storage().fit;
    f.m = 0;
    f.coef(1) = 4;
    test_table();
    std::string want;
    for (const auto& [x, y] : points) {
      want += std::string(10, ' ') + textio::expfield(x, 16, 8) + std::string(5, ' ') +
              textio::expfield(y, 16, 8) + std::string(5, ' ') + "   .40000000E+01\r\n";
    }
    const std::string report = report_bytes();
    ASSERT_GE(report.size(), want.size());
    EXPECT_EQ(report.substr(report.size() - want.size()), want) << points.size();
  }
}

// A power that fails (overflows) is raised as a failure, not only left in
// the flags: the values computed ahead stop at it, and the table and the
// samples are made again value by value, so that the failure still comes
// at its own row or sample, with the rows before it written.
TEST_F(TableTest, APowerFailureAheadIsRaisedAgainAtItsRow) {
  load({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
  Points& p = storage().points;
  p.x(3) = 1e200;  // after the power sums, which would have failed at it
  Fit& f = storage().fit;
  f.m = 2;
  f.coef(1) = 1;  // 1e200 squared overflows in its power
  f.coef(2) = 0;
  f.coef(3) = 0;
  const int code = textio::code_of([] { test_table(); });
  EXPECT_NE(code, 0);
  const std::string console = console_bytes();
  EXPECT_NE(console.find(".20000000E+01"), std::string::npos) << "the row before the failure";
  EXPECT_EQ(console.find(".10000000+201"), std::string::npos) << "the failing row";
  EXPECT_EQ(std::fetestexcept(textio::kFpFailFlags), 0);

  p.x(3) = 3;
  test_table();
  f.running_x = 1e150;
  f.step = 1e199;  // the second sample's square overflows
  EXPECT_EQ(textio::code_of([] { sample_curve(); }), code);
  EXPECT_EQ(f.curvex(1), 1e150) << "the first sample is taken";
  EXPECT_EQ(f.running_x, 1e150 + 1e199) << "the failing sample stays in the running x";
  textio::fpclear();
}

}  // namespace
}  // namespace trendln
