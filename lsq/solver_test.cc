// SPDX-License-Identifier: MIT
// Tests of the stable solve: its intervals against the exact least-squares
// coefficients (rational arithmetic) over random fits, the ways of doing the
// same work against each other bit for bit, and the cases that must come out
// exactly.
#include "lsq/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lsq/exact_testing.h"
#include "lsq/points_testing.h"
#include "textio/guard.h"

namespace lsq {
namespace {

int distinct(PointList points) {
  std::sort(points.begin(), points.end());
  int d = 0;
  for (size_t i = 0; i < points.size(); ++i) d += i == 0 || points[i].first != points[i - 1].first;
  return d;
}

// The exact fitted value of coefficients c (constant first) at x.
mpq_class exact_value(const std::vector<mpq_class>& c, double x) {
  mpq_class v = 0;
  for (size_t k = c.size(); k-- > 0;) v = v * mpq_class(x) + c[k];
  return v;
}

// The solver's residuals of order m against the exact ones, in its units.
void expect_residuals_bounded(Solver& solver, const PointList& points, int m,
                              const std::vector<mpq_class>& exact) {
  static PointResiduals<kMaxPoints> res;
  ASSERT_TRUE(solver.residuals(m, res));
  for (size_t i = 0; i < points.size(); ++i) {
    const mpq_class r = mpq_class(points[i].second) - exact_value(exact, points[i].first);
    mpq_class scaled = r;
    if (res.yexp >= 0) {
      mpq_div_2exp(scaled.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(res.yexp));
    } else {
      mpq_mul_2exp(scaled.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(-res.yexp));
    }
    const mpq_class got = mpq_class(res.r[i].hi) + mpq_class(res.r[i].lo);
    const double bound = std::nextafter(static_cast<double>(res.bound[i]), HUGE_VAL);
    EXPECT_LE(abs(got - scaled), mpq_class(bound)) << "point " << i;
  }
}

TEST(Solver, IntervalsHoldTheExactCoefficients) {
  std::mt19937_64 rng(20261223);
  PointSolver solver;
  int fits = 0, ill = 0;
  double worst = 0;  // the largest |exact - midpoint| over the half width
  for (int round = 0; round < 120; ++round) {
    const PointList points = random_points(rng);
    solver.load(points);
    for (int m = 0; m <= 15; m += 1 + static_cast<int>(rng() % 3)) {
      const Fit fit = solver->fit(m);
      const std::vector<mpq_class> exact = exact_fit(points, m);
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << ", " << points.size() << " points, order " << m);
      if (distinct(points) <= m) {
        EXPECT_TRUE(exact.empty());
        EXPECT_EQ(fit.status, Fit::Status::kNoUniqueFit);
        continue;
      }
      ASSERT_FALSE(exact.empty());
      ASSERT_NE(fit.status, Fit::Status::kNoUniqueFit);
      if (fit.status != Fit::Status::kFit) {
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
      expect_residuals_bounded(*solver, points, m, exact);
    }
  }
  std::printf("%d fits checked, %d too ill-conditioned, worst error / half width %.3g\n", fits, ill,
              worst);
  EXPECT_GT(fits, 500);
}

// Points of any magnitude in the double range: no floating-point flag is
// left raised, every interval (and nearest +- spread) holds the exact
// coefficient, every residual bound holds the exact residual, and a fit
// whose exact coefficients all lie well inside the double range is had.
// Where the usual steps leave a coefficient further than 2^-51 of its value
// from the exact one (a print undecided however far from a decimal tie),
// the slow passes keep all of that, widen no bound, and bring every
// coefficient in the normal range of doubles within 2^-51 of its value: a
// print is then decided unless the exact value is within 2^-50 of a tie.
TEST(Solver, WideMagnitudesKeepTheirBounds) {
  std::mt19937_64 rng(20261231);
  PointSolver solver;
  int fits = 0, coefs = 0, tight = 0, refined = 0, loose = 0, decided = 0;
  auto check = [](const Fit& fit, const std::vector<mpq_class>& exact, bool* all_tight,
                  int* nonzero, int* tight_count) {
    *all_tight = true;
    for (int k = 0; k <= fit.m; ++k) {
      if (std::isfinite(fit.lo[k])) EXPECT_LE(mpq_class(fit.lo[k]), exact[k]) << "x^" << k;
      if (std::isfinite(fit.hi[k])) EXPECT_GE(mpq_class(fit.hi[k]), exact[k]) << "x^" << k;
      const mpq_class off = abs(exact[k] - mpq_class(fit.nearest[k]));
      EXPECT_LE(off.get_d(), static_cast<double>(fit.spread[k])) << "x^" << k;
      if (exact[k] == 0) continue;
      const bool t = fit.spread[k] <= 0x1p-51L * std::fabs(static_cast<Ext>(exact[k].get_d()));
      *all_tight = *all_tight && t;
      ++*nonzero;
      *tight_count += t ? 1 : 0;
    }
  };
  for (int round = 0; round < 150; ++round) {
    const PointList points = wide_points(rng);
    solver.load(points);
    for (int m = 0; m <= 5; ++m) {
      std::feclearexcept(FE_ALL_EXCEPT);
      const Fit fit = solver->fit(m);
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
      const std::vector<mpq_class> exact = exact_fit(points, m);
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << ", " << points.size() << " points, order " << m);
      if (exact.empty()) continue;
      bool in_range = true;
      for (const mpq_class& c : exact) {
        in_range = in_range && (c == 0 || (abs(c) < 0x1p1000 && abs(c) > 0x1p-1000));
      }
      if (fit.status == Fit::Status::kIllConditioned) continue;
      if (in_range) EXPECT_EQ(fit.status, Fit::Status::kFit);
      if (fit.status != Fit::Status::kFit) continue;
      ++fits;
      bool all_tight = true;
      check(fit, exact, &all_tight, &coefs, &tight);
      if (!all_tight) {
        ++refined;
        std::feclearexcept(FE_ALL_EXCEPT);
        const Fit slow = solver->refine_exactly(m);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
        ASSERT_EQ(slow.status, Fit::Status::kFit);
        int ignored = 0;
        check(slow, exact, &all_tight, &ignored, &ignored);
        for (int k = 0; k <= m; ++k) {
          EXPECT_LE(slow.spread[k], fit.spread[k] * (1 + 0x1p-20L)) << "x^" << k;
          if (exact[k] != 0 &&
              fit.spread[k] > 0x1p-51L * std::fabs(static_cast<Ext>(exact[k].get_d()))) {
            ++loose;
            if (slow.spread[k] <= 0x1p-51L * std::fabs(static_cast<Ext>(exact[k].get_d()))) {
              ++decided;
            } else {
              // Beyond the normal range of doubles the nearest double alone
              // is further than that from the exact value.
              EXPECT_FALSE(abs(exact[k]) > 0x1p-1000 && abs(exact[k]) < 0x1p1000)
                  << "x^" << k << " within " << slow.spread[k] << " after "
                  << slow.passes - fit.passes << " slow passes";
            }
          }
        }
      }
      expect_residuals_bounded(*solver, points, m, exact);
    }
  }
  std::printf(
      "%d wide fits checked, %d of %d coefficients within 2^-51 of the exact; the slow "
      "passes of %d fits bring %d of the other %d within it\n",
      fits, tight, coefs, refined, decided, loose);
  EXPECT_GT(fits, 300);
}

// Coefficients below the smallest subnormal double: their intervals still
// hold them (here [0, 2^-1074] and the like), and such a coefficient is
// shown as 0.
TEST(Solver, CoefficientsBelowTheSubnormalsKeepTheirIntervals) {
  const double x1 = 0x1.0d00000002p-60, x2 = 0x1.8p-23;
  struct Case {
    const char* name;
    PointList points;
    int m;
  } cases[] = {
      {"a mean of 2^-1074 / 3", {{x1, 0x1p-997}, {x1, 0x1p-1074}, {x2, -0x1p-997}}, 0},
      {"the same at x = 1, 2, 3", {{1, 0x1p-1000}, {2, 0x1p-1074}, {3, -0x1p-1000}}, 0},
      {"a line", {{1, 0x1p-1000}, {2, 0x1p-1074}, {3, -0x1p-1000}, {4, 0x1p-1074}}, 1},
  };
  PointSolver solver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fit fit = solver.load(c.points).fit(c.m);
    ASSERT_EQ(fit.status, Fit::Status::kFit);
    const std::vector<mpq_class> exact = exact_fit(c.points, c.m);
    for (int k = 0; k <= c.m; ++k) {
      EXPECT_LE(mpq_class(fit.lo[k]), exact[k]) << "x^" << k;
      EXPECT_GE(mpq_class(fit.hi[k]), exact[k]) << "x^" << k;
      if (2 * abs(exact[k]) < mpq_class(0x1p-1074)) {
        EXPECT_EQ(fit.coef[k], 0) << "x^" << k;
      }
    }
  }
}

