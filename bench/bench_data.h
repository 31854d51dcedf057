// SPDX-License-Identifier: MIT
// The data the microbenchmarks work on, and the run state they need: the
// 1000 points of the session benchmark (bench/session writes the same ones to
// TRENDLN.INP), loaded into the run's storage with the console silenced.
#ifndef BENCH_BENCH_DATA_H_
#define BENCH_BENCH_DATA_H_

#include <cmath>
#include <string_view>

#include "textio/record.h"
#include "trendln/readpts.h"
#include "trendln/state.h"
#include "trendln/storage.h"

namespace bench {

constexpr int kPoints = 1000;
// x runs over (0, 2]: wide enough for every order to be fitted, narrow enough
// that no power sum up to x^30 overflows.
constexpr double kXStep = 1.0 / 500;

inline double point_x(int i) { return i * kXStep; }
// Rounded to 6 decimals, as the point file of the session holds it.
inline double point_y(int i) {
  const double x = point_x(i);
  return std::round((std::sin(3 * x) + 0.1 * x * x) * 1e6) / 1e6;
}

// Swallows console bytes.
class NullSink : public textio::ByteSink {
 public:
  void write(std::string_view) override {}
};

inline NullSink& null_sink() {
  static NullSink s;
  return s;
}

// The start of a run, with the console going nowhere, and the storage holding
// the points (not their power sums).
inline void load_points() {
  trendln::reset_run(null_sink());
  trendln::Points& p = trendln::storage().points;
  for (int i = 1; i <= kPoints; ++i) {
    p.x(i) = point_x(i);
    p.y(i) = point_y(i);
    trendln::count_point();
  }
}

}  // namespace bench

#endif  // BENCH_BENCH_DATA_H_
