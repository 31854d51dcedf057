// SPDX-License-Identifier: MIT
#include "trendln/normal.h"

#include <gtest/gtest.h>

#include "trendln/fit_testing.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using NormalTest = FitTest;

// Pins down which elements the matrix routines write and which they must leave alone. The build
// tests load three points whose power sums are small whole numbers, so the expected blocks can be
// worked out by hand; the copy test needs no points and works on its own matrices.
TEST_F(NormalTest, BuildsTheBlockOfTheOrderHighestPowerFirst) {
  load({{1, 1}, {2, 2}, {3, 3}});  // xpowsum 0..4 = 3, 6, 14, 36, 98
  storage().fit.m = 2;
  build_normal();
  const double expected[3][3] = {{98, 36, 14}, {36, 14, 6}, {14, 6, 3}};
  const Fit& f = storage().fit;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_DOUBLE_EQ(f.normal(i, j), expected[i - 1][j - 1]) << "normal " << i << "," << j;
      EXPECT_DOUBLE_EQ(f.work(i, j), expected[i - 1][j - 1]) << "work " << i << "," << j;
    }
  }
  // Just outside the 3 x 3 block of order 2, on either side.
  EXPECT_EQ(f.normal(1, 4), 0);
  EXPECT_EQ(f.normal(4, 1), 0);
  EXPECT_EQ(console_bytes(), "") << "building shows nothing";
}

TEST_F(NormalTest, ALowerOrderAfterAHigherOneLeavesNothingOfIt) {
  load({{1, 1}, {2, 2}, {3, 3}});
  Fit& f = storage().fit;
  // Order 15 fills a 16 x 16 block, well beyond the 2 x 2 one built later, so leftovers would
  // show.
  f.m = 15;
  build_normal();
  f.coef(16) = 7;
  f.coef(21) = 9;        // beyond the cleared coefficients
  f.normal(21, 21) = 9;  // beyond the cleared block
  clear_fit();
  EXPECT_EQ(console_bytes(), "\r\nZEROING MATRIX...");
  f.m = 1;
  build_normal();
  for (int i = 1; i <= kClearedBlock; ++i) {
    EXPECT_EQ(f.coef(i), 0) << "coefficient " << i;
    for (int j = 1; j <= kClearedBlock; ++j) {
      // The block of order 1 has been rebuilt since the clearing; its diagonal is checked below.
      if (i <= 2 && j <= 2) continue;
      EXPECT_EQ(f.normal(i, j), 0) << "normal " << i << "," << j;
      EXPECT_EQ(f.work(i, j), 0) << "work " << i << "," << j;
    }
  }
  EXPECT_DOUBLE_EQ(f.normal(1, 1), 14);
  EXPECT_DOUBLE_EQ(f.normal(2, 2), 3);
  // Index 21 lies one past kClearedBlock, so the 9s must survive.
  EXPECT_EQ(f.coef(21), 9);
  EXPECT_EQ(f.normal(21, 21), 9);
}

TEST_F(NormalTest, CopymatCopiesTheLeadingBlockOnly) {
  struct Case {
    int n;
  } cases[] = {{-1}, {0}, {1}, {3}, {25}};
  for (const Case& c : cases) {
    Matrix src, dst;
    for (int i = 1; i <= kMatrixSize; ++i) {
      for (int j = 1; j <= kMatrixSize; ++j) {
        // Row and column show in the value, (2, 3) being 203, so a swapped index is caught; no
        // source value equals the -1 filler.
        src(i, j) = 100 * i + j;
        dst(i, j) = -1;
      }
    }
    copymat(src, dst, c.n);
    for (int i = 1; i <= kMatrixSize; ++i) {
      for (int j = 1; j <= kMatrixSize; ++j) {
        // For n = -1 or 0 no index passes, so the whole target must still be -1.
        const double want = i <= c.n && j <= c.n ? src(i, j) : -1;
        EXPECT_EQ(dst(i, j), want) << "n " << c.n << ", element " << i << "," << j;
      }
    }
  }
}

}  // namespace
}  // namespace trendln
