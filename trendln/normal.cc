// SPDX-License-Identifier: MIT
#include "trendln/normal.h"

#include "textio/guard.h"
#include "textio/record.h"

namespace trendln {

void clear_fit() {
  Fit& f = storage().fit;
  textio::console().list("ZEROING MATRIX...");
  for (int32_t i = 1; i <= kClearedBlock; ++i) {
    f.coef(i) = 0;
    for (int32_t j = 1; j <= kClearedBlock; ++j) {
      f.normal(i, j) = 0;
      f.work(i, j) = 0;
    }
  }
}

void build_normal() {
  Fit& f = storage().fit;
  const PowSumTable& xpowsum = storage().sums.xpowsum;
  const int32_t n = textio::add(f.m, 1);
  const int32_t corner = textio::add(textio::mul(2, f.m), 2);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      // With m = 2 the corner is 6, so k falls from 4 at (1, 1) to 0 at (3, 3). Elements with
      // equal i + j take the same sum, which makes the matrix symmetric.
      const int32_t k = textio::sub(textio::sub(corner, i), j);
      f.normal(i, j) = xpowsum(k);
      // The determinant routine destroys this copy, so the one in normal must stay intact for
      // copymat to restore from.
      f.work(i, j) = xpowsum(k);
    }
  }
}

void copymat(const Matrix& src, Matrix& dst, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) dst(i, j) = src(i, j);
  }
}

}  // namespace trendln
