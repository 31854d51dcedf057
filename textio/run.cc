// SPDX-License-Identifier: MIT
#include "textio/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "textio/display.h"
#include "textio/failure.h"
#include "textio/files.h"
#include "textio/guard.h"
#include "textio/interrupt.h"
#include "textio/record.h"

namespace textio {

void write_stderr(std::string_view bytes) { write_all(2, bytes); }

namespace {
// A standard stream that is closed at the start would leave its descriptor
// free, and the report file would be opened on it: console text or a failure
// report would then land in TRENDLN.OUT. The stream reads or writes nothing.
void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
}
}  // namespace

int run(const std::function<void()>& body, const std::function<void(const RunEnd&)>& on_end) {
  open_closed_standard_streams();
  fpclear();
  reset_position();
  catch_end_signals();
  RunEnd end;
  try {
    body();
  } catch (const Interrupted& i) {
    // Ended by a signal: the ending below, with the report file's close
    // checked first, since no report has begun.
    restore_display();
    console().flush();
    try {
      close_all_checked();
    } catch (const Failure& f) {
      write_stderr(f.report());
    }
    end = RunEnd{RunEnd::How::kSignal, kSignalStatusBase + i.signal, "", i.signal};
  } catch (const Failure& f) {
    restore_display();
    // The console text so far comes before the report, as on a terminal.
    console().flush();
    write_stderr(f.report());
    write_stderr(f.notice());
    end = f.kind() == Failure::Kind::kStop
              ? RunEnd{RunEnd::How::kStop, f.status(), ""}
              : RunEnd{RunEnd::How::kFailure, f.status(), shown_code(f)};
  } catch (const std::bad_alloc&) {
    restore_display();
    console().flush();
    write_stderr("\r\nrun-time error R6000\r\n- stack overflow\r\n");
    end = RunEnd{RunEnd::How::kFailure, 255, "R6000"};
  }
  // Once a report has begun, a failure while ending writes nothing more.
  restore_display();
  close_all_quietly();
  console().end_line();
  console().flush();
  // A signal that came during the ending ends the run all the same.
  const int sig = pending_signal();
  if (sig != 0) end = RunEnd{RunEnd::How::kSignal, kSignalStatusBase + sig, "", sig};
  if (on_end) {
    try {
      on_end(end);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the run has ended; nothing is left to tell
    }
  }
  release_end_signals();
  if (sig != 0) raise_default(sig);
  return end.status;
}

}  // namespace textio
