// SPDX-License-Identifier: MIT
// The solver's error bound: how far the computed R^-1 (X) is from making the
// problem well scaled, which every step's bound rests on, and whether a fit's
// steps are certain to stay in the double range.
//   t {-1, 0, 1}, n 2 -> eta a few units of 2^-64, xnorm ~ 0.91 (|R^-1|)
//   n columns of t that are nearly dependent -> eta >= kMaxEta: no bound
#ifndef LSQ_BOUND_H_
#define LSQ_BOUND_H_

#include <cstdint>

#include "lsq/work.h"

namespace lsq {

// The bound on |F - I| of the leading n x n block (F = X'GX, G = V'V), with
// the norms of X (and its rows) and of V. Requires: factor(w), n <= w.columns.
Conditioning conditioning(const Work& w, int32_t n);

// Whether every step of order m and the change to powers of x are certain to
// stay in the double range (so that the complete fit cannot fail where a part
// of it did not), from the scaled points alone.
bool cannot_fail(const Work& w, int32_t m, const Conditioning& k);

}  // namespace lsq

#endif  // LSQ_BOUND_H_
