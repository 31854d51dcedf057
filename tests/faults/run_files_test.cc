// SPDX-License-Identifier: MIT
// The run's files as something other than plain files apart: the report file
// or the log a link to another, the point file a FIFO, a device, a file
// without a line end. The points are never touched, the report never mixed
// with the log, and a run that reads without end can always be ended by one
// signal, in little memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
TEST(RunFilesTest, ReportFileThatIsThePointFileIsRefused) {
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
              "TRENDLN.OUT.\r\n")
        << symbolic;
    EXPECT_EQ(read_file(dir / "TRENDLN.INP"), kPoints) << symbolic;
  }
}

// A log that would be the report file is refused however it is named, also
// when the report file is not there yet: by an absolute path, through a
// dangling link, through a hard link to an old report.
TEST(RunFilesTest, LogThatIsTheReportFileIsRefusedWhateverItsName) {
  const std::string refused_line =
      "' would be the point file or the report file; the session goes "
      "on without a log\n";
  enum class Name { kAbsolute, kDanglingLink, kHardLink };
  for (const Name how : {Name::kAbsolute, Name::kDanglingLink, Name::kHardLink}) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", kPoints);
    std::string log = dir / "TRENDLN.OUT";
    if (how == Name::kDanglingLink) {
      log = dir / "run.jsonl";
      ASSERT_EQ(::symlink("TRENDLN.OUT", log.c_str()), 0);
    } else if (how == Name::kHardLink) {
      write_file(dir / "TRENDLN.OUT", "old\r\n");
      log = dir / "run.jsonl";
      ASSERT_EQ(::link((dir / "TRENDLN.OUT").c_str(), log.c_str()), 0);
    }
    Launch launch = in(dir);
    launch.args = {"--log", log};
    const Result r = run(launch);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << log;
    std::string line = "trendln: the log '";
    line += log;
    line += refused_line;
    EXPECT_EQ(r.err, line) << log;
    const std::string report = read_file(dir / "TRENDLN.OUT").value_or("");
    EXPECT_EQ(report.rfind(" THE INPUT DATA IS: \r\n", 0), 0u) << log;
    EXPECT_EQ(report.find("{\""), std::string::npos) << "a log record in the report";
  }
}

// A FIFO is read to its writer's end; one without a writer is waited for,
// and one signal ends the wait (the run ends by that signal).
TEST(RunFilesTest, FifoIsReadToItsEndAndItsWaitEndsAtOneSignal) {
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

// A run that reads without end holds little memory and ends at one signal,
// keeping what its report had; a value without end is rejected as soon as
// it is too long to be one, with the notice of where it stood.
constexpr long kFewMegabytes = 64 * 1024;  // in kilobytes; the sanitizers' runtime included

TEST(RunFilesTest, LinesWithoutEndTakeLittleMemory) {
  // The FIFO's writer below must see its reader gone as a failed write.
  ::signal(SIGPIPE, SIG_IGN);
  // A value of 4 MB: rejected once it is longer than any value can be.
  Folder ones;
  write_file(ones / "TRENDLN.INP", std::string(std::size_t{4} << 20, '1'));
  const Result rejected = run(in(ones));
  ASSERT_FALSE(rejected.timed_out);
  EXPECT_EQ(rejected.status, 1);
  EXPECT_EQ(loosen_positions(rejected.err),
            "\r\ntrendln(*) : run-time error F6103: READ(TRENDLN.INP)\r\n- invalid REAL\r\n"
            "trendln: TRENDLN.INP:1:1: the value \"" +
                std::string(40, '1') +
                "...\" cannot be read; dataprep --check shows how trendln reads the file\r\n");
  EXPECT_LT(rejected.max_rss_kb, kFewMegabytes);

  // Blanks without end from a FIFO, NUL bytes without end in the point file
  // (they may yet be the file's end padding) and at the keyboard: each run
  // goes on reading until a signal ends it.
  enum class Source { kBlanksFifo, kZeroFile, kZeroKeyboard };
  struct Case {
    const char* what;
    Source source;
    int sig;
  } cases[] = {{"blanks in the point file", Source::kBlanksFifo, SIGTERM},
               {"NULs in the point file", Source::kZeroFile, SIGHUP},
               {"NULs at the keyboard", Source::kZeroKeyboard, SIGINT}};
  for (const Case& c : cases) {
    Folder dir;
    std::thread writer;
    std::atomic<bool> stop{false};
    if (c.source == Source::kBlanksFifo) {
      ASSERT_EQ(::mkfifo((dir / "TRENDLN.INP").c_str(), 0644), 0);
      writer = std::thread([&] {
        const int fd = ::open((dir / "TRENDLN.INP").c_str(), O_WRONLY);
        if (fd < 0) return;
        const std::string blanks(65536, ' ');
        while (!stop && ::write(fd, blanks.data(), blanks.size()) > 0) {
        }
        ::close(fd);
      });
    } else if (c.source == Source::kZeroFile) {
      ASSERT_EQ(::symlink("/dev/zero", (dir / "TRENDLN.INP").c_str()), 0);
    } else {
      write_file(dir / "TRENDLN.INP", kPoints);
    }
    Launch launch = in(dir);
    if (c.source == Source::kZeroKeyboard) launch.stdin_stream = Stream::kDevZero;
    launch.signal = c.sig;
    launch.signal_after_ms = 1500;
    launch.timeout_seconds = 20;
    const Result r = run(launch);
    stop = true;
    if (writer.joinable()) {
      // The reader is gone: the writer's next write fails.
      const int unblock = ::open((dir / "TRENDLN.INP").c_str(), O_RDONLY | O_NONBLOCK);
      writer.join();
      if (unblock >= 0) ::close(unblock);
    }
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.status, 128 + c.sig) << c.what;
    EXPECT_LT(r.max_rss_kb, kFewMegabytes) << c.what;
    if (c.source != Source::kZeroKeyboard) {
      // The records written before the signal are kept.
      EXPECT_EQ(read_file(dir / "TRENDLN.OUT").value_or("").rfind(" THE INPUT DATA IS: \r\n", 0),
                0u)
          << c.what;
    }
  }
}

// NUL and Ctrl-Z bytes at the very end of a file are no data, however many.
TEST(RunFilesTest, PaddingAtTheEndIsNoDataHoweverLong) {
  Folder dir;
  write_file(dir / "TRENDLN.INP", std::string(kPoints) + std::string(std::size_t{8} << 20, '\0'));
  const Result r = run(in(dir));
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(read_file(dir / "TRENDLN.OUT").value_or("").find(".5000000E+01"), std::string::npos);
  EXPECT_LT(r.max_rss_kb, kFewMegabytes);
}

}  // namespace
}  // namespace faults
