// SPDX-License-Identifier: MIT
// The change of basis from the solver's variable t = (x - c) / 2^xexp back
// to powers of x: a polynomial sum of b_j t^j is sum of a_k x^k with
//   a_k = sum over j >= k of T[k][j] b_j,  T[k][j] = C(j, k) (-c)^(j-k) / 2^(xexp j)
//   c 1, xexp 0: 1 + 2t + t^2 -> 0 + 0x + x^2       (t = x - 1)
//   c 0, xexp 1: 4t           -> 2x
// Two forms, each where the program's output depends on its bits: the
// fit's coefficients and intervals by a Taylor shift (Horner's rule over
// polynomials) in wide precision, the covariance through the matrix T in
// extended precision (the standard errors).
#ifndef LSQ_BASIS_H_
#define LSQ_BASIS_H_

#include <array>
#include <cstdint>

#include "lsq/solver.h"
#include "lsq/work.h"

namespace lsq {

// fit.lo, fit.hi and fit.coef of order m from the coefficients b of the
// powers of t and their bounds eb (both in the scaled units of y); kFailed
// in fit.status when a coefficient or a bound leaves the double range.
void to_x_powers(const Scaling& s, int32_t m, const std::array<Wide, kMaxTerms>& b,
                 const std::array<Ext, kMaxTerms>& eb, Fit& fit);

// The same for b + b_low (the slow passes' coefficients), by a shift that
// sums exactly where the values keep well inside the double range (else as
// to_x_powers(), b_low in the bound).
void to_x_powers_exactly(const Scaling& s, int32_t m, const std::array<Wide, kMaxTerms>& b,
                         const std::array<Wide, kMaxTerms>& b_low,
                         const std::array<Ext, kMaxTerms>& eb, Fit& fit);

// T of order m (the entries beyond m are 0).
using BasisMatrix = std::array<std::array<Ext, kMaxTerms>, kMaxTerms>;
BasisMatrix x_from_t(const Scaling& s, int32_t m);

}  // namespace lsq

#endif  // LSQ_BASIS_H_
