// SPDX-License-Identifier: MIT
#include "dataprep/reduce.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "dataprep/convert.h"

namespace dataprep {
namespace {

// The points (i, i) for i = 0 .. count - 1.
std::vector<Point> line(size_t count) {
  std::vector<Point> p;
  for (size_t i = 0; i < count; ++i) p.push_back({static_cast<double>(i), static_cast<double>(i)});
  return p;
}

TEST(ReduceTest, Cases) {
  struct Case {
    Reduction how;
    size_t count, n;
    std::string points, said;
  } cases[] = {
      {Reduction::kThin, 10, 4, "0 0\n3 3\n6 6\n9 9\n",
       "thinned 10 points to 4 evenly spaced rows, the first and the last among them"},
      {Reduction::kThin, 10, 9, "0 0\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n9 9\n",
       "thinned 10 points to 9 evenly spaced rows, the first and the last among them"},
      {Reduction::kThin, 5, 1, "0 0\n", "thinned 5 points to 1 row, the first"},
      {Reduction::kBins, 10, 4, "0.5 0.5\n3 3\n5.5 5.5\n8 8\n",
       "binned 10 points into 4 means of 2 to 3 consecutive rows"},
      {Reduction::kBins, 6, 3, "0.5 0.5\n2.5 2.5\n4.5 4.5\n",
       "binned 6 points into 3 means of 2 consecutive rows"},
      {Reduction::kBins, 4, 1, "1.5 1.5\n", "binned 4 points into 1 mean of 4 consecutive rows"},
      {Reduction::kThin, 3, 3, "0 0\n1 1\n2 2\n", "3 points: --thin 3 leaves them as they are"},
      {Reduction::kBins, 2, 1000, "0 0\n1 1\n", "2 points: --bins 1000 leaves them as they are"},
  };
  for (const Case& c : cases) {
    const Reduced r = reduce(line(c.count), c.how, c.n);
    EXPECT_EQ(points_text(r.points), c.points) << c.said;
    EXPECT_EQ(r.said, c.said);
  }
}

// Large x close together: a mean summed in double would lose their last digits.
TEST(ReduceTest, MeansKeepTheDigitsOfLargeCloseValues) {
  std::vector<Point> p;
  p.reserve(1000);
  for (int i = 0; i < 1000; ++i) p.push_back({1e15 + (i % 2 == 0 ? 0.125 : 0.375), 0});
  EXPECT_EQ(reduce(p, Reduction::kBins, 1).points.front().x, 1e15 + 0.25);
}

// A point at a time, the points of reduce(), bit for bit, for every count
// and n from 1 to 40 (fewer points than n, as many, and more; groups of one
// size and of two), on x that are large and close, where a sum in another
// order would show.
TEST(ReducerTest, GivesThePointsOfReduce) {
  for (size_t count = 1; count <= 40; ++count) {
    std::vector<Point> points;
    for (size_t i = 0; i < count; ++i) {
      points.push_back(
          {1e9 + 0.1 * static_cast<double>(i * i % 7), 1.0 / static_cast<double>(i + 3)});
    }
    for (size_t n = 1; n <= 40; ++n) {
      for (Reduction how : {Reduction::kThin, Reduction::kBins}) {
        std::vector<Point> got;
        Reducer reducer(how, n, count, [&](const Point& p) { got.push_back(p); });
        for (const Point& p : points) reducer.add(p);
        const std::vector<Point> want = reduce(points, how, n).points;
        ASSERT_EQ(got.size(), want.size()) << count << " " << n;
        for (size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(std::bit_cast<uint64_t>(got[i].x), std::bit_cast<uint64_t>(want[i].x));
          EXPECT_EQ(std::bit_cast<uint64_t>(got[i].y), std::bit_cast<uint64_t>(want[i].y));
        }
      }
    }
  }
}

}  // namespace
}  // namespace dataprep
