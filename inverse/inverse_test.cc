// SPDX-License-Identifier: MIT
// Tests of the determinant routine: pivoting, the reduced array, the singular
// exits and their console notices, the guards on n, the bounds and overflow.
#include "inverse/inverse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "textio/failure.h"
#include "textio/record.h"
#include "textio/state.h"

namespace inverse {
namespace {

using Rows = std::vector<std::vector<double>>;

// The console goes to a capture for every test and back to stdout afterwards.
class InverseTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // A console at the start of a run, nothing captured yet.
  void fresh() {
    sink_.bytes.clear();
    textio::reset_textio(sink_);
  }
  void TearDown() override { textio::reset_textio(); }
  const std::string& shown() const { return sink_.bytes; }

 private:
  textio::StringSink sink_;
};

void load(Matrix& a, const Rows& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) a(int64_t(i) + 1, int64_t(j) + 1) = rows[i][j];
  }
}

Rows unload(const Matrix& a, const Rows& shape) {
  Rows out = shape;
  for (size_t i = 0; i < out.size(); ++i) {
    for (size_t j = 0; j < out[i].size(); ++j) out[i][j] = a(int64_t(i) + 1, int64_t(j) + 1);
  }
  return out;
}

const std::string kShownA =
    "\r\nThe matrix is singular... the solution cannot \r\n               be found.\r\n";
const std::string kShownB =
    "\r\nThe matrix is singular... The solution cannot be\r\n                found.\r\n";

struct Case {
  const char* name;
  int32_t n;
  Rows rows;  // as passed, including the right-hand side where it matters
  Singular found;
  double det;
  Rows after;  // the array after the call, same shape as rows
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name << " (n " << c.n << ")";
}

TEST_F(InverseTest, ReducesAndTakesTheDeterminant) {
  const Case cases[] = {
      {"diagonal, nothing to do",
       3,
       {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}},
       Singular::kNo,
       24,
       {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}},
      {"one exchange negates", 2, {{0, 1}, {1, 0}}, Singular::kNo, -1, {{1, 0}, {0, 1}}},
      {"equal magnitudes keep the upper row",
       2,
       {{2, 1}, {-2, 1}},
       Singular::kNo,
       4,
       {{2, 1}, {0, 2}}},
      {"right-hand side is exchanged",
       2,
       {{0, 1, 5}, {1, 0, 7}},
       Singular::kNo,
       -1,
       {{1, 0, 7}, {0, 1, 5}}},
      // The multiplier -0.5 must be taken before column 1 of the row is zeroed.
      {"right-hand side is updated",
       2,
       {{2, 1, 3}, {4, 1, 5}},
       Singular::kNo,
       -2,
       {{4, 1, 5}, {0, 0.5, 0.5}}},
      {"exchange in the second step",
       3,
       {{1, 1, 1}, {1, 1, 2}, {1, 2, 3}},
       Singular::kNo,
       -1,
       {{1, 1, 1}, {0, 1, 2}, {0, 0, 1}}},
      // b*r needs 60 bits: rounded to double the last pivot would be 0.
      {"products carried in extended precision",
       2,
       {{1, 1 + 0x1p-30}, {0.5 + 0x1p-30, 0.5 + 0x1p-30 + 0x1p-31}},
       Singular::kNo,
       -0x1p-60,
       {{1, 1 + 0x1p-30}, {0, -0x1p-60}}},
      // Step 1 leaves 3 * -(1/3) + 1 = 2^-54 in column 1; step 2 updates from
      // column 1 too and cancels it in row 3.
      {"updates start at column 1",
       3,
       {{3, 0, 0}, {1, 1, 0}, {1, 1, 1}},
       Singular::kNo,
       3,
       {{3, 0, 0}, {0x1p-54, 1, 0}, {0, 0, 1}}},
      {"one equation", 1, {{-5}}, Singular::kNo, -5, {{-5}}},
      {"one equation, 1e-29 passes", 1, {{1e-29}}, Singular::kNo, 1e-29, {{1e-29}}},
      {"pivot 1e-29 passes", 2, {{1e-29, 1}, {0, 1}}, Singular::kNo, 1e-29, {{1e-29, 1}, {0, 1}}},
      // Exit A comes before any exchange of its step.
      {"first column zero",
       3,
       {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}},
       Singular::kPivotColumn,
       1,
       {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}}},
      {"pivot 1e-30 is below the threshold",
       2,
       {{1e-30, 1}, {0, 1}},
       Singular::kPivotColumn,
       1,
       {{1e-30, 1}, {0, 1}}},
      {"dependent rows", 2, {{1, 2}, {2, 4}}, Singular::kLastDiagonal, 1, {{2, 4}, {0, 0}}},
      {"one equation, zero", 1, {{0}}, Singular::kLastDiagonal, 1, {{0}}},
      {"one equation, 1e-30", 1, {{1e-30}}, Singular::kLastDiagonal, 1, {{1e-30}}},
  };
  for (const Case& c : cases) {
    fresh();
    Matrix a;
    load(a, c.rows);
    double det = 99;
    EXPECT_EQ(reduce(a, c.n, det), c.found) << c;
    EXPECT_EQ(det, c.det) << c;
    EXPECT_EQ(unload(a, c.rows), c.after) << c;
    EXPECT_EQ(shown(), "") << c;
  }
}

