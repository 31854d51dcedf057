// SPDX-License-Identifier: MIT
// Fuzz target: a whole run of the program, in process, on a fuzzed point file
// and a fixed session at the keyboard.
//
// The input is the point file TRENDLN.INP. The session takes both pauses,
// fits order 1 with a plot, order 15 with a plot and order 0 without, then
// ends. A pass without an equation asks no plot question, so its next answer
// goes to the another-order question instead; the lines are chosen so that
// the session stays whole either way (see kSession). Every library's state
// is put back to its start before each run (trendln::reset_run), and the run's failure report,
// which textio::run writes to the standard error, is caught in a memory file.
// Checked after every run:
// - the exit status is one the program can give, and agrees with the report:
//   none for 0; an F code for 1 (or M620n); M61nn for 128 + nn;
// - the report is a whole failure report of the program, after any notices,
//   each one whole line;
// - the report file's records end with CR LF, are at most 68 characters
//   long and hold no field of asterisks;
// - no file descriptor is left open and the x87 register stack is empty (a
//   value left on it would spoil the arithmetic of whatever runs next);
// - a second run on the same input gives the same status, console bytes,
//   report and report file: what one run leaves behind does not reach the
//   next, so the resets are complete. Under libFuzzer this is checked on a
//   quarter of the inputs (chosen by their bytes), since it doubles an
//   input's cost, and the replays check every input; every input's run
//   follows the run of another, which the resets must undo too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "grfxdrvr/presenter.h"
#include "grfxdrvr/video.h"
#include "textio/notice.h"
#include "textio/record.h"
#include "textio/run.h"
#include "trendln/run.h"
#include "trendln/state.h"

// Sanitizer reports must still reach the real standard error while the run's
// own is caught; absent when the target is built without sanitizers.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizers' own name.
extern "C" __attribute__((weak)) void __sanitizer_set_report_fd(void* fd);
// Defined by the replays only (replay_main.cc).
extern "C" __attribute__((weak)) const int trendln_fuzz_replay;

