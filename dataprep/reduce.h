// SPDX-License-Identifier: MIT
// Bringing a long table down to the points that trendln takes (1000): the
// whole range of x stays, not only its start.
//
// thin keeps n rows evenly spaced from the first to the last: row
// floor(i (count - 1) / (n - 1)) for i = 0 .. n - 1 (the first alone for n 1).
//   x 0..9 (10 points), n 4 -> the rows 0, 3, 6, 9
// bins replaces the rows by the means of n groups of consecutive rows, the
// groups as equal as may be: group g holds the rows from floor(g count / n)
// up to floor((g + 1) count / n). Each mean is of x and of y alike.
//   x 0..9, y = x, n 4 -> (0.5, 0.5) of 0..1, (3, 3) of 2..4, (5.5, 5.5) of 5..6, (8, 8) of 7..9
// Points that are no more than n are left as they are. The text of each says
// what was done, for the user:
//   thin, 200000 points, n 1000 -> "thinned 200000 points to 1000 evenly spaced rows, the
//                                   first and the last among them"
//   bins, 200000 points, n 1000 -> "binned 200000 points into 1000 means of 200 consecutive rows"
//   bins, 10 points, n 4        -> "binned 10 points into 4 means of 2 to 3 consecutive rows"
//   either, 800 points, n 1000  -> "800 points: --thin 1000 leaves them as they are"
//
// Reducer does the same a point at a time, for a table read in blocks: it
// is told the count of points first (a first pass over the table) and hands
// each point of the result on as soon as it is complete, holding none.
#ifndef DATAPREP_REDUCE_H_
#define DATAPREP_REDUCE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "dataprep/number.h"

namespace dataprep {

enum class Reduction { kThin, kBins };

struct Reduced {
  std::vector<Point> points;
  std::string said;
};

// Requires: n >= 1.
Reduced reduce(const std::vector<Point>& points, Reduction how, size_t n);
// What reduce() says of `count` points.
std::string reduction_text(size_t count, Reduction how, size_t n);

class Reducer {
 public:
  using Emit = std::function<void(const Point&)>;
  // For `count` points, which add() then takes in order; requires n >= 1.
  Reducer(Reduction how, size_t n, size_t count, Emit emit);
  void add(const Point& p);

 private:
  bool thin() const { return how_ == Reduction::kThin; }
  // The row that the next kept point or group ends at.
  void aim();

  Reduction how_;
  size_t n_, count_;
  Emit emit_;
  bool all_;                     // no more points than n: each is passed on
  size_t row_ = 0;               // the row add() takes next
  size_t next_ = 0;              // the next kept point or group
  size_t target_ = 0;            // its row (thin) or the row after its group (bins)
  long double sx_ = 0, sy_ = 0;  // the group's sums so far
};

}  // namespace dataprep

#endif  // DATAPREP_REDUCE_H_
