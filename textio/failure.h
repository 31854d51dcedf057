// SPDX-License-Identifier: MIT
// Failure reports: how a run ends when something goes wrong.
//
// Every failure is raised as a textio::Failure exception that carries the exact
// report bytes for the standard error and the exit status. textio::run() (run.h)
// catches it at the top, writes the report, closes the open files and ends the
// console line, so that nothing written before is lost. Code that wants to carry
// on after a floating-point failure runs a region with math_ok() instead.
//
// The report names the statement position: the module (the folder of the source
// file: trendln, inverse, grfxdrvr, ...) and the line in that file. Guarded
// operations take the caller's textio::Where as a default argument, so
// the position is that of the statement in our own source that was running.
// The module is the folder's name, so moving a file to another folder changes
// the bytes of the reports raised in it; moving a line changes its number.
#ifndef TEXTIO_FAILURE_H_
#define TEXTIO_FAILURE_H_

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace textio {

// Where a statement stands in our source: like std::source_location, which
// not every compiler's library has. As a default argument, current() gives the
// position of the call.
class Where {
 public:
  static constexpr Where current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return Where(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return static_cast<unsigned>(line_); }

 private:
  constexpr Where(const char* file, int line) : file_(file), line_(line) {}
  const char* file_;
  int line_;
};

// Failure codes (6000 plus a failure number), shown with an F in front.
enum Code : int {
  kSubscriptRange = 6096,   // "array subscript expression out of range"
  kIntegerOverflow = 6099,  // "INTEGER overflow"
  kIntegerInput = 6100,     // "INTEGER overflow on input"
  kInvalidInteger = 6101,   // "invalid INTEGER"
  kInvalidReal = 6103,      // "invalid REAL"
  kRealOverflow = 6104,     // "REAL math overflow"
  kShareMissing = 6412,     // "SHARE not installed"
  kAccessDenied = 6414,     // "access not allowed"
  kFileExists = 6415,       // "file already exists"
  kFileNotFound = 6416,     // "file not found"
  kTooManyFiles = 6417,     // "too many open files"
  kReadOnly = 6421,         // "file read-only or locked against writing"
  kNoSpace = 6422,          // "no space left on device"
  kNotReadable = 6500,      // "file not open for reading or file locked"
  kEndOfFile = 6501,        // "end of file encountered"
  kRepeatCount = 6502,      // "positive integer expected in repeat field"
  kMultipleRepeat = 6503,   // "multiple repeat field"
  kListNumber = 6504,       // "invalid number in list-directed input"
};

// The message of a failure code; "" for a number that is not a code.
std::string_view message(int code);

// The statement kinds that an F-code report names.
enum class Stmt { kOpen, kClose, kRead, kWrite, kCheck };

// Floating-point failures M61nn: nn and the exit status 128 + nn.
enum MathError : int { kInvalid = 1, kDivideByZero = 3, kOverflow = 4 };

// Power operation failures M620n.
enum PowerError : int { kDomain = 1, kSing = 2, kPowerOverflow = 3 };

class Failure : public std::exception {
 public:
  enum class Kind { kFile, kCheck, kMath, kPower, kStop };
  Failure(Kind kind, int code, int status, std::string report)
      : kind_(kind), code_(code), status_(status), report_(std::move(report)) {}
  Kind kind() const { return kind_; }
  // A failure of the arithmetic: a floating-point flag or the power function.
  bool arithmetic() const { return kind_ == Kind::kMath || kind_ == Kind::kPower; }
  // The F code, the M61nn / M620n number (6101, 6203, ...), or 0 for the stop.
  int code() const { return code_; }
  int status() const { return status_; }
  // The exact bytes for the standard error; empty for the plain stop.
  const std::string& report() const { return report_; }
  // A line for the standard error after the report, which tells the user more
  // than the report's fixed words can (where in a file, what helps); empty
  // when there is none. The report's own bytes stay as they are.
  const std::string& notice() const { return notice_; }
  void set_notice(std::string line) { notice_ = std::move(line); }
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  Kind kind_;
  int code_;
  int status_;
  std::string report_;
  std::string notice_;
};

// The code as its report shows it: "F6501", "M6104", "M6203"; "" for the stop.
std::string shown_code(const Failure& f);

// Every report names the position of the statement that raised it, its
// `where`, except after clear_position(): the end of the run control, after
// which no statement of ours runs and reports show no position.
void clear_position();
// Back to the start of a run (textio::run does this): reports show positions.
void reset_position();

// Raise the F-code report of `code` for a file statement (open, close, read,
// write) on `file`, or for a check (6096, 6099), which names no file.
//   fail(6103, Stmt::kRead, "TRENDLN.INP") ->
//   "\r\ntrendln(137) : run-time error F6103: READ(TRENDLN.INP)\r\n- invalid REAL\r\n"
//   status 1.
[[noreturn]] void fail(int code, Stmt stmt, std::string_view file, Where where = Where::current());
// fail() with a notice after the report (Failure::notice()).
[[noreturn]] void fail_with_notice(int code, Stmt stmt, std::string_view file, std::string notice,
                                   Where where = Where::current());
[[noreturn]] void fail_check(int code, Where where = Where::current());
//   fail_math(kInvalid) ->
//   "\r\ntrendln(12) : run-time error M6101: MATH\r\n- floating-point error: invalid\r\n"
//   status 129. The floating-point status flags are cleared.
[[noreturn]] void fail_math(int nn, Where where = Where::current());
//   fail_power(kPowerOverflow) ->
//   "\r\n...run-time error M6203: MATH\r\n- ** : OVERFLOW error\r\n", status 1.
[[noreturn]] void fail_power(int n, Where where = Where::current());

// The plain stop: ends a pending console line, writes "Stop - Program
// terminated." CR LF to the standard output and ends the run with status 0
// (the console line, still marked pending, is ended once more then).
[[noreturn]] void stop();

}  // namespace textio

#endif  // TEXTIO_FAILURE_H_
