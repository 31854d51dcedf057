// Microbenchmarks of the fitting: the power sums of 1000 points, one fit pass
// of each order (normal equations, determinants, coefficients) and the fitted
// polynomial evaluated at the 1000 points.
#include <benchmark/benchmark.h>

#include "bench/bench_data.h"
#include "trendln/coefficients.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace {

void BM_PowerSums(benchmark::State& state) {
  bench::load_points();
  for ([[maybe_unused]] auto _ : state) {
    trendln::powsums();
    benchmark::DoNotOptimize(trendln::storage().sums.xpowsum(trendln::kMaxPower));
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints);
}
BENCHMARK(BM_PowerSums);

// Fits the loaded points with order m; false when no equation could be had.
bool fit(int m) {
  trendln::storage().fit.m = m;
  trendln::build_normal();
  return trendln::solve_coefficients();
}

void BM_FitPass(benchmark::State& state) {
  bench::load_points();
  trendln::powsums();
  const int m = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    if (!fit(m)) {
      state.SkipWithError("no equation of this order");
      break;
    }
    benchmark::DoNotOptimize(trendln::storage().fit.coef(1));
  }
}
BENCHMARK(BM_FitPass)->DenseRange(0, trendln::kMaxOrder);

void BM_Evaluate1000(benchmark::State& state) {
  bench::load_points();
  trendln::powsums();
  if (!fit(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no equation of this order");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    for (int i = 1; i <= bench::kPoints; ++i) {
      benchmark::DoNotOptimize(trendln::evaluate(bench::point_x(i)));
    }
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints);
}
BENCHMARK(BM_Evaluate1000)->Arg(1)->Arg(7)->Arg(trendln::kMaxOrder);

}  // namespace
