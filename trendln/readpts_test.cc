// SPDX-License-Identifier: MIT
#include "trendln/readpts.h"

#include <gtest/gtest.h>

#include "textio/failure_testing.h"
#include "trendln/fit_testing.h"
#include "trendln/storage.h"

namespace trendln {
namespace {

using ReadptsTest = FitTest;

// The sum of the y values is carried in extended precision and stored as a
// double: a sum beyond the double range is the overflow of that statement.
TEST_F(ReadptsTest, CountedPointsSumTheirYAsStoredDoubles) {
  Points& p = storage().points;
  for (double y : {1.5, -0.25, 1e300}) {
    p.x(p.n + 1) = 1;
    p.y(p.n + 1) = y;
    count_point();
  }
  EXPECT_EQ(p.n, 3);
  EXPECT_EQ(p.ysum, 1e300);
  p.y(4) = 1.7e308;
  p.y(5) = 1.7e308;
  count_point();
  EXPECT_EQ(textio::code_of([] { count_point(); }), 6104);
}

}  // namespace
}  // namespace trendln
