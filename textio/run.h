// Running the program: the top that turns failures into reports and statuses.
//
// run(body) calls body and returns the exit status: 0 at the normal end and
// after the plain stop, the failure's status otherwise. On every way out the
// report is written to the standard error, every open file is flushed and
// closed, and a pending console line is ended. A second failure while ending
// writes nothing more.
#ifndef TEXTIO_RUN_H_
#define TEXTIO_RUN_H_

#include <functional>
#include <string_view>

namespace textio {

int run(const std::function<void()>& body);

// A display in graphics mode registers how to give the screen back (leave a
// terminal's alternate screen, close a window), so that a failure's report
// lands on the text screen and stays readable; nullptr when there is none.
// run() calls it before it writes a report.
void set_display_restore(void (*restore)());

// Writes bytes to the standard error unbuffered, ignoring errors.
void write_stderr(std::string_view bytes);

}  // namespace textio

#endif  // TEXTIO_RUN_H_
