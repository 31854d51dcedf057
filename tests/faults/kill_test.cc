// SPDX-License-Identifier: MIT
// A run killed outright (SIGKILL, as the out-of-memory killer does), which
// leaves it no chance to write anything more: the report file holds what the
// run had written before the question it waited at, and at any moment it is
// the old report or a prefix of the new one.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <string>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

constexpr char kOldReport[] = "AN OLD REPORT\r\n";

// Killed while it waits at each question: the report holds everything
// written before that question.
TEST(KillTest, KilledAtAQuestionKeepsTheReportSoFar) {
  const std::string points = curve_points(40);
  const FullRun full = full_run(points);
  const std::vector<std::string>& lines = session_lines();
  for (size_t read = 0; read < lines.size(); ++read) {
    if (!full.report_before_read[read]) continue;
    Folder dir;
    write_file(dir / "TRENDLN.INP", points);
    write_file(dir / "TRENDLN.OUT", kOldReport);
    Launch launch;
    launch.dir = dir.path();
    for (size_t k = 0; k < read; ++k) launch.stdin_bytes += lines[k] + "\n";
    launch.stdin_stream = Stream::kOpenPipe;
    launch.signal = SIGKILL;
    launch.signal_after_ms = 400;
    const Result r = run(launch);
    ASSERT_FALSE(r.timed_out) << read;
    EXPECT_EQ(r.status, 128 + SIGKILL) << read;
    EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report.substr(0, *full.report_before_read[read]))
        << "killed at read " << read;
  }
}

// At random moments of a whole session, by SIGKILL or SIGINT: the old report
// whole, or a prefix of the new one (for SIGINT, up to the end of a record).
TEST(KillTest, AtRandomMomentsTheReportIsTheOldOneOrACleanPrefix) {
  const std::string points = curve_points(300);
  const FullRun full = full_run(points);
  std::mt19937 random(23);
  for (int trial = 0; trial < 24; ++trial) {
    const int sig = trial % 2 == 0 ? SIGKILL : SIGINT;
    Folder dir;
    write_file(dir / "TRENDLN.INP", points);
    write_file(dir / "TRENDLN.OUT", kOldReport);
    Launch launch = session_in(dir);
    launch.signal = sig;
    launch.signal_after_ms = static_cast<int>(random() % 12);
    const Result r = run(launch);
    ASSERT_FALSE(r.timed_out);
    const std::string report = read_file(dir / "TRENDLN.OUT").value_or("");
    const std::string what = "signal " + std::to_string(sig) + " after " +
                             std::to_string(launch.signal_after_ms) + " ms";
    if (report == kOldReport) continue;
    EXPECT_EQ(report, full.report.substr(0, report.size())) << what;
    // SIGINT lets the run end its report at its last record; after SIGKILL
    // the file may end where the buffer's last whole block did.
    if (sig == SIGINT) {
      EXPECT_TRUE(report.empty() || (report.size() >= 2 && report.ends_with("\r\n"))) << what;
    }
  }
}

}  // namespace
}  // namespace faults
