// SPDX-License-Identifier: MIT
// Tests of the stable solve: its intervals against the exact least-squares
// coefficients (rational arithmetic) over random fits, and the cases that
// must come out exactly.
#include "trendln/stable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "trendln/exact_testing.h"
#include "trendln/fit_testing.h"
#include "trendln/log.h"

namespace trendln {
namespace {

using StableTest = FitTest;

int distinct(PointList points) {
  std::sort(points.begin(), points.end());
  int d = 0;
  for (size_t i = 0; i < points.size(); ++i) d += i == 0 || points[i].first != points[i - 1].first;
  return d;
}

TEST_F(StableTest, IntervalsHoldTheExactCoefficients) {
  std::mt19937_64 rng(20261223);
  int fits = 0, ill = 0;
  double worst = 0;  // the largest |exact - midpoint| over the half width
  for (int round = 0; round < 120; ++round) {
    const PointList points = random_points(rng);
    restart();
    load(points);
    for (int m = 0; m <= 15; m += 1 + static_cast<int>(rng() % 3)) {
      const StableFit fit = stable_fit(m);
      const std::vector<mpq_class> exact = exact_fit(points, m);
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << ", " << points.size() << " points, order " << m);
      if (distinct(points) <= m) {
        EXPECT_TRUE(exact.empty());
        EXPECT_EQ(fit.status, StableFit::Status::kNoUniqueFit);
        continue;
      }
      ASSERT_FALSE(exact.empty());
      ASSERT_NE(fit.status, StableFit::Status::kNoUniqueFit);
      if (fit.status != StableFit::Status::kFit) {
        ++ill;
        continue;
      }
      ++fits;
      for (int k = 0; k <= m; ++k) {
        EXPECT_LE(mpq_class(fit.lo[k]), exact[k]) << "x^" << k;
        EXPECT_GE(mpq_class(fit.hi[k]), exact[k]) << "x^" << k;
        const mpq_class half = (mpq_class(fit.hi[k]) - mpq_class(fit.lo[k])) / 2;
        const mpq_class mid = mpq_class(fit.lo[k]) + half;
        // An interval of a few doubles says nothing of how tight the bound is.
        const bool wide = fit.hi[k] - fit.lo[k] > 8 * std::fabs(fit.coef[k]) * 0x1p-52;
        if (wide) worst = std::max(worst, mpq_class(abs(exact[k] - mid) / half).get_d());
      }
    }
  }
  std::printf("%d fits checked, %d too ill-conditioned, worst error / half width %.3g\n", fits, ill,
              worst);
  EXPECT_GT(fits, 500);
}

// Every field of two fits, bit for bit.
void expect_same_fit(const StableFit& a, const StableFit& b) {
  auto bits = [](double d) { return std::bit_cast<uint64_t>(d); };
  ASSERT_EQ(a.status, b.status);
  EXPECT_EQ(a.m, b.m);
  EXPECT_EQ(a.complete, b.complete);
  EXPECT_EQ(a.passes, b.passes);
  EXPECT_EQ(bits(a.cond), bits(b.cond));
  EXPECT_EQ(bits(a.rss.hi), bits(b.rss.hi));
  EXPECT_EQ(bits(a.rss.lo), bits(b.rss.lo));
  for (int k = 0; k < kMaxTerms; ++k) {
    EXPECT_EQ(bits(a.coef[k]), bits(b.coef[k])) << "x^" << k;
    EXPECT_EQ(bits(a.lo[k]), bits(b.lo[k])) << "x^" << k;
    EXPECT_EQ(bits(a.hi[k]), bits(b.hi[k])) << "x^" << k;
  }
}

// The fused products and the split ones are both exact, so the fits agree
// bit for bit, bounds, residual and pass count included.
TEST_F(StableTest, FusedAndSplitProductsGiveTheSameFit) {
  auto bits = [](double d) { return std::bit_cast<uint64_t>(d); };
  std::mt19937_64 rng(20261224);
  for (int round = 0; round < 40; ++round) {
    const PointList points = random_points(rng);
    restart();
    load(points);
    for (int m = 0; m <= 15; m += 3) {
      use_fused_products(false);
      const StableFit split = stable_fit(m);
      use_fused_products(true);
      const StableFit fused = stable_fit(m);
      SCOPED_TRACE(::testing::Message() << "round " << round << ", order " << m);
      ASSERT_EQ(split.status, fused.status);
      EXPECT_EQ(split.passes, fused.passes);
      EXPECT_EQ(bits(split.rss.hi), bits(fused.rss.hi));
      EXPECT_EQ(bits(split.rss.lo), bits(fused.rss.lo));
      for (int k = 0; k <= m; ++k) {
        EXPECT_EQ(bits(split.coef[k]), bits(fused.coef[k])) << "x^" << k;
        EXPECT_EQ(bits(split.lo[k]), bits(fused.lo[k])) << "x^" << k;
        EXPECT_EQ(bits(split.hi[k]), bits(fused.hi[k])) << "x^" << k;
      }
    }
  }
}

// The QR's values held as pairs of doubles and as extended values give the
// same fits, bit for bit; the last point sets have powers below the double
// range, which the pairs cannot hold.
TEST_F(StableTest, SplitAndExtendedCellsGiveTheSameFit) {
  std::mt19937_64 rng(20261228);
  std::vector<PointList> sets(40);
  for (PointList& points : sets) points = random_points(rng);
  PointList tiny;  // t^j below 2^-958 from j = 10 on
  for (int k = 0; k <= 20; ++k) tiny.emplace_back(k == 10 ? 1e-30 : (k - 10) / 10.0, k % 3);
  sets.push_back(tiny);
  sets.push_back({{-1, 2}, {0x1p-960, 1}, {1, 3}, {0.5, 2}});  // t^2 there already
  for (size_t round = 0; round < sets.size(); ++round) {
    restart();
    load(sets[round]);
    for (int m = 0; m <= 15; ++m) {
      use_split_cells(false);
      const StableFit extended = stable_fit(m);
      use_split_cells(true);
      const StableFit split = stable_fit(m);
      SCOPED_TRACE(::testing::Message() << "set " << round << ", order " << m);
      expect_same_fit(split, extended);
    }
  }
}

// Steps paused after any of them hold the exact coefficients, and resumed
// (in any order of the orders) they end in the fit of an uninterrupted run.
TEST_F(StableTest, PausedStepsResumeIntoTheUninterruptedFit) {
  std::mt19937_64 rng(20261225);
  int paused = 0;
  for (int round = 0; round < 60; ++round) {
    const PointList points = random_points(rng);
    restart();
    load(points);
    pause_when_settled(false);
    std::vector<StableFit> eager;
    for (int m = 0; m <= 15; ++m) eager.push_back(stable_fit(m));
    pause_when_settled(true);
    std::vector<int> orders;
    for (int m = 0; m <= 15; ++m) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", order " << m);
      int asked = 0;
      const int pause_at = 1 + static_cast<int>(rng() % 3);
      const StableFit fit = stable_fit_until(m, [&](const StableFit& partial) {
        EXPECT_EQ(partial.status, StableFit::Status::kFit);
        EXPECT_FALSE(partial.complete);
        return ++asked == pause_at;
      });
      if (asked < pause_at) {
        expect_same_fit(fit, eager[static_cast<size_t>(m)]);
        continue;
      }
      ++paused;
      orders.push_back(m);
      EXPECT_FALSE(fit.complete);
      EXPECT_EQ(fit.passes, pause_at);
      const std::vector<mpq_class> exact = exact_fit(points, m);
      ASSERT_FALSE(exact.empty());
      for (int k = 0; k <= m; ++k) {
        EXPECT_LE(mpq_class(fit.lo[k]), exact[k]) << "x^" << k;
        EXPECT_GE(mpq_class(fit.hi[k]), exact[k]) << "x^" << k;
      }
    }
    std::shuffle(orders.begin(), orders.end(), rng);
    for (const int m : orders) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", resumed order " << m);
      expect_same_fit(stable_fit(m), eager[static_cast<size_t>(m)]);
    }
  }
  EXPECT_GT(paused, 100);
}

