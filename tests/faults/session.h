// SPDX-License-Identifier: MIT
// The scripted session that the fault tests break, and its whole run.
//
// The session: both pauses, order 1 with a plot (and the plot's pause), then
// order 2 without one, then the end. Every line is empty or one character,
// so a session cut inside a line reads that line whole, just as it stands.
// The whole run of the session on a point file gives the full report file and
// console; a run broken at a read has written exactly what the full run had
// written before that read.
#ifndef TESTS_FAULTS_SESSION_H_
#define TESTS_FAULTS_SESSION_H_

#include <optional>
#include <string>
#include <vector>

#include "tests/faults/runner.h"

namespace faults {

// The session's lines, one per keyboard read, without their line ends.
const std::vector<std::string>& session_lines();
// The session as typed: every line with LF.
std::string session();

// A launch of the session in `dir`, with the runner's defaults otherwise.
Launch session_in(const Folder& dir);

// n points on a gentle curve, one a line, like the example data.
std::string curve_points(int n);

struct FullRun {
  std::string console;
  std::string report;
  // For each read of the session (by its index in session_lines()), the
  // length of the report written before it; none before the report file is
  // opened (at the two pauses).
  std::vector<std::optional<size_t>> report_before_read;
};

// The whole session on `points`, run unbroken (and checked to end normally).
FullRun full_run(const std::string& points);

// The report of a run that met the end of the keyboard input at a read of
// the session (the plot's pause is a statement of grfxdrvr, the others of
// trendln), positions loosened.
std::string end_of_input_report(size_t read);

}  // namespace faults

#endif  // TESTS_FAULTS_SESSION_H_
