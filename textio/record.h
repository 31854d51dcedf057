// SPDX-License-Identifier: MIT
// Record destinations: the console and the report file.
//
// A Destination takes whole records. List-directed records are one blank and
// the text (or the blank alone); laid-out records come from a layout (fields.h).
//
// The console treats the first character of a record as carriage control and
// never shows it; the line end of a record is written late (the pending line),
// by the next record, the next keyboard read or the end of the run:
//   carriage control   line pending         no line pending
//   blank, other       CR LF                nothing
//   "0"                CR LF CR LF          CR LF
//   "1"                CR LF FF BS " " CR   the same
//   "+"                CR                   CR
// The report file writes every record whole followed by CR LF, through a
// buffer; the file is cut at its first record, so a report file that is never
// written keeps its old content.
#ifndef TEXTIO_RECORD_H_
#define TEXTIO_RECORD_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "textio/failure.h"
#include "textio/fields.h"
#include "textio/files.h"

namespace textio {

class Destination {
 public:
  virtual ~Destination() = default;
  // One whole record, as the destination writes it (write_record), after a
  // look at the floating-point status flags (fpcheck), so that a failure
  // never reaches the console or the report file unreported.
  void record(std::string_view rec, Where where = Where::current());

  // A list-directed record: " " + text.
  void list(std::string_view text = {}, Where where = Where::current());
  // The records of one write of a layout.
  void laid(Layout layout, std::initializer_list<Value> values = {},
            Where where = Where::current());

 protected:
  // What each destination does with a record; `where` names the statement.
  virtual void write_record(std::string_view rec, Where where) = 0;

 private:
  // An echo writes its records to the second destination with no second
  // look at the flags: nothing is computed between the two.
  friend void echo(Destination&, Destination&, Layout, std::initializer_list<Value>, Where);
  friend void echo(Destination&, Destination&, std::string_view, Where);
};

// A laid-out record that the program echoes: composed once, then written
// whole to `first` and after that to `second` (the report file and the
// console, in the order the caller names them).
void echo(Destination& first, Destination& second, Layout layout,
          std::initializer_list<Value> values, Where where = Where::current());
// The same for a record that the caller composed.
void echo(Destination& first, Destination& second, std::string_view rec,
          Where where = Where::current());

class Console;
class ReportFile;
// The rows of a table that the program echoes, console first: `lines` holds
// records of `width` characters, each beginning with a blank and followed by
// CR LF, one after the other (the report file's own form of them, which it
// takes a run at a time, with no copy per row). The bytes and the failures
// are those of echo(con, report, row) of each record in turn, the report
// file's buffer written at the same row; but the rows reach the console a
// run at a time, up to the row at which the report file next writes, and the
// flags are looked at once, before them all (the caller computes nothing
// between the rows).
void echo_rows(Console& con, ReportFile& report, std::string_view lines, size_t width,
               Where where = Where::current());

// A write buffer of kSize bytes for a file descriptor, which writes the file
// in blocks that end at multiples of kSize bytes from where the buffer began
// (the start of a new or cut file): the page cache takes a write that
// starts and ends on such boundaries in large pieces, and one that straddles
// them in small ones, at a good deal more cost per byte. A put that ends
// before the next boundary is a copy; one that reaches it writes the file
// through the last boundary that it reaches and keeps the rest. So the file
// is written at the put that reaches a boundary, as far as that boundary.
//   a put of kSize - 3 bytes, then of 5 -> kSize bytes written at the second,
//                                          2 kept
//   then a flush()                      -> those 2 written, the next boundary
//                                          kSize - 2 bytes on
//   a put of 3 * kSize + 1 bytes        -> 3 * kSize written, 1 kept
// The memory is had as the puts need it: a page at the first put, the rest
// when that is full (mapped at once), so that a buffer that takes a few
// lines touches one page.
class WriteBuffer {
 public:
  static constexpr size_t kSize = 65536;
  WriteBuffer() = default;
  // Copies `bytes` in, or writes as above. false, with *err set, when a
  // write failed; what was in the buffer is dropped then.
  bool put(int fd, std::string_view bytes, int* err) {
    if (bytes.size() < limit() - used_) {  // the usual case: one copy, no write
      std::copy_n(bytes.data(), bytes.size(), data_.get() + used_);  // bytes may be {}
      used_ += bytes.size();
      return true;
    }
    return put_slowly(fd, bytes, {}, err);
  }
  // `bytes` and then CR LF as one piece.
  bool put_line(int fd, std::string_view bytes, int* err) {
    if (bytes.size() + 2 < limit() - used_) {
      char* to = data_.get() + used_;
      std::copy_n(bytes.data(), bytes.size(), to);
      to[bytes.size()] = '\r';
      to[bytes.size() + 1] = '\n';
      used_ += bytes.size() + 2;
      return true;
    }
    return put_slowly(fd, bytes, "\r\n", err);
  }
  // Writes what the buffer holds and empties it; false, with *err, on
  // failure. The next boundary stays where it was.
  bool flush(int fd, int* err);
  // Empty, with the next boundary kSize away (a file opened anew).
  void clear() {
    used_ = 0;
    room_ = kSize;
  }
  // put() of each `line` bytes of `lines` less its first byte, in turn (a
  // failed write drops the buffer, and the rows after it are still put, as
  // put() of each would); false, with *err, when a write failed.
  bool put_rows(int fd, std::string_view lines, size_t line, int* err);
  // How many lines (put_line) of `width` bytes go in before one writes.
  size_t lines_before_write(size_t width) const { return (room_ - used_ - 1) / (width + 2); }

