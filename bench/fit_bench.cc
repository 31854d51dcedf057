// SPDX-License-Identifier: MIT
// Microbenchmarks of the fitting: the power sums of 1000 points (with their
// powers remembered and afresh), one fit pass of each order (normal
// equations, determinants, coefficients), the stable solve that checks it (with and without the QR
// that a point set needs once), the whole choice of the equation, and the fitted polynomial
// evaluated at the 1000 points.
#include <benchmark/benchmark.h>

#include "bench/bench_data.h"
#include "trendln/coefficients.h"
#include "trendln/normal.h"
#include "trendln/powers.h"
#include "trendln/powsums.h"
#include "trendln/stable.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace {

// The power sums of points loaded before: their powers 1..15 are kept from
// the call before (the table and the samples take those), while the higher
// ones, which only the power sums need, are computed every time.
void BM_PowerSums(benchmark::State& state) {
  bench::load_points();
  for ([[maybe_unused]] auto _ : state) {
    trendln::powsums();
    benchmark::DoNotOptimize(trendln::storage().sums.xpowsum(trendln::kMaxPower));
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints);
}
BENCHMARK(BM_PowerSums);

// The power sums as a session computes them, when none of the points' powers
// is remembered yet: every power is computed.
void BM_PowerSumsFresh(benchmark::State& state) {
  bench::load_points();
  for ([[maybe_unused]] auto _ : state) {
    trendln::forget_powers();
    trendln::powsums();
    benchmark::DoNotOptimize(trendln::storage().sums.xpowsum(trendln::kMaxPower));
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints);
}
BENCHMARK(BM_PowerSumsFresh);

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

// One stable solve per fit pass; the QR of the point set is done at the
// first and kept. The solver keeps its fits, so the benchmark starts each
// solve afresh from the kept QR.
void BM_StableFit(benchmark::State& state) {
  bench::load_points();
  (void)trendln::stable_fit(0);
  const int m = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    trendln::stable_solver().forget_fits();
    const trendln::StableFit f = trendln::stable_fit(m);
    if (f.status != trendln::StableFit::Status::kFit) {
      state.SkipWithError("no stable fit");
      break;
    }
    benchmark::DoNotOptimize(f.coef[0]);
  }
}
BENCHMARK(BM_StableFit)->Arg(0)->Arg(4)->Arg(7)->Arg(11)->Arg(trendln::kMaxOrder);

// The slow passes after the complete fit, as for a print the usual steps
// leave undecided (the fit pass takes them only then).
void BM_StableRefineExactly(benchmark::State& state) {
  bench::load_points();
  (void)trendln::stable_fit(0);
  const int m = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    trendln::stable_solver().forget_fits();
    const trendln::StableFit f = trendln::stable_solver().refine_exactly(m);
    benchmark::DoNotOptimize(f.coef[0]);
  }
}
BENCHMARK(BM_StableRefineExactly)
    ->Arg(0)
    ->Arg(7)
    ->Arg(trendln::kMaxOrder)
    ->Unit(benchmark::kMillisecond);

// The first fit pass of a point set: the scaled points and the QR as well.
void BM_StableFitFirst(benchmark::State& state) {
  bench::load_points();
  for ([[maybe_unused]] auto _ : state) {
    trendln::storage().solver.reset();
    benchmark::DoNotOptimize(trendln::stable_fit(trendln::kMaxOrder).coef[0]);
  }
}
BENCHMARK(BM_StableFitFirst);

// The work of a point set that no order's fit repeats: the scaled points,
// their powers and the QR, of the first range(0) points; with range(1) 0,
// the QR's values held as extended values throughout (as where pairs of
// doubles cannot hold them) instead of as pairs.
void BM_StablePrepare(benchmark::State& state) {
  bench::load_points();
  trendln::storage().points.n = static_cast<int32_t>(state.range(0));
  const lsq::Options before = trendln::storage().solver.options();
  lsq::Options options = before;
  options.split_cells = state.range(1) != 0;
  trendln::storage().solver.set_options(options);
  for ([[maybe_unused]] auto _ : state) {
    trendln::storage().solver.reset();
    benchmark::DoNotOptimize(trendln::stable_solver().distinct_x());
  }
  trendln::storage().solver.set_options(before);
}
BENCHMARK(BM_StablePrepare)
    ->Args({bench::kPoints, 1})
    ->Args({bench::kPoints, 0})
    ->Args({100, 1})
    ->Args({3, 1});

// The equation of a fit pass: the normal equations, the stable solve and the
// choice between them, as at a first pass of the order (the QR kept).
void BM_ChooseEquation(benchmark::State& state) {
  bench::load_points();
  trendln::powsums();
  const int m = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    trendln::stable_solver().forget_fits();
    trendln::storage().fit.m = m;
    trendln::build_normal();
    if (!trendln::choose_equation()) {
      state.SkipWithError("no equation of this order");
      break;
    }
    benchmark::DoNotOptimize(trendln::storage().fit.coef(1));
  }
}
BENCHMARK(BM_ChooseEquation)->Arg(0)->Arg(4)->Arg(7)->Arg(11)->Arg(trendln::kMaxOrder);

// The equations of a session that asks every order in turn: the scaled
// points, the QR and the first step are had once, at order 0, and every
// order is chosen as in its fit pass.
void BM_ChooseEveryOrder(benchmark::State& state) {
  bench::load_points();
  trendln::powsums();
  for ([[maybe_unused]] auto _ : state) {
    trendln::storage().solver.reset();
    for (int m = 0; m <= trendln::kMaxOrder; ++m) {
      trendln::storage().fit.m = m;
      trendln::build_normal();
      if (!trendln::choose_equation()) {
        state.SkipWithError("no equation of this order");
        return;
      }
    }
    benchmark::DoNotOptimize(trendln::storage().fit.coef(1));
  }
}
BENCHMARK(BM_ChooseEveryOrder);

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
