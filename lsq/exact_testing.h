// SPDX-License-Identifier: MIT
// Test support (header only, tests and fuzzing only): the exact least-squares
// coefficients of points given as doubles, in rational arithmetic (GMP), to
// hold the stable solve's proven intervals against.
#ifndef LSQ_EXACT_TESTING_H_
#define LSQ_EXACT_TESTING_H_

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace lsq {

// The coefficients of x^0..x^m that minimise the sum of squared residuals
// exactly; empty when the normal equations are singular (fewer than m + 1
// distinct x values). Doubles are dyadic rationals, so with x = X 2^ex and
// y = Y 2^ey the normal equations are solved over the integers X and Y by
// Bareiss's fraction-free elimination, and only the back substitution works
// with fractions: much quicker than elimination over fractions.
inline std::vector<mpq_class> exact_fit(const std::vector<std::pair<double, double>>& points,
                                        int m) {
  const int n = m + 1;
  // The smallest binary exponent of the last bit of any x, and of any y.
  auto last_bit = [](double v) {
    int e = 0;
    const double f = std::frexp(v, &e);
    return v == 0 ? 0
                  : e - 53 + __builtin_ctzll(static_cast<uint64_t>(std::ldexp(std::fabs(f), 53)));
  };
  int ex = 0, ey = 0;
  bool first_x = true, first_y = true;
  for (const auto& [x, y] : points) {
    if (x != 0) ex = first_x ? last_bit(x) : std::min(ex, last_bit(x)), first_x = false;
    if (y != 0) ey = first_y ? last_bit(y) : std::min(ey, last_bit(y)), first_y = false;
  }
  // v / 2^e exactly, for e at most the exponent of v's last bit: the
  // double's integer mantissa shifted.
  auto integer = [](double v, int e) {
    int ve = 0;
    const double f = std::frexp(std::fabs(v), &ve);
    mpz_class z(static_cast<unsigned long>(std::ldexp(f, 53)));
    const int shift = ve - 53 - e;
    if (shift >= 0) {
      z <<= shift;
    } else {
      z >>= -shift;
    }
    return v < 0 ? mpz_class(-z) : z;
  };
  std::vector<mpz_class> sums(2 * static_cast<size_t>(m) + 1), rhs(n);
  for (const auto& [x, y] : points) {
    const mpz_class xz = x == 0 ? mpz_class(0) : integer(x, ex);
    const mpz_class yz = y == 0 ? mpz_class(0) : integer(y, ey);
    mpz_class pw(1);
    for (int k = 0; k <= 2 * m; ++k) {
      sums[k] += pw;
      if (k <= m) rhs[k] += pw * yz;
      pw *= xz;
    }
  }
  std::vector<std::vector<mpz_class>> a(n, std::vector<mpz_class>(n + 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = sums[i + j];
    a[i][n] = rhs[i];
  }
  mpz_class prev(1);
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    while (pivot < n && a[pivot][k] == 0) ++pivot;
    if (pivot == n) return {};
    std::swap(a[k], a[pivot]);
    for (int i = k + 1; i < n; ++i) {
      for (int j = k + 1; j <= n; ++j) {
        a[i][j] = (a[i][j] * a[k][k] - a[i][k] * a[k][j]);
        mpz_divexact(a[i][j].get_mpz_t(), a[i][j].get_mpz_t(), prev.get_mpz_t());
      }
      a[i][k] = 0;
    }
    prev = a[k][k];
  }
  // The coefficients of the powers of X, then scaled back: a_k = A_k 2^(ey - k ex).
  std::vector<mpq_class> coef(n);
  for (int i = n - 1; i >= 0; --i) {
    mpq_class s(a[i][n]);
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * coef[j];
    coef[i] = s / a[i][i];
  }
  for (int k = 0; k < n; ++k) {
    const long shift = ey - static_cast<long>(k) * ex;
    if (shift >= 0) {
      mpq_mul_2exp(coef[k].get_mpq_t(), coef[k].get_mpq_t(), shift);
    } else {
      mpq_div_2exp(coef[k].get_mpq_t(), coef[k].get_mpq_t(), -shift);
    }
  }
  return coef;
}

}  // namespace lsq

#endif  // LSQ_EXACT_TESTING_H_
