// SPDX-License-Identifier: MIT
// The run-wide state of textio, and the one way to put all of it back.
//
// A run of the program leaves state behind in this library: the console's
// sink and pending line (record.h), the keyboard's descriptor, buffered
// bytes and end (source.h), the files open for the end of the run (files.h),
// the display's hooks (display.h), whether reports still show positions
// (failure.h), the floating-point status flags (guard.h) and the signal
// handlers of a run (interrupt.h). Whatever runs more than once in a process
// (the tests' fixtures, the fuzzers, the benchmarks) starts each run with
// reset_textio(); a piece of state added to the library is added there.
#ifndef TEXTIO_STATE_H_
#define TEXTIO_STATE_H_

#include "textio/record.h"

namespace textio {

// The start state of a run, with the console writing to `console_sink` and
// the keyboard reading `keyboard_fd`: no console line pending, nothing read,
// every registered file closed (quietly) and forgotten, no display hooks,
// reports with positions, the floating-point flags clear, the signals'
// handlers as they were before the run. The defaults are the program's own:
// the standard output and the standard input.
void reset_textio(ByteSink& console_sink = stdout_sink(), int keyboard_fd = 0);

}  // namespace textio

#endif  // TEXTIO_STATE_H_
