// SPDX-License-Identifier: MIT
// The power sums of the point set: the sums of x^k and of y·x^k for k = 0..30,
// computed once when the points are loaded, so that a fit of any order only
// copies entries into its normal equations.
#ifndef TRENDLN_POWSUMS_H_
#define TRENDLN_POWSUMS_H_

#include <cstdint>

namespace trendln {

// Shows "PLEASE WAIT... COMPUTING COEFFICIENTS." and fills xpowsum and
// xypowsum of storage().sums from the loaded point set: entry k (1..30) is the
// sum over the points of X^k, resp. X^k·Y, in index order with every power
// taken by the real power function; entry 0 is N, resp. ysum.
// A sum whose arithmetic overflows does not end the run: it is marked in
// xpow_overflow / xypow_overflow and its value is meaningless.
// Requires: points.n in 0..1000, points.ysum already summed.
void powsums();

// Whether every power sum that a fit of order m needs (xpowsum 0..2m and
// xypowsum 0..m) was computed without overflow. Requires: 0 <= m <= 15.
bool sums_usable(int32_t m);

}  // namespace trendln

#endif  // TRENDLN_POWSUMS_H_
