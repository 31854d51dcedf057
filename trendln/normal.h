// SPDX-License-Identifier: MIT
// The normal equations of a fit: clearing the fitting storage, building the
// matrix of order m from the power sums, and copymat, which restores the work
// matrix that the determinant routine destroys.
#ifndef TRENDLN_NORMAL_H_
#define TRENDLN_NORMAL_H_

#include <cstdint>

#include "trendln/storage.h"

namespace trendln {

// The leading block of the matrices, and the leading coefficients, that the
// clearing step zeroes; the rest is never touched.
constexpr int32_t kClearedBlock = 20;

// Shows "ZEROING MATRIX..." and zeroes coefficients 1..20 and the leading
// 20 x 20 blocks of the normal-equation and work matrices.
void clear_fit();

// For the order m = storage().fit.m, sets element (i, j), i, j = 1..m+1, of the
// normal-equation matrix and of the work matrix to xpowsum[2m + 2 - i - j]:
// row and column i belong to the power m + 1 - i, highest first. Shows
// nothing. Requires: 0 <= m <= 15.
void build_normal();

// dst(i, j) = src(i, j) for i, j = 1..n; nothing else is touched; n < 1 copies
// nothing.
void copymat(const Matrix& src, Matrix& dst, int32_t n);

}  // namespace trendln

#endif  // TRENDLN_NORMAL_H_