namespace {

// Two pauses, then: order 1, plot y, the plot's pause (any line: 15), another
// y; order 15, plot y, pause (0), another y; order 0, plot n, another n. Where
// a pass has no equation the next line answers the another-order question
// instead and the pause lines become orders:
//   1, y | 15, y | 15, y | 0, y | 0, n        (no pass with an equation)
//   1, y | 15, y, 15, y | 0, y, 0, n          (only the first pass without)
constexpr std::string_view kSession = "\n\n1\ny\n15\ny\n15\ny\n0\ny\n0\nn\nn\n";
constexpr size_t kLongestRecord = 68;
// The empty x87 tag word: all eight registers free.
constexpr uint16_t kX87Empty = 0xffff;

struct World {
  int stderr_fd = -1;    // the real standard error
  int report_fd = -1;    // where the run's standard error goes
  int session_fd = -1;   // the keyboard
  std::string run_path;  // the folder the runs take place in
  int run_dir = -1;
  int home_dir = -1;  // the fuzzer's own, which keeps its relative paths
  int fd_dir = -1;    // /proc/self/fd, read again for every count
  textio::StringSink console;
  std::unique_ptr<grfxdrvr::Presenter> presenter = grfxdrvr::make_null_presenter();
};

World& world() {
  static World w;
  return w;
}

// The open descriptors, this count's own among them. The folder stays open
// and is read again from its start: an opendir() per count was three more
// calls and a 32 KB buffer, which ASan's quarantine turns into fresh pages.
int count_open_fds() {
  const int dir = world().fd_dir;
  if (::lseek(dir, 0, SEEK_SET) != 0) return -1;
  alignas(dirent64) static char buf[8192];
  int n = 0;
  ssize_t got;
  while ((got = ::getdents64(dir, buf, sizeof buf)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      if (e->d_name[0] != '.') ++n;
      at += e->d_reclen;
    }
  }
  return got < 0 ? -1 : n;
}

// The point file written whole, as the user would leave it.
void write_points(std::string_view points) {
  const int fd = ::open("TRENDLN.INP", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fuzz::fault("cannot write TRENDLN.INP");
  for (size_t at = 0; at < points.size();) {
    const ssize_t n = ::write(fd, points.data() + at, points.size() - at);
    if (n <= 0) fuzz::fault("cannot write TRENDLN.INP");
    at += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string read_fd(int fd) {
  std::string s;
  char buf[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// The whole file in one read where its size is known: a report of a
// thousand points is about 200 KB, which 4 KB reads into a growing string
// took fifty reads and a dozen copies to gather.
std::string read_file(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string s;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    s.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = ::read(fd, s.data(), s.size());
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return s;
}

uint16_t x87_tags() {
#if defined(__x86_64__) || defined(__i386__)
  // fnstenv leaves the unit's exceptions masked; fldenv puts the state back.
  struct {
    uint16_t control, pad0, status, pad1, tags, rest[9];
  } env;
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
  return env.tags;
#else
  return kX87Empty;  // no x87 unit, no register stack to leak into
#endif
}

bool has(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// The notices that come before the failure report on the standard error
// (textio/notice.h), each one whole line; what follows them.
std::string without_notices(const std::string& stderr_bytes) {
  size_t at = 0;
  while (stderr_bytes.compare(at, textio::kNoticePrefix.size(), textio::kNoticePrefix) == 0) {
    const size_t end = stderr_bytes.find('\n', at);
    if (end == std::string::npos || stderr_bytes.find('\r', at) < end) {
      fuzz::fault("a notice that is not one whole line: [" + fuzz::visible(stderr_bytes) + "]");
    }
    at = end + 1;
  }
  return stderr_bytes.substr(at);
}

// The report for an exit status: a whole report of the program's kind.
void check_report(int status, const std::string& stderr_bytes) {
  std::string report = without_notices(stderr_bytes);
  // A notice after the report (a line of its own, "trendln: ...", which ends
  // in CR LF like the report) is no part of it.
  const size_t notice = report.find("\r\ntrendln: ");
  if (notice != std::string::npos) report.resize(notice + 2);
  const std::string what =
      "status " + std::to_string(status) + ", report [" + fuzz::visible(report) + "]";
  if (status == 0) {
    if (!report.empty()) fuzz::fault(what + ": no report expected");
    return;
  }
  const size_t error = report.find("run-time error ");
  if (report.rfind("\r\n", 0) != 0 || error == std::string::npos || report.size() < 4 ||
      report.compare(report.size() - 2, 2, "\r\n") != 0) {
    fuzz::fault(what + ": not a failure report");
  }
  const std::string code = report.substr(error + 15, 5);
  if (status == 1) {
    const bool file = code[0] == 'F' && (has(report, ": READ(") || has(report, ": WRITE(") ||
                                         has(report, ": CLOSE(") || has(report, ": $DEBUG"));
    const bool power = code.rfind("M620", 0) == 0;
    if (!file && !power) fuzz::fault(what + ": an F or M620n report expected");
  } else if (status > 128 && status < 140) {
    const std::string want =
        "M61" + std::string(status - 128 < 10 ? "0" : "") + std::to_string(status - 128);
    if (code != want || !has(report, ": MATH\r\n- floating-point error: ")) {
      fuzz::fault(what + ": " + want + " expected");
    }
  } else {
    fuzz::fault(what + ": not a status of the program");
  }
}

void check_report_file(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) fuzz::fault("report file: a record without CR LF at the end");
    const std::string_view rec(bytes.data() + at, end - at);
    if (rec.size() > kLongestRecord || has(rec, "***") || has(rec, "\n") || has(rec, "\r")) {
      fuzz::fault("report file: record [" + fuzz::visible(rec) + "]");
    }
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  World& w = world();
  // A folder in memory where there is one: on a disk's file system a report
  // file cut and closed is flushed at every close (ext4 does so for a file
  // cut to nothing), which took a quarter of each input's time.
  char shm_dir[] = "/dev/shm/trendln-run-fuzz-XXXXXX";
  char tmp_dir[] = "/tmp/trendln-run-fuzz-XXXXXX";
  char* dir = ::mkdtemp(shm_dir) != nullptr ? shm_dir : tmp_dir;
  if (dir == tmp_dir && ::mkdtemp(tmp_dir) == nullptr) fuzz::fault("no folder to run in");
  w.run_path = dir;
  // The folder goes at the end, also after a replay in the tests.
  std::atexit([] {
    const std::string& path = world().run_path;
    for (const char* name : {"/TRENDLN.INP", "/TRENDLN.OUT"}) ::unlink((path + name).c_str());
    ::rmdir(path.c_str());
  });
  w.run_dir = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  w.home_dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (w.run_dir < 0 || w.home_dir < 0) fuzz::fault("no folder to run in");
  w.fd_dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (w.fd_dir < 0) fuzz::fault("cannot list the open descriptors");
  w.stderr_fd = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (__sanitizer_set_report_fd != nullptr) {
    // The interface takes the descriptor's number in a pointer.
    void* fd = reinterpret_cast<void*>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<intptr_t>(w.stderr_fd));
    __sanitizer_set_report_fd(fd);
  }
  w.report_fd = ::memfd_create("run-report", MFD_CLOEXEC);
  w.session_fd = ::memfd_create("run-session", MFD_CLOEXEC);
  if (w.report_fd < 0 || w.session_fd < 0) fuzz::fault("memfd_create failed");
  if (::write(w.session_fd, kSession.data(), kSession.size()) !=
      static_cast<ssize_t>(kSession.size())) {
    fuzz::fault("cannot write the session");
  }
  return 0;
}

// What a run gave.
struct Outcome {
  int status = 0;
  std::string console, report, report_file;
  bool operator==(const Outcome&) const = default;
};

// One run into `out`. The console's bytes change places with the outcome's
// old ones, whose buffer the next run writes into: no copy of the console,
// and no buffer grown again for every run.
void run_once(std::string_view points, Outcome& out) {
  World& w = world();
  write_points(points);
  ::unlink("TRENDLN.OUT");

  // Everything a run leaves behind, back to the start.
  w.console.bytes.clear();
  ::lseek(w.session_fd, 0, SEEK_SET);
  trendln::reset_run(w.console, w.session_fd);
  grfxdrvr::use_presenter(w.presenter.get());
  ::ftruncate(w.report_fd, 0);
  ::lseek(w.report_fd, 0, SEEK_SET);

  ::dup2(w.report_fd, 2);
  const int status = textio::run(trendln::program);
  ::dup2(w.stderr_fd, 2);
  out.status = status;
  out.console.swap(w.console.bytes);
  out.report = read_fd(w.report_fd);
  out.report_file = read_file("TRENDLN.OUT");
}

// Whether the input is run a second time to check the reset: in a replay
// (replay_main.cc) every input; under libFuzzer one input in kResetSample,
// chosen by the input's bytes, so that a reproducer replays with its check
// there too.
constexpr uint32_t kResetSample = 4;
bool checks_reset(std::string_view points) {
  if (&trendln_fuzz_replay != nullptr) return true;
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : points) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h % kResetSample == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  const std::string_view points(reinterpret_cast<const char*>(data), size);
  const int open_before = count_open_fds();
  if (::fchdir(w.run_dir) != 0) fuzz::fault("cannot enter the run's folder");
  static Outcome first, second;
  run_once(points, first);
  check_report(first.status, first.report);
  check_report_file(first.report_file);
  if (x87_tags() != kX87Empty) fuzz::fault("x87 registers left in use after the run");
  const int fds = count_open_fds();
  if (fds != open_before) {
    fuzz::fault(std::to_string(fds - open_before) + " file descriptors left open by the run");
  }
  if (checks_reset(points)) {
    run_once(points, second);
    if (!(second == first)) {
      fuzz::fault("a second run differs: status " + std::to_string(second.status) + " after " +
                  std::to_string(first.status) + ", report [" + fuzz::visible(second.report) +
                  "] after [" + fuzz::visible(first.report) + "]");
    }
  }
  // What the run holds goes now, not at the next input's reset: every input
  // then frees what it allocates, and libFuzzer runs no input again to look
  // for a leak. (What is kept for the next runs, the outcomes' buffers and
  // the picture's block, grows only now and then.)
  w.console.bytes.clear();
  trendln::reset_run(w.console, w.session_fd);
  if (::fchdir(w.home_dir) != 0) fuzz::fault("cannot go back to the fuzzer's folder");
  return 0;
}
