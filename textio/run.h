// Running the program: the top that turns failures into reports and statuses.
//
// run(body) calls body and returns the exit status: 0 at the normal end and
// after the plain stop, the failure's status otherwise. On every way out the
// report is written to the standard error, every open file is flushed and
// closed, and a pending console line is ended. A display in graphics mode is
// restored (display.h) before the report, so that the report can be read. A
// second failure while ending writes nothing more. A run ended by SIGINT,
// SIGTERM or SIGHUP (interrupt.h) ends the same way, with the report file's
// close checked (its failure is reported), and then the process ends by that
// signal; should it not, the status is kSignalStatusBase + the signal.
#ifndef TEXTIO_RUN_H_
#define TEXTIO_RUN_H_

#include <functional>
#include <string_view>

namespace textio {

constexpr int kSignalStatusBase = 128;

int run(const std::function<void()>& body);

// Writes bytes to the standard error unbuffered, ignoring errors.
void write_stderr(std::string_view bytes);

}  // namespace textio

#endif  // TEXTIO_RUN_H_
