// SPDX-License-Identifier: MIT
#include "trendln/coefficients.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "trendln/fit_testing.h"
#include "trendln/normal.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using CoefficientsTest = FitTest;

// Checks Cramer's rule, the equation report and the print comparison against fixed expected
// values. The solving tests call restart(), load() and solve_order(), then read the results from
// storage().fit, where solve_coefficients() leaves them. That storage outlives a table row, so
// each row restarts first. The report tests skip solving and compare the bytes of report file and
// console; the last test needs no fixture.
TEST_F(CoefficientsTest, CramersRule) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    int m;
    // For the scattered points the sums of x, y, x^2 and xy are 10, 11, 30 and 33, so the slope is
    // (4*33 - 10*11) / (4*30 - 10*10) = 22/20 = 1.1 and the constant (11 - 1.1*10) / 4 = 0.
    std::vector<double> coef;  // highest power first, the constant last
  } cases[] = {
      {"order 0 is the mean", {{1, 2}, {2, 4}}, 0, {3}},
      {"order 1 through a line", {{0, 1}, {1, 3}, {2, 5}}, 1, {2, 1}},
      {"order 2 through 1.5x^2 - 0.25x + 3",
       {{0, 3}, {1, 4.25}, {2, 8.5}, {3, 15.75}},
       2,
       {1.5, -0.25, 3}},
      {"order 1 through scattered points", {{1, 1}, {2, 3}, {3, 2}, {4, 5}}, 1, {1.1, 0}},
  };
  for (const Case& c : cases) {
    restart();
    load(c.points);
    ASSERT_TRUE(solve_order(c.m)) << c.name;
    for (size_t j = 0; j < c.coef.size(); ++j) {
      EXPECT_NEAR(storage().fit.coef(j + 1), c.coef[j], 1e-12)
          << c.name << ", coefficient " << j + 1;
    }
    EXPECT_EQ(console_bytes(), "") << c.name << ": a regular system shows nothing";
    // The work matrix is left equal to the normal-equation matrix.
    for (int i = 1; i <= c.m + 1; ++i) {
      for (int j = 1; j <= c.m + 1; ++j) {
        // Exact equality holds because copymat() restores the entries after each replaced column;
        // nothing is recomputed.
        EXPECT_EQ(storage().fit.work(i, j), storage().fit.normal(i, j)) << c.name;
      }
    }
  }
}

// The failures come from different steps of solve_coefficients(), and the notice tells them apart:
// only a singular normal-equation matrix sets it, while an overflow leaves kNo. With x = 1e11,
// order 15 needs x^30 = 1e330, beyond the double range, but order 0 needs no power of x and gives
// the mean, 1.5.
TEST_F(CoefficientsTest, SingularAndFailingSystems) {
  std::vector<std::pair<double, double>> x_1_to_1000;
  for (int i = 1; i <= kMaxPoints; ++i) x_1_to_1000.emplace_back(i, 1);
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    int m;
    bool solved;
    inverse::Singular notice;  // held, not shown
    std::vector<double> coef;  // when solved
  } cases[] = {
      {"no points", {}, 0, false, inverse::Singular::kLastDiagonal, {}},
      {"order 1 on a single x", {{1, 1}, {1, 2}}, 1, false, inverse::Singular::kLastDiagonal, {}},
      // The replaced 1 x 1 matrix holds the sum of Y, 0: singular, so the
      // coefficient is 0, not 1 over the determinant, and no notice.
      {"Y summing to zero", {{1, 1}, {2, -1}}, 0, true, inverse::Singular::kNo, {0}},
      {"a zero coefficient in a line",
       {{0, 2}, {1, 2}, {2, 2}},
       1,
       true,
       inverse::Singular::kNo,
       {0, 2}},
      // The determinant of order 11 already exceeds the double range.
      {"determinant overflow", x_1_to_1000, 11, false, inverse::Singular::kNo, {}},
      {"order 10 of the same points", x_1_to_1000, 10, true, inverse::Singular::kNo, {}},
      {"a power sum the order needs overflowed",
       {{1e11, 1}, {2, 2}},
       15,
       false,
       inverse::Singular::kNo,
       {}},
      {"the lower orders of those points",
       {{1e11, 1}, {2, 2}},
       0,
       true,
       inverse::Singular::kNo,
       {1.5}},
  };
  for (const Case& c : cases) {
    restart();
    load(c.points);
    EXPECT_EQ(solve_order(c.m), c.solved) << c.name;
    EXPECT_EQ(storage().fit.notice, c.notice) << c.name;
    EXPECT_EQ(console_bytes(), "") << c.name;
    // An empty coef list skips this loop, so the order 10 row checks only that a solution is
    // found.
    for (size_t j = 0; j < c.coef.size(); ++j) {
      EXPECT_NEAR(storage().fit.coef(j + 1), c.coef[j], 1e-12)
          << c.name << ", coefficient " << j + 1;
    }
  }
}

