#include "textio/guard.h"

#include <array>
#include <bit>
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

// The power function is by far the costliest operation of a session, and its
// arguments repeat: the power sums raise every x to each power twice, and every
// fit pass raises the same points and the same curve samples to the same
// powers again. So results are remembered, per x, for the whole exponents
// 1 to kMemoPowers: the same bits in give the same bits out, failures are not
// remembered. A slot holds one x (the last one that hashed there); all powers
// of one x share a slot, so a short run touches few pages of the table.
constexpr int kMemoPowers = 30;
constexpr size_t kMemoSlots = 8192;

struct MemoSlot {
  uint64_t x_bits = 0;
  uint32_t known = 0;  // bit k - 1: r[k - 1] holds x^k
  std::array<double, kMemoPowers> r{};
};

std::array<MemoSlot, kMemoSlots> g_memo;

MemoSlot* memo_slot(double x, double k, int* power) {
  if (!(k >= 1 && k <= kMemoPowers) || k != std::floor(k)) return nullptr;
  *power = static_cast<int>(k);
  uint64_t bits = std::bit_cast<uint64_t>(x);
  MemoSlot& slot = g_memo[(bits * 0x9E3779B97F4A7C15ull) >> 51];
  if (slot.x_bits != bits) {
    slot.x_bits = bits;
    slot.known = 0;
  }
  return &slot;
}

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
  int p = 0;
  MemoSlot* slot = memo_slot(x, k, &p);
  if (slot != nullptr && (slot->known >> (p - 1) & 1u)) return slot->r[p - 1];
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
  if (slot != nullptr) {
    slot->r[p - 1] = d;
    slot->known |= 1u << (p - 1);
  }
  return d;
}

void fail_index(int64_t i, Where where) {
  if (i < -32768 || i > 32767) fail_check(kIntegerOverflow, where);
  fail_check(kSubscriptRange, where);
}

}  // namespace textio
