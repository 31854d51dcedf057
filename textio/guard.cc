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

namespace {

// x^k in extended precision as 2^(k log2 |x|), negative for a negative x and
// an odd whole k.
long double raise(double x, double k, bool whole) {
  if (x == 0) return k == 0 ? 1.0L : 0.0L;
  long double r =
      std::exp2(static_cast<long double>(k) * std::log2(std::fabs(static_cast<long double>(x))));
  if (x < 0 && whole && std::fmod(k, 2.0) != 0) r = -r;
  return r;
}

}  // namespace

// No flag is read or cleared here: those instructions cost more than the
// power itself on some processors, and the power's own failures show in its
// value. A failure pending from before is still found by the next check.
double power(double x, double k, Where where) {
  if (x == 0 && k < 0) fail_power(kSing, where);
  const bool whole = k == std::floor(k) && std::fabs(k) < 0x1p64;
  if (x < 0 && !whole) fail_power(kDomain, where);
  // volatile keeps each value in memory, so that no long double is left in an
  // x87 register when a failure is raised.
  volatile long double r = raise(x, k, whole);
  volatile double d = static_cast<double>(r);
  const bool beyond_extended = std::isinf(r) && !std::isinf(x);
  const bool beyond_double = std::isinf(d) && !std::isinf(r);
  if (beyond_extended) fail_power(kPowerOverflow, where);
  if (beyond_double) fail_math(kOverflow, where);
  return d;
}

void fail_index(int64_t i, Where where) {
  if (i < -32768 || i > 32767) fail_check(kIntegerOverflow, where);
  fail_check(kSubscriptRange, where);
}

}  // namespace textio
