// SPDX-License-Identifier: MIT
// Microbenchmarks of the test of function: the table of the 1000 points (the
// polynomial's values, the rows' fields, the console and report records) and
// the 500 samples of the curve, each for a low, a middle and the highest
// order. The records take their real way: the console to the buffered
// standard output, which is sent to /dev/null meanwhile, and the report file
// on /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "bench/bench_data.h"
#include "textio/record.h"
#include "trendln/coefficients.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace {

// The standard output on /dev/null for its lifetime (the benchmark's own
// report is written after it).
class StdoutToNull {
 public:
  StdoutToNull() : saved_(::dup(1)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~StdoutToNull() {
    textio::console().flush();
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  StdoutToNull(const StdoutToNull&) = delete;
  StdoutToNull& operator=(const StdoutToNull&) = delete;

 private:
  int saved_;
};

// The points loaded and fitted with order m, the console on the standard
// output and the report file open on /dev/null; false when no equation of
// that order could be had.
bool fitted(int m) {
  bench::load_points();
  textio::console().reset(textio::stdout_sink());
  trendln::powsums();
  trendln::storage().report.open("/dev/null");
  trendln::storage().fit.m = m;
  trendln::build_normal();
  return trendln::solve_coefficients();
}

// Moves the constant term by one unit in the last place and back at the
// next call: the values of the same polynomial at the same bases are kept
// (a table follows the check that computed them), and a session's every
// table and curve is of a new polynomial.
void other_constant() {
  trendln::Fit& f = trendln::storage().fit;
  static int calls = 0;
  double& c = f.coef(f.m + 1);
  c = std::nextafter(c, ++calls % 2 != 0 ? HUGE_VAL : -HUGE_VAL);
}

void BM_TestTable(benchmark::State& state) {
  const StdoutToNull quiet;
  if (!fitted(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no equation of this order");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    other_constant();
    trendln::test_table();
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints);
}
BENCHMARK(BM_TestTable)->Arg(1)->Arg(7)->Arg(trendln::kMaxOrder);

void BM_SampleCurve(benchmark::State& state) {
  const StdoutToNull quiet;
  if (!fitted(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no equation of this order");
    return;
  }
  trendln::test_table();
  trendln::Fit& f = trendln::storage().fit;
  for ([[maybe_unused]] auto _ : state) {
    other_constant();
    f.running_x = f.xmin;
    trendln::sample_curve();
    benchmark::DoNotOptimize(f.curvey(trendln::kSamples));
  }
  state.SetItemsProcessed(state.iterations() * trendln::kSamples);
}
BENCHMARK(BM_SampleCurve)->Arg(1)->Arg(7)->Arg(trendln::kMaxOrder);

}  // namespace
