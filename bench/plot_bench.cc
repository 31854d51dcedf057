// SPDX-License-Identifier: MIT
// Microbenchmarks of the plot: one plot of an order-15 fit, drawn into the
// raster or with nothing shown, the truncation of its positions, and the
// pictures of that raster for a terminal: half blocks, sixel and kitty
// graphics.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "grfxdrvr/plot.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/state.h"
#include "grfxdrvr/termimage.h"
#include "grfxdrvr/truncate.h"
#include "grfxdrvr/video.h"
#include "textio/source.h"
#include "trendln/coefficients.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace {

// Terminal sizes of the pictures: a classic terminal and a large window.
constexpr int kSmallCols = 80, kSmallRows = 24;
constexpr int kLargeCols = 240, kLargeRows = 67;
// The plot's closing prompt reads a line; the keyboard reads empty lines
// from a file that is rewound before it runs out.
constexpr int kKeyLines = 1 << 16;

// The fitted order-15 curve of the points with its ranges and 500 samples,
// as the fit pass hands them to the plot.
void fit_and_sample() {
  bench::load_points();
  trendln::powsums();
  trendln::Fit& f = trendln::storage().fit;
  f.m = trendln::kMaxOrder;
  trendln::build_normal();
  if (!trendln::solve_coefficients()) std::abort();
  f.xmin = bench::point_x(1);
  f.xmax = bench::point_x(bench::kPoints);
  f.ymin = f.ymax = trendln::evaluate(f.xmin);
  for (int i = 1; i <= bench::kPoints; ++i) {
    const double y = trendln::evaluate(bench::point_x(i));
    if (y < f.ymin) f.ymin = y;
    if (y > f.ymax) f.ymax = y;
  }
  f.running_x = f.xmin;
  f.step = (f.xmax - f.xmin) / trendln::kSamples;
  trendln::sample_curve();
}

void draw_plot() {
  const trendln::Fit& f = trendln::storage().fit;
  const trendln::Points& p = trendln::storage().points;
  grfxdrvr::plot(f.xmin, f.xmax, f.ymin, f.ymax, p.n, p.x, p.y, f.curvex, f.curvey);
}

// A file of empty lines for the keyboard; removed at the end.
class KeyFile {
 public:
  KeyFile() {
    char path[] = "/tmp/trendln_bench_keys_XXXXXX";
    fd_ = mkstemp(path);
    if (fd_ < 0) std::abort();
    unlink(path);
    const std::string lines(kKeyLines, '\n');
    if (write(fd_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) std::abort();
    rewind();
  }
  ~KeyFile() {
    textio::keyboard().reset(0);
    close(fd_);
  }
  void rewind() {
    lseek(fd_, 0, SEEK_SET);
    textio::keyboard().reset(fd_);
  }

 private:
  int fd_ = -1;
};

// One plot: 0 drawn for the null presenter, whose raster is read back; 1 as a
// session with TRENDLN_DISPLAY=none plots, the presenter chosen at each plot
// and nothing drawn, since nothing shows the raster.
void BM_DrawPlot(benchmark::State& state) {
  const bool shown = state.range(0) == 0;
  fit_and_sample();
  const std::unique_ptr<grfxdrvr::Presenter> none = grfxdrvr::make_null_presenter();
  const char* setting = std::getenv("TRENDLN_DISPLAY");
  const std::string saved = setting != nullptr ? setting : "";
  if (shown) {
    grfxdrvr::use_presenter(none.get());
  } else {
    setenv("TRENDLN_DISPLAY", "none", 1);
  }
  KeyFile keys;
  int lines = 0;
  for ([[maybe_unused]] auto _ : state) {
    if (++lines == kKeyLines) {
      state.PauseTiming();
      keys.rewind();
      lines = 1;
      state.ResumeTiming();
    }
    draw_plot();
  }
  grfxdrvr::reset_grfxdrvr();
  if (setting != nullptr) {
    setenv("TRENDLN_DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("TRENDLN_DISPLAY");
  }
}
BENCHMARK(BM_DrawPlot)->Arg(0)->Arg(1);

// The truncation of 1000 raster positions: 0 the cast (which changes the x87
// control word twice), 1 by way of doubles, 2 fisttp (where there is SSE3).
void BM_TruncatePositions(benchmark::State& state) {
  const int way = static_cast<int>(state.range(0));
  if (way == 2 && !grfxdrvr::has_fisttp()) {
    state.SkipWithError("no SSE3");
    return;
  }
  std::vector<long double> positions;
  positions.reserve(1000);
  for (int i = 0; i < 1000; ++i) positions.push_back(i * 0.6397L - 3.25L);
  for ([[maybe_unused]] auto _ : state) {
    int64_t sum = 0;
    for (long double p : positions) {
      sum += way == 0 ? static_cast<int32_t>(p) : grfxdrvr::truncate_position(p, way == 2);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * positions.size()));
}
BENCHMARK(BM_TruncatePositions)->Arg(0)->Arg(1)->Arg(2);

// The raster of one plot, for the pictures: a copy, which no later run's
// reset clears.
const grfxdrvr::Screen& plotted_screen() {
  static const grfxdrvr::Screen plotted = [] {
    fit_and_sample();
    const std::unique_ptr<grfxdrvr::Presenter> none = grfxdrvr::make_null_presenter();
    grfxdrvr::use_presenter(none.get());
    KeyFile keys;
    draw_plot();
    grfxdrvr::use_presenter(nullptr);
    return grfxdrvr::screen();
  }();
  return plotted;
}

void BM_HalfBlocks(benchmark::State& state) {
  const grfxdrvr::Screen& screen = plotted_screen();
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  size_t bytes = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::string out = grfxdrvr::half_blocks(screen, cols, rows);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HalfBlocks)->Args({kSmallCols, kSmallRows})->Args({kLargeCols, kLargeRows});

void BM_Sixel(benchmark::State& state) {
  const grfxdrvr::Screen& screen = plotted_screen();
  size_t bytes = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::string out = grfxdrvr::sixel_image(screen);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Sixel);

void BM_Kitty(benchmark::State& state) {
  const grfxdrvr::Screen& screen = plotted_screen();
  size_t bytes = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::string out = grfxdrvr::kitty_image(screen, kSmallCols, kSmallRows);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Kitty);

}  // namespace