// The choice of the equation decides as it does with the steps run to their
// end, and leaves the fit of an uninterrupted run to whoever asks for it.
TEST_F(StableTest, PausedStepsChooseTheSameEquation) {
  std::mt19937_64 rng(20261226);
  int paused = 0;
  for (int round = 0; round < 80; ++round) {
    const PointList points = random_points(rng);
    restart();
    load(points);
    struct Choice {
      bool equation;
      Outcome outcome;
      Shown shown;
      std::vector<double> coef;
      StableFit stable;
    };
    auto choose = [](int m) {
      Fit& f = storage().fit;
      f.m = m;
      build_normal();
      Choice c{choose_equation(), f.outcome, f.shown, {}, f.stable};
      for (int j = 1; j <= m + 1; ++j) c.coef.push_back(f.coef(j));
      return c;
    };
    pause_when_settled(false);
    std::vector<Choice> eager;
    for (int m = 0; m <= 15; ++m) eager.push_back(choose(m));
    pause_when_settled(true);
    for (int m = 0; m <= 15; ++m) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", order " << m);
      const Choice& e = eager[static_cast<size_t>(m)];
      const Choice lazy = choose(m);
      EXPECT_EQ(lazy.equation, e.equation);
      EXPECT_EQ(lazy.outcome, e.outcome);
      EXPECT_EQ(lazy.shown, e.shown);
      // Without an equation the coefficients are whatever a failed solve left.
      for (size_t j = 0; e.equation && j < e.coef.size(); ++j) {
        EXPECT_EQ(std::bit_cast<uint64_t>(lazy.coef[j]), std::bit_cast<uint64_t>(e.coef[j]));
      }
      if (!lazy.stable.complete) ++paused;
      expect_same_fit(stable_fit(m), e.stable);
    }
  }
  EXPECT_GT(paused, 100);
}

