// SPDX-License-Identifier: MIT
#include "trendln/powers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>

#include "textio/failure_testing.h"
#include "textio/guard.h"

namespace trendln {
namespace {

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// More bases than there is room for, twice over: what comes back, remembered
// or not, is what the power operation computes, bit for bit.
TEST(PowersTest, RememberedPowersAreTheComputedOnes) {
  forget_powers();
  constexpr int kBases = kRememberedBases + 500;
  for (int round = 0; round < 2; ++round) {
    for (int n = 1; n <= kBases; ++n) {
      const double x = (n % 2 == 0 ? -n : n) / 7.0;
      const Powers x_to(x);
      for (int k : {1, 2, 7, 15, 30}) {
        ASSERT_EQ(bits(power(x, k)), bits(textio::power(x, k))) << x << "^" << k;
        ASSERT_EQ(bits(x_to(k)), bits(textio::power(x, k))) << x << "^" << k;
      }
    }
  }
  forget_powers();
}

TEST(PowersTest, FailuresAreRaisedEveryTimeAndOtherExponentsPassThrough) {
  forget_powers();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(textio::code_of([] { power(1e20, 30); }), 6104) << round;
    EXPECT_EQ(textio::code_of([] { power(1e300, 30); }), 6203) << round;
    EXPECT_EQ(textio::code_of([] { power(-2, 0.5); }), 6201) << round;
    EXPECT_EQ(textio::code_of([] { power(0, -1); }), 6202) << round;
  }
  // The same through a base's handle, and zero's powers raise no flag
  // (its logarithm would).
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(textio::code_of([] { Powers(1e20)(30); }), 6104) << round;
    EXPECT_EQ(textio::code_of([] { Powers(-1e300)(29); }), 6203) << round;
  }
  textio::fpclear();
  EXPECT_EQ(bits(Powers(0)(3)), bits(0.0));
  EXPECT_EQ(bits(Powers(-0.0)(3)), bits(textio::power(-0.0, 3)));
  EXPECT_EQ(std::fetestexcept(textio::kFpFailFlags), 0);
  // The base that failed at one power is still good at another.
  EXPECT_EQ(power(1e20, 1), 1e20);
  EXPECT_EQ(power(2, 31), 2147483648.0);
  EXPECT_EQ(power(2, 0), 1);
  EXPECT_EQ(power(0, 0), 1);
  EXPECT_EQ(power(-2, 3), -8);
  EXPECT_EQ(power(-2, 3), -8);
  textio::fpclear();
  forget_powers();
}

// A base whose powers come near the double range: the batch stops before
// them, and each of them is then computed when it is asked for, failure or
// not, as the power operation gives it.
TEST(PowersTest, PowersThatMayFailAreComputedEachTime) {
  struct Case {
    double x;
    int32_t ahead;  // the powers that the batch holds
  } cases[] = {
      {2, 30},    {0.5, 30},  {0, 30},
      {-1, 30},   {1e11, 27}, {-1e11, 27},
      {1e20, 15}, {1e300, 1}, {1.7976931348623157e308, 0},
  };
  for (const Case& c : cases) {
    forget_powers();
    const Powers x_to(c.x);
    EXPECT_EQ(x_to.ahead(kMaxPower), c.ahead) << c.x;
    for (int round = 0; round < 2; ++round) {
      for (int32_t k = 1; k <= kMaxPower; ++k) {
        double want = 0, got = 0;
        const int want_code = textio::code_of([&] { want = textio::power(c.x, k); });
        ASSERT_EQ(textio::code_of([&] { got = x_to(k); }), want_code) << c.x << "^" << k;
        if (want_code == 0) ASSERT_EQ(bits(got), bits(want)) << c.x << "^" << k;
        textio::fpclear();
      }
    }
  }
  forget_powers();
}

}  // namespace
}  // namespace trendln
