// SPDX-License-Identifier: MIT
// Tests of the run's stable solve: the choice of the equation and the
// session log with the solver's steps paused and run to their end, and the
// solver loaded with the run's points.
#include "trendln/stable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "trendln/fit_testing.h"
#include "trendln/log.h"

namespace trendln {
namespace {

using StableTest = FitTest;

// Every field of two fits, bit for bit.
void expect_same_fit(const StableFit& a, const StableFit& b) {
  auto bits = [](double d) { return std::bit_cast<uint64_t>(d); };
  ASSERT_EQ(a.status, b.status);
  EXPECT_EQ(a.passes, b.passes);
  EXPECT_EQ(a.complete, b.complete);
  for (int k = 0; k < kMaxTerms; ++k) {
    EXPECT_EQ(bits(a.coef[k]), bits(b.coef[k])) << "x^" << k;
    EXPECT_EQ(bits(a.lo[k]), bits(b.lo[k])) << "x^" << k;
    EXPECT_EQ(bits(a.hi[k]), bits(b.hi[k])) << "x^" << k;
  }
}

void pause_when_settled(bool pause) {
  lsq::Options options = stable_solver().options();
  options.pause_when_settled = pause;
  stable_solver().set_options(options);
}

// The solver takes the loaded points at its first use, and a new run's
// points after the storage was reset.
TEST_F(StableTest, TheSolverHasTheRunsPoints) {
  load({{1, 1}, {2, 4}, {3, 9}});
  EXPECT_EQ(stable_solver().x().size(), 3U);
  EXPECT_EQ(stable_fit(2).coef[2], 1);
  restart();
  load({{1, 2}, {2, 4}});
  EXPECT_EQ(stable_solver().distinct_x(), 2);
  EXPECT_EQ(stable_fit(0).coef[0], 3);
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

}  // namespace
}  // namespace trendln