TEST_F(InverseTest, ThresholdIsTheWidenedSinglePrecisionValue) {
  EXPECT_EQ(kThreshold, 1.0000000031710769e-30);
  EXPECT_GT(kThreshold, 1.0e-30);
}

TEST_F(InverseTest, ReduceTellsTheNoticeAndShowsNothing) {
  const struct {
    Rows rows;
    Singular found;
    std::string notice;
  } cases[] = {
      {{{0, 1}, {0, 1}}, Singular::kPivotColumn, kShownA},
      {{{1, 2}, {2, 4}}, Singular::kLastDiagonal, kShownB},
      {{{1, 0}, {0, 1}}, Singular::kNo, ""},
  };
  for (const auto& c : cases) {
    fresh();
    Matrix a;
    load(a, c.rows);
    double det = 99;
    EXPECT_EQ(reduce(a, 2, det), c.found) << c.notice;
    EXPECT_EQ(det, 1.0) << c.notice;
    EXPECT_EQ(shown(), "") << c.notice;
    show_notice(c.found);
    EXPECT_EQ(shown(), c.notice);
  }
}

TEST_F(InverseTest, EmptySystemTouchesNothing) {
  const int32_t cases[] = {-128, -1, 0};
  for (int32_t n : cases) {
    Matrix a, before;
    for (int i = 1; i <= kMatrixSize; ++i) {
      for (int j = 1; j <= kMatrixSize; ++j) a(i, j) = before(i, j) = i * 100 + j;
    }
    double det = 99;
    EXPECT_EQ(reduce(a, n, det), Singular::kNo) << n;
    EXPECT_EQ(det, 1.0) << n;
    for (int i = 1; i <= kMatrixSize; ++i) {
      for (int j = 1; j <= kMatrixSize; ++j) ASSERT_EQ(a(i, j), before(i, j)) << n;
    }
    EXPECT_EQ(shown(), "") << n;
  }
}

TEST_F(InverseTest, CountBeyondEightBitsIsAnOverflow) {
  const int32_t cases[] = {-129, 128, 100000};
  for (int32_t n : cases) {
    Matrix a;
    double det = 99;
    try {
      reduce(a, n, det);
      ADD_FAILURE() << n << ": no failure";
    } catch (const textio::Failure& e) {
      EXPECT_EQ(e.kind(), textio::Failure::Kind::kCheck) << n;
      EXPECT_EQ(e.code(), textio::kIntegerOverflow) << n;
      EXPECT_THAT(e.report(), ::testing::StartsWith("\r\ninverse(")) << n;
    }
    EXPECT_EQ(det, 1.0) << n << ": the initial settings come first";
  }
}

// Column n + 1 is 26 for n = 25: reached by an exchange or an update, and by
// nothing else, since rows with a zero in the pivot column are skipped.
TEST_F(InverseTest, ColumnPastTheArrayIsASubscriptFailure) {
  struct Bounds {
    const char* name;
    int32_t n;
    double a11, a21;
    bool fails;
  };
  const Bounds cases[] = {
      {"n 25, update", 25, 2, 1, true},
      {"n 25, exchange", 25, 0, 1, true},
      {"n 25, nothing to eliminate", 25, 2, 0, false},
      {"n 24 still fits", 24, 2, 1, false},
  };
  for (const Bounds& c : cases) {
    Matrix a;
    for (int i = 1; i <= kMatrixSize; ++i) a(i, i) = 1;
    a(1, 1) = c.a11;
    a(2, 1) = c.a21;
    double det = 99;
    try {
      EXPECT_EQ(reduce(a, c.n, det), Singular::kNo) << c.name;
      EXPECT_EQ(det, 2.0) << c.name;
      EXPECT_FALSE(c.fails) << c.name << ": no failure";
    } catch (const textio::Failure& e) {
      EXPECT_TRUE(c.fails) << c.name << ": " << e.report();
      EXPECT_EQ(e.code(), textio::kSubscriptRange) << c.name;
    }
  }
}