const char kHeading[] =
    " \r\n \r\n -------------------------------------------------\r\n \r\n"
    "  THE EQUATION OF THE CURVE TO FIT THE POINTS:\r\n \r\n \r\n  Y =\r\n";

TEST_F(CoefficientsTest, EquationReport) {
  struct Case {
    const char* name;
    std::vector<double> coef;
    // A positive print has 20 blanks before it: 1 skipped, 16 literal and 3 that right-justify its
    // 13 characters in a field of 16. A minus sign takes one of them.
    std::string records;  // the report file after the heading
  } cases[] = {
      {"order 0: the constant alone", {3}, "                    .30000000E+01\r\n"},
      {"order 2, a negative coefficient still ends the term above in a plus",
       {1.5, -0.25, 3},
       "                    .15000000E+01 X**  2      +\r\n"
       "                   -.25000000E+00 X**  1      +\r\n"
       "                    .30000000E+01\r\n"},
  };
  for (const Case& c : cases) {
    restart();
    Fit& f = storage().fit;
    // The order and coefficients are set directly, since report_equation() reads nothing else of
    // the fit.
    f.m = static_cast<int32_t>(c.coef.size()) - 1;
    for (size_t j = 0; j < c.coef.size(); ++j) f.coef(j + 1) = c.coef[j];
    report_equation();
    const std::string report = report_bytes();
    EXPECT_EQ(report, kHeading + c.records) << c.name;
    // The console shows the same records, each without its first character.
    std::string screen;
    size_t start = 0;
    // The console puts a line end before each record but the first, and none after the last. A
    // record of a single blank becomes empty: with start 0 and end 1, substr(1, 0) is "".
    for (size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
      screen += (start == 0 ? "" : "\r\n") + report.substr(start + 1, end - start - 1);
    }
    EXPECT_EQ(console_bytes(), screen) << c.name;
  }
}

TEST_F(CoefficientsTest, NoEquationRecords) {
  // No fit was solved here, so the expected console bytes have no singular notice ahead of the
  // records.
  report_no_equation();
  EXPECT_EQ(report_bytes(),
            " \r\n \r\n -------------------------------------------------\r\n \r\n"
            " NO EQUATION OF THIS ORDER CAN BE FITTED TO\r\n"
            " THESE POINTS.  TRY A LOWER ORDER.\r\n");
  EXPECT_EQ(console_bytes(),
            "\r\n\r\n-------------------------------------------------\r\n\r\n"
            "NO EQUATION OF THIS ORDER CAN BE FITTED TO\r\n"
            "THESE POINTS.  TRY A LOWER ORDER.");
}

// The examples of print_within's contract, and the values that have no print.
TEST(PrintWithinTest, ComparesThePrints) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v, lo, hi;
    bool within;
  } cases[] = {
      {0.99999991, 0.9999999999, 1.0000000001, false},
      {1.00000000, 0.9999999999, 1.0000000001, true},
      {0.123456785, 0.1234567849, 0.1234567851, true},
      {1, 0, kInf, false},
      {1, -kInf, 2, false},
      {kInf, 0, kInf, false},
      {kNan, 0, 1, false},
  };
  // In the first row both ends print as 1, so 0.99999991 falls below them although it is close. In
  // the third the ends print as .12345678 and .12345679, and v rounds to one of the two. The row
  // from -kInf to 2 is false although 1 lies inside, because an infinite end has no print.
  for (const Case& c : cases) {
    EXPECT_EQ(print_within(c.v, c.lo, c.hi), c.within)
        << c.v << " in [" << c.lo << ", " << c.hi << "]";
  }
}

}  // namespace
}  // namespace trendln
