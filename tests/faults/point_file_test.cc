// SPDX-License-Identifier: MIT
// The point file as something other than a plain file beside a plain report:
// the report file a link to it, a FIFO, a device, a file without a line end.
// The points are never touched, and a run that reads without end can always
// be ended by one signal, in little memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

constexpr char kPoints[] = "1 2\n2 3\n3 5\n";
// A whole run on kPoints: the pauses, order 1 without a plot, then the end.
constexpr char kKeys[] = "\n\n1\nn\nn\n";

Launch in(const Folder& dir, std::string keys = kKeys) {
  Launch launch;
  launch.dir = dir.path();
  launch.stdin_bytes = std::move(keys);
  return launch;
}

// A report file that is the point file under another name is refused before
// its first record: the points keep every byte.
TEST(PointFileTest, ReportFileThatIsThePointFileIsRefused) {
  for (const bool symbolic : {true, false}) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", kPoints);
    const int linked = symbolic
                           ? ::symlink("TRENDLN.INP", (dir / "TRENDLN.OUT").c_str())
                           : ::link((dir / "TRENDLN.INP").c_str(), (dir / "TRENDLN.OUT").c_str());
    ASSERT_EQ(linked, 0);
    const Result r = run(in(dir));
    ASSERT_FALSE(r.timed_out) << symbolic;
    EXPECT_EQ(r.status, 1) << symbolic;
    EXPECT_EQ(loosen_positions(r.err),
              "\r\ntrendln(*) : run-time error F6414: OPEN(TRENDLN.OUT)\r\n"
              "- access not allowed\r\n"
              "trendln: TRENDLN.OUT is the point file TRENDLN.INP under another name (a link); "
              "the report would destroy the points, so nothing is written. Remove or rename "
              "TRENDLN.OUT.\n")
        << symbolic;
    EXPECT_EQ(read_file(dir / "TRENDLN.INP"), kPoints) << symbolic;
  }
}

// A FIFO is read to its writer's end; one without a writer is waited for,
// and one signal ends the wait (the run ends by that signal).
TEST(PointFileTest, FifoIsReadToItsEndAndItsWaitEndsAtOneSignal) {
  Folder dir;
  ASSERT_EQ(::mkfifo((dir / "TRENDLN.INP").c_str(), 0644), 0);
  std::thread writer([&] {
    const int fd = ::open((dir / "TRENDLN.INP").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kPoints, sizeof kPoints - 1), ssize_t(sizeof kPoints - 1));
    ::close(fd);
  });
  const Result fed = run(in(dir));
  writer.join();
  ASSERT_FALSE(fed.timed_out);
  EXPECT_EQ(fed.status, 0);
  EXPECT_EQ(fed.err, "");
  EXPECT_NE(read_file(dir / "TRENDLN.OUT").value_or("").find(".5000000E+01"), std::string::npos);

  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    Folder idle;
    ASSERT_EQ(::mkfifo((idle / "TRENDLN.INP").c_str(), 0644), 0);
    Launch launch = in(idle);
    launch.signal = sig;
    launch.signal_after_ms = 300;
    launch.timeout_seconds = 10;
    const Result r = run(launch);
    EXPECT_FALSE(r.timed_out) << sig;
    EXPECT_EQ(r.status, 128 + sig) << sig;
  }
}

}  // namespace
}  // namespace faults
