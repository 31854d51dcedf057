// SPDX-License-Identifier: MIT
// Test support for the loading and fitting tests (header only, tests only): a
// fresh run storage with the console captured in memory, the report file on a
// temporary file, and points put in place as the loader would leave them.
#ifndef TRENDLN_FIT_TESTING_H_
#define TRENDLN_FIT_TESTING_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsq/points_testing.h"
#include "textio/record.h"
#include "textio/source.h"
#include "trendln/coefficients.h"
#include "trendln/normal.h"
#include "trendln/powsums.h"
#include "trendln/readpts.h"
#include "trendln/state.h"
#include "trendln/storage.h"

namespace trendln {

class FitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/trendln_fit_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    report_path_ = (dir_ / "TRENDLN.OUT").string();
    restart();
  }

  // The start state of a run: empty storage, a console with no line pending,
  // an empty report file open. For each case of a table.
  void restart() {
    reset_run(sink_);
    sink_.bytes.clear();
    std::filesystem::remove(report_path_);
    storage().report.open(report_path_.c_str());
  }

  void TearDown() override {
    reset_run();
    if (keys_fd_ >= 0) ::close(keys_fd_);
    std::filesystem::remove_all(dir_);
  }

  // The point set as the loader leaves it, power sums included.
  void load(const std::vector<std::pair<double, double>>& points) {
    Points& p = storage().points;
    for (const auto& [x, y] : points) {
      p.x(p.n + 1) = x;
      p.y(p.n + 1) = y;
      count_point();
    }
    powsums();
    sink_.bytes.clear();  // the line of the wait message stays pending
  }

  // The keyboard reads `lines` (a scripted standard input).
  void type(const std::string& lines) {
    const std::string path = (dir_ / "keys").string();
    std::ofstream(path, std::ios::binary) << lines;
    keys_fd_ = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(keys_fd_, 0);
    textio::keyboard().reset(keys_fd_);
  }

  // The console bytes so far; clears them.
  std::string console_bytes() { return std::exchange(sink_.bytes, {}); }

  // The whole report file; closes it.
  std::string report_bytes() {
    storage().report.close();
    std::ifstream in(report_path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;

 private:
  textio::StringSink sink_;
  std::string report_path_;
  int keys_fd_ = -1;
};

using lsq::PointList;
using lsq::random_points;

// Builds and solves order m over the loaded points as a fit pass would;
// whether an equation came out.
inline bool solve_order(int m) {
  storage().fit.m = m;
  build_normal();
  return solve_coefficients();
}

}  // namespace trendln

#endif  // TRENDLN_FIT_TESTING_H_
