// SPDX-License-Identifier: MIT
// The run's points to the stable solve (lsq/solver.h): the solver that the
// run's storage owns, loaded with the points at its first use after the
// storage was reset, so that the fit pass asks for a fit by its order alone.
//   (points (1, 1), (2, 4), (3, 9) loaded) stable_fit(2) -> kFit, coef {0, 0, 1}
#ifndef TRENDLN_STABLE_H_
#define TRENDLN_STABLE_H_

#include <cstdint>
#include <functional>

#include "lsq/solver.h"

namespace trendln {

using StableFit = lsq::Fit;
using lsq::kMaxTerms;

// The run's solver, loaded with the run's points. Requires: the points are
// loaded (they do not change until the storage is reset).
lsq::Solver& stable_solver();

inline StableFit stable_fit(int32_t m) { return stable_solver().fit(m); }

inline StableFit stable_fit_until(int32_t m, const std::function<bool(const StableFit&)>& settled) {
  return stable_solver().fit_until(m, settled);
}

inline StableFit stable_refine_exactly(int32_t m,
                                       const std::function<bool(const StableFit&)>& settled) {
  return stable_solver().refine_exactly(m, settled);
}

}  // namespace trendln

#endif  // TRENDLN_STABLE_H_