// Terms that cancel in the residual: the usual steps bound the mean to the
// rounding of 1e30, the slow passes to that of 1/3.
TEST(Solver, SlowPassesDecideWhatCancels) {
  struct Case {
    const char* name;
    PointList points;
    int m;
  } const cases[] = {
      {"cancelling mean", {{0, 1e30}, {0, 1}, {0, -1e30}}, 0},
      {"cancelling line", {{0, 1e30}, {0, 1}, {0, -1e30}, {1, 1e30}, {1, 2}, {1, -1e30}}, 1},
      {"cancelling cubic",
       {{-1, 3e25}, {-1, -3e25}, {0, 1}, {1, 4e25}, {1, -4e25}, {2, 5}, {3, 0.5}},
       3},
  };
  PointSolver solver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    solver.load(c.points);
    const std::vector<mpq_class> exact = exact_fit(c.points, c.m);
    const Fit fast = solver->fit(c.m);
    ASSERT_EQ(fast.status, Fit::Status::kFit);
    std::feclearexcept(FE_ALL_EXCEPT);
    const Fit slow = solver->refine_exactly(c.m);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    ASSERT_EQ(slow.status, Fit::Status::kFit);
    EXPECT_GT(slow.passes, fast.passes);
    for (int k = 0; k <= c.m; ++k) {
      EXPECT_GT(fast.hi[k] - fast.lo[k], std::fabs(exact[k].get_d()) * 0x1p-20) << "x^" << k;
      EXPECT_LE(mpq_class(slow.lo[k]), exact[k]) << "x^" << k;
      EXPECT_GE(mpq_class(slow.hi[k]), exact[k]) << "x^" << k;
      EXPECT_LE(slow.hi[k] - slow.lo[k], std::fabs(exact[k].get_d()) * 0x1p-50) << "x^" << k;
    }
    // Stopped by the caller after one step, the steps go on from there into
    // the same fit.
    solver.load(c.points);
    (void)solver->fit(c.m);
    const Fit first = solver->refine_exactly(c.m, [](const Fit&) { return true; });
    EXPECT_EQ(first.passes, fast.passes + 1);
    EXPECT_EQ(solver->refine_exactly(c.m).passes, slow.passes);
    EXPECT_EQ(solver->fit(c.m).lo[0], slow.lo[0]);
    // Kept: fit() now gives the refined fit, and a second call changes nothing.
    EXPECT_EQ(solver->fit(c.m).passes, slow.passes);
    EXPECT_EQ(solver->refine_exactly(c.m).passes, slow.passes);
    expect_residuals_bounded(*solver, c.points, c.m, exact);
  }
}

