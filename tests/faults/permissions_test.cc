// SPDX-License-Identifier: MIT
// Files the program may not write or read: a read-only report file and an
// unreadable point file. Root ignores permission bits, so when the tests run
// as root (as CI does) the program runs as the user nobody (setpriv).
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

constexpr char kOldReport[] = "AN OLD REPORT\r\n";

Launch unprivileged_session(const Folder& dir) {
  Launch launch = session_in(dir);
  launch.as_nobody = true;
  return launch;
}

// Opening a read-only file still succeeds (for reading); the first record
// written to it fails, and the file keeps what it held.
TEST(PermissionsTest, ReadOnlyReportFile) {
  const std::string why = unprivileged_unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const FullRun full = full_run(curve_points(31));
  Folder dir(0755);
  write_file(dir / "TRENDLN.INP", curve_points(31), 0644);
  write_file(dir / "TRENDLN.OUT", kOldReport, 0444);
  const Result r = run(unprivileged_session(dir));
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(loosen_positions(r.err),
            "\r\ntrendln(*) : run-time error F6421: WRITE(TRENDLN.OUT)\r\n"
            "- file read-only or locked against writing\r\n");
  EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), kOldReport);
  EXPECT_EQ(r.out, full.console.substr(0, r.out.size()));
  EXPECT_NE(r.out.find("OPENING FILE: TRENDLN.INP"), std::string::npos);
}

// A point file that cannot be read gives the same messages and stop as a
// missing one, without the line that says it does not exist; the report
// file, new or old, is left as it was (empty, or its old content).
TEST(PermissionsTest, UnreadablePointFile) {
  const std::string why = unprivileged_unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string kMissing = "\r\nTRENDLN.INP DOESN'T EXIST!";
  Folder missing_dir(0777);
  const Result missing = run(unprivileged_session(missing_dir));
  ASSERT_EQ(missing.status, 0);
  std::string want = missing.out;
  const size_t at = want.find(kMissing);
  ASSERT_NE(at, std::string::npos);
  want.erase(at, kMissing.size());

  const std::optional<std::string> old_reports[] = {std::nullopt, kOldReport};
  for (const std::optional<std::string>& old : old_reports) {
    Folder dir(0777);  // the unprivileged run creates the report file here
    write_file(dir / "TRENDLN.INP", curve_points(31), 0000);
    if (old) write_file(dir / "TRENDLN.OUT", *old, 0666);
    const Result r = run(unprivileged_session(dir));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), old.value_or("")) << (old ? "old report" : "new");
  }
}

}  // namespace
}  // namespace faults
