// SPDX-License-Identifier: MIT
// Guarded arithmetic and storage: the checks that turn a slip into a report.
//
// - 32-bit integer operations raise F6099 "INTEGER overflow" when the result
//   does not fit:   add(2147483647, 1) -> F6099;  add(2, 3) -> 5.
// - Array indexes are checked against the declared bounds (arrays are indexed
//   from their lower bound, usually 1). An index beyond the 16-bit range is an
//   overflow first:  Array<double,1,1000> x;  x(1001) -> F6096;  x(70000) -> F6099.
// - Floating-point failures are found by testing the status flags at statement
//   boundaries: fpcheck() raises M6101 invalid, M6103 divide by 0 or M6104
//   overflow, in that order of precedence, for a flag that is set; underflow and
//   inexact pass. Every record written and every read runs fpcheck() too, so a
//   failure never reaches the console or the report file unreported.
// - power(x, k) is the general real power function, computed in extended
//   precision as 2^(k log2 |x|) and stored as double, the exponent a real:
//   power(-2, 3) -> -8, power(0, 1) -> 0, power(0, 0) -> 1, power(3, 2) -> 9.
//   A negative x with a k that is not whole -> M6201 (DOMAIN); 0 to a negative
//   k -> M6202 (SING).
//   A result beyond the extended range raises M6203 (OVERFLOW); one beyond the
//   double range but within the extended one raises M6104 when stored.
//   whole_powers_by_log gives many whole powers of one x at once.
// - math_ok(f) runs f and returns false, with the flags cleared, when f raised a
//   floating-point or power failure; other failures pass through.
#ifndef TEXTIO_GUARD_H_
#define TEXTIO_GUARD_H_

#include <array>
#include <cfenv>
#include <cstdint>
#include <limits>

#include "textio/failure.h"

namespace textio {

// Within an expression the program's arithmetic is carried in long double,
// which must be the x87 80-bit extended format (a 64-bit significand): the
// stored results, the power's 2^(k log2 |x|) and so every byte of the reports
// depend on it. A build for another processor stops here.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format");

// The extended type of that arithmetic.
using Ext = long double;

constexpr int kFpFailFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The floating-point status flags raised so far, of both the x87 and the SSE
// unit: std::fetestexcept(FE_ALL_EXCEPT), read inline. fpcheck() runs after
// nearly every statement of the arithmetic; inline, it saves the library's
// call around the two reads. The reads themselves stay dear (each waits for
// the unit's arithmetic before it), so a hot loop reads the flags once for
// many statements where it can (inverse::reduce). The "memory" clobber keeps
// the read after every store that stands before it.
inline int fpflags() {
#if defined(__x86_64__)
  uint16_t status;
  uint32_t mxcsr;
  asm volatile("fnstsw %0\n\tstmxcsr %1" : "=a"(status), "=m"(mxcsr) : : "memory");
  return (status | static_cast<int>(mxcsr)) & FE_ALL_EXCEPT;
#else
  return std::fetestexcept(FE_ALL_EXCEPT);
#endif
}

// Raises the failure of the failure flags in `flags`, which holds one or
// more of them: M6101 invalid before M6103 divide by 0 before M6104 overflow.
[[noreturn, gnu::cold]] void fail_flags(int flags, Where where);

// Inline, with the failure out of line: it runs after nearly every statement.
inline void fpcheck(Where where = Where::current()) {
  const int failed = fpflags() & kFpFailFlags;
  if (failed != 0) [[unlikely]]
    fail_flags(failed, where);
}

// Clears the floating-point status flags (of both the x87 and SSE units).
inline void fpclear() { std::feclearexcept(FE_ALL_EXCEPT); }

// Saves the floating-point status flags (both units) and puts them back when
// it goes: for work whose flags are its own, such as a conversion or a solve
// that may overflow on the way to finding that it has no answer, and must
// not show as a failure of the program's statements.
class KeepFlags {
 public:
  KeepFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeepFlags() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetexceptflag(&saved_, FE_ALL_EXCEPT);
  }
  KeepFlags(const KeepFlags&) = delete;
  KeepFlags& operator=(const KeepFlags&) = delete;

 private:
  std::fexcept_t saved_{};
};

// Stores a result computed in extended precision: to = value rounded to
// double. A failure of the expression (invalid, divide by 0, overflow, also
// the overflow of the store) is raised as the failure of this statement.
inline void store(double& to, long double value, Where where = Where::current()) {
  to = static_cast<double>(value);
#if defined(__x86_64__)
  // The flag read depends on nothing but memory, so a `to` held in a
  // register could be rounded after it: taking it here keeps the rounding,
  // and its overflow, before the read.
  asm volatile("" : : "xm"(to));
#endif
  fpcheck(where);
}

