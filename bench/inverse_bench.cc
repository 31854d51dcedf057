// SPDX-License-Identifier: MIT
// Microbenchmarks of the determinant and of the floating-point flag check:
// one reduction of the normal equations of an order of the 1000 bench points
// (as the fit takes m + 2 of them for order m), and one look at the flags.
#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstdint>

#include "bench/bench_data.h"
#include "inverse/inverse.h"
#include "textio/guard.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/storage.h"

namespace {

void BM_Determinant(benchmark::State& state) {
  bench::load_points();
  trendln::powsums();
  const auto m = static_cast<int32_t>(state.range(0));
  trendln::storage().fit.m = m;
  trendln::build_normal();
  const inverse::Matrix normal = trendln::storage().fit.normal;
  const int32_t n = m + 1;
  for ([[maybe_unused]] auto _ : state) {
    inverse::Matrix a = normal;
    double det = 0;
    benchmark::DoNotOptimize(inverse::reduce(a, n, det));
    benchmark::DoNotOptimize(det);
  }
}
BENCHMARK(BM_Determinant)->Arg(0)->Arg(5)->Arg(10)->Arg(trendln::kMaxOrder);

// The check that follows a statement of the arithmetic, with no flag set.
void BM_FlagCheck(benchmark::State& state) {
  textio::fpclear();
  for ([[maybe_unused]] auto _ : state) {
    textio::fpcheck();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlagCheck);

// The C library's read of the same flags, for comparison.
void BM_FlagReadLibrary(benchmark::State& state) {
  textio::fpclear();
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(std::fetestexcept(FE_ALL_EXCEPT));
}
BENCHMARK(BM_FlagReadLibrary);

}  // namespace
