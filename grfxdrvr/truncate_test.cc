// SPDX-License-Identifier: MIT
#include "grfxdrvr/truncate.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace grfxdrvr {
namespace {

// Values round every whole number the truncation can meet and beyond: whole
// numbers in and past the 32-bit range, their neighbours, whole numbers with
// fractions down to the last bit of the 64-bit significand, both ends of the
// range, and the values that have no truncation at all.
std::vector<long double> values_to_prove() {
  constexpr long double kInf = std::numeric_limits<long double>::infinity();
  std::vector<long double> values = {
      0.0L,
      -0.0L,
      LDBL_TRUE_MIN,
      -LDBL_TRUE_MIN,
      LDBL_MIN,
      0.5L,
      -0.5L,
      0.999999999L,
      2147483647.0L,
      2147483647.999L,
      2147483648.0L,
      -2147483648.0L,
      -2147483648.999L,
      -2147483649.0L,
      std::nextafter(2147483648.0L, 0.0L),
      std::nextafter(-2147483649.0L, 0.0L),
      std::nextafter(-2147483649.0L, -kInf),
      LDBL_MAX,
      -LDBL_MAX,
      kInf,
      -kInf,
      std::numeric_limits<long double>::quiet_NaN(),
      -std::numeric_limits<long double>::quiet_NaN(),
  };
  // A marker's centre where one of its ends, 2 away, leaves the range.
  for (long double centre : {-2147483647.0L, 2147483646.0L}) {
    values.insert(values.end(),
                  {centre, std::nextafter(centre, kInf), std::nextafter(centre, -kInf)});
  }
  std::mt19937_64 rng(11);
  for (int i = 0; i < 600000; ++i) {
    // Mostly within the range, one in eight up to 2^34 either side.
    const int64_t span = i % 8 == 0 ? int64_t{1} << 35 : int64_t{1} << 32;
    const int64_t w = static_cast<int64_t>(rng() % static_cast<uint64_t>(span)) - span / 2;
    const long double whole = static_cast<long double>(w);
    const long double frac = std::ldexp(static_cast<long double>(rng()), -64 - (i % 70));
    for (long double v : {whole, whole + frac, whole - frac, std::nextafter(whole, 0.0L),
                          std::nextafter(whole, whole < 0 ? kInf : -kInf)}) {
      values.push_back(v);
    }
  }
  return values;
}

// The cast the truncation stands in for, and whether it failed (raised invalid).
struct Cast {
  int32_t value;
  bool invalid;
};
Cast cast(long double v) {
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double in = v;
  // Stored to volatile memory so that the conversion comes before the flags
  // are read: without it the compiler may call fetestexcept first (g++ -O2).
  volatile int32_t value = static_cast<int32_t>(in);
  const bool invalid = std::fetestexcept(FE_INVALID) != 0;
  return {value, invalid};
}

TEST(Truncate, IsTheCastWhereItHasAValueAndRaisesNoFailure) {
  const std::vector<long double> values = values_to_prove();
  ASSERT_GT(values.size(), 3000000u);
  const bool fisttp = has_fisttp();
  long positioned = 0;
  for (long double v : values) {
    const Cast want = cast(v);
    std::feclearexcept(FE_ALL_EXCEPT);
    const bool has = has_position(v);
    ASSERT_EQ(has, !want.invalid) << static_cast<double>(v);
    if (has) {
      ++positioned;
      ASSERT_EQ(truncate_position(v, false), want.value) << static_cast<double>(v);
      if (fisttp) {
        ASSERT_EQ(truncate_position(v, true), want.value) << static_cast<double>(v);
      }
    }
    // As a marker's centre: its two ends asked together.
    const long double lo = v - 2, hi = v + 2;
    ASSERT_EQ(has_positions(lo, hi), has_position(lo) && has_position(hi))
        << static_cast<double>(v);
    ASSERT_EQ(std::fetestexcept(textio::kFpFailFlags), 0) << static_cast<double>(v);
  }
  // Both kinds are well represented.
  EXPECT_GT(positioned, 2000000);
  EXPECT_GT(static_cast<long>(values.size()) - positioned, 300000);
}

}  // namespace
}  // namespace grfxdrvr
