// SPDX-License-Identifier: MIT
// Failures the system gives rarely or never on demand, made by interposed
// calls (call_fault.cc): opens that fail with "exists" or "invalid", a read
// error while the log hashes the point file, dataprep's rename and its
// hard-link fallback failing, and an allocation that fails during a run.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"

namespace faults {
namespace {

constexpr char kOldReport[] = "AN OLD REPORT\r\n";

// Whether the programs are built with AddressSanitizer (gcc says so in a
// macro, clang in a feature).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A run with the faults of `spec` (TRENDLN_FAULT) in `dir`, made by
// `library`.
Launch faulty(const Folder& dir, const std::string& spec, const char* library = CALL_FAULT) {
  Launch launch = session_in(dir);
  launch.env = {std::string("LD_PRELOAD=") + library, "TRENDLN_FAULT=" + spec,
                "ASAN_OPTIONS=verify_asan_link_order=0"};
  return launch;
}

// The report file's open, tried for reading and writing, then reading, then
// writing: the code comes from the last try, whatever the first two met.
TEST(InterposedTest, ReportFileOpenErrorsBecomeTheirCodes) {
  const std::string points = curve_points(5);
  struct Case {
    std::string spec;
    std::string report;
  } cases[] = {
      {"open 17 TRENDLN.OUT", "F6415: OPEN(TRENDLN.OUT)\r\n- file already exists"},
      {"open 22 TRENDLN.OUT", "F6412: OPEN(TRENDLN.OUT)\r\n- SHARE not installed"},
      {"open 13 TRENDLN.OUT", "F6414: OPEN(TRENDLN.OUT)\r\n- access not allowed"},
      {"open 13 TRENDLN.OUT 1;open 13 TRENDLN.OUT 2;open 17 TRENDLN.OUT 3",
       "F6415: OPEN(TRENDLN.OUT)\r\n- file already exists"},
      {"open 17 TRENDLN.OUT 1;open 17 TRENDLN.OUT 2;open 22 TRENDLN.OUT 3",
       "F6412: OPEN(TRENDLN.OUT)\r\n- SHARE not installed"},
  };
  for (const Case& c : cases) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", points);
    write_file(dir / "TRENDLN.OUT", kOldReport);
    const Result r = run(faulty(dir, c.spec));
    ASSERT_FALSE(r.timed_out) << c.spec;
    EXPECT_EQ(r.status, 1) << c.spec;
    EXPECT_EQ(loosen_positions(r.err), "\r\ntrendln(*) : run-time error " + c.report + "\r\n")
        << c.spec;
    EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), kOldReport) << c.spec;
    EXPECT_EQ(read_file(dir / "TRENDLN.INP"), points) << c.spec;
  }
}

// The point file's open returns its code to the loader, which ends the run
// with the plain stop after its message, as for a file that is not there.
TEST(InterposedTest, PointFileOpenErrorsEndInThePlainStop) {
  for (const char* spec : {"open 17 TRENDLN.INP", "open 22 TRENDLN.INP"}) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", curve_points(5));
    const Result r = run(faulty(dir, spec));
    ASSERT_FALSE(r.timed_out) << spec;
    EXPECT_EQ(r.status, 0) << spec;
    EXPECT_EQ(r.err, "") << spec;
    EXPECT_NE(r.out.find("ERROR OPENING FILE: TRENDLN.INP"), std::string::npos) << spec;
    EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos) << spec;
  }
}

// The log's hash of the point file meets a read error (the loader, which
// opened the file first, read it whole): the start record holds no size and
// no hash rather than those of the part read, and the session is unchanged.
TEST(InterposedTest, HashReadErrorLeavesTheHashOut) {
  const std::string points = curve_points(5);
  const FullRun full = full_run(points);
  Folder dir;
  write_file(dir / "TRENDLN.INP", points);
  Launch launch = faulty(dir, "read 5 TRENDLN.INP 2");
  launch.args = {"--log", "run.jsonl"};
  const Result r = run(launch);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, full.console);
  EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report);
  const std::string log = read_file(dir / "run.jsonl").value_or("");
  EXPECT_NE(
      log.find(R"("point_file":{"name":"TRENDLN.INP","size":null,"sha256":null},"points":5})"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find(R"({"record":"end","how":"normal","status":0})"), std::string::npos) << log;
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

constexpr char kTable[] = "x,y\n1,2\n3,4\n";
constexpr char kOldPoints[] = "9 9\n";
constexpr char kNewPoints[] = "1 2\n3 4\n";

// The names in dir other than the table: the output and anything left.
std::vector<std::string> names_in(const Folder& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.path().c_str());
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && name != "t.csv") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// dataprep moves its finished file into place: by rename over an old file
// (--force), by renameat2 that never replaces otherwise, and where the file
// system has no renameat2 (EINVAL), by a hard link and the removal of the
// temporary name. Whatever of that fails, the message names the output and
// the reason, the status is 1, no temporary file is left and an old output
// is kept whole; the fallback that works writes the file.
TEST(InterposedTest, DataprepMoveIntoPlaceFailures) {
  struct Case {
    const char* what;
    bool old_output, force;
    std::string spec;
    int status;
    std::string err;  // the standard error; "" when the file is written
  } cases[] = {
      {"rename over the old file fails", true, true, "rename 5 out.inp", 1,
       "dataprep: out.inp: cannot write: Input/output error; nothing written\n"},
      {"renameat2 missing, link works", false, false, "renameat2 22 out.inp", 0, ""},
      {"renameat2 missing, link fails", false, false, "renameat2 22 out.inp;link 1 out.inp", 1,
       "dataprep: out.inp: cannot write: Operation not permitted; nothing written\n"},
      {"renameat2 missing, link finds the file made meanwhile", false, false,
       "renameat2 22 out.inp;link 17 out.inp", 1,
       "dataprep: out.inp exists; --force replaces it; nothing written\n"},
      {"renameat2 fails otherwise", false, false, "renameat2 28 out.inp", 1,
       "dataprep: out.inp: cannot write: No space left on device; nothing written\n"},
  };
  for (const Case& c : cases) {
    Folder dir;
    write_file(dir / "t.csv", kTable);
    if (c.old_output) write_file(dir / "out.inp", kOldPoints);
    Launch launch = faulty(dir, c.spec);
    launch.program = DATAPREP_BINARY;
    launch.stdin_bytes.clear();
    launch.args = {"t.csv", "-o", "out.inp"};
    if (c.force) launch.args.emplace_back("--force");
    const Result r = run(launch);
    ASSERT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.err.empty()) {
      EXPECT_EQ(r.out.rfind("wrote 2 points to out.inp", 0), 0u) << c.what << ": " << r.out;
      EXPECT_EQ(read_file(dir / "out.inp"), kNewPoints) << c.what;
    } else {
      EXPECT_EQ(r.err, c.err) << c.what;
      const std::optional<std::string> kept =
          c.old_output ? std::optional<std::string>(kOldPoints) : std::nullopt;
      EXPECT_EQ(read_file(dir / "out.inp"), kept) << c.what;
    }
    const std::vector<std::string> want = c.old_output || c.status == 0
                                              ? std::vector<std::string>{"out.inp"}
                                              : std::vector<std::string>{};
    EXPECT_EQ(names_in(dir), want) << c.what;
  }
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The failing allocations of a run from its nth on: one, or four in a row
// (what the end of the run allocates fails too).
std::string failing_from(int nth, int count) {
  std::string spec;
  for (int i = 0; i < count; ++i) {
    if (i > 0) spec += ';';
    spec += "malloc 0 1 " + std::to_string(nth + i);
  }
  return spec;
}