TEST_F(InverseTest, OverflowIsAMathFailure) {
  const Case cases[] = {
      {"determinant", 2, {{1e300, 0}, {0, 1e300}}, Singular::kNo, 0, {}},
      {"row update", 2, {{1, 1e308}, {1, -1e308}}, Singular::kNo, 0, {}},
  };
  for (const Case& c : cases) {
    Matrix a;
    load(a, c.rows);
    double det = 99;
    try {
      reduce(a, c.n, det);
      ADD_FAILURE() << c << ": no failure";
    } catch (const textio::Failure& e) {
      EXPECT_EQ(e.kind(), textio::Failure::Kind::kMath) << c;
      EXPECT_EQ(e.code(), 6104) << c;
      EXPECT_THAT(e.report(), ::testing::StartsWith("\r\ninverse(")) << c;
    }
  }
}

// What a reduction left: its answer or its failure report, the array, the
// determinant and the floating-point flags.
struct Outcome {
  Singular found = Singular::kNo;
  std::string report;
  Matrix a;
  double det = 0;
  int flags = 0;
};

template <class Reduce>
Outcome outcome_of(Reduce reduce_with, const Matrix& input, int32_t n, int pending) {
  Outcome o;
  o.a = input;
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(pending);
  try {
    o.found = reduce_with(o.a, n, o.det);
  } catch (const textio::Failure& e) {
    o.report = e.report();
  }
  o.flags = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  return o;
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

bool same_bits(const Matrix& x, const Matrix& y) {
  for (int i = 0; i < Matrix::kRows * Matrix::kCols; ++i) {
    if (bits(x.data()[i]) != bits(y.data()[i])) return false;
  }
  return true;
}

// reduce() reads the flags once and, when a failure flag is set, reduces the
// system again checking every statement. Held against reduce_checked() over
// many systems: regular, singular, overflowing (in a multiplier, an update or
// the determinant), with infinities and NaNs, with flags pending from before.
TEST_F(InverseTest, OneFlagReadAgreesWithEveryStatementChecked) {
  std::mt19937_64 rng(2027);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double special[] = {0.0,
                            -0.0,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            1e-30};
  const int pendings[] = {0, FE_INEXACT, FE_UNDERFLOW, FE_OVERFLOW, FE_INVALID | FE_DIVBYZERO};
  // How the trials ended, to show that they reach every ending.
  std::map<std::string, int> failures;  // by report
  int singular = 0, left_pending = 0, regular = 0;
  for (int trial = 0; trial < 6000; ++trial) {
    const auto n = static_cast<int32_t>(rng() % 26);  // 25: the checked pass alone
    // Scales from plain to past the double range for the determinant, the
    // multipliers or the updates.
    const int scales[] = {0, 0, 40, 80, 300, 1000};
    const int scale = scales[rng() % 6];
    Matrix input;
    for (int i = 1; i <= kMatrixSize; ++i) {
      for (int j = 1; j <= kMatrixSize; ++j) {
        input(i, j) = std::ldexp(unit(rng), static_cast<int>(rng() % (scale + 1)) - scale / 2);
      }
    }
    const int twist = static_cast<int>(rng() % 8);
    if (n >= 2 && twist == 1) {  // two equal rows: singular
      for (int j = 1; j <= kMatrixSize; ++j) input(n, j) = input(1, j);
    }
    if (n >= 1 && twist == 2) {  // an empty column
      for (int i = 1; i <= kMatrixSize; ++i) input(i, static_cast<int>(rng() % n) + 1) = 0;
    }
    if (n >= 1 && twist == 3) {
      const int many = static_cast<int>(rng() % 3) + 1;
      for (int k = 0; k < many; ++k) {
        input(static_cast<int>(rng() % n) + 1, static_cast<int>(rng() % std::min(n + 1, 25)) + 1) =
            special[rng() % std::size(special)];
      }
    }
    const int pending = trial % 7 == 0 ? pendings[rng() % std::size(pendings)] : 0;
    const Outcome fast = outcome_of(reduce, input, n, pending);
    const Outcome checked = outcome_of(reduce_checked, input, n, pending);
    const std::string name = "trial " + std::to_string(trial) + ", n " + std::to_string(n);
    ASSERT_EQ(fast.report, checked.report) << name;
    if (checked.report.empty()) {
      ASSERT_EQ(fast.found, checked.found) << name;
    }
    ASSERT_TRUE(same_bits(fast.a, checked.a)) << name;
    ASSERT_EQ(bits(fast.det), bits(checked.det)) << name;
    ASSERT_EQ(fast.flags, checked.flags) << name;
    if (!checked.report.empty()) {
      ++failures[checked.report];
    } else if (checked.found != Singular::kNo) {
      ++singular;
    } else if ((checked.flags & textio::kFpFailFlags) != 0) {
      ++left_pending;
    } else {
      ++regular;
    }
  }
  // Overflow and invalid, each at the multiplier, the row update and the
  // determinant (their reports differ in the line), and an index past the
  // array; and every other ending.
  EXPECT_GE(failures.size(), 7u);
  EXPECT_GT(singular, 0);
  EXPECT_GT(left_pending, 0);
  EXPECT_GT(regular, 0);
}

}  // namespace
}  // namespace inverse
