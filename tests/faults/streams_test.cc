// SPDX-License-Identifier: MIT
// The program's standard streams broken: output that cannot be written must
// cost nothing but the console text (no crash, no hang, the report file
// whole), and a keyboard that cannot be read ends the run with its report.
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

// The session, given ten seconds rather than the runner's thirty: a run left
// waiting on a stream that cannot be written fails sooner.
Launch session_in_ten_seconds(const Folder& dir) {
  Launch launch = session_in(dir);
  launch.timeout_seconds = 10;
  return launch;
}

TEST(StreamsTest, StandardOutputThatCannotBeWritten) {
  const FullRun full = full_run(curve_points(31));
  struct Case {
    const char* name;
    Stream out;
  } cases[] = {{"broken pipe", Stream::kBrokenPipe}, {"/dev/full", Stream::kDevFull}};
  for (const Case& c : cases) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", curve_points(31));
    Launch launch = session_in_ten_seconds(dir);
    launch.stdout_stream = c.out;
    const Result r = run(launch);
    ASSERT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report) << c.name;
  }
}

// A closed standard input reads as an empty one (the program holds the
// descriptor on /dev/null, so that no file it opens can take it): the first
// pause meets the end of the input.
TEST(StreamsTest, StandardInputClosed) {
  Folder dir;
  write_file(dir / "TRENDLN.INP", curve_points(31));
  Launch launch = session_in_ten_seconds(dir);
  launch.stdin_stream = Stream::kClosed;
  const Result r = run(launch);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(loosen_positions(r.err),
            "\r\ntrendln(*) : run-time error F6501: READ(CON)\r\n"
            "- end of file encountered\r\n");
  EXPECT_FALSE(read_file(dir / "TRENDLN.OUT").has_value());
}

// A standard stream that is closed when the program starts: the first file it
// opens takes that descriptor, so console text or a failure report would be
// written into the report file. The report file must hold the report alone.
TEST(StreamsTest, StandardOutputOrErrorClosedAtStart) {
  const FullRun full = full_run(curve_points(31));
  Folder dir;
  write_file(dir / "TRENDLN.INP", curve_points(31));
  Launch launch = session_in_ten_seconds(dir);
  launch.stdout_stream = Stream::kClosed;
  Result r = run(launch);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report) << "standard output closed";

  // A bad point: the failure report must not land in the report file.
  Folder bad_dir;
  write_file(bad_dir / "TRENDLN.INP", "1 2\n3 x\n");
  launch = session_in_ten_seconds(bad_dir);
  launch.stderr_stream = Stream::kClosed;
  r = run(launch);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  const std::optional<std::string> report = read_file(bad_dir / "TRENDLN.OUT");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->find("run-time error"), std::string::npos) << "standard error closed";
}

}  // namespace
}  // namespace faults
