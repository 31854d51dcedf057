// SPDX-License-Identifier: MIT
// Writing the point file so that it is never half written, through whatever
// the output's name stands for:
//   a missing name, or a regular file (with kYes)  -> the text goes to a
//       temporary file in the same folder, which is renamed into place only
//       when all of it is on disk; a replaced file keeps its mode and, where
//       the user may, its owner and group
//   a symbolic link                                -> the same, for the file
//       the link leads to (in that file's folder); the link stays a link
//   a device, a FIFO, "-" or /dev/stdout           -> written directly, never
//       replaced (no --force needed: nothing is replaced)
//   a folder                                       -> refused, with or
//       without --force
// An existing regular file is replaced only when asked. A SIGINT, SIGTERM or
// SIGHUP while the temporary file exists removes it, then ends the program by
// that signal.
//
// OutputFile does the same for a text written a piece at a time: the pieces
// go to the temporary file (or straight to the device or stream) as they
// come, and commit() puts the file in place. Dropped uncommitted, it leaves
// no file behind.
#ifndef DATAPREP_OUTPUT_H_
#define DATAPREP_OUTPUT_H_

#include <memory>
#include <string>
#include <string_view>

namespace dataprep {

enum class Replace { kNo, kYes };

// True when `path` names the standard output ("-", /dev/stdout, /dev/fd/1),
// which then holds the points and nothing else.
bool names_standard_output(const std::string& path);

// True when `path` exists (as anything, also a dangling link).
bool exists(const std::string& path);

// Why `path` cannot be written with `replace`, or "" when it can:
//   "out exists; --force replaces it"
//   "adir is a folder; --force does not replace a folder: name the point file
//    to write, such as adir/TRENDLN.INP"
std::string output_problem(const std::string& path, Replace replace);

// True when `path` holds `text`; false with *error (output_problem's, or
// what the system refused), and then no file is left behind.
bool write_file(const std::string& path, std::string_view text, Replace replace,
                std::string* error);

class OutputFile {
 public:
  // Opens the temporary file, or the device or stream; what fails is told
  // by commit().
  OutputFile(const std::string& path, Replace replace);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  // True when `path` holds all that was written; false with *error
  // (output_problem's, or what the system refused), and then no file is
  // left behind.
  bool commit(std::string* error);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dataprep

#endif  // DATAPREP_OUTPUT_H_
