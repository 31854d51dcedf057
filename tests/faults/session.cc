// SPDX-License-Identifier: MIT
#include "tests/faults/session.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/faults/runner.h"

namespace faults {
namespace {

// What the report holds when a fit pass begins writing, after its order read.
constexpr char kPassStart[] =
    " \r\n \r\n -------------------------------------------------\r\n \r\n"
    "  THE EQUATION OF THE CURVE TO FIT THE POINTS:\r\n";

// Where each read of the session stands: the reads before and after which
// the report grows. Indexes into session_lines().
enum Read { kPause1, kPause2, kOrder1, kPlot1, kPlotPause, kAnother1, kOrder2, kPlot2, kAnother2 };

}  // namespace

std::string end_of_input_report(size_t read) {
  return std::string("\r\n") + (read == kPlotPause ? "grfxdrvr" : "trendln") +
         "(*) : run-time error F6501: READ(CON)\r\n- end of file encountered\r\n";
}

const std::vector<std::string>& session_lines() {
  static const std::vector<std::string> lines = {"", "", "1", "y", "", "y", "2", "n", "n"};
  return lines;
}

std::string session() {
  std::string s;
  for (const std::string& line : session_lines()) s += line + "\n";
  return s;
}

std::string curve_points(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%d %.3f\n", i, 999.84 - 0.0075 * (i - 4) * (i - 4));
    s += line;
  }
  return s;
}

Launch session_in(const Folder& dir) {
  Launch launch;
  launch.dir = dir.path();
  launch.stdin_bytes = session();
  return launch;
}

FullRun full_run(const std::string& points) {
  Folder dir;
  write_file(dir / "TRENDLN.INP", points);
  const Result r = run(session_in(dir));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  FullRun full;
  full.console = r.out;
  full.report = read_file(dir / "TRENDLN.OUT").value_or("");

  // The report grows after the order reads (the equation and the table) and
  // is complete after the last; the loader wrote everything before pass 1.
  const size_t pass1 = full.report.find(kPassStart);
  const size_t pass2 = full.report.find(kPassStart, pass1 + 1);
  EXPECT_NE(pass2, std::string::npos) << "the full report has no second pass";
  full.report_before_read.assign(session_lines().size(), std::nullopt);
  for (int read = kOrder1; read <= kAnother2; ++read) {
    full.report_before_read[read] = read == kOrder1   ? pass1
                                    : read <= kOrder2 ? pass2
                                                      : full.report.size();
  }
  return full;
}

}  // namespace faults
