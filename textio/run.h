// SPDX-License-Identifier: MIT
// Running the program: the top that turns failures into reports and statuses.
//
// run(body) calls body and returns the exit status: 0 at the normal end and
// after the plain stop, the failure's status otherwise. On every way out the
// report is written to the standard error (and after it the failure's
// notice, when it has one), every open file is flushed and closed, and a
// pending console line is ended. A display in graphics mode is restored
// (display.h) before the report, so that the report can be read. A
// second failure while ending writes nothing more. A run ended by SIGINT,
// SIGTERM or SIGHUP (interrupt.h) ends the same way, with the report file's
// close checked (its failure is reported), and then the process ends by that
// signal; should it not, the status is kSignalStatusBase + the signal.
//
// Whoever keeps a record of runs passes on_end, which is told how the run
// ended once everything above is done, before the signal is raised again:
//   normal end        {kNormal, status 0}
//   the plain stop    {kStop, status 0}
//   a failure report  {kFailure, status 1, "F6501"}   ("M6104", "M6203", "R6000")
//   a signal          {kSignal, status 130, "", 2}    (SIGINT)
// on_end must raise nothing; what it raises is dropped.
#ifndef TEXTIO_RUN_H_
#define TEXTIO_RUN_H_

#include <functional>
#include <string>
#include <string_view>

namespace textio {

constexpr int kSignalStatusBase = 128;

struct RunEnd {
  enum class How { kNormal, kStop, kFailure, kSignal };
  How how = How::kNormal;
  int status = 0;    // the exit status
  std::string code;  // kFailure: the report's code, as the report shows it
  int signal = 0;    // kSignal: the signal
};

int run(const std::function<void()>& body,
        const std::function<void(const RunEnd&)>& on_end = nullptr);

// Writes bytes to the standard error unbuffered, ignoring errors.
void write_stderr(std::string_view bytes);

}  // namespace textio

#endif  // TEXTIO_RUN_H_