// Inline: loops over terms and points count with them.
inline int32_t add(int32_t a, int32_t b, Where where = Where::current()) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    fail_check(kIntegerOverflow, where);
  return r;
}
inline int32_t sub(int32_t a, int32_t b, Where where = Where::current()) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    fail_check(kIntegerOverflow, where);
  return r;
}
inline int32_t mul(int32_t a, int32_t b, Where where = Where::current()) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) [[unlikely]]
    fail_check(kIntegerOverflow, where);
  return r;
}
// Narrows to 8 bits: a value outside -128..127 raises F6099.
int8_t narrow8(int32_t v, Where where = Where::current());
// Truncates toward zero; a value that is not within the 32-bit range (or NaN)
// is an invalid operation, M6101.
int32_t trunc32(long double v, Where where = Where::current());
// The same conversion as a question: false when v has no 32-bit truncation.
inline bool fits32(long double v) {
  // Truncation toward zero keeps values in (-2^31 - 1, 2^31); NaN compares false.
  return v > -2147483649.0L && v < 2147483648.0L;
}
// The truncation of a v that fits32(), with no failure and no change of the
// floating-point state: the value of static_cast<int32_t>(v). Inline, so that
// v need not be passed through memory (a call passes a long double on the
// stack, where the load waits for the store).
//
// By way of doubles, whose truncation takes no change of the floating-point
// state: the cast of a long double changes the x87 control word twice (to
// round toward zero and back), which costs more than the rest of a plot's
// arithmetic on some processors. hi is v rounded to double and lo what is
// left over (exact); hi's truncation is v's but where hi is a whole number
// that lo takes back across it.
inline int32_t truncate_fitting(long double v) {
  const double hi = static_cast<double>(v);
  const double lo = static_cast<double>(v - hi);
  int64_t t = static_cast<int64_t>(hi);  // hi may round up to 2^31
  if (static_cast<double>(t) == hi) {
    if (hi > 0 && lo < 0) --t;
    if (hi < 0 && lo > 0) ++t;
  }
  return static_cast<int32_t>(t);
}

double power(double x, double k, Where where = Where::current());
// The same power from log2 |x|, as log2_abs(x) gives it, for a caller that
// raises one x to many powers: power_by_log(x, k, log2_abs(x)) has the bits
// of power(x, k), failures included. x may be 0 (its log is not used then).
long double log2_abs(double x);
double power_by_log(double x, double k, const long double& log2_abs_x,
                    Where where = Where::current());
// The powers of one x for the whole exponents first..last (1 <= first <=
// last), as far as they are sure not to fail: r[k - first] gets the bits of
// power_by_log(x, k, log2_abs_x) for each k from first up to the k returned,
// which is the first power not computed (last + 1 when all were). A power
// whose result may come near the double range (2^1023 or more), and every
// power of an x that is not finite, ends the batch, to be taken by
// power_by_log. The powers raise no flag but inexact and underflow.
//   x 2, first 1, last 3 -> r {2, 4, 8}, 4;  x 1e300, first 1, last 5 -> r {1e300}, 2
int32_t whole_powers_by_log(double x, const long double& log2_abs_x, int32_t first, int32_t last,
                            double* r);

// Checks an index: beyond -32768..32767 -> F6099, outside lo..hi -> F6096.
// Inline: every array access of the program goes through it.
[[noreturn]] void fail_index(int64_t i, Where where);
inline void check_index(int64_t i, int64_t lo, int64_t hi, Where where) {
  if (i < lo || i > hi) [[unlikely]]
    fail_index(i, where);
}

template <class F>
bool math_ok(F&& f) {
  try {
    f();
    fpcheck();
    return true;
  } catch (const Failure& e) {
    if (!e.arithmetic()) throw;
    fpclear();
    return false;
  }
}

// A one-dimensional array with declared bounds Lo..Hi.
template <class T, int Lo, int Hi>
class Array {
 public:
  static constexpr int kLo = Lo, kHi = Hi;
  T& operator()(int64_t i, Where where = Where::current()) {
    check_index(i, Lo, Hi, where);
    return v_[static_cast<size_t>(i - Lo)];
  }
  const T& operator()(int64_t i, Where where = Where::current()) const {
    check_index(i, Lo, Hi, where);
    return v_[static_cast<size_t>(i - Lo)];
  }
  void fill(const T& t) { v_.fill(t); }
  const T* data() const { return v_.data(); }

 private:
  std::array<T, Hi - Lo + 1> v_{};
};

// A two-dimensional array indexed (row, column) from 1, stored column by column.
template <class T, int Rows, int Cols>
class Matrix {
 public:
  static constexpr int kRows = Rows, kCols = Cols;
  T& operator()(int64_t i, int64_t j, Where where = Where::current()) {
    check_index(i, 1, Rows, where);
    check_index(j, 1, Cols, where);
    return v_[static_cast<size_t>((j - 1) * Rows + (i - 1))];
  }
  const T& operator()(int64_t i, int64_t j, Where where = Where::current()) const {
    check_index(i, 1, Rows, where);
    check_index(j, 1, Cols, where);
    return v_[static_cast<size_t>((j - 1) * Rows + (i - 1))];
  }
  void fill(const T& t) { v_.fill(t); }
  // The elements column by column, unchecked: (i, j) is data()[(j - 1) * Rows + i - 1].
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  std::array<T, static_cast<size_t>(Rows) * Cols> v_{};
};

}  // namespace textio

#endif  // TEXTIO_GUARD_H_
