#include "textio/guard.h"

#include <cmath>
#include <limits>

namespace textio {

void fpcheck(Where where) {
  int f = std::fetestexcept(kFpFailFlags);
  if (f == 0) return;
  if (f & FE_INVALID) fail_math(kInvalid, where);
  if (f & FE_DIVBYZERO) fail_math(kDivideByZero, where);
  fail_math(kOverflow, where);
}

int32_t add(int32_t a, int32_t b, Where where) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) fail_check(kIntegerOverflow, where);
  return r;
}

int32_t sub(int32_t a, int32_t b, Where where) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) fail_check(kIntegerOverflow, where);
  return r;
}

int32_t mul(int32_t a, int32_t b, Where where) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) fail_check(kIntegerOverflow, where);
  return r;
}

int8_t narrow8(int32_t v, Where where) {
  if (v < std::numeric_limits<int8_t>::min() || v > std::numeric_limits<int8_t>::max()) {
    fail_check(kIntegerOverflow, where);
  }
  return static_cast<int8_t>(v);
}

bool fits32(long double v) {
  // Truncation toward zero keeps values in (-2^31 - 1, 2^31); NaN compares false.
  return v > -2147483649.0L && v < 2147483648.0L;
}

// The x87 register stack must be empty when a failure is raised: a call that
// never returns does not get its live long double values popped, and the
// leaked registers would spoil later arithmetic. So the long double values
// below are dead before any raise.
int32_t trunc32(long double v, Where where) {
  const bool fits = fits32(v);
  const int32_t r = fits ? static_cast<int32_t>(v) : 0;
  if (!fits) fail_math(kInvalid, where);
  return r;
}

double power(double x, double k, Where where) {
  fpcheck(where);
  if (x == 0 && k < 0) fail_power(kSing, where);
  // volatile keeps the compiler from moving the arithmetic across the flag
  // calls, which it would otherwise treat as unrelated.
  volatile long double r = std::pow(static_cast<long double>(x), static_cast<long double>(k));
  const bool overflow = std::isinf(r) && !std::isinf(x);
  const bool domain = std::isnan(r) && !std::isnan(x) && !std::isnan(k);
  // Underflow and inexact of the power function itself are no failure; an
  // overflow in the store to double is, and is raised with the statement.
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double d = 0;
  if (!overflow && !domain) d = static_cast<double>(r);
  if (overflow) fail_power(kPowerOverflow, where);
  if (domain) fail_power(kDomain, where);
  fpcheck(where);
  return d;
}

void check_index(int64_t i, int64_t lo, int64_t hi, Where where) {
  if (i < -32768 || i > 32767) fail_check(kIntegerOverflow, where);
  if (i < lo || i > hi) fail_check(kSubscriptRange, where);
  fpcheck(where);
}

}  // namespace textio
