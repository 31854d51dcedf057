// SPDX-License-Identifier: MIT
// The run-wide state of trendln, and of a whole run.
//
// trendln's own state is the run's storage (storage.h, which owns the
// stable solve's work for the loaded points, lsq/solver.h), the remembered
// powers (powers.h) and the session log (log.h). A whole run also leaves
// state in the libraries below: reset_run() puts every library back, so that
// whatever runs the program, or a part of it, more than once in a process
// (the tests' fixtures, the fuzzers, the benchmarks) starts each run from the
// one list.
//
// Two caches of the table (table.cc) stay out of the resets, because they
// cannot answer for a value that is not theirs:
// - Rows: each point's laid-out row start (its X and Y fields), kept with
//   the bits of the x and y it was made from; a row is laid out again
//   whenever the bits asked for differ.
// - KeptValues: the last polynomial's values at a set of bases, kept with
//   the bits of its coefficients, its order, the count of bases and the
//   generation of the power rows (powers.h) it was evaluated with; taken
//   only when all of them match, and PowerRows changes its generation
//   whenever it forgets its powers (forget_powers() above included).
// Whatever a reset leaves in them is either what computing it again would
// give, bit for bit, or never taken.
#ifndef TRENDLN_STATE_H_
#define TRENDLN_STATE_H_

#include "textio/record.h"

namespace trendln {

// The storage all zero with the report file closed; no power remembered, no
// stable solve kept, no session log open.
void reset_trendln();

// The start state of a whole run: trendln's, grfxdrvr's and textio's, with
// the console writing to `console_sink` and the keyboard reading
// `keyboard_fd` (by default the program's own standard output and input).
void reset_run(textio::ByteSink& console_sink = textio::stdout_sink(), int keyboard_fd = 0);

}  // namespace trendln

#endif  // TRENDLN_STATE_H_
