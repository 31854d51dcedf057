// SPDX-License-Identifier: MIT
// The solver's corrected seminormal steps for one order: each takes the
// residual pass of the coefficients so far and adds the correction
// R^-1 R^-T g, with a proven bound on what is left, until the bound is below
// kEnough times the largest coefficient, stops shrinking, or kMaxSteps steps
// were taken. Between two steps the fit can be had as it would end there
// (so_far), which lets the caller pause the steps and resume them later into
// exactly those of an uninterrupted run.
#ifndef LSQ_STEPS_H_
#define LSQ_STEPS_H_

#include <cstdint>

#include "lsq/solver.h"
#include "lsq/work.h"

namespace lsq {

// Starts order m's refinement: the statuses that come before any step (no
// unique fit, failed, ill-conditioned: o.done) and the conditioning.
void begin(const Work& w, int32_t m, Refinement& o, Fit& fit);

// One step (fused: the residual pass by fma); at the last, the complete fit
// and o.done.
void step(Work& w, bool fused, Refinement& o, Fit& fit);

// One slow step (exact_pass.h) after the complete fit, finishing it again:
// kWorse when its bound is no smaller than the last one's, or a value left
// the double range (o and fit are then to be put back as they were); else
// kBetter when the bound shrank by 2^8 or more (another step may help), or
// kSettled.
enum class ExactStep { kWorse, kBetter, kSettled };
ExactStep exact_step(const Work& w, Refinement& o, Fit& fit);

// The fit of a refinement that has not ended, as it would end now
// (complete false).
Fit so_far(const Work& w, const Refinement& o, const Fit& steps);

}  // namespace lsq

#endif  // LSQ_STEPS_H_
