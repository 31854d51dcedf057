// SPDX-License-Identifier: MIT
#include "textio/guard.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace textio {

void fail_flags(int flags, Where where) {
  if (flags & FE_INVALID) fail_math(kInvalid, where);
  if (flags & FE_DIVBYZERO) fail_math(kDivideByZero, where);
  fail_math(kOverflow, where);
}

int8_t narrow8(int32_t v, Where where) {
  if (v < std::numeric_limits<int8_t>::min() || v > std::numeric_limits<int8_t>::max()) {
    fail_check(kIntegerOverflow, where);
  }
  return static_cast<int8_t>(v);
}

int32_t trunc32(long double v, Where where) {
  const bool fits = fits32(v);
  const int32_t r = fits ? truncate_fitting(v) : 0;
  if (!fits) fail_math(kInvalid, where);
  return r;
}

namespace {

// 2^a as the C library's exp2l computes it on the x87 unit for a finite a
// with |a| >= 2^-65 (the other arguments go to the library): the same
// instructions, so the same bits, but inline, where a call would pass the
// argument and the result through memory and the loads would wait for the
// stores. The bytes are, in Intel's operand order: fld st(0); frndint;
// fsub st(1), st(0) (the fraction a - n); fxch; f2xm1; fld1; faddp; fscale
// (by n); fstp st(1). They need two more stack places, hence the clobbers.
// exp2_sequence is the sequence alone, for an a known to be finite with
// |a| >= 2^-65; exp2_x87 takes any a.
long double exp2_sequence(long double a) {
#if defined(__x86_64__) || defined(__i386__)
  long double r;
  asm(".byte 0xd9, 0xc0, 0xd9, 0xfc, 0xdc, 0xe9, 0xd9, 0xc9, 0xd9, 0xf0, 0xd9, 0xe8, 0xde, 0xc1, "
      "0xd9, 0xfd, 0xdd, 0xd9"
      : "=t"(r)
      : "0"(a)
      : "st(1)", "st(2)");
  return r;
#else
  return std::exp2(a);
#endif
}

long double exp2_x87(long double a) {
  if (std::isfinite(a) && std::fabs(a) >= 0x1p-65L) return exp2_sequence(a);
  return std::exp2(a);
}

// x^k in extended precision as 2^(k log2 |x|), negative for a negative x and
// an odd whole k; lg is log2 |x|.
long double raise(double x, double k, bool whole, long double lg) {
  if (x == 0) return k == 0 ? 1.0L : 0.0L;
  long double r = exp2_x87(static_cast<long double>(k) * lg);
  if (x < 0 && whole && std::fmod(k, 2.0) != 0) r = -r;
  return r;
}

// The power stored as double and what went wrong. Out of line and with no
// long double in its result, so that none is left in an x87 register when
// the caller raises the failure (a call that never returns does not get its
// live extended values popped).
struct Raised {
  double d;
  bool beyond_extended, beyond_double;
};

[[gnu::noinline]] Raised raise_checked(double x, double k, bool whole, const long double& lg) {
  const long double r = raise(x, k, whole, lg);
  const double d = static_cast<double>(r);
  return {d, std::isinf(r) && !std::isinf(x), std::isinf(d) && !std::isinf(r)};
}

}  // namespace

long double log2_abs(double x) { return std::log2(std::fabs(static_cast<long double>(x))); }

double power(double x, double k, Where where) {
  return power_by_log(x, k, x == 0 ? 0.0L : log2_abs(x), where);
}

// No flag is read or cleared here: those instructions cost more than the
// power itself on some processors, and the power's own failures show in its
// value. A failure pending from before is still found by the next check.
double power_by_log(double x, double k, const long double& log2_abs_x, Where where) {
  if (x == 0 && k < 0) fail_power(kSing, where);
  const bool whole = k == std::floor(k) && std::fabs(k) < 0x1p64;
  if (x < 0 && !whole) fail_power(kDomain, where);
  const Raised r = raise_checked(x, k, whole, log2_abs_x);
  if (r.beyond_extended) fail_power(kPowerOverflow, where);
  if (r.beyond_double) fail_math(kOverflow, where);
  return r.d;
}

// Below this log the power is finite as a double: 2^a rounds to at most
// 2^1023.5 or so when a <= 1023, under the largest double (about 2^1024).
constexpr long double kSurePowerLog = 1023;

// The loop of raise() for whole k >= 1 with the x87 sequence inline, where
// one call per power passed log2 |x| and the result through memory (an x87
// value loaded right after its store waits for it, tens of cycles a power)
// and checked each result for the failures that the bound rules out here.
// The loop calls nothing, so that lg and k stay in registers: the cases
// that exp2_x87 gives to the library are settled before it.
int32_t whole_powers_by_log(double x, const long double& log2_abs_x, int32_t first, int32_t last,
                            double* r) {
  const bool negative = std::isless(x, 0.0);  // quietly: x may be NaN
  const long double lg = log2_abs_x;
  if (x == 0 || lg == 0) {
    // 0^k is 0; (+-1)^k is the library's 2^0, which is 1 exactly.
    for (int32_t k = first; k <= last; ++k) {
      r[k - first] = x == 0 ? 0.0 : negative && k % 2 != 0 ? -1.0 : 1.0;
    }
    return last + 1;
  }
  // Then every a = k lg is finite and at least |lg| >= 2^-65 away from 0, as
  // the sequence needs; an x that is not finite is left to power_by_log.
  if (!std::isfinite(lg) || std::fabs(lg) < 0x1p-65L) return first;
  long double k_ext = first;  // k, counted in the x87 unit
  for (int32_t k = first; k <= last; ++k) {
    const long double a = k_ext * lg;
    k_ext += 1;
    if (a > kSurePowerLog) return k;
    long double v = exp2_sequence(a);
    if (negative && k % 2 != 0) v = -v;
    r[k - first] = static_cast<double>(v);
  }
  return last + 1;
}

void fail_index(int64_t i, Where where) {
  if (i < -32768 || i > 32767) fail_check(kIntegerOverflow, where);
  fail_check(kSubscriptRange, where);
}

}  // namespace textio
