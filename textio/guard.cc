#include "textio/guard.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace textio {

void fpcheck(Where where) {
  int f = std::fetestexcept(kFpFailFlags);
  if (f == 0) return;
  if (f & FE_INVALID) fail_math(kInvalid, where);
  if (f & FE_DIVBYZERO) fail_math(kDivideByZero, where);
  fail_math(kOverflow, where);
}

int8_t narrow8(int32_t v, Where where) {
  if (v < std::numeric_limits<int8_t>::min() || v > std::numeric_limits<int8_t>::max()) {
    fail_check(kIntegerOverflow, where);
  }
  return static_cast<int8_t>(v);
}

// From the bits of the value: the cast changes the x87 control word twice
// (to round toward zero and back), which costs more than the rest of a
// plot's arithmetic on some processors.
int32_t truncate_fitting(long double v) {
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    uint64_t mantissa;  // the 64 bits, the leading one included
    uint16_t sign_exponent;
    std::memcpy(&mantissa, bytes, sizeof mantissa);
    std::memcpy(&sign_exponent, bytes + sizeof mantissa, sizeof sign_exponent);
    constexpr int kBias = 16383;
    constexpr int kLastBit = 63;
    // |v| = mantissa x 2^(e - 63), and e <= 31 for a value that fits.
    const int e = (sign_exponent & 0x7fff) - kBias;
    const int64_t magnitude = e < 0 ? 0 : static_cast<int64_t>(mantissa >> (kLastBit - e));
    return static_cast<int32_t>((sign_exponent & 0x8000) != 0 ? -magnitude : magnitude);
  } else {
    return static_cast<int32_t>(v);
  }
}

// The x87 register stack must be empty when a failure is raised: a call that
// never returns does not get its live long double values popped, and the
// leaked registers would spoil later arithmetic. So the long double values
// below are dead before any raise.
int32_t trunc32(long double v, Where where) {
  const bool fits = fits32(v);
  const int32_t r = fits ? truncate_fitting(v) : 0;
  if (!fits) fail_math(kInvalid, where);
  return r;
}

namespace {

// x^k in extended precision as 2^(k log2 |x|), negative for a negative x and
// an odd whole k; lg is log2 |x|.
long double raise(double x, double k, bool whole, long double lg) {
  if (x == 0) return k == 0 ? 1.0L : 0.0L;
  long double r = std::exp2(static_cast<long double>(k) * lg);
  if (x < 0 && whole && std::fmod(k, 2.0) != 0) r = -r;
  return r;
}

}  // namespace

long double log2_abs(double x) { return std::log2(std::fabs(static_cast<long double>(x))); }

double power(double x, double k, Where where) {
  return power_by_log(x, k, x == 0 ? 0.0L : log2_abs(x), where);
}

// No flag is read or cleared here: those instructions cost more than the
// power itself on some processors, and the power's own failures show in its
// value. A failure pending from before is still found by the next check.
double power_by_log(double x, double k, long double log2_abs_x, Where where) {
  if (x == 0 && k < 0) fail_power(kSing, where);
  const bool whole = k == std::floor(k) && std::fabs(k) < 0x1p64;
  if (x < 0 && !whole) fail_power(kDomain, where);
  // volatile keeps each value in memory, so that no long double is left in an
  // x87 register when a failure is raised.
  volatile long double r = raise(x, k, whole, log2_abs_x);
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
