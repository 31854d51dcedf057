// SPDX-License-Identifier: MIT
// Ending the run on SIGINT (Ctrl-C), SIGTERM and SIGHUP (the terminal closed)
// without losing what it wrote.
//
// The handler does only what is safe in a signal handler: it notes the signal
// and writes a byte to a pipe of its own (the self-pipe). The main flow acts
// on it where an interactive run waits, in the keyboard's read, which waits
// on the pipe beside the standard input (so a signal that came just before the
// wait is not missed), and whenever a read begins, so a signal that came while
// the program computed or wrote ends the run at its next question. There
// check_interrupt() raises Interrupted, and run() (run.h) ends the run as at
// any end: the display's text screen back, the console's pending line ended,
// the report file's buffer written and the file closed (checked: a failure
// there is reported), and then the signal raised again with its default
// action, so the caller sees the run ended by it (a shell shows 128 + n).
//
// A second signal of the kind while the first is still pending ends the
// process at once by the default action: the way out when the main flow is
// stuck (a terminal whose output is held). A signal that was ignored when the
// run began (nohup, a background job) stays ignored. The handlers restart
// the system calls they interrupt, so no other code sees EINTR for them.
#ifndef TEXTIO_INTERRUPT_H_
#define TEXTIO_INTERRUPT_H_

namespace textio {

// What the main flow raises when a signal asks the run to end.
struct Interrupted {
  int signal;
};

// Installs the handlers for SIGINT, SIGTERM and SIGHUP and makes the pipe;
// forgets a signal noted before. Again while installed: only the forgetting.
void catch_end_signals();
// Puts back the dispositions found by catch_end_signals() and closes the pipe.
void release_end_signals();

// The signal that asks the run to end, or 0.
int pending_signal();
// Readable once a signal is pending; -1 when the handlers are not installed.
int signal_fd();
// Raises Interrupted{pending_signal()} when a signal is pending.
void check_interrupt();

// Ends the process by `sig` with its default action (unblocked first). Returns
// only if that did not end it.
void raise_default(int sig);

}  // namespace textio

#endif  // TEXTIO_INTERRUPT_H_
