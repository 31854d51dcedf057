// SPDX-License-Identifier: MIT
// Line sources for reading: the keyboard (standard input) and the point file.
//
// A source yields lines without their line ends. The keyboard takes LF or
// CR LF; a line whose last character is Ctrl-Z (byte 26), or the end of the
// stream (Ctrl-D at a terminal), is the end of the input. A file line's data
// ends at its first CR or LF (what stands between a CR and the next LF is
// ignored); a last line without its line end is a line; bytes 26 and 0 at the
// very end of the file are not data. Lines of any length are held whole.
// A read error of the system raises F6500 READ(name). Once the end is met,
// every later next_line is false. While the display is in graphics mode the
// keyboard's wait goes through the display's hooks (display.h). A signal that
// asks the run to end (interrupt.h) raises Interrupted from next_line, before
// the read or during its wait.
//   keyboard "5\r\n7"                 -> "5", "7", end
//   keyboard "y\n\x1a\r\nz\n"          -> "y", end
//   file     "1 2\r\n3 4\rxx\n5 6\x1a" -> "1 2", "3 4", "5 6", end
#ifndef TEXTIO_SOURCE_H_
#define TEXTIO_SOURCE_H_

#include <string>

#include "textio/failure.h"
#include "textio/files.h"

namespace textio {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The name that reports give: "CON" for the keyboard, the file's name.
  virtual const std::string& name() const = 0;
  // Called once at the start of every read statement (the keyboard ends the
  // pending console line and flushes the console).
  virtual void begin_read() {}
  // The next line; false at the end of the input (read_line).
  bool next_line(std::string& line, Where where = Where::current()) {
    return read_line(line, where);
  }
  // Room for the line that a read statement works on, kept with the source
  // so that each statement need not allocate its own (a point file's line is
  // longer than a short string holds).
  std::string& statement_line() { return statement_line_; }

 protected:
  // How each source yields its next line; `where` names the read statement.
  virtual bool read_line(std::string& line, Where where) = 0;

 private:
  std::string statement_line_;
};

class Keyboard : public LineSource {
 public:
  // Reads the given descriptor (the standard input for the run's keyboard).
  explicit Keyboard(int fd = 0);
  const std::string& name() const override { return name_; }
  void begin_read() override;
  // Back to the start state on another descriptor (tests, in-process runs):
  // nothing buffered, the end not met.
  void reset(int fd);

 protected:
  bool read_line(std::string& line, Where where) override;

 private:
  int fd_;
  std::string name_ = "CON";
  std::string buf_;     // bytes read and not yet taken
  size_t scanned_ = 0;  // the first bytes of buf_ that hold no LF
  bool eof_ = false;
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

 protected:
  bool read_line(std::string& line, Where where) override;

 private:
  bool fill(Where where);
  int fd_;
  bool regular_ = true;  // a regular file, which is read without a wait
  std::string name_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace textio

#endif  // TEXTIO_SOURCE_H_
