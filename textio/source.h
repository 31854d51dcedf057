// SPDX-License-Identifier: MIT
// Line sources for reading: the keyboard (standard input) and the point file.
//
// A source yields lines without their line ends, a piece at a time: reading
// holds no more of a line than the source's buffer, so a line without end
// (a device, a file of blanks) costs time, never memory. The keyboard takes
// LF or CR LF; a line whose last character is Ctrl-Z (byte 26), or the end of
// the stream (Ctrl-D at a terminal), is the end of the input. A file line's
// data ends at its first CR or LF (what stands between a CR and the next LF
// is ignored); a last line without its line end is a line; bytes 26 and 0 at
// the very end of the file are not data. A read error of the system raises
// F6500 READ(name). Once the end is met, every later next_line is false.
// While the display is in graphics mode the keyboard's wait goes through the
// display's hooks (display.h). A signal that asks the run to end
// (interrupt.h) raises Interrupted from the keyboard's next_line, before the
// read or during its wait, and from any read of a file.
//   keyboard "5\r\n7"                 -> "5", "7", end
//   keyboard "y\n\x1a\r\nz\n"          -> "y", end
//   file     "1 2\r\n3 4\rxx\n5 6\x1a" -> "1 2", "3 4", "5 6", end
// The keyboard looks ahead up to kLookAhead bytes for a line's end, so a line
// of that length or less is known whole before any of it is taken (its
// Ctrl-Z end as well); of a longer line the Ctrl-Z end is found when the
// reading reaches it, and ends the line there.
#ifndef TEXTIO_SOURCE_H_
#define TEXTIO_SOURCE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/failure.h"
#include "textio/files.h"

namespace textio {

// Where a value stood that a read rejected: the line (from 1), the column
// (a byte count from 0) and the value's first bytes.
struct ValuePlace {
  int64_t line = 0;
  size_t column = 0;
  std::string text;  // at most kShownValue bytes of it
  size_t size = 0;   // the whole value's size, as far as it was read
};
constexpr size_t kShownValue = 40;

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The name that reports give: "CON" for the keyboard, the file's name.
  virtual const std::string& name() const = 0;
  // Called once at the start of every read statement, which `where` names
  // (the keyboard ends the pending console line and writes what the open
  // files hold).
  virtual void begin_read(Where /*where*/) {}

  // Moves to the start of the next line, passing over what is left of the
  // current one; false at the end of the input.
  bool next_line(Where where = Where::current()) {
    if (!start_line(where)) return false;
    ++line_;
    column_ = 0;
    return true;
  }
  // The next bytes of the current line that are not taken yet, at least
  // one; empty once the line's data has ended (and before the first line).
  std::string_view more(Where where = Where::current()) { return data(where); }
  // Takes the first n bytes of what more() gave; the rest of that piece
  // stays valid until the next more() or next_line().
  void take(size_t n) {
    column_ += n;
    consume(n);
  }
  // The next line whole (tests and tools; a line is held whole here).
  bool next_line(std::string& line, Where where = Where::current());

  // The current line's number, from 1 (0 before the first), and how many of
  // its bytes are taken.
  int64_t line_number() const { return line_; }
  size_t column() const { return column_; }

  // The value that the last rejected read stopped at (reader.h notes it).
  const ValuePlace& rejected_value() const { return rejected_; }
  void note_rejected_value(ValuePlace place) { rejected_ = std::move(place); }

 protected:
  // How each source moves to its next line, yields its bytes and takes
  // them; `where` names the read statement.
  virtual bool start_line(Where where) = 0;
  virtual std::string_view data(Where where) = 0;
  virtual void consume(size_t n) = 0;

 private:
  int64_t line_ = 0;
  size_t column_ = 0;
  ValuePlace rejected_;
};

// A source over whole lines that a subclass hands over one by one (tests,
// sources made in memory).
class WholeLineSource : public LineSource {
 protected:
  // The next line; false at the end of the input.
  virtual bool read_line(std::string& line, Where where) = 0;

