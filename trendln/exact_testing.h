// SPDX-License-Identifier: MIT
// Test support (header only, tests and fuzzing only): the exact least-squares
// coefficients of points given as doubles, in rational arithmetic (GMP), to
// hold the stable solve's proven intervals against.
#ifndef TRENDLN_EXACT_TESTING_H_
#define TRENDLN_EXACT_TESTING_H_

#include <gmpxx.h>

#include <utility>
#include <vector>

namespace trendln {

// The coefficients of x^0..x^m that minimise the sum of squared residuals
// exactly; empty when the normal equations are singular (fewer than m + 1
// distinct x values).
inline std::vector<mpq_class> exact_fit(const std::vector<std::pair<double, double>>& points,
                                        int m) {
  const int n = m + 1;
  std::vector<mpq_class> sums(2 * static_cast<size_t>(m) + 1), rhs(n);
  for (const auto& [x, y] : points) {
    const mpq_class xq(x), yq(y);
    mpq_class pw(1);
    for (int k = 0; k <= 2 * m; ++k) {
      sums[k] += pw;
      if (k <= m) rhs[k] += pw * yq;
      pw *= xq;
    }
  }
  std::vector<std::vector<mpq_class>> a(n, std::vector<mpq_class>(n + 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = sums[i + j];
    a[i][n] = rhs[i];
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    while (pivot < n && a[pivot][col] == 0) ++pivot;
    if (pivot == n) return {};
    std::swap(a[col], a[pivot]);
    for (int i = 0; i < n; ++i) {
      if (i == col || a[i][col] == 0) continue;
      const mpq_class f = a[i][col] / a[col][col];
      for (int j = col; j <= n; ++j) a[i][j] -= f * a[col][j];
    }
  }
  std::vector<mpq_class> coef(n);
  for (int i = 0; i < n; ++i) coef[i] = a[i][n] / a[i][i];
  return coef;
}

}  // namespace trendln

#endif  // TRENDLN_EXACT_TESTING_H_
