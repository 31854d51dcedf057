// SPDX-License-Identifier: MIT
#include "trendln/powers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <vector>

#include "textio/failure_testing.h"
#include "textio/guard.h"

namespace trendln {
namespace {

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// Bases of every kind, the rows asked for in steps and the bases changed
// under them: what comes back, kept or not, is what the power operation
// computes, bit for bit.
TEST(PowersTest, KeptPowersAreTheComputedOnes) {
  std::vector<double> a(kMaxPoints), b(kMaxPoints);
  for (int n = 1; n <= kMaxPoints; ++n) {
    a[static_cast<size_t>(n - 1)] = (n % 2 == 0 ? -n : n) / 7.0;
    b[static_cast<size_t>(n - 1)] = n / 3.0;
  }
  b[5] = 0;
  b[6] = -1;
  const struct {
    const char* name;
    const std::vector<double>* x;
    int32_t count, m;
  } cases[] = {
      {"a first row", &a, kMaxPoints, 1},
      {"more rows of the same bases", &a, kMaxPoints, 7},
      {"one row more, as a plot of the next order asks", &a, kMaxPoints, 8},
      {"every row", &a, kMaxPoints, kMaxOrder},
      {"other bases, as many", &b, kMaxPoints, 3},
      {"one row more of them, zero and -1 among them", &b, kMaxPoints, 4},
      {"fewer of the first bases", &a, 10, 4},
      {"the first again, a lower order", &a, kMaxPoints, 2},
  };
  PowerRows rows;
  uint32_t generation = rows.generation();
  const std::vector<double>* last = nullptr;
  int32_t last_count = -1;
  for (const auto& c : cases) {
    rows.use(c.x->data(), c.count);
    const bool same = c.x == last && c.count == last_count;
    EXPECT_EQ(rows.generation() == generation, same) << c.name;
    generation = rows.generation();
    last = c.x;
    last_count = c.count;
    rows.prepare(c.m);
    for (int32_t k = 1; k <= c.m; ++k) {
      for (int32_t i = 0; i < c.count; ++i) {
        const double x = (*c.x)[static_cast<size_t>(i)];
        ASSERT_EQ(bits(rows.row(k)[i]), bits(textio::power(x, k)))
            << c.name << ": " << x << "^" << k;
      }
    }
  }
  Powers x_to(-2.5);
  for (int k : {3, 1, 30, 15}) EXPECT_EQ(bits(x_to(k)), bits(textio::power(-2.5, k))) << k;
}

TEST(PowersTest, FailuresAreRaisedEveryTime) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(textio::code_of([] { Powers(1e20)(30); }), 6104) << round;
    EXPECT_EQ(textio::code_of([] { Powers(-1e300)(29); }), 6203) << round;
  }
  // In rows: the row that fails is not known, and asking for it again
  // fails again; the other bases' powers are the computed ones.
  const std::array<double, 3> x = {2, 1e20, 3};
  PowerRows rows;
  rows.use(x.data(), 3);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(textio::code_of([&] { rows.prepare(kMaxOrder); }), 0) << round;
    EXPECT_EQ(textio::code_of([&] { rows.raise(1, 16); }), 6104) << round;
    EXPECT_EQ(bits(rows.raise(1, 15)), bits(textio::power(1e20, 15))) << round;
  }
  textio::fpclear();
  const std::array<double, 2> huge = {2, 1e300};
  rows.use(huge.data(), 2);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(textio::code_of([&] { rows.prepare(2); }), 6104) << round;
    textio::fpclear();
  }
  EXPECT_EQ(textio::code_of([&] { rows.prepare(1); }), 0);
  EXPECT_EQ(bits(rows.row(1)[1]), bits(textio::power(1e300, 1)));
  // Zero's powers raise no flag (its logarithm would).
  const std::array<double, 2> zeros = {0, -0.0};
  rows.use(zeros.data(), 2);
  rows.prepare(3);
  EXPECT_EQ(bits(rows.row(3)[0]), bits(0.0));
  EXPECT_EQ(bits(rows.row(3)[1]), bits(textio::power(-0.0, 3)));
  EXPECT_EQ(bits(Powers(0)(3)), bits(0.0));
  EXPECT_EQ(bits(Powers(-0.0)(3)), bits(textio::power(-0.0, 3)));
  EXPECT_EQ(std::fetestexcept(textio::kFpFailFlags), 0);
}

// A base whose powers come near the double range: the batch stops before
// them, and each of them is then computed when it is asked for, failure or
// not, as the power operation gives it; by a base's own Powers and in rows.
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
    Powers x_to(c.x);
    EXPECT_EQ(x_to.ahead(kMaxPower), c.ahead) << c.x;
    PowerRows rows;
    rows.use(&c.x, 1);
    std::array<double, kMaxPower> r{};
    EXPECT_EQ(rows.ahead(0, kMaxPower, r.data()), c.ahead) << c.x;
    for (int round = 0; round < 2; ++round) {
      for (int32_t k = 1; k <= kMaxPower; ++k) {
        double want = 0, got = 0, raised = 0;
        const int want_code = textio::code_of([&] { want = textio::power(c.x, k); });
        ASSERT_EQ(textio::code_of([&] { got = x_to(k); }), want_code) << c.x << "^" << k;
        ASSERT_EQ(textio::code_of([&] { raised = rows.raise(0, k); }), want_code)
            << c.x << "^" << k;
        if (k <= kMaxOrder) {
          ASSERT_EQ(textio::code_of([&] { rows.prepare(k); }), want_code) << c.x << "^" << k;
        }
        if (want_code == 0) {
          ASSERT_EQ(bits(got), bits(want)) << c.x << "^" << k;
          ASSERT_EQ(bits(raised), bits(want)) << c.x << "^" << k;
          if (k <= c.ahead) {
            ASSERT_EQ(bits(r[static_cast<size_t>(k - 1)]), bits(want)) << c.x << "^" << k;
          }
          if (k <= kMaxOrder) {
            ASSERT_EQ(bits(rows.row(k)[0]), bits(want)) << c.x << "^" << k;
          }
        }
        textio::fpclear();
      }
    }
  }
}

}  // namespace
}  // namespace trendln
