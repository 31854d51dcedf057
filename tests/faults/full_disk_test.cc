// SPDX-License-Identifier: MIT
// The report file on a full disk, at several points of a run.
//
// Three ways to fill it: /dev/full behind the report file's name, where the
// first write fails; a small tmpfs with a padding file that leaves a chosen
// number of pages free (needs root and the right to mount: skipped with the
// reason otherwise); and a file-size limit (RLIMIT_FSIZE, a write beyond it
// fails with EFBIG), which moves the point byte by byte and needs no
// privilege. Each run must end with F6422 and status 1 at the question or
// record whose write did not fit (WRITE), its report file holding exactly the
// bytes of the full report that fitted.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/faults/runner.h"
#include "tests/faults/session.h"
#include "textio/record.h"

namespace faults {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kTmpfsPages = 32;

std::string no_space(const std::string& stmt) {
  return "\r\ntrendln(*) : run-time error F6422: " + stmt +
         "(TRENDLN.OUT)\r\n- no space left on device\r\n";
}

// The statement that fails when only `room` bytes of the report fit: the
// report file is written at every keyboard read (as far as it has come), and
// at the record that reaches the next multiple of its buffer's size (as far
// as the last multiple that the record reaches); the rest at the close. ""
// when the whole report fits.
std::string failing_statement(const FullRun& full, size_t room) {
  constexpr size_t kBlock = textio::ReportFile::kBufferSize;
  const std::string& report = full.report;
  for (const std::optional<size_t>& before : full.report_before_read) {
    if (before && *before > room) return "WRITE";
  }
  for (size_t at = 0; at < report.size();) {
    const size_t end = report.find("\r\n", at) + 2;
    if (end / kBlock > at / kBlock && end / kBlock * kBlock > room) return "WRITE";
    at = end;
  }
  return report.size() > room ? "CLOSE" : "";
}

void expect_full_at(const Result& r, const std::optional<std::string>& report, const FullRun& full,
                    size_t room, const std::string& what) {
  ASSERT_FALSE(r.timed_out) << what;
  const std::string stmt = failing_statement(full, room);
  if (stmt.empty()) {
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.err, "") << what;
  } else {
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(loosen_positions(r.err), no_space(stmt)) << what;
  }
  ASSERT_TRUE(report.has_value()) << what;
  EXPECT_EQ(*report, full.report.substr(0, room)) << what;
}

// The first write on a device that is always full: at the first question
// after the first record, or at a record when the report outgrows the buffer
// before that; never only at the close.
TEST(FullDiskTest, FirstWriteOnDevFull) {
  struct Case {
    int points;
    const char* stmt;
  } cases[] = {{5, "WRITE"}, {500, "WRITE"}};
  for (const Case& c : cases) {
    const FullRun full = full_run(curve_points(c.points));
    ASSERT_EQ(failing_statement(full, 0), c.stmt) << c.points << " points";
    Folder dir;
    write_file(dir / "TRENDLN.INP", curve_points(c.points));
    ASSERT_EQ(::symlink("/dev/full", (dir / "TRENDLN.OUT").c_str()), 0);
    const Result r = run(session_in(dir));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << c.points;
    EXPECT_EQ(loosen_positions(r.err), no_space(c.stmt)) << c.points;
    EXPECT_EQ(r.out, full.console.substr(0, r.out.size())) << c.points;
  }
}

// A tmpfs of kTmpfsPages pages mounted on a new folder for one run.
class Tmpfs {
 public:
  Tmpfs() {
    const std::string options = "size=" + std::to_string(kTmpfsPages * kPage) + ",mode=0755";
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const Folder& dir() const { return dir_; }
  size_t free_bytes() const {
    struct statvfs st;
    ::statvfs(dir_.path().c_str(), &st);
    return static_cast<size_t>(st.f_bavail) * st.f_frsize;
  }

 private:
  Folder dir_;
  bool mounted_ = false;
  std::string error_;
};

// Every page boundary of the report, from no room at all (the first write)
// through the middle to the last page before the end.
TEST(FullDiskTest, TmpfsFullAtEveryPage) {
  const std::string points = curve_points(300);
  const FullRun full = full_run(points);
  ASSERT_GT(full.report.size(), 8 * kPage);
  ASSERT_LT(full.report.size(), (kTmpfsPages - 2) * kPage);
  for (size_t room = 0; room < full.report.size(); room += kPage) {
    Tmpfs fs;
    if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << fs.error() << ")";
    write_file(fs.dir() / "TRENDLN.INP", points);
    const size_t free = fs.free_bytes();
    ASSERT_GE(free, room);
    write_file(fs.dir() / "padding", std::string(free - room, 'p'));
    ASSERT_EQ(fs.free_bytes(), room);
    const Result r = run(session_in(fs.dir()));
    expect_full_at(r, read_file(fs.dir() / "TRENDLN.OUT"), full, room,
                   std::to_string(room) + " bytes free");
  }
}

// Byte by byte at the edges: nothing, one byte, around the first buffer,
// the middle, one byte short and the whole report.
TEST(FullDiskTest, FileSizeLimitAtChosenBytes) {
  const std::string points = curve_points(300);
  const FullRun full = full_run(points);
  const size_t size = full.report.size();
  const size_t rooms[] = {0, 1, kPage - 1, kPage, kPage + 1, 10000, size / 2, size - 1, size};
  for (size_t room : rooms) {
    Folder dir;
    write_file(dir / "TRENDLN.INP", points);
    Launch launch = session_in(dir);
    launch.file_size_limit = static_cast<off_t>(room);
    const Result r = run(launch);
    expect_full_at(r, read_file(dir / "TRENDLN.OUT"), full, room,
                   "a limit of " + std::to_string(room) + " bytes");
  }
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The report file's close itself fails (an interposed close() reports EIO,
// as a network file system may): the run ends with the failure of the
// close, after every record reached the file.
TEST(CloseFailureTest, AFailedCloseOfTheReportIsReported) {
  const std::string points = curve_points(5);
  const FullRun full = full_run(points);
  Folder dir;
  write_file(dir / "TRENDLN.INP", points);
  Launch launch = session_in(dir);
  launch.env = {std::string("LD_PRELOAD=") + CLOSE_FAULT, "TRENDLN_FAIL_CLOSE=/TRENDLN.OUT",
                "ASAN_OPTIONS=verify_asan_link_order=0"};
  const Result r = run(launch);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(loosen_positions(r.err), no_space("CLOSE"));
  EXPECT_EQ(read_file(dir / "TRENDLN.OUT"), full.report);
}

}  // namespace
}  // namespace faults
