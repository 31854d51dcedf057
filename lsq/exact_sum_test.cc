// SPDX-License-Identifier: MIT
// The exact sum against rational arithmetic: sums and products of doubles of
// any magnitude, with cancellation, and the bound on what the leading parts
// leave out.
#include "lsq/exact_sum.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lsq {
namespace {

mpq_class rational(textio::Ext v) {
  // A long double is a dyadic rational: its 64-bit significand times 2^e.
  int e = 0;
  const textio::Ext f = std::frexp(std::fabs(v), &e);
  const auto significand = static_cast<uint64_t>(std::ldexp(f, 64));
  mpz_class z(static_cast<unsigned long>(significand >> 32));
  z = z * 0x100000000UL + static_cast<unsigned long>(significand & 0xffffffffU);
  mpq_class q(z);
  if (e >= 64) {
    mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(e - 64));
  } else {
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(64 - e));
  }
  return v < 0 ? mpq_class(-q) : q;
}

// The terms of one sum: doubles and products of doubles.
struct Term {
  double a, b;  // b == 1 for a plain double
  bool product;
};

// A double of random sign, significand and exponent in [lo, hi].
double random_double(std::mt19937_64& rng, int lo, int hi) {
  std::uniform_real_distribution<double> unit(0.5, 1);
  std::uniform_int_distribution<int> exponent(lo, hi);
  const double v = std::ldexp(unit(rng), exponent(rng));
  return rng() % 2 ? v : -v;
}

TEST(ExactSum, SumsAndProductsAreExact) {
  struct Case {
    const char* name;
    int lo, hi;     // exponents of the factors
    bool products;  // some terms products (of factors that keep in range)
    bool cancel;    // each term followed later by its negation, less a little
  } const cases[] = {
      {"ordinary", -10, 10, true, false},
      {"whole range of sums", -1070, 1020, false, false},
      {"products across the range", -480, 500, true, false},
      {"cancelling", -60, 60, true, true},
      {"cancelling across the range", -480, 480, true, true},
      {"cancelling sums across the range", -1000, 1000, false, true},
  };
  std::mt19937_64 rng(20270101);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 200; ++round) {
      std::vector<Term> terms;
      const int count = 1 + static_cast<int>(rng() % 60);
      for (int k = 0; k < count; ++k) {
        const bool product = c.products && rng() % 2 == 0;
        terms.push_back({random_double(rng, c.lo, c.hi),
                         product ? random_double(rng, c.lo, c.hi) : 1, product});
      }
      if (c.cancel) {
        const size_t half = terms.size();
        for (size_t k = 0; k < half; ++k)
          terms.push_back({-terms[k].a, terms[k].b, terms[k].product});
        terms.push_back({random_double(rng, c.lo - 60, c.lo), 1, false});
        std::shuffle(terms.begin(), terms.end(), rng);
      }
      std::feclearexcept(FE_ALL_EXCEPT);
      ExactSum sum;
      mpq_class exact = 0;
      for (const Term& t : terms) {
        if (t.product) {
          sum.add_product(t.a, t.b);
          exact += mpq_class(t.a) * mpq_class(t.b);
        } else {
          sum.add(t.a);
          exact += mpq_class(t.a);
        }
      }
      ASSERT_TRUE(sum.finite());
      ASSERT_EQ(sum.lost(), 0);
      std::array<double, 4> part{};
      textio::Ext rest = 0;
      sum.lead<4>(part, &rest);
      mpq_class kept = 0;
      for (const double p : part) kept += mpq_class(p);
      EXPECT_LE(abs(exact - kept), rational(rest)) << "round " << round;
      // The largest part is the value to within a unit of its last place.
      EXPECT_LE(abs(exact - mpq_class(part[0])),
                mpq_class(std::fabs(part[0]) * 0x1p-52 + 0x1p-1074))
          << "round " << round;
      textio::Ext wide_rest = 0;
      const Wide w = sum.wide(&wide_rest);
      EXPECT_LE(abs(exact - mpq_class(w.hi) - mpq_class(w.lo)), rational(wide_rest));
      EXPECT_LE(std::fabs(w.lo), std::fabs(w.hi) * 0x1p-53);
    }
  }
}

TEST(ExactSum, LossesBelowTheRangeAreBounded) {
  // Products whose error terms fall below the double range, beside a value
  // they must not swamp.
  ExactSum sum;
  mpq_class exact = 0;
  const double a = 0x1.123456789abcdp-540, b = -0x1.fedcba9876543p-520;
  for (int k = 0; k < 10; ++k) {
    sum.add_product(a, b);
    exact += mpq_class(a) * mpq_class(b);
  }
  sum.add(0x1p-1060);
  exact += mpq_class(0x1p-1060);
  EXPECT_GT(sum.lost(), 0);
  textio::Ext rest = 0;
  std::array<double, 4> part{};
  sum.lead<4>(part, &rest);
  mpq_class kept = 0;
  for (const double p : part) kept += mpq_class(p);
  EXPECT_LE(abs(exact - kept), rational(rest));
  EXPECT_LE(rest, 0x1p-1060L);
}

TEST(ExactSum, OverflowIsNotFinite) {
  ExactSum sum;
  sum.add(0x1.fffffffffffffp1023);
  sum.add(0x1.fffffffffffffp1023);
  EXPECT_FALSE(sum.finite());
  ExactSum product;
  product.add_product(0x1p600, 0x1p600);
  EXPECT_FALSE(product.finite());
}

}  // namespace
}  // namespace lsq