 private:
  // How far a put copies without asking for more of the buffer.
  size_t limit() const { return std::min(room_, had_); }
  // The piece `first` + `second` reaches limit(): more memory, or a write.
  bool put_slowly(int fd, std::string_view first, std::string_view second, int* err);
  bool put_writing(int fd, std::string_view first, std::string_view second, int* err);
  void copy_in(std::string_view first, std::string_view second);
  std::unique_ptr<char[]> data_;
  size_t had_ = 0;       // the bytes of data_ that are had: 0, a page or kSize
  size_t used_ = 0;      // bytes in the buffer, below limit()
  size_t room_ = kSize;  // from the buffer's start to the next boundary, 1..kSize
};

// Where console bytes go. The real one writes the standard output.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // `first` and then `second`: a record's line movement and its text in one
  // call, which a buffered sink takes as two copies.
  virtual void write_pair(std::string_view first, std::string_view second) {
    write(first);
    write(second);
  }
  // Each `line` bytes of `lines` less its first byte, as write() of each in
  // turn: the console's rows without their carriage control.
  //   write_rows(" ab\r\n cd\r\n", 5) -> write("ab\r\n"), write("cd\r\n")
  virtual void write_rows(std::string_view lines, size_t line) {
    for (size_t i = 0; i < lines.size(); i += line) write(lines.substr(i + 1, line - 1));
  }
  virtual void flush() {}
  virtual bool is_terminal() const { return false; }
};

class Console : public Destination {
 public:
  explicit Console(ByteSink& sink) : sink_(&sink) {}
  // Ends a pending line with CR LF. Before every keyboard read, at the end.
  void end_line();
  bool pending() const { return pending_; }
  // Bytes that are not records (the stop notice, a line end of the typed echo).
  void raw(std::string_view bytes);
  // Terminal control (a screen clear): written only when the sink is a
  // terminal, never seen by the display's hooks (display.h), so a redirected
  // transcript holds exactly the bytes of the records.
  void control(std::string_view bytes);
  bool is_terminal() const { return sink_->is_terminal(); }
  void flush() { sink_->flush(); }
  // Back to the state at the start of a run (tests, in-process runs).
  void reset(ByteSink& sink);

 protected:
  // The carriage control's line movement, then the rest of the record.
  void write_record(std::string_view rec, Where where) override;

 private:
  void emit(std::string_view bytes);
  // Lines (records of `width` and CR LF, as echo_rows() takes them) as
  // write_record() of each record would show them, with no display.
  void write_rows(std::string_view lines, size_t width);
  friend void echo_rows(Console&, ReportFile&, std::string_view, size_t, Where);
  ByteSink* sink_;
  bool pending_ = false;
};

// Console bytes kept in memory: the console of tests and of in-process runs.
class StringSink : public ByteSink {
 public:
  void write(std::string_view b) override { bytes += b; }
  void flush() override { ++flushes; }
  bool is_terminal() const override { return terminal; }
  std::string bytes;
  bool terminal = false;  // what is_terminal() answers
  int flushes = 0;
};

// The console of the run, on the standard output.
Console& console();
// The standard output as a sink: buffered, write errors ignored (the console
// has no failure of its own; a closed or broken pipe must not end the run).
ByteSink& stdout_sink();

class ReportFile final : public Destination, public OpenFile {
 public:
  static constexpr size_t kBufferSize = WriteBuffer::kSize;
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile() override;

  // Opens `name` by the three tries (read-write, read-only, write-only),
  // creating it when missing, positioned at its start. Failure: F64nn OPEN(name).
  void open(const char* name, Where where = Where::current());
  // Flushes and closes; checks both. Failure: F6421/F6422 CLOSE(name).
  void close(Where where = Where::current());
  // Closes without raising (the end of a failed run): true when nothing failed.
  bool close_quietly() override;
  void close_checked() override { close(); }
  // Writes what the buffer holds: F6421/F6422 WRITE(name), named `where`.
  void flush_at_question(Where where) override;
  bool is_open() const { return fd_ >= 0; }
  // True when the open report file is the file open on fd (same_file).
  bool is_file(int fd) const { return fd_ >= 0 && same_file(fd_, fd); }

 protected:
  // Cuts the file at the first record (a read-only file fails here: F6421);
  // a failed buffer write is F6422 (full disk) or F6421, named WRITE(name).
  void write_record(std::string_view rec, Where where) override;

 private:
  bool flush_buffer(int* err);
  // Lines (records each followed by CR LF) as write_record() of each record
  // would write them, as long as at most the last of them writes the file.
  void write_lines(std::string_view lines, Where where);
  // Cuts the file at the first record; the failures of write_record().
  void start_record(Where where);
  // Records of `width` that write_record() takes without writing the file.
  size_t quiet_records(size_t width) const {
    return fd_ >= 0 && cut_ ? buf_.lines_before_write(width) : 0;
  }
  friend void echo_rows(Console&, ReportFile&, std::string_view, size_t, Where);
  int fd_ = -1;
  bool cut_ = false;
  std::string name_;
  WriteBuffer buf_;
};

}  // namespace textio

#endif  // TEXTIO_RECORD_H_
