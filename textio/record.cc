// SPDX-License-Identifier: MIT
#include "textio/record.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "textio/display.h"
#include "textio/guard.h"
#include "textio/pages.h"

namespace textio {
namespace {

class StdoutSink : public ByteSink {
 public:
  StdoutSink() : terminal_(::isatty(1) == 1) {
    // A closed pipe must not end the run: writes then fail with EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
  }
  // The console has no failure of its own: write errors are ignored.
  void write(std::string_view bytes) override { buf_.put(1, bytes, nullptr); }
  void write_pair(std::string_view first, std::string_view second) override {
    buf_.put(1, first, nullptr);
    buf_.put(1, second, nullptr);
  }
  void write_rows(std::string_view lines, size_t line) override {
    buf_.put_rows(1, lines, line, nullptr);
  }
  void flush() override { buf_.flush(1, nullptr); }
  bool is_terminal() const override { return terminal_; }

 private:
  bool terminal_;
  WriteBuffer buf_;
};

// How much of a write buffer a first put has: a page.
constexpr size_t kFirstPart = 4096;

// `count` rows of `size` bytes, `line` apart from `from` on, to `to` one
// after another: each as two copies of kPiece bytes (kPiece <= size <=
// 2 kPiece), the second ending at the row's end, which the compiler makes
// plain moves.
template <size_t kPiece>
void copy_rows(const char* from, size_t line, size_t size, size_t count, char* to) {
  for (size_t r = 0; r < count; ++r, from += line, to += size) {
    std::memcpy(to, from, kPiece);
    std::memcpy(to + size - kPiece, from + size - kPiece, kPiece);
  }
}

}  // namespace

void WriteBuffer::copy_in(std::string_view first, std::string_view second) {
  for (const std::string_view piece : {first, second}) {
    std::copy_n(piece.data(), piece.size(), data_.get() + used_);
    used_ += piece.size();
  }
}

bool WriteBuffer::put_slowly(int fd, std::string_view first, std::string_view second, int* err) {
  // A write needs the whole buffer: what is left of the piece may fill it.
  while (had_ < kSize) {
    if (!data_) {
      data_ = std::make_unique_for_overwrite<char[]>(kSize);
      had_ = kFirstPart;
    } else {
      map_for_writing(data_.get() + had_, kSize - had_);
      had_ = kSize;
    }
    if (first.size() + second.size() < limit() - used_) {
      copy_in(first, second);
      return true;
    }
  }
  return put_writing(fd, first, second, err);
}

bool WriteBuffer::put_writing(int fd, std::string_view first, std::string_view second, int* err) {
  // The buffer filled to the boundary from the piece; then the rest of the
  // piece as far as its last boundary goes out in the same write, and what
  // is left of it (less than kSize) stays.
  for (std::string_view* piece : {&first, &second}) {
    const size_t n = piece->copy(data_.get() + used_, room_ - used_);
    used_ += n;
    piece->remove_prefix(n);
  }
  const size_t whole = (first.size() + second.size()) / kSize * kSize;
  const std::string_view first_out = first.substr(0, whole);
  const std::string_view second_out = second.substr(0, whole - first_out.size());
  first.remove_prefix(first_out.size());
  second.remove_prefix(second_out.size());
  const bool ok = write_all(fd, {data_.get(), used_}, first_out, second_out, err);
  used_ = 0;
  room_ = kSize;
  if (ok) copy_in(first, second);
  return ok;
}

bool WriteBuffer::put_rows(int fd, std::string_view lines, size_t line, int* err) {
  bool ok = true;
  const size_t size = line - 1;
  const char* row = lines.data() + 1;
  const char* const end = lines.data() + lines.size();
  if (size == 0) {
    for (; row < end; row += line) ok = put(fd, {}, err) && ok;
    return ok;
  }
  while (row < end) {
    // put() of a row only copies while size < limit() - used_, that is for
    // the next (room - 1) / size rows: those are copied here in one loop, a
    // row of 32 to 128 bytes as two overlapping copies of a fixed size in
    // place of a call. The row that reaches limit() goes through put().
    const size_t room = limit() - used_;
    const auto rows_left =
        static_cast<size_t>(end - row + static_cast<std::ptrdiff_t>(line) - 1) / line;
    const size_t copied = std::min(room > 0 ? (room - 1) / size : 0, rows_left);
    char* const to = data_.get() + used_;
    if (size >= 32 && size <= 64) {
      copy_rows<32>(row, line, size, copied, to);
    } else if (size > 64 && size <= 128) {
      copy_rows<64>(row, line, size, copied, to);
    } else {
      for (size_t r = 0; r < copied; ++r) std::copy_n(row + r * line, size, to + r * size);
    }
    row += copied * line;
    used_ += copied * size;
    if (row < end) {
      ok = put(fd, {row, size}, err) && ok;
      row += line;
    }
  }
  return ok;
}

bool WriteBuffer::flush(int fd, int* err) {
  if (used_ == 0) return true;
  const bool ok = write_all(fd, {data_.get(), used_}, err);
  room_ = ok ? room_ - used_ : kSize;
  used_ = 0;
  return ok;
}

namespace {

// Scratch for composing: its strings keep their capacity from one write to the
// next, so that a record costs no allocation; nothing is kept in it.
std::vector<std::string>& scratch() {
  static std::vector<std::string> records;
  return records;
}

}  // namespace

void Destination::list(std::string_view text, Where where) {
  static std::string rec;
  rec.assign(1, ' ');
  rec += text;
  record(rec, where);
}

void Destination::laid(Layout layout, std::initializer_list<Value> values, Where where) {
  std::vector<std::string>& records = scratch();
  compose(records, layout, values);
  for (const std::string& rec : records) record(rec, where);
}

void echo(Destination& first, Destination& second, Layout layout,
          std::initializer_list<Value> values, Where where) {
  std::vector<std::string>& records = scratch();
  compose(records, layout, values);
  for (const std::string& rec : records) first.record(rec, where);
  for (const std::string& rec : records) second.write_record(rec, where);
}

void echo(Destination& first, Destination& second, std::string_view rec, Where where) {
  first.record(rec, where);
  second.write_record(rec, where);
}

void echo_rows(Console& con, ReportFile& report, std::string_view lines, size_t width,
               Where where) {
  fpcheck(where);
  if (width == 0) return;
  const size_t line = width + 2;
  const bool shown = display_hooks() != nullptr;  // a display sees record by record
  for (size_t left = lines.size() / line; left > 0;) {
    // The rows that the report file takes quietly, and the one at which it
    // writes (and may fail), which the console shows before it, as echo()
    // of each would.
    const size_t run = std::min(report.quiet_records(width) + 1, left);
    const std::string_view part = lines.substr(0, run * line);
    if (shown) {
      for (size_t i = 0; i < part.size(); i += line) con.write_record(part.substr(i, width), where);
    } else {
      con.write_rows(part, width);
    }
    report.write_lines(part, where);
    lines.remove_prefix(part.size());
    left -= run;
  }
}

void Destination::record(std::string_view rec, Where where) {
  fpcheck(where);
  write_record(rec, where);
}

void Console::write_record(std::string_view rec, Where) {
  char cc = rec.empty() ? ' ' : rec[0];
  std::string_view move;
  switch (cc) {
    case '0':
      move = pending_ ? "\r\n\r\n" : "\r\n";
      break;
    case '1':
      move = "\r\n\f\b \r";
      break;
    case '+':
      move = "\r";
      break;
    default:
      if (pending_) move = "\r\n";
      break;
  }
  const std::string_view text = rec.size() > 1 ? rec.substr(1) : std::string_view{};
  if (display_hooks() == nullptr) {
    sink_->write_pair(move, text);  // one call for the two
  } else {
    if (!move.empty()) emit(move);
    if (!text.empty()) emit(text);
  }
  pending_ = true;
}

void Console::write_rows(std::string_view lines, size_t width) {
  // Each record begins with a blank: its line movement is CR LF when a line
  // is pending, and every record leaves one pending. So the console shows a
  // line's text with the CR LF after it, which is the next record's line
  // movement, except after the last.
  const size_t line = width + 2;
  if (lines.empty()) return;
  if (pending_) sink_->write("\r\n");
  const size_t last = (lines.size() - 1) / line * line;  // the last row, written without its CR LF
  sink_->write_rows(lines.substr(0, last), line);
  sink_->write(lines.substr(last + 1, width - 1));
  pending_ = true;
}

void Console::end_line() {
  if (!pending_) return;
  emit("\r\n");
  pending_ = false;
}

void Console::raw(std::string_view bytes) { emit(bytes); }

void Console::control(std::string_view bytes) {
  if (sink_->is_terminal()) sink_->write(bytes);
}

void Console::reset(ByteSink& sink) {
  sink_ = &sink;
  pending_ = false;
}

void Console::emit(std::string_view bytes) {
  DisplayHooks* display = display_hooks();
  if (display != nullptr && !display->console_bytes(bytes)) return;
  sink_->write(bytes);
}

ByteSink& stdout_sink() {
  static StdoutSink sink;
  return sink;
}

Console& console() {
  static Console con(stdout_sink());
  return con;
}

ReportFile::~ReportFile() { close_quietly(); }

void ReportFile::open(const char* name, Where where) {
  close_quietly();
  int fd;
  int code = open_file(name, Create::kWhenMissing, &fd);
  if (code != 0) fail(code, Stmt::kOpen, name, where);
  fd_ = fd;
  cut_ = false;
  name_ = name;
  buf_.clear();
  register_open(this);
}

void ReportFile::start_record(Where where) {
  if (fd_ < 0) fail(kReadOnly, Stmt::kWrite, name_, where);
  if (!cut_) {
    // The old content goes at the first record: a run that writes nothing
    // leaves the file as it was.
    // Only a regular file can be cut; a device such as /dev/null is written on.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
      fail(write_error_code(errno), Stmt::kWrite, name_, where);
    }
    cut_ = true;
  }
}

