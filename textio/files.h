// SPDX-License-Identifier: MIT
// Opening files the way the program names them: no access mode, three tries.
//
// An opening that names no access mode is tried for reading and writing, then
// for reading only, then for writing only; the code comes from the last try:
//   missing file or folder -> 6416, access refused -> 6414, no handle free ->
//   6417, exists -> 6415, invalid request -> 6412; anything else -> 6414.
// Every open file is known here, so that the end of a run can close them all.
#ifndef TEXTIO_FILES_H_
#define TEXTIO_FILES_H_

#include <string_view>

#include "textio/failure.h"

namespace textio {

// Writes all of `bytes` to fd, going on after interruptions and short writes;
// false, with *err set when err is given, when the system refuses. Safe in a
// signal handler.
bool write_all(int fd, std::string_view bytes, int* err = nullptr);
// The same for the three pieces one after the other, in one system call where
// the system takes them whole: the file gets the bytes that writing each in
// turn would give it, a short write included.
bool write_all(int fd, std::string_view first, std::string_view second, std::string_view third,
               int* err = nullptr);

enum class Create { kNo, kWhenMissing };

// Returns 0 and sets *fd, or the failure code. Nothing is written.
int open_file(const char* name, Create create, int* fd);
// Opens an existing file for reading only: a file that is only read is never
// opened for writing, so that a FIFO sees its end when its writer closes.
// The open does not wait (a FIFO without a writer opens at once; its reader
// waits for data, see FileSource) and is not the terminal's to control.
// Returns 0 and sets *fd, or the failure code of the one try.
int open_for_reading(const char* name, int* fd);

// True when the two descriptors are the same file (device and inode), under
// whatever names or links they were opened.
bool same_file(int a, int b);

// The failure code for an errno of a failed write or close: 6422 for a full
// disk (and any error that is not about permission), 6421 otherwise.
int write_error_code(int err);

// Files that the end of the run must close, in the order opened.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Closes without raising; false when a buffered write or the close failed.
  virtual bool close_quietly() = 0;
  // Closes and raises the failure its own close statement would (a file that
  // is only read loses nothing and closes quietly).
  virtual void close_checked() { close_quietly(); }
  // At every keyboard read: what a file that is written holds goes to the
  // system, so that a kill during the wait for the answer loses none of it;
  // raises the failure of its write.
  virtual void flush_at_question(Where /*where*/) {}
};
void register_open(OpenFile* f);
void unregister_open(OpenFile* f);
// flush_at_question() of every registered file.
void flush_at_question(Where where);
// Closes every registered file; false when one of them failed.
bool close_all_quietly();
// Closes every registered file, checked: the first failure is raised once all
// of them are closed.
void close_all_checked();

}  // namespace textio

#endif  // TEXTIO_FILES_H_
