// SPDX-License-Identifier: MIT
#include "textio/failure.h"

#include <cfenv>
#include <string>

#include "textio/record.h"

namespace textio {
namespace {

// After the run control's end no statement of ours runs: reports show no position.
bool g_ended = false;

// The module of a source file is the folder it lies in: a file moved to
// another folder changes the report bytes of its statements.
std::string module_of(const char* file) {
  // Keeps only the last folder of the path: "src/inverse/a.cc" gives "inverse", "inverse/a.cc"
  // gives the same, and a bare "a.cc" gives "main".
  std::string_view f(file);
  size_t slash = f.rfind('/');
  if (slash == std::string_view::npos) return "main";
  std::string_view dir = f.substr(0, slash);
  size_t prev = dir.rfind('/');
  return std::string(prev == std::string_view::npos ? dir : dir.substr(prev + 1));
}

// The file statements end in an open parenthesis, which file_failure() closes after the file name.
// The check has none, so a new kind must agree with the test there.
std::string_view stmt_name(Stmt s) {
  switch (s) {
    case Stmt::kOpen:
      return ": OPEN(";
    case Stmt::kClose:
      return ": CLOSE(";
    case Stmt::kRead:
      return ": READ(";
    case Stmt::kWrite:
      return ": WRITE(";
    case Stmt::kCheck:
      return ": $DEBUG";
  }
  return "";
}

// CR LF and the statement position, the start of every report.
std::string report_head(Where where) {
  std::string r = "\r\n";
  // With no position the report starts straight at "run-time error" after the CR LF, without the "
  // : " separator.
  if (!g_ended && where.line() != 0) {
    r += module_of(where.file_name()) + "(" + std::to_string(where.line()) + ") : ";
  }
  r += "run-time error ";
  return r;
}

std::string four_digits(int code) {
  std::string s = std::to_string(code);
  // The size is tested before subtracting because it is unsigned: 4 minus a larger size would wrap
  // to a huge count of zeros. 42 becomes "0042"; five digits stay whole.
  return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

}  // namespace

// An unknown code is not an error here: file_failure() then still builds its report, with nothing
// after the "- ".
std::string_view message(int code) {
  switch (code) {
    case kSubscriptRange:
      return "array subscript expression out of range";
    case kIntegerOverflow:
      return "INTEGER overflow";
    case kIntegerInput:
      return "INTEGER overflow on input";
    case kInvalidInteger:
      return "invalid INTEGER";
    case kInvalidReal:
      return "invalid REAL";
    case kRealOverflow:
      return "REAL math overflow";
    case kShareMissing:
      return "SHARE not installed";
    case kAccessDenied:
      return "access not allowed";
    case kFileExists:
      return "file already exists";
    case kFileNotFound:
      return "file not found";
    case kTooManyFiles:
      return "too many open files";
    case kReadOnly:
      return "file read-only or locked against writing";
    case kNoSpace:
      return "no space left on device";
    case kNotReadable:
      return "file not open for reading or file locked";
    case kEndOfFile:
      return "end of file encountered";
    case kRepeatCount:
      return "positive integer expected in repeat field";
    case kMultipleRepeat:
      return "multiple repeat field";
    case kListNumber:
      return "invalid number in list-directed input";
  }
  return "";
}

std::string shown_code(const Failure& f) {
  // The stop goes first, since its code 0 would otherwise come out as "F0000".
  if (f.kind() == Failure::Kind::kStop) return "";
  // The letter is needed to tell codes apart: 6104 is "F6104" for kRealOverflow but "M6104" for a
  // floating-point overflow.
  std::string code(1, f.arithmetic() ? 'M' : 'F');
  code += four_digits(f.code());
  return code;
}

// The flag is read while a report is being built, so a Failure raised earlier keeps the position
// already in its text.
void clear_position() { g_ended = true; }

void reset_position() { g_ended = false; }

namespace {

Failure file_failure(int code, Stmt stmt, std::string_view file, Where where,
                     std::string notice = {}) {
  std::string r = report_head(where) + "F" + four_digits(code) + std::string(stmt_name(stmt));
  // A check's head ends at "$DEBUG", so its empty file name is never used: code 6096 gives "F6096:
  // $DEBUG".
  if (stmt != Stmt::kCheck) r += std::string(file) + ")";
  r += "\r\n- " + std::string(message(code)) + "\r\n";
  Failure f(stmt == Stmt::kCheck ? Failure::Kind::kCheck : Failure::Kind::kFile, code, 1,
            std::move(r));
  // The notice travels beside the report, not in it, so the report's bytes are the same with or
  // without one.
  f.set_notice(std::move(notice));
  return f;
}

}  // namespace

void fail(int code, Stmt stmt, std::string_view file, Where where) {
  throw file_failure(code, stmt, file, where);
}

void fail_with_notice(int code, Stmt stmt, std::string_view file, std::string notice, Where where) {
  throw file_failure(code, stmt, file, where, std::move(notice));
}

// Hands `where` on explicitly; the default argument of fail() would name this line instead of the
// caller's.
void fail_check(int code, Where where) { fail(code, Stmt::kCheck, {}, where); }

void fail_math(int nn, Where where) {
  static constexpr std::string_view kTexts[] = {"",
                                                "invalid",
                                                "denormal",
                                                "divide by 0",
                                                "overflow",
                                                "underflow",
                                                "inexact",
                                                "unemulated",
                                                "square root",
                                                "",
                                                "stack overflow",
                                                "stack underflow"};
  // The floating-point flags are sticky: left set, they would make a later test of them see this
  // failure again.
  std::feclearexcept(FE_ALL_EXCEPT);
  // Entry nn of the table is the text for M61nn; numbers outside 1 to 11 get an empty text instead
  // of reading past the array.
  std::string_view text = nn > 0 && nn < 12 ? kTexts[nn] : "";
  // The padding keeps the printed number equal to the stored code: 4 gives "M6104" and 6104 with
  // status 132, 10 gives "M6110" and 6110.
  std::string r = report_head(where) + "M61" + (nn < 10 ? "0" : "") + std::to_string(nn) +
                  ": MATH\r\n- floating-point error: " + std::string(text) + "\r\n";
  throw Failure(Failure::Kind::kMath, 6100 + nn, 128 + nn, std::move(r));
}

void fail_power(int n, Where where) {
  static constexpr std::string_view kTexts[] = {"", ": DOMAIN error", ": SING error",
                                                ": OVERFLOW error"};
  std::feclearexcept(FE_ALL_EXCEPT);
  // The digit is appended without padding, so text and code 6200 + n agree only for a single
  // digit. The table's texts bring their own colon: 2 gives "- ** : SING error".
  std::string r = report_head(where) + "M620" + std::to_string(n) + ": MATH\r\n- ** " +
                  std::string(n > 0 && n < 4 ? kTexts[n] : "") + "\r\n";
  throw Failure(Failure::Kind::kPower, 6200 + n, 1, std::move(r));
}

void stop() {
  Console& con = console();
  // Ends an unfinished line first, so that the stop message starts on a line of its own.
  if (con.pending()) con.raw("\r\n");
  con.raw("Stop - Program terminated.\r\n");
  // Leaves through the same exception as a failure, so the callers' frames unwind normally; kind
  // kStop, status 0 and the empty report mark it as a regular end.
  throw Failure(Failure::Kind::kStop, 0, 0, "");
}

}  // namespace textio