// The session log shows the complete stable fit, whether or not the choice of
// the equation paused its steps.
TEST_F(StableTest, TheLogShowsTheCompleteFit) {
  std::mt19937_64 rng(20261227);
  int paused = 0;
  for (int round = 0; round < 30; ++round) {
    const PointList points = random_points(rng);
    std::vector<std::string> logs;
    for (const bool lazy : {false, true}) {
      restart();
      load(points);
      pause_when_settled(lazy);
      const std::string path = (dir_ / (lazy ? "lazy.jsonl" : "eager.jsonl")).string();
      open_log(path, "0.0.0", "");
      for (int m = 0; m <= 15; ++m) {
        storage().fit.m = m;
        build_normal();
        (void)choose_equation();
        paused += storage().fit.stable.complete ? 0 : 1;
        log_fit();
      }
      reset_log();
      std::ifstream in(path);
      logs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(logs[0], logs[1]) << "round " << round;
  }
  EXPECT_GT(paused, 20);
}

// The fits' bits, every field of every order over a fixed run of point sets
// (and the 1000 points of the session benchmark), with the products of both
// kinds: a change that makes the fit faster must leave them as they are, and
// one that changes the method changes this digest on purpose. (The points
// and the digest are the same wherever the long double is the x87 one.)
TEST_F(StableTest, FitsKeepTheirBits) {
  uint64_t digest = 14695981039346656037u;  // FNV-1a
  auto mix = [&](uint64_t v) {
    for (int byte = 0; byte < 8; ++byte)
      digest = (digest ^ ((v >> (8 * byte)) & 0xff)) * 1099511628211u;
  };
  auto mix_fit = [&](const StableFit& f) {
    mix(static_cast<uint64_t>(f.status));
    mix(static_cast<uint64_t>(f.passes));
    mix(std::bit_cast<uint64_t>(f.cond));
    mix(std::bit_cast<uint64_t>(f.rss.hi));
    mix(std::bit_cast<uint64_t>(f.rss.lo));
    for (int k = 0; k < kMaxTerms; ++k) {
      mix(std::bit_cast<uint64_t>(f.coef[k]));
      mix(std::bit_cast<uint64_t>(f.lo[k]));
      mix(std::bit_cast<uint64_t>(f.hi[k]));
    }
  };
  std::mt19937_64 rng(20261229);
  std::vector<PointList> sets(100);
  for (PointList& points : sets) points = random_points(rng);
  PointList session;
  for (int i = 1; i <= kMaxPoints; ++i) {
    const double x = i / 500.0;
    session.emplace_back(x, std::round((std::sin(3 * x) + 0.1 * x * x) * 1e6) / 1e6);
  }
  sets.push_back(session);
  for (const bool fused : {true, false}) {
    for (const PointList& points : sets) {
      restart();
      load(points);
      use_fused_products(fused);
      for (int m = 0; m <= 15; ++m) mix_fit(stable_fit(m));
    }
  }
  EXPECT_EQ(digest, 9535513592567785517u);
}

TEST_F(StableTest, ExactCases) {
  PointList line;  // y = 0.5 x + 3 at x = 1..1000
  for (int i = 1; i <= kMaxPoints; ++i) line.emplace_back(i, 0.5 * i + 3);
  struct Case {
    const char* name;
    PointList points;
    int m;
    std::vector<double> coef;  // x^0 first
  } cases[] = {
      {"a line at order 12: the higher terms are 0",
       line,
       12,
       {3, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"the mean", {{1, 2}, {2, 4}}, 0, {3}},
      {"through two points", {{1, 1}, {2, 4}}, 1, {-2, 3}},
      {"all y zero", {{1, 0}, {2, 0}, {5, 0}}, 2, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    restart();
    load(c.points);
    const StableFit fit = stable_fit(c.m);
    ASSERT_EQ(fit.status, StableFit::Status::kFit) << c.name;
    for (size_t k = 0; k < c.coef.size(); ++k) EXPECT_EQ(fit.coef[k], c.coef[k]) << c.name << k;
  }
}

// Through (0, 1), (1, 3), (2, 5), (3, 6): (V'V)^-1 of the line has the
// diagonal 7/10 (constant) and 1/5 (slope).
TEST_F(StableTest, CovarianceFactorOfALine) {
  load({{0, 1}, {1, 3}, {2, 5}, {3, 6}});
  const Covariance c = covariance_factor(1);
  EXPECT_NEAR(c[0][0], 0.7, 1e-15);
  EXPECT_NEAR(c[1][1], 0.2, 1e-15);
  EXPECT_NEAR(c[0][1], -0.3, 1e-15);
  EXPECT_EQ(c[0][1], c[1][0]);
}

TEST_F(StableTest, TooFewDistinctX) {
  load({{1, 1}, {2, 4}, {2, 5}});
  EXPECT_EQ(distinct_x(), 2);
  EXPECT_EQ(stable_fit(1).status, StableFit::Status::kFit);
  EXPECT_EQ(stable_fit(2).status, StableFit::Status::kNoUniqueFit);
  EXPECT_EQ(stable_fit(15).status, StableFit::Status::kNoUniqueFit);
}

TEST_F(StableTest, LeavesTheFlagsAsItFoundThem) {
  load({{1, 1}, {2, 4}, {3, 9}});
  textio::fpclear();
  (void)stable_fit(2);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
}  // namespace trendln
