// SPDX-License-Identifier: MIT
// Microbenchmarks of the text work: exponent fields rendered per second, the
// list-directed reader taking a 1000-point file, and the power function.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_data.h"
#include "textio/fields.h"
#include "textio/files.h"
#include "textio/guard.h"
#include "textio/reader.h"
#include "textio/source.h"

namespace {

// Values of the kinds a report holds: the table's x and y, the calculated y,
// coefficients from 1e-6 to 1e4, negative ones and zero.
constexpr int kValues = 1024;
std::array<double, kValues> field_values() {
  std::array<double, kValues> v{};
  for (int i = 0; i < kValues; ++i) {
    const double mag = std::pow(10.0, i % 11 - 6);
    v[static_cast<size_t>(i)] = (i % 3 == 0 ? -1 : 1) * mag * bench::point_y(i % 1000 + 1);
  }
  return v;
}

// One record's worth of fields at a time, as the table appends them.
void BM_ExpField(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), d = static_cast<int>(state.range(1));
  const std::array<double, kValues> values = field_values();
  std::string out;
  out.reserve(static_cast<size_t>(w) * kValues);
  for ([[maybe_unused]] auto _ : state) {
    out.clear();
    for (double v : values) textio::append_expfield(out, v, w, d);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ExpField)->Args({16, 8})->Args({13, 7});

// The session's point file in a temporary folder, removed at the end.
class PointFile {
 public:
  PointFile() {
    char tmpl[] = "/tmp/trendln_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir_ = tmpl;
    path_ = dir_ + "/TRENDLN.INP";
    std::FILE* f = std::fopen(path_.c_str(), "w");
    if (f == nullptr) std::abort();
    for (int i = 1; i <= bench::kPoints; ++i) {
      std::fprintf(f, "%.6f %.6f\n", bench::point_x(i), bench::point_y(i));
    }
    std::fclose(f);
  }
  ~PointFile() {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

void BM_ReadList1000(benchmark::State& state) {
  const PointFile file;
  double x = 0, y = 0;
  for ([[maybe_unused]] auto _ : state) {
    int fd = -1;
    if (textio::open_file(file.path().c_str(), textio::Create::kNo, &fd) != 0) {
      state.SkipWithError("cannot open the point file");
      break;
    }
    textio::FileSource src(fd, "TRENDLN.INP");
    for (int i = 0; i < bench::kPoints; ++i) {
      textio::read_list(src, {&x, &y}, textio::EofBranch::kYes);
    }
    src.close();
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints);
}
BENCHMARK(BM_ReadList1000);

// The powers x^1..x^30 of the session's 1000 x, one power at a time
// (power_by_log, as the power operation takes one) and in one batch per x
// (whole_powers_by_log, as the power sums take them): the same bits.
void BM_Powers30(benchmark::State& state) {
  const bool batch = state.range(0) == 1;
  std::array<long double, bench::kPoints> lg{};
  for (int i = 0; i < bench::kPoints; ++i) {
    lg[static_cast<size_t>(i)] = textio::log2_abs(bench::point_x(i + 1));
  }
  std::array<double, 30> r{};
  for ([[maybe_unused]] auto _ : state) {
    for (int i = 0; i < bench::kPoints; ++i) {
      const double x = bench::point_x(i + 1);
      const long double& lg_x = lg[static_cast<size_t>(i)];
      if (batch) {
        textio::whole_powers_by_log(x, lg_x, 1, 30, r.data());
      } else {
        for (int k = 1; k <= 30; ++k)
          r[static_cast<size_t>(k - 1)] = textio::power_by_log(x, k, lg_x);
      }
      benchmark::DoNotOptimize(r.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * bench::kPoints * 30);
}
BENCHMARK(BM_Powers30)->ArgName("batch")->Arg(0)->Arg(1);

}  // namespace
