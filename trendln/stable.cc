// SPDX-License-Identifier: MIT
#include "trendln/stable.h"

#include <cstddef>
#include <span>

#include "trendln/storage.h"

namespace trendln {

// Loads the storage's solver with the first n points on first use; later calls return it without
// reading the points again.
lsq::Solver& stable_solver() {
  Storage& s = storage();
  if (!s.solver.loaded()) {
    const auto n = static_cast<size_t>(s.points.n);
    s.solver.load(std::span(s.points.x.data(), n), std::span(s.points.y.data(), n));
  }
  return s.solver;
}

}  // namespace trendln