void ReportFile::write_record(std::string_view rec, Where where) {
  start_record(where);
  int err = 0;
  if (!buf_.put_line(fd_, rec, &err)) fail(write_error_code(err), Stmt::kWrite, name_, where);
}

void ReportFile::write_lines(std::string_view lines, Where where) {
  if (lines.empty()) return;
  start_record(where);
  // One put of them all writes the file when the last line reaches the end
  // of the buffer, with the bytes that a put_line() of each would write.
  int err = 0;
  if (!buf_.put(fd_, lines, &err)) fail(write_error_code(err), Stmt::kWrite, name_, where);
}

bool ReportFile::flush_buffer(int* err) { return buf_.flush(fd_, err); }

void ReportFile::flush_at_question(Where where) {
  if (fd_ < 0) return;
  int err = 0;
  if (!flush_buffer(&err)) fail(write_error_code(err), Stmt::kWrite, name_, where);
}

void ReportFile::close(Where where) {
  if (fd_ < 0) return;
  int err = 0;
  bool ok = flush_buffer(&err);
  int fd = fd_;
  fd_ = -1;
  unregister_open(this);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) fail(write_error_code(err), Stmt::kClose, name_, where);
}

bool ReportFile::close_quietly() {
  if (fd_ < 0) return true;
  int err;
  bool ok = flush_buffer(&err);
  int fd = fd_;
  fd_ = -1;
  unregister_open(this);
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace textio
