// SPDX-License-Identifier: MIT
// Running the built program end to end: a temporary folder with a point file
// (and perhaps an old report file), a scripted standard input, and what came
// out: console bytes, report file bytes, standard error and the exit status.
#ifndef TESTS_E2E_E2E_H_
#define TESTS_E2E_E2E_H_

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/files.h"

namespace e2e {

struct Inputs {
  std::optional<std::string> point_file;     // TRENDLN.INP; none when absent
  std::optional<std::string> old_report;     // TRENDLN.OUT before the run
  std::map<std::string, std::string> files;  // further files by name
  std::string program;                       // "": trendln
  std::string stdin_bytes;
  std::vector<std::string> args;           // after the program's name
  std::map<std::string, std::string> env;  // added to a small clean environment
  int timeout_seconds = 30;
};

struct Outputs {
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::optional<std::string> report;         // TRENDLN.OUT after the run
  std::map<std::string, std::string> files;  // every file in the folder after the run
  int status = -1;                           // exit status; 128 + signal when killed
  bool timed_out = false;
};

// A case file: a few lines of description, then sections, each begun by a
// line "--- NAME [FLAGS]". Flags: noeol drops the last line end; crlf writes
// line ends as CR LF; esc decodes \xNN and \\ (for Ctrl-Z, NUL and other bytes).
struct Section {
  std::vector<std::string> flags;
  std::string text;
  bool has(const std::string& f) const;
};
using Case = std::map<std::string, Section>;
Case parse_case(const std::string& path);
// The names of the .case files in a folder, without the extension, sorted.
std::vector<std::string> case_names(const std::string& folder);
// A case's name as a test's name: every character but letters and digits as _.
std::string test_name_of(std::string case_name);

// Runs the program in a fresh temporary folder, removed afterwards.
Outputs run(const Inputs& in);

// Waits for the process to end, killing it after timeout_seconds; returns its
// exit status, 128 + the signal when it was killed; *max_rss_kb, when given,
// the most memory it held at once (kilobytes).
int wait_for_exit(pid_t pid, int timeout_seconds, bool* timed_out, long* max_rss_kb = nullptr);

// CR LF -> LF; false when the bytes hold a CR or LF that is not part of a CR LF.
bool crlf_to_lf(const std::string& bytes, std::string* out);

// Statement positions such as "trendln(137) : " become "trendln(*) : ".
std::string loosen_positions(const std::string& report);

}  // namespace e2e

#endif  // TESTS_E2E_E2E_H_