 private:
  bool start_line(Where where) override {
    pos_ = 0;
    have_ = read_line(line_, where);
    if (!have_) line_.clear();
    return have_;
  }
  std::string_view data(Where) override { return std::string_view(line_).substr(pos_); }
  void consume(size_t n) override { pos_ += n; }
  std::string line_;
  size_t pos_ = 0;
  bool have_ = false;
};

class Keyboard : public LineSource {
 public:
  static constexpr size_t kLookAhead = 65536;
  // Reads the given descriptor (the standard input for the run's keyboard).
  explicit Keyboard(int fd = 0);
  const std::string& name() const override { return name_; }
  void begin_read(Where where = Where::current()) override;
  // Back to the start state on another descriptor (tests, in-process runs):
  // nothing buffered, the end not met.
  void reset(int fd);

 protected:
  bool start_line(Where where) override;
  std::string_view data(Where where) override;
  void consume(size_t n) override { pos_ += n; }

 private:
  enum class Got { kBytes, kEnd, kWindow };
  // Reads more of the stream after what is buffered, waiting as the
  // keyboard waits.
  Got read_more(Where where);
  // The end of the line that begins at pos_, when it is buffered: sets
  // data_end_ and next_ and returns true.
  bool find_line_end();
  // The current line, its end known, ends in Ctrl-Z.
  bool ends_in_ctrl_z() const;
  int fd_;
  std::string name_ = "CON";
  std::string buf_;          // bytes read; those before pos_ are taken
  size_t pos_ = 0;           // the next byte of the current line
  size_t scan_from_ = 0;     // the bytes before it, from pos_, hold no LF
  bool known_ = false;       // the current line's end is buffered
  size_t data_end_ = 0;      // known_: where the line's data ends
  size_t next_ = 0;          // known_: where the next line begins
  bool in_line_ = false;     // a line is current
  bool stream_end_ = false;  // the stream has no more bytes
  bool eof_ = false;         // the end of the input was met
};

// The run's keyboard, on the standard input.
Keyboard& keyboard();

class FileSource final : public LineSource, public OpenFile {
 public:
  static constexpr size_t kBufferSize = 1024;
  // Takes over an open descriptor (from open_file) and its name.
  FileSource(int fd, std::string name);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;
  const std::string& name() const override { return name_; }
  // Closes the descriptor (once; later calls do nothing). A failed close of a
  // file that is only read loses nothing, so it raises nothing.
  void close();
  bool close_quietly() override;

  // The first bytes that a CR left out of a line's data, other than CRs,
  // blanks and tabs (a file whose lines end in a CR alone loses all but its
  // first line so): where they began, line 0 while there were none.
  const ValuePlace& ignored_after_cr() const { return ignored_; }

  // A tool's bound on a line: reading a line's data beyond `bytes` raises
  // LineTooLong (0: no bound, as for the program, which reads any line).
  struct LineTooLong {
    int64_t line;
  };
  void set_line_limit(uint64_t bytes) { line_limit_ = bytes; }

 protected:
  bool start_line(Where where) override;
  std::string_view data(Where where) override;
  void consume(size_t n) override;

 private:
  enum class State { kNone, kIn, kAfterCr };
  bool fill(Where where);
  // Passes over the bytes after a CR up to the next LF.
  void skip_after_cr(Where where);
  int fd_;
  std::string name_;
  bool regular_ = true;  // a regular file, which is read without a wait
  char buf_[kBufferSize];
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;  // the file has no more bytes
  State state_ = State::kNone;
  bool line_hit_end_ = false;  // the current line was ended by the file's end
  // A run of bytes 0 and 26 met at the end of what was read: data, unless
  // the file ends after it. Its first kHeld bytes are kept; the rest of it
  // (only ever part of a value far too long to read) is given as NULs.
  static constexpr size_t kHeld = 512;
  std::string held_;
  uint64_t held_count_ = 0;  // bytes in the run
  uint64_t held_given_ = 0;  // of them taken, once the run is data
  bool held_is_data_ = false;
  ValuePlace ignored_;
  uint64_t line_limit_ = 0;
  bool priming_ = false;  // start_line() is looking at the new line
};

}  // namespace textio

#endif  // TEXTIO_SOURCE_H_