// An allocation that fails, or four in a row, at each of the first
// allocations of a run in turn: the run ends with the report of a program
// short of memory (status 255), after the console text and report records
// made so far, which are those of the whole run up to there; or, where the
// allocation's failure is harmless, the whole run. Four in a row start at the
// third allocation: the first two are the C++ runtime's own, before main,
// and without them it has no room left to raise anything. AddressSanitizer's
// allocator cannot be put aside this way, so a sanitized build skips it.
TEST(InterposedTest, AFailedAllocationEndsTheRunWithItsReport) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator is not interposed";
  const std::string points = curve_points(5);
  const FullRun full = full_run(points);
  for (const int count : {1, 4}) {
    int during_the_session = 0;
    for (int nth = count == 1 ? 1 : 3; nth <= 16; ++nth) {
      const std::string spec = failing_from(nth, count);
      Folder dir;
      write_file(dir / "TRENDLN.INP", points);
      const Result r = run(faulty(dir, spec, MALLOC_FAULT));
      ASSERT_FALSE(r.timed_out) << spec;
      const std::string report = read_file(dir / "TRENDLN.OUT").value_or("");
      if (r.status == 0) {
        EXPECT_EQ(r.out, full.console) << spec;
        EXPECT_EQ(report, full.report) << spec;
        continue;
      }
      EXPECT_EQ(r.status, 255) << spec;
      EXPECT_EQ(r.err, "\r\nrun-time error R6000\r\n- stack overflow\r\n") << spec;
      EXPECT_EQ(r.out, full.console.substr(0, r.out.size())) << spec;
      EXPECT_EQ(report, full.report.substr(0, report.size())) << spec;
      if (!r.out.empty()) ++during_the_session;
    }
    EXPECT_GT(during_the_session, 0) << "no allocation failed once the session had begun";
  }
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The same with the session log, whose records allocate throughout the
// session: an allocation of a record that fails ends the log after a whole
// record, with its message, and the session goes on; one of the run's own,
// or one that fails again once the log has given back what it set aside,
// ends the run with its report. Never an abort.
TEST(InterposedTest, AFailedAllocationOfTheLogEndsTheLogOnly) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator is not interposed";
  const std::string points = curve_points(5);
  const FullRun full = full_run(points);
  for (const int count : {1, 4}) {
    int log_ended = 0, run_ended = 0;
    for (int nth = 3; nth <= 400; nth += 7) {
      const std::string spec = failing_from(nth, count);
      Folder dir;
      write_file(dir / "TRENDLN.INP", points);
      Launch launch = faulty(dir, spec, MALLOC_FAULT);
      launch.args = {"--log", "run.jsonl"};
      const Result r = run(launch);
      ASSERT_FALSE(r.timed_out) << spec;
      const std::string log = read_file(dir / "run.jsonl").value_or("");
      EXPECT_TRUE(log.empty() || log.ends_with("}\n")) << spec << ": " << log;
      if (r.status == 255) {
        EXPECT_EQ(r.err, "\r\nrun-time error R6000\r\n- stack overflow\r\n") << spec;
        ++run_ended;
        continue;
      }
      EXPECT_EQ(r.status, 0) << spec << ": " << r.err;
      EXPECT_EQ(r.out, full.console) << spec;
      EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report) << spec;
      if (!r.err.empty()) {
        EXPECT_EQ(r.err,
                  "trendln: cannot write the log 'run.jsonl': Cannot allocate memory; the "
                  "session goes on without it\n")
            << spec;
        ++log_ended;
      }
    }
    EXPECT_GT(count == 1 ? log_ended : run_ended, 0) << count << " in a row";
  }
}

}  // namespace
}  // namespace faults
