// SPDX-License-Identifier: MIT
#include "dataprep/reduce.h"

#include <utility>

namespace dataprep {
namespace {

// Wide enough for the product of two counts of rows (a GCC extension).
__extension__ using Wide = unsigned __int128;

// Row i of the n kept of count (the product of two counts of rows may
// exceed 64 bits).
size_t thin_row(size_t i, size_t count, size_t n) {
  return n == 1 ? 0 : static_cast<size_t>(static_cast<Wide>(i) * (count - 1) / (n - 1));
}

std::vector<Point> thin(const std::vector<Point>& points, size_t n) {
  std::vector<Point> kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    kept.push_back(points[thin_row(i, points.size(), n)]);
  }
  return kept;
}

size_t group_start(size_t g, size_t count, size_t n) {
  return static_cast<size_t>(static_cast<Wide>(g) * count / n);
}

std::vector<Point> bins(const std::vector<Point>& points, size_t n) {
  std::vector<Point> means;
  means.reserve(n);
  for (size_t g = 0; g < n; ++g) {
    const size_t from = group_start(g, points.size(), n), to = group_start(g + 1, points.size(), n);
    // Summed in extended precision: the mean of a group of large, close x
    // (years, times of day in seconds) keeps its digits.
    long double sx = 0, sy = 0;
    for (size_t r = from; r < to; ++r) {
      sx += points[r].x;
      sy += points[r].y;
    }
    const auto size = static_cast<long double>(to - from);
    means.push_back({static_cast<double>(sx / size), static_cast<double>(sy / size)});
  }
  return means;
}

}  // namespace

Reducer::Reducer(Reduction how, size_t n, size_t count, Emit emit)
    : how_(how), n_(n), count_(count), emit_(std::move(emit)), all_(count <= n) {
  aim();
}

void Reducer::aim() {
  if (all_ || next_ >= n_) return;
  target_ = thin() ? thin_row(next_, count_, n_) : group_start(next_ + 1, count_, n_);
}

void Reducer::add(const Point& p) {
  const size_t row = row_++;
  if (all_) {
    emit_(p);
    return;
  }
  if (next_ >= n_) return;
  if (thin()) {
    if (row == target_) {
      emit_(p);
      ++next_;
      aim();
    }
    return;
  }
  // The same sums, in the same order, as bins().
  sx_ += p.x;
  sy_ += p.y;
  if (row + 1 == target_) {
    const auto size = static_cast<long double>(target_ - group_start(next_, count_, n_));
    emit_({static_cast<double>(sx_ / size), static_cast<double>(sy_ / size)});
    sx_ = sy_ = 0;
    ++next_;
    aim();
  }
}

std::string reduction_text(size_t count, Reduction how, size_t n) {
  const std::string points = std::to_string(count), to = std::to_string(n);
  if (count <= n) {
    return points + " points: " + (how == Reduction::kThin ? "--thin " : "--bins ") + to +
           " leaves them as they are";
  }
  if (how == Reduction::kThin) {
    return "thinned " + points + " points to " + to +
           (n == 1 ? " row, the first" : " evenly spaced rows, the first and the last among them");
  }
  const size_t small = count / n, large = small + (count % n == 0 ? 0 : 1);
  const std::string sizes = small == large ? std::to_string(small)
                                           : std::to_string(small) + " to " + std::to_string(large);
  return "binned " + points + " points into " + to + (n == 1 ? " mean of " : " means of ") + sizes +
         " consecutive rows";
}

Reduced reduce(const std::vector<Point>& points, Reduction how, size_t n) {
  std::string said = reduction_text(points.size(), how, n);
  if (points.size() <= n) return {points, said};
  return {how == Reduction::kThin ? thin(points, n) : bins(points, n), said};
}

}  // namespace dataprep
