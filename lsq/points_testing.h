// SPDX-License-Identifier: MIT
// Test support (header only, tests only): point sets of the kinds that make
// fits hard, and a solver over a point list.
#ifndef LSQ_POINTS_TESTING_H_
#define LSQ_POINTS_TESTING_H_

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "lsq/solver.h"

namespace lsq {

using PointList = std::vector<std::pair<double, double>>;

// Random point sets of the kinds that make fits hard: x far from 0 against
// its spread (years), tiny and huge ranges, repeated x, noise large and small.
inline PointList random_points(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double centres[] = {0, 1, -3, 1990, 1e6, 1e-3};
  const double spreads[] = {1e-3, 1, 60, 1e3, 2};
  const double centre = centres[rng() % 6];
  const double spread = spreads[rng() % 5];
  const int n = 1 + static_cast<int>(rng() % 40);
  const bool integers = rng() % 4 == 0;
  const double noise = std::pow(10.0, -static_cast<double>(rng() % 12));
  std::vector<double> shape(4);
  for (double& s : shape) s = unit(rng) * 2 - 1;
  PointList points;
  for (int i = 0; i < n; ++i) {
    double x = centre + spread * (unit(rng) - 0.5);
    if (integers) x = std::round(centre) + i;
    if (i > 0 && rng() % 8 == 0) x = points[rng() % points.size()].first;
    const double u = (x - centre) / spread;
    const double y = 100 * (shape[0] + shape[1] * u + shape[2] * u * u + shape[3] * u * u * u) +
                     noise * (unit(rng) - 0.5);
    points.emplace_back(x, y);
  }
  return points;
}

// The most points of the tests' solvers: as many as the program takes.
constexpr int kMaxPoints = 1000;

// A solver (its arrays value-initialized, as in static storage) and the
// points it was given, which it keeps views of.
// Random point sets of extreme magnitudes: x = +-2^k times a small odd
// integer with k from -60 to 60 (a few x spread over that whole range, or a
// narrow run near one of them), y a smooth curve or noise scaled anywhere
// from 1E-300 to 1E300, now and then with a subnormal y or one near the top
// of the double range.
inline PointList wide_points(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 1 + static_cast<int>(rng() % 20);
  const int k0 = static_cast<int>(rng() % 121) - 60;
  const bool spread_out = rng() % 2 == 0;
  const double yscale = std::pow(10.0, static_cast<double>(rng() % 601) - 300);
  PointList points;
  for (int i = 0; i < n; ++i) {
    const int k = spread_out ? static_cast<int>(rng() % 121) - 60 : k0;
    const double odd = static_cast<double>(2 * (rng() % 64) + 1);
    const double x = std::ldexp(odd * (rng() % 2 == 0 ? 1 : -1), k) + (spread_out ? 0 : i);
    double y = yscale * (1 + unit(rng));
    if (rng() % 16 == 0) y = std::ldexp(static_cast<double>(rng() % 8), -1074);
    if (rng() % 16 == 0) y = 1.7e308 * (unit(rng) * 2 - 1);
    points.emplace_back(x, y);
  }
  return points;
}

class PointSolver {
 public:
  PointSolver()
      : arrays_(std::make_unique<Workspace<kMaxPoints>>()),
        solver_(std::make_unique<Solver>(*arrays_)) {}

  Solver& load(const PointList& points) {
    x_.clear();
    y_.clear();
    for (const auto& [x, y] : points) {
      x_.push_back(x);
      y_.push_back(y);
    }
    solver_->load(x_, y_);
    return *solver_;
  }

  Solver& operator*() { return *solver_; }
  Solver* operator->() { return solver_.get(); }

 private:
  std::unique_ptr<Workspace<kMaxPoints>> arrays_;
  std::unique_ptr<Solver> solver_;
  std::vector<double> x_, y_;
};

}  // namespace lsq

#endif  // LSQ_POINTS_TESTING_H_
