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
// How much the keyboard asks for at once.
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

bool LineSource::next_line(std::string& line, Where where) {
  if (!next_line(where)) return false;
  line.clear();
  for (std::string_view piece = more(where); !piece.empty(); piece = more(where)) {
    line.append(piece);
    take(piece.size());
  }
  return true;
}

Keyboard::Keyboard(int fd) : fd_(fd) {}

void Keyboard::reset(int fd) {
  fd_ = fd;
  buf_.clear();
  pos_ = scan_from_ = data_end_ = next_ = 0;
  known_ = in_line_ = stream_end_ = eof_ = false;
}

void Keyboard::begin_read(Where where) {
  // The question stands on its own line (and is on the screen before any
  // wait of the read: read_more).
  console().end_line();
  // Every question is a point that the report file reaches on disk: a kill
  // while the user thinks loses nothing of it, and a full disk or a file
  // that cannot be written is found at the first question, not at the end.
  flush_at_question(where);
}

Keyboard::Got Keyboard::read_more(Where where) {
  if (stream_end_) return Got::kEnd;
  // What the console holds is on the screen before the keyboard is waited
  // for; lines typed ahead (or a scripted input) are taken without a flush.
  console().flush();
  // This wait may run the display's event loop (a plot window stays
  // responsive until a line comes) and may end in the window instead.
  DisplayHooks* display = display_hooks();
  if (display != nullptr && display->keyboard_wait(fd_) == DisplayHooks::Wait::kContinue) {
    return Got::kWindow;
  }
  wait_for_input(fd_);
  // The bytes taken go first, so the buffer holds at most the look-ahead and
  // one chunk.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    scan_from_ -= std::min(scan_from_, pos_);
    pos_ = 0;
  }
  char chunk[kKeyboardChunk];
  const ssize_t n = read_some(fd_, chunk, sizeof chunk);
  if (n < 0) fail(kNotReadable, Stmt::kRead, name_, where);
  if (n == 0) {
    stream_end_ = true;
    return Got::kEnd;
  }
  buf_.append(chunk, static_cast<size_t>(n));
  return Got::kBytes;
}

bool Keyboard::find_line_end() {
  // Only the bytes added since the last search are searched, so a line that
  // comes in many reads costs no more than its length.
  const size_t lf = buf_.find('\n', std::max(pos_, scan_from_));
  if (lf == std::string::npos) {
    scan_from_ = buf_.size();
    if (!stream_end_) return false;
    // A last line without its line end is still a line.
    data_end_ = next_ = buf_.size();
  } else {
    data_end_ = lf > pos_ && buf_[lf - 1] == '\r' ? lf - 1 : lf;
    next_ = lf + 1;
  }
  known_ = true;
  return true;
}

bool Keyboard::ends_in_ctrl_z() const { return data_end_ > pos_ && buf_[data_end_ - 1] == kCtrlZ; }

bool Keyboard::start_line(Where where) {
  // A signal that came while the program computed or wrote ends the run at
  // its next question.
  check_interrupt();
  if (eof_) return false;
  if (in_line_) {
    // What is left of a long line is passed over to its end, keeping its
    // last two bytes, which may be its Ctrl-Z end.
    while (!known_) {
      pos_ = std::max(pos_, buf_.size() - std::min<size_t>(2, buf_.size()));
      if (find_line_end()) break;
      if (read_more(where) == Got::kEnd) find_line_end();
    }
    if (ends_in_ctrl_z()) {
      eof_ = true;
      return false;
    }
    pos_ = next_;
    in_line_ = known_ = false;
  }
  for (;;) {
    if (find_line_end()) break;
    if (buf_.size() - pos_ >= kLookAhead) break;  // a long line: taken as it comes
    const Got got = read_more(where);
    if (got == Got::kWindow) {
      // The wait ended in the display's window: an empty line, and what
      // was typed so far stays for the next.
      in_line_ = known_ = true;
      data_end_ = next_ = pos_;
      return true;
    }
  }
  if (known_ && (next_ == pos_ || ends_in_ctrl_z())) {
    // Nothing more at all, or a line that ends in Ctrl-Z: the end.
    eof_ = true;
    return false;
  }
  in_line_ = true;
  return true;
}

std::string_view Keyboard::data(Where where) {
  if (!in_line_) return {};
  // A line longer than the look-ahead is taken as it comes: the bytes up to
  // the buffer's end, less a CR or Ctrl-Z there, which the next bytes tell
  // the meaning of.
  while (!known_) {
    if (find_line_end()) break;
    size_t end = buf_.size();
    for (int k = 0; k < 2 && end > pos_ && (buf_[end - 1] == '\r' || buf_[end - 1] == kCtrlZ); ++k)
      --end;
    if (end > pos_) return std::string_view(buf_).substr(pos_, end - pos_);
    if (read_more(where) == Got::kEnd) find_line_end();
  }
  if (ends_in_ctrl_z()) {
    // A long line that ends in Ctrl-Z: the end of the input, here.
    eof_ = true;
    data_end_ = pos_;
  }
  return std::string_view(buf_).substr(pos_, data_end_ - pos_);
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
  if (eof_) return false;
  pos_ = end_ = 0;
  // A file without end (a device, a FIFO kept open) must not hold the run:
  // a signal ends it between two fills, and a FIFO or device is waited for
  // beside the signals, never in its read.
  check_interrupt();
  ssize_t n;
  for (;;) {
    if (!regular_) wait_for_input(fd_, false);
    n = read_some(fd_, buf_, kBufferSize);
    if (n >= 0 || errno != EAGAIN) break;
  }
  if (n < 0) fail(kNotReadable, Stmt::kRead, name_, where);
  end_ = static_cast<size_t>(n);
  eof_ = n == 0;
  return n > 0;
}

