// SPDX-License-Identifier: MIT
#include "textio/guard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "textio/failure_testing.h"

namespace textio {
namespace {

TEST(GuardTest, IntegerOperations) {
  struct Case {
    const char* name;
    int code;
    int (*op)();
  } cases[] = {
      {"add fits", 0, [] { return add(2147483646, 1); }},
      {"add overflows", kIntegerOverflow, [] { return add(2147483647, 1); }},
      {"sub overflows", kIntegerOverflow, [] { return sub(-2147483647 - 1, 1); }},
      {"mul overflows", kIntegerOverflow, [] { return mul(65536, 32768); }},
      {"narrow -128", 0, [] { return static_cast<int>(narrow8(-128)); }},
      {"narrow 127", 0, [] { return static_cast<int>(narrow8(127)); }},
      {"narrow -129", kIntegerOverflow, [] { return static_cast<int>(narrow8(-129)); }},
      {"narrow 128", kIntegerOverflow, [] { return static_cast<int>(narrow8(128)); }},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(c.op), c.code) << "case " << c.name;
}

TEST(GuardTest, ArrayBounds) {
  static Array<double, 1, 1000> x;
  static Matrix<double, 25, 25> m;
  struct Case {
    const char* name;
    int code;
    void (*op)();
  } cases[] = {
      {"first", 0, [] { x(1) = 1; }},
      {"last", 0, [] { x(1000) = 1; }},
      {"0", kSubscriptRange, [] { x(0) = 1; }},
      {"1001", kSubscriptRange, [] { x(1001) = 1; }},
      {"70000 is beyond 16 bits", kIntegerOverflow, [] { x(70000) = 1; }},
      {"matrix column 26", kSubscriptRange, [] { m(1, 26) = 1; }},
      {"matrix row 0", kSubscriptRange, [] { m(0, 1) = 1; }},
  };
  for (const Case& c : cases) EXPECT_EQ(code_of(c.op), c.code) << "case " << c.name;
}

TEST(GuardTest, MatrixIsStoredColumnByColumn) {
  Matrix<int, 3, 2> m;
  m(2, 1) = 21;
  m(1, 2) = 12;
  // Element (i, j) follows element (i - 1, j).
  EXPECT_EQ(&m(2, 1) - &m(1, 1), 1);
  EXPECT_EQ(&m(1, 2) - &m(1, 1), 3);
  EXPECT_EQ(m(2, 1), 21);
  EXPECT_EQ(m(1, 2), 12);
}

TEST(GuardTest, FloatingPointFailuresAreFoundByTheFlags) {
  struct Case {
    const char* name;
    int code;
    void (*op)();
  } cases[] = {
      {"0/0", 6101,
       [] {
         volatile double z = 0;
         volatile double r = z / z;
         (void)r;
         fpcheck();
       }},
      {"1/0", 6103,
       [] {
         volatile double z = 0;
         volatile double r = 1 / z;
         (void)r;
         fpcheck();
       }},
      {"store overflows", 6104,
       [] {
         volatile long double big = 1e300L;
         volatile double r = static_cast<double>(big * big);
         (void)r;
         fpcheck();
       }},
      {"extended keeps what double cannot", 0,
       [] {
         volatile double a = 1e300;
         volatile double r = static_cast<double>((static_cast<long double>(a) * a) / a);
         (void)r;
         fpcheck();
       }},
      {"underflow passes", 0,
       [] {
         volatile double a = 1e-300;
         volatile double r = a * a;
         (void)r;
         fpcheck();
       }},
      {"truncation of 3e9", 6101, [] { trunc32(3e9L); }},
      {"truncation of NaN", 6101, [] { trunc32(std::nanl("")); }},
  };
  for (const Case& c : cases) {
    fpclear();
    EXPECT_EQ(code_of(c.op), c.code) << "case " << c.name;
  }
}

// The inline read of the flags against the library's, with each flag raised
// by the x87 unit, by the SSE unit and by the library; and fpcheck()'s
// precedence over every set of flags.
TEST(GuardTest, FlagsAreReadAsTheLibraryReadsThem) {
  struct Case {
    const char* name;
    int flag;
    void (*raise)();
  } cases[] = {
      {"x87 invalid", FE_INVALID,
       [] {
         volatile long double z = 0;
         volatile long double r = z / z;
         (void)r;
       }},
      {"x87 divide by 0", FE_DIVBYZERO,
       [] {
         volatile long double z = 0;
         volatile long double r = 1 / z;
         (void)r;
       }},
      {"x87 overflow", FE_OVERFLOW,
       [] {
         volatile long double big = LDBL_MAX;
         volatile long double r = big * big;
         (void)r;
       }},
      {"x87 underflow", FE_UNDERFLOW,
       [] {
         volatile long double tiny = LDBL_MIN;
         volatile long double r = tiny * tiny;
         (void)r;
       }},
      {"SSE invalid", FE_INVALID,
       [] {
         volatile double z = 0;
         volatile double r = z / z;
         (void)r;
       }},
      {"SSE overflow", FE_OVERFLOW,
       [] {
         volatile double big = DBL_MAX;
         volatile double r = big * big;
         (void)r;
       }},
      {"SSE inexact", FE_INEXACT,
       [] {
         volatile double third = 1;
         volatile double r = third / 3;
         (void)r;
       }},
  };
  for (const Case& c : cases) {
    fpclear();
    c.raise();
    EXPECT_NE(fpflags() & c.flag, 0) << c.name;
    EXPECT_EQ(fpflags(), std::fetestexcept(FE_ALL_EXCEPT)) << c.name;
  }
  const int each[] = {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW, FE_INEXACT};
  for (int set = 0; set < 32; ++set) {
    int flags = 0;
    for (int k = 0; k < 5; ++k) flags |= (set >> k & 1) != 0 ? each[k] : 0;
    fpclear();
    std::feraiseexcept(flags);
    EXPECT_EQ(fpflags() & flags, flags) << set;
    EXPECT_EQ(fpflags(), std::fetestexcept(FE_ALL_EXCEPT)) << set;
    const int code = (flags & FE_INVALID) != 0     ? 6101
                     : (flags & FE_DIVBYZERO) != 0 ? 6103
                     : (flags & FE_OVERFLOW) != 0  ? 6104
                                                   : 0;
    EXPECT_EQ(code_of([] { fpcheck(); }), code) << set;
  }
  fpclear();
}

TEST(GuardTest, TruncationIsTowardZero) {
  EXPECT_EQ(trunc32(-1.5L), -1);
  EXPECT_EQ(trunc32(349.9L), 349);
  EXPECT_EQ(trunc32(-2147483648.9L), -2147483647 - 1);
  // The truncation without the cast against the cast, over whole numbers and their
  // neighbours, fractions, tiny values and both ends of the range.
  std::mt19937_64 rng(7);
  std::vector<long double> values = {0.0L,
                                     -0.0L,
                                     LDBL_TRUE_MIN,
                                     -LDBL_MIN,
                                     0.999999999L,
                                     2147483647.999L,
                                     -2147483648.999L,
                                     std::nextafter(2147483648.0L, 0.0L),
                                     std::nextafter(-2147483649.0L, 0.0L),
                                     1.0L,
                                     -1.0L};
  for (int i = 0; i < 200000; ++i) {
    const long double whole =
        static_cast<long double>(static_cast<int64_t>(rng() % (1ull << 32)) - (int64_t{1} << 31));
    const long double frac = std::ldexp(static_cast<long double>(rng()), -64 - (i % 70));
    for (long double v : {whole, whole + frac, whole - frac, std::nextafter(whole, 0.0L)}) {
      if (fits32(v)) values.push_back(v);
    }
  }
  for (long double v : values) {
    ASSERT_EQ(truncate_fitting(v), static_cast<int32_t>(v)) << static_cast<double>(v);
  }
  EXPECT_TRUE(fits32(2147483647.5L));
  EXPECT_FALSE(fits32(2147483648.0L));
}

TEST(GuardTest, PowerIsTheRealPowerFunction) {
  EXPECT_EQ(power(-2, 3), -8);
  EXPECT_EQ(power(-2, 2), 4);
  EXPECT_EQ(power(0, 1), 0);
  EXPECT_EQ(power(0, 0), 1);
  EXPECT_EQ(power(2, 30), 1073741824.0);
  EXPECT_EQ(code_of([] { power(1e20, 30); }), 6104);   // beyond double, within extended
  EXPECT_EQ(code_of([] { power(1e300, 30); }), 6203);  // beyond extended
  EXPECT_EQ(code_of([] { power(0, -1); }), 6202);
  EXPECT_EQ(code_of([] { power(1e-300, 30); }), 0);  // underflow to 0 passes
}

// Millions of pairs; a sanitized build, where each failure costs far more,
// takes a sample.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPowerPairs = 20000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kPowerPairs = 20000;
#else
constexpr int kPowerPairs = 2000000;
#endif
#else
constexpr int kPowerPairs = 2000000;
#endif

// The power as its definition reads, computed the plain way (the library's
// exp2l and log2l, each value through memory), against power() over millions
// of pairs: the same bits, and the same failure where there is one.
TEST(GuardTest, PowerIsItsDefinitionBitForBit) {
  auto definition = [](double x, double k, double* out) {
    if (x == 0 && k < 0) return 6202;
    const bool whole = k == std::floor(k) && std::fabs(k) < 0x1p64;
    if (x < 0 && !whole) return 6201;
    volatile long double r =
        x == 0 ? (k == 0 ? 1.0L : 0.0L)
               : exp2l(static_cast<long double>(k) * log2l(fabsl(static_cast<long double>(x))));
    if (x < 0 && whole && std::fmod(k, 2.0) != 0) r = -r;
    volatile double d = static_cast<double>(r);
    if (std::isinf(r) && !std::isinf(x)) return 6203;
    if (std::isinf(d) && !std::isinf(r)) return 6104;
    *out = d;
    return 0;
  };
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < kPowerPairs; ++i) {
    // x mostly near 1 (where the results are numbers), else over the whole
    // double range, subnormals included; k whole (the fit's powers),
    // half-whole and any real.
    const int e =
        i % 4 == 0 ? static_cast<int>(rng() % 2100) - 1075 : static_cast<int>(rng() % 129) - 64;
    double x = std::ldexp(1 + unit(rng), e);
    if (rng() % 2 == 0) x = -x;
    if (i % 1000 == 0) x = 0;
    const int kind = static_cast<int>(rng() % 4);
    double k = static_cast<double>(static_cast<int>(rng() % 61) - 10);
    if (kind == 2) k += 0.5;
    if (kind == 3) k = (unit(rng) - 0.5) * 100;
    double want = 0;
    const int code = definition(x, k, &want);
    double got = 0;
    const int got_code = code_of([&] { got = power(x, k); });
    fpclear();
    ASSERT_EQ(got_code, code) << x << " ** " << k;
    if (code == 0) {
      ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << " ** " << k;
    }
  }
}

// The batch of whole powers against power_by_log, one power at a time, over
// millions of pairs: every power it gives has the same bits, none of them is
// one that fails, the batch stops short only near the double range or for
// an x that is not finite, and it leaves no failure flag.
TEST(GuardTest, WholePowersAreThePowersOneByOne) {
  constexpr int32_t kLast = 30;
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0, 1);
  const double special[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            2.0,
                            -0.5,
                            1e11,
                            -1e11,
                            1e20,
                            1e300,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  const int bases = kPowerPairs / kLast;
  for (int i = 0; i < bases; ++i) {
    double x = 0;
    if (i < static_cast<int>(std::size(special))) {
      x = special[i];
    } else {
      // As the fit meets them: mostly near 1, else anywhere in the double range.
      const int e =
          i % 4 == 0 ? static_cast<int>(rng() % 2100) - 1075 : static_cast<int>(rng() % 129) - 64;
      x = std::ldexp(1 + unit(rng), e);
      if (rng() % 2 == 0) x = -x;
    }
    const long double lg = x == 0 ? 0.0L : log2_abs(x);
    // From the first power, or from one further on as a base already holds some.
    const int32_t first = i % 3 == 0 ? static_cast<int32_t>(rng() % kLast) + 1 : 1;
    double r[kLast] = {};
    fpclear();
    const int32_t end = whole_powers_by_log(x, lg, first, kLast, r);
    ASSERT_EQ(std::fetestexcept(kFpFailFlags), 0) << x;
    ASSERT_GE(end, first) << x;
    ASSERT_LE(end, kLast + 1) << x;
    if (end <= kLast) {
      ASSERT_TRUE(!std::isfinite(x) || static_cast<long double>(end) * lg > 1023)
          << x << "^" << end;
    }
    for (int32_t k = first; k < end; ++k) {
      double want = 0;
      ASSERT_EQ(code_of([&] { want = power_by_log(x, k, lg); }), 0) << x << "^" << k;
      ASSERT_EQ(std::bit_cast<uint64_t>(r[k - first]), std::bit_cast<uint64_t>(want))
          << x << "^" << k;
    }
    fpclear();
  }
}

TEST(GuardTest, RaisingLeavesTheArithmeticSound) {
  // More raises than the x87 unit has registers: none may leak one.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(code_of([] { power(1e300, 30); }), 6203) << "round " << i;
    EXPECT_EQ(code_of([] { power(1e20, 30); }), 6104) << "round " << i;
    EXPECT_EQ(code_of([] { trunc32(1e30L); }), 6101) << "round " << i;
  }
  EXPECT_EQ(power(-2, 3), -8);
  volatile long double a = 1.5L;
  EXPECT_EQ(static_cast<double>(a * 2), 3.0);
  EXPECT_EQ(std::fetestexcept(kFpFailFlags), 0);
}

TEST(GuardTest, MathRegionsTurnFailuresIntoAnswers) {
  EXPECT_TRUE(math_ok([] { power(2, 3); }));
  EXPECT_FALSE(math_ok([] { power(1e20, 30); }));
  EXPECT_FALSE(math_ok([] {
    volatile double z = 0;
    volatile double r = z / z;
    (void)r;
  }));
  EXPECT_EQ(std::fetestexcept(kFpFailFlags), 0);
  // Failures that are not arithmetic pass through.
  EXPECT_EQ(code_of([] { math_ok([] { add(2147483647, 1); }); }), kIntegerOverflow);
}

}  // namespace
}  // namespace textio