// Every field of two fits, bit for bit.
void expect_same_fit(const Fit& a, const Fit& b) {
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
TEST(Solver, FusedAndSplitProductsGiveTheSameFit) {
  std::mt19937_64 rng(20261224);
  PointSolver solver;
  for (int round = 0; round < 40; ++round) {
    solver.load(random_points(rng));
    for (int m = 0; m <= 15; m += 3) {
      solver->set_options({.fused_products = false});
      const Fit split = solver->fit(m);
      solver->set_options({.fused_products = true});
      const Fit fused = solver->fit(m);
      SCOPED_TRACE(::testing::Message() << "round " << round << ", order " << m);
      expect_same_fit(split, fused);
    }
  }
}

// The QR's values held as pairs of doubles and as extended values give the
// same fits, bit for bit; the last point sets have powers below the double
// range, which the pairs cannot hold.
TEST(Solver, SplitAndExtendedCellsGiveTheSameFit) {
  std::mt19937_64 rng(20261228);
  std::vector<PointList> sets(40);
  for (PointList& points : sets) points = random_points(rng);
  PointList tiny;  // t^j below 2^-958 from j = 10 on
  for (int k = 0; k <= 20; ++k) tiny.emplace_back(k == 10 ? 1e-30 : (k - 10) / 10.0, k % 3);
  sets.push_back(tiny);
  sets.push_back({{-1, 2}, {0x1p-960, 1}, {1, 3}, {0.5, 2}});  // t^2 there already
  PointSolver solver;
  for (size_t round = 0; round < sets.size(); ++round) {
    solver.load(sets[round]);
    for (int m = 0; m <= 15; ++m) {
      solver->set_options({.split_cells = false});
      const Fit extended = solver->fit(m);
      solver->set_options({.split_cells = true});
      const Fit split = solver->fit(m);
      SCOPED_TRACE(::testing::Message() << "set " << round << ", order " << m);
      expect_same_fit(split, extended);
    }
  }
}

// Steps paused after any of them hold the exact coefficients, and resumed
// (in any order of the orders) they end in the fit of an uninterrupted run.
TEST(Solver, PausedStepsResumeIntoTheUninterruptedFit) {
  std::mt19937_64 rng(20261225);
  PointSolver solver;
  int paused = 0;
  for (int round = 0; round < 60; ++round) {
    const PointList points = random_points(rng);
    solver.load(points);
    solver->set_options({.pause_when_settled = false});
    std::vector<Fit> eager;
    for (int m = 0; m <= 15; ++m) eager.push_back(solver->fit(m));
    solver->set_options({.pause_when_settled = true});
    std::vector<int> orders;
    for (int m = 0; m <= 15; ++m) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", order " << m);
      int asked = 0;
      const int pause_at = 1 + static_cast<int>(rng() % 3);
      const Fit fit = solver->fit_until(m, [&](const Fit& partial) {
        EXPECT_EQ(partial.status, Fit::Status::kFit);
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
      expect_same_fit(solver->fit(m), eager[static_cast<size_t>(m)]);
    }
  }
  EXPECT_GT(paused, 100);
}

// The fits' bits, every field of every order over a fixed run of point sets
// (and the 1000 points of the session benchmark), with the products of both
// kinds: a change that makes the fit faster must leave them as they are, and
// one that changes the method changes them on purpose. Each fit's digest is
// held against its line in testdata/fit_bits.txt, so that a failure names
// the fits that changed; the digest of them all is pinned as well. (The
// points and the digests are the same wherever the long double is the x87
// one.) With LSQ_WRITE_FIT_BITS set the test writes the file instead.
TEST(Solver, FitsKeepTheirBits) {
  constexpr uint64_t kBasis = 14695981039346656037u;  // FNV-1a
  auto mix = [](uint64_t& digest, uint64_t v) {
    for (int byte = 0; byte < 8; ++byte)
      digest = (digest ^ ((v >> (8 * byte)) & 0xff)) * 1099511628211u;
  };
  auto mix_fit = [&](uint64_t& digest, const Fit& f) {
    mix(digest, static_cast<uint64_t>(f.status));
    mix(digest, static_cast<uint64_t>(f.passes));
    mix(digest, std::bit_cast<uint64_t>(f.cond));
    mix(digest, std::bit_cast<uint64_t>(f.rss.hi));
    mix(digest, std::bit_cast<uint64_t>(f.rss.lo));
    for (int k = 0; k < kMaxTerms; ++k) {
      mix(digest, std::bit_cast<uint64_t>(f.coef[k]));
      mix(digest, std::bit_cast<uint64_t>(f.lo[k]));
      mix(digest, std::bit_cast<uint64_t>(f.hi[k]));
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
  uint64_t all = kBasis;
  std::vector<std::string> lines;
  PointSolver solver;
  for (const bool fused : {true, false}) {
    for (size_t set = 0; set < sets.size(); ++set) {
      solver.load(sets[set]);
      solver->set_options({.fused_products = fused});
      for (int m = 0; m <= 15; ++m) {
        const Fit fit = solver->fit(m);
        mix_fit(all, fit);
        uint64_t one = kBasis;
        mix_fit(one, fit);
        char line[80];
        std::snprintf(line, sizeof line, "%s set %zu order %d: %016" PRIx64,
                      fused ? "fused" : "split", set, m, one);
        lines.emplace_back(line);
      }
    }
  }
  const std::string path = std::string(LSQ_TESTDATA) + "/fit_bits.txt";
  if (std::getenv("LSQ_WRITE_FIT_BITS") != nullptr) {
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << '\n';
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::vector<std::string> want;
  for (std::string line; std::getline(in, line);) want.push_back(line);
  ASSERT_EQ(want.size(), lines.size()) << path;
  int changed = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != want[i] && ++changed <= 10)
      ADD_FAILURE() << "was " << want[i] << ", now " << lines[i];
  }
  EXPECT_EQ(changed, 0) << "fits changed";
  EXPECT_EQ(all, 9535513592567785517u);
}

TEST(Solver, ExactCases) {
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
  PointSolver solver;
  for (const Case& c : cases) {
    const Fit fit = solver.load(c.points).fit(c.m);
    ASSERT_EQ(fit.status, Fit::Status::kFit) << c.name;
    for (size_t k = 0; k < c.coef.size(); ++k) EXPECT_EQ(fit.coef[k], c.coef[k]) << c.name << k;
  }
}

// Through (0, 1), (1, 3), (2, 5), (3, 6): (V'V)^-1 of the line has the
// diagonal 7/10 (constant) and 1/5 (slope).
TEST(Solver, CovarianceFactorOfALine) {
  PointSolver solver;
  const Covariance c = solver.load({{0, 1}, {1, 3}, {2, 5}, {3, 6}}).covariance_factor(1);
  EXPECT_NEAR(c[0][0], 0.7, 1e-15);
  EXPECT_NEAR(c[1][1], 0.2, 1e-15);
  EXPECT_NEAR(c[0][1], -0.3, 1e-15);
  EXPECT_EQ(c[0][1], c[1][0]);
}

TEST(Solver, TooFewDistinctX) {
  PointSolver solver;
  Solver& s = solver.load({{1, 1}, {2, 4}, {2, 5}});
  EXPECT_EQ(s.distinct_x(), 2);
  EXPECT_EQ(s.fit(1).status, Fit::Status::kFit);
  EXPECT_EQ(s.fit(2).status, Fit::Status::kNoUniqueFit);
  EXPECT_EQ(s.fit(15).status, Fit::Status::kNoUniqueFit);
}

// The look at the residuals bounds what residuals() gives, point by point
// (rational arithmetic), in vector lanes and term by term, on point sets of
// every kind and on the program's 1000-point sessions (whose terms cancel);
// residuals_at() gives residuals()'s bits at the points it is asked for.
TEST(Solver, TheLookAtTheResidualsBoundsThem) {
  std::mt19937_64 rng(20270101);
  std::vector<PointList> sets;
  sets.reserve(64);
  for (int i = 0; i < 30; ++i) sets.push_back(random_points(rng));
  for (int i = 0; i < 30; ++i) sets.push_back(wide_points(rng));
  PointList smooth, whole;
  for (int i = 1; i <= kMaxPoints; ++i) {
    smooth.emplace_back(i / 500.0, std::sin(3 * i / 500.0) + 0.1 * (i / 500.0) * (i / 500.0));
    whole.emplace_back(i, 50 * std::sin(i / 160.0) + 0.02 * i);
  }
  sets.push_back(smooth);
  sets.push_back(whole);
  // Powers below the normal range, whose low parts are no longer within
  // 2^-53 of the high parts.
  PointList tiny;
  for (int k = 0; k <= 20; ++k) tiny.emplace_back(k == 10 ? 1e-30 : (k - 10) / 10.0, k % 3);
  sets.push_back(tiny);
  sets.push_back({{-1, 2}, {0x1p-960, 1}, {1, 3}, {0.5, 2}});
  PointSolver solver;
  static PointResiduals<kMaxPoints> res, some;
  static PointScreen<kMaxPoints> look;
  int looked = 0;
  for (size_t set = 0; set < sets.size(); ++set) {
    const PointList& points = sets[set];
    solver.load(points);
    for (int m = 0; m <= 15; m += set >= 60 ? 1 : 4) {
      for (const bool fused : {false, true}) {
        solver->set_options({.fused_products = fused});
        SCOPED_TRACE(::testing::Message()
                     << "set " << set << ", order " << m << ", fused " << fused);
        const bool fit = solver->residuals(m, res);
        if (!solver->residual_screen(m, look)) continue;
        ASSERT_TRUE(fit);
        ++looked;
        EXPECT_EQ(look.yexp, res.yexp);
        const std::vector<int32_t> at = {0, static_cast<int32_t>(points.size()) - 1};
        ASSERT_TRUE(solver->residuals_at(m, at, some));
        for (const int32_t i : at) {
          EXPECT_EQ(std::bit_cast<uint64_t>(some.r[i].hi), std::bit_cast<uint64_t>(res.r[i].hi));
          EXPECT_EQ(std::bit_cast<uint64_t>(some.r[i].lo), std::bit_cast<uint64_t>(res.r[i].lo));
          EXPECT_EQ(some.bound[i], res.bound[i]);
        }
        for (size_t i = 0; i < points.size(); ++i) {
          mpq_class y(points[i].second);
          if (res.yexp >= 0) {
            mpq_div_2exp(y.get_mpq_t(), y.get_mpq_t(), static_cast<mp_bitcnt_t>(res.yexp));
          } else {
            mpq_mul_2exp(y.get_mpq_t(), y.get_mpq_t(), static_cast<mp_bitcnt_t>(-res.yexp));
          }
          const mpq_class fitted = y - mpq_class(res.r[i].hi) - mpq_class(res.r[i].lo);
          ASSERT_LE(abs(fitted - mpq_class(look.fitted[i])), mpq_class(look.error[i]))
              << "point " << i;
          ASSERT_LE(res.bound[i], look.reach[i]) << "point " << i;
        }
      }
    }
  }
  EXPECT_GT(looked, 200);
}

// The views cover the points that both give, at most the solver's capacity;
// a reset solver has none.
TEST(Solver, TakesThePointsOfBothViews) {
  PointSolver solver;
  const std::vector<double> x = {1, 2, 3, 4}, y = {1, 4, 9};
  solver->load(x, y);
  EXPECT_EQ(solver->x().size(), 3U);
  EXPECT_EQ(solver->distinct_x(), 3);
  EXPECT_EQ(solver->fit(2).coef[2], 1);
  EXPECT_EQ(solver->capacity(), static_cast<size_t>(kMaxPoints));
  const std::vector<double> many(kMaxPoints + 5, 1.0);
  solver->load(many, many);
  EXPECT_EQ(solver->y().size(), static_cast<size_t>(kMaxPoints));
  solver->reset();
  EXPECT_FALSE(solver->loaded());
  EXPECT_TRUE(solver->x().empty());
}

TEST(Solver, LeavesTheFlagsAsItFoundThem) {
  PointSolver solver;
  Solver& s = solver.load({{1, 1}, {2, 4}, {3, 9}});
  textio::fpclear();
  (void)s.fit(2);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
}  // namespace lsq