namespace {
bool is_end_padding(char c) { return c == kCtrlZ || c == '\0'; }
bool is_space_or_cr(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

void FileSource::skip_after_cr(Where where) {
  size_t skipped = 0;   // bytes after the CR so far
  bool noting = false;  // the bytes are the first ignored: counted
  for (;;) {
    if (pos_ == end_ && !fill(where)) break;
    const char* const from = buf_ + pos_;
    const char* const lf = std::find(from, static_cast<const char*>(buf_ + end_), '\n');
    if (noting) {
      ignored_.size += static_cast<size_t>(lf - from);
    } else if (ignored_.line == 0) {
      const char* other = std::find_if_not(from, lf, is_space_or_cr);
      if (other != lf) {
        // The data ended at the CR, which stands at column().
        noting = true;
        ignored_.line = line_number();
        ignored_.column = column() + 1 + skipped + static_cast<size_t>(other - from);
        ignored_.text.assign(other, std::min(static_cast<size_t>(lf - other), kShownValue));
        ignored_.size = static_cast<size_t>(lf - other);
      }
    }
    skipped += static_cast<size_t>(lf - from);
    pos_ = static_cast<size_t>(lf - buf_);
    if (pos_ < end_) {
      ++pos_;
      break;
    }
  }
  state_ = State::kNone;
}

bool FileSource::start_line(Where where) {
  while (state_ == State::kIn) {
    const std::string_view piece = data(where);
    if (piece.empty()) break;
    consume(piece.size());
  }
  if (state_ == State::kAfterCr) skip_after_cr(where);
  if (state_ == State::kIn) state_ = State::kNone;  // ended by the file's end
  if (pos_ == end_ && !fill(where)) return false;
  state_ = State::kIn;
  line_hit_end_ = false;
  // A line that is only the file's end padding is no line.
  priming_ = true;
  const bool no_line = data(where).empty() && line_hit_end_;
  priming_ = false;
  if (no_line) {
    state_ = State::kNone;
    return false;
  }
  return true;
}

std::string_view FileSource::data(Where where) {
  if (state_ != State::kIn) return {};
  for (;;) {
    if (line_limit_ != 0 && column() + held_count_ - held_given_ > line_limit_) {
      // (While start_line looks at the new line's first bytes, its number is
      // not counted yet.)
      throw LineTooLong{line_number() + (priming_ ? 1 : 0)};
    }
    if (held_is_data_) {
      if (held_given_ < held_.size()) return std::string_view(held_).substr(held_given_);
      if (held_given_ < held_count_) {
        static const char kNuls[kHeld] = {};
        return {kNuls, static_cast<size_t>(std::min<uint64_t>(kHeld, held_count_ - held_given_))};
      }
      held_.clear();
      held_count_ = held_given_ = 0;
      held_is_data_ = false;
    }
    if (pos_ == end_ && !fill(where)) {
      // The file's end: a run held at it is not data, and the line ends.
      held_.clear();
      held_count_ = 0;
      line_hit_end_ = true;
      state_ = State::kNone;
      return {};
    }
    if (held_count_ > 0) {
      // The run goes on, or other bytes come after it: then it was data.
      const char* const to = buf_ + end_;
      const char* const from = buf_ + pos_;
      const char* const more = std::find_if_not(from, to, is_end_padding);
      const auto n = static_cast<size_t>(more - from);
      const size_t room = kHeld - std::min(kHeld, held_.size());
      held_.append(from, std::min(n, room));
      held_count_ += n;
      pos_ += n;
      if (more != to) held_is_data_ = true;
      continue;
    }
    const char* const from = buf_ + pos_;
    const char* const to = buf_ + end_;
    const char* end = from;
    while (end != to && *end != '\n' && *end != '\r') ++end;
    if (end == from) {
      ++pos_;
      state_ = *end == '\n' ? State::kNone : State::kAfterCr;
      return {};
    }
    if (end == to) {
      // Bytes 0 and 26 at the end of what was read may be the file's end.
      const char* run = end;
      while (run != from && is_end_padding(run[-1])) --run;
      if (run == from) {
        const size_t room = kHeld - std::min(kHeld, held_.size());
        held_.append(from, std::min(static_cast<size_t>(end - from), room));
        held_count_ += static_cast<uint64_t>(end - from);
        pos_ = end_;
        continue;
      }
      end = run;
    }
    return {from, static_cast<size_t>(end - from)};
  }
}

void FileSource::consume(size_t n) {
  if (held_is_data_) {
    held_given_ += n;
  } else {
    pos_ += n;
  }
}

}  // namespace textio
