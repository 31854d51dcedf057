// SPDX-License-Identifier: MIT
// The keyboard and the point file as line sources: how bytes become lines.
#include "textio/source.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "textio/display.h"
#include "textio/interrupt.h"
#include "textio/record.h"

namespace textio {
namespace {

constexpr char kCtrlZ = 26;
// How much the keyboard asks for at once; a longer line takes several reads.
constexpr size_t kKeyboardChunk = 4096;

// read(2) that retries when a signal interrupts it; -1 with errno on failure.
ssize_t read_some(int fd, char* data, size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Waits until fd is readable (or its end or an error is there for the read
// to find) or a signal asks the run to end; then raises Interrupted. With no
// handlers, a descriptor that blocks is left to its read to wait; one that
// does not is waited for here.
void wait_for_input(int fd, bool blocks = true) {
  const int signals = signal_fd();
  if (signals < 0 && blocks) return;
  pollfd p[2] = {{fd, POLLIN, 0}, {signals, POLLIN, 0}};
  const nfds_t count = signals < 0 ? 1 : 2;
  while (poll(p, count, -1) < 0 && errno == EINTR) check_interrupt();
  check_interrupt();
}

}  // namespace

Keyboard::Keyboard(int fd) : fd_(fd) {}

void Keyboard::reset(int fd) {
  fd_ = fd;
  buf_.clear();
  scanned_ = 0;
  eof_ = false;
}

void Keyboard::begin_read() {
  // The question stands on its own line (and is on the screen before any
  // wait of the read: read_line).
  console().end_line();
}

bool Keyboard::read_line(std::string& line, Where where) {
  // A signal that came while the program computed or wrote ends the run at
  // its next question.
  check_interrupt();
  if (eof_) return false;
  size_t lf;
  // Only the bytes added since the last search are searched, so a long line
  // that comes in many reads costs no more than its length.
  while ((lf = buf_.find('\n', scanned_)) == std::string::npos) {
    scanned_ = buf_.size();
    // What the console holds is on the screen before the keyboard is waited
    // for; lines typed ahead (or a scripted input) are taken without a flush.
    console().flush();
    // This wait may run the display's event loop (a plot window stays
    // responsive until a line comes) and may end in the window instead.
    DisplayHooks* display = display_hooks();
    if (display != nullptr && display->keyboard_wait(fd_) == DisplayHooks::Wait::kContinue) {
      line.clear();
      return true;
    }
    wait_for_input(fd_);
    char chunk[kKeyboardChunk];
    ssize_t n = read_some(fd_, chunk, sizeof chunk);
    if (n < 0) fail(kNotReadable, Stmt::kRead, name_, where);
    if (n == 0) {
      eof_ = true;
      // A last line without its line end is still a line.
      if (buf_.empty() || buf_.back() == kCtrlZ) return false;
      line = std::move(buf_);
      buf_.clear();
      scanned_ = 0;
      return true;
    }
    buf_.append(chunk, static_cast<size_t>(n));
  }
  size_t end = lf;
  if (end > 0 && buf_[end - 1] == '\r') --end;
  line.assign(buf_, 0, end);
  buf_.erase(0, lf + 1);
  scanned_ = 0;
  if (!line.empty() && line.back() == kCtrlZ) {
    eof_ = true;
    return false;
  }
  return true;
}

Keyboard& keyboard() {
  static Keyboard kb(0);
  return kb;
}

FileSource::FileSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  struct stat st;
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  register_open(this);
}

FileSource::~FileSource() { close(); }

void FileSource::close() { close_quietly(); }

bool FileSource::close_quietly() {
  if (fd_ < 0) return true;
  // A file that is only read loses nothing when its close fails.
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  unregister_open(this);
  return ok;
}

bool FileSource::fill(Where where) {
  buf_.resize(kBufferSize);
  pos_ = 0;
  // A file without end (a device, a FIFO kept open) must not hold the run:
  // a signal ends it between two fills, and a FIFO or device is waited for
  // beside the signals, never in its read.
  check_interrupt();
  ssize_t n;
  for (;;) {
    if (!regular_) wait_for_input(fd_, false);
    n = read_some(fd_, buf_.data(), kBufferSize);
    if (n >= 0 || errno != EAGAIN) break;
  }
  if (n < 0) {
    buf_.clear();
    fail(kNotReadable, Stmt::kRead, name_, where);
  }
  buf_.resize(static_cast<size_t>(n));
  return n > 0;
}

bool FileSource::read_line(std::string& line, Where where) {
  if (eof_) return false;
  line.clear();
  bool after_cr = false;  // the line's data has ended; wait for its LF
  // The buffer is searched for the line's end and its data taken at once,
  // not byte by byte, which cost more than the conversion of its numbers.
  for (;;) {
    if (pos_ == buf_.size() && !fill(where)) break;
    const char* const from = buf_.data() + pos_;
    const char* const to = buf_.data() + buf_.size();
    const char* end = from;
    if (after_cr) {
      end = std::find(from, to, '\n');
    } else {
      while (end != to && *end != '\n' && *end != '\r') ++end;
      line.append(from, end);
    }
    pos_ += static_cast<size_t>(end - from);
    if (end == to) continue;
    ++pos_;
    if (*end == '\n') return true;
    after_cr = true;
  }
  eof_ = true;
  if (after_cr) return true;
  // An editor's end-of-file mark and padding are not data.
  while (!line.empty() && (line.back() == kCtrlZ || line.back() == '\0')) line.pop_back();
  return !line.empty();
}

}  // namespace textio
