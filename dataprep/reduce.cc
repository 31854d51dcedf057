// SPDX-License-Identifier: MIT
#include "dataprep/reduce.h"

namespace dataprep {
namespace {

std::vector<Point> thin(const std::vector<Point>& points, size_t n) {
  std::vector<Point> kept;
  kept.reserve(n);
  const size_t last = points.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    // In 128 bits: the product of two counts of rows may exceed 64.
    const auto row =
        n == 1 ? 0 : static_cast<size_t>(static_cast<unsigned __int128>(i) * last / (n - 1));
    kept.push_back(points[row]);
  }
  return kept;
}

size_t group_start(size_t g, size_t count, size_t n) {
  return static_cast<size_t>(static_cast<unsigned __int128>(g) * count / n);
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

Reduced reduce(const std::vector<Point>& points, Reduction how, size_t n) {
  const std::string count = std::to_string(points.size()), to = std::to_string(n);
  if (points.size() <= n) {
    return {points, count + " points: " + (how == Reduction::kThin ? "--thin " : "--bins ") + to +
                        " leaves them as they are"};
  }
  if (how == Reduction::kThin) {
    return {thin(points, n),
            "thinned " + count + " points to " + to +
                (n == 1 ? " row, the first"
                        : " evenly spaced rows, the first and the last among them")};
  }
  const size_t small = points.size() / n, large = small + (points.size() % n == 0 ? 0 : 1);
  const std::string sizes = small == large ? std::to_string(small)
                                           : std::to_string(small) + " to " + std::to_string(large);
  return {bins(points, n), "binned " + count + " points into " + to +
                               (n == 1 ? " mean of " : " means of ") + sizes + " consecutive rows"};
}

}  // namespace dataprep
