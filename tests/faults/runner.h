// SPDX-License-Identifier: MIT
// Starting the built program under injected faults: in a folder of the
// test's choosing (a small tmpfs, one with files it may not read or write),
// with a file-size limit, as an unprivileged user, with its standard streams
// closed or broken. Its output is caught through pipes, which take no room on
// a full disk and know no file-size limit.
#ifndef TESTS_FAULTS_RUNNER_H_
#define TESTS_FAULTS_RUNNER_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e.h"

namespace faults {

// What a standard stream of the program is.
enum class Stream {
  kCaught,      // output: a pipe whose bytes the result holds; input: stdin_bytes
  kClosed,      // no descriptor at all
  kBrokenPipe,  // a pipe whose reading end is closed (output only)
  kDevFull,     // /dev/full: every write fails with ENOSPC (output only)
  kDevZero,     // /dev/zero: a line without end (input only)
  kOpenPipe,    // a pipe that gives stdin_bytes and then stays open, as a
                // keyboard that is not typed on (input only)
};

struct Launch {
  std::string program;      // the executable; "" for trendln
  std::string dir;          // where the program runs (TRENDLN.INP, TRENDLN.OUT)
  std::string stdin_bytes;  // used when stdin is kCaught
  Stream stdin_stream = Stream::kCaught;
  Stream stdout_stream = Stream::kCaught;
  Stream stderr_stream = Stream::kCaught;
  bool as_nobody = false;         // through setpriv (see unprivileged_unavailable)
  off_t file_size_limit = -1;     // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
  off_t memory_limit = -1;        // RLIMIT_AS in bytes; -1: none
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // NAME=VALUE, added to the small environment (or replacing
                                  // a setting of its own)
  int signal = 0;                 // sent to the program signal_after_ms after its start
  int signal_after_ms = 0;
  int timeout_seconds = 30;
};

struct Result {
  std::string out, err;  // the standard output and error, when caught
  int status = -1;       // the exit status; 128 + the signal when killed
  bool timed_out = false;
  long max_rss_kb = 0;  // the most memory the program held at once
};

Result run(const Launch& launch);

// Why the program cannot be run as an unprivileged user here, or "" when it
// can. Only root can become another user, and only root needs to: for anyone
// else the permission bits apply already, and the program runs as it is.
std::string unprivileged_unavailable();

// A new folder under /tmp, removed with everything in it at the end.
class Folder {
 public:
  explicit Folder(mode_t mode = 0755);
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

using e2e::loosen_positions;
using e2e::read_file;
using e2e::write_file;

}  // namespace faults

#endif  // TESTS_FAULTS_RUNNER_H_
