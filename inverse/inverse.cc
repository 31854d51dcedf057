// SPDX-License-Identifier: MIT
// The determinant routine: Gaussian elimination with partial pivoting.
#include "inverse/inverse.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstddef>

#include "textio/guard.h"
#include "textio/record.h"

namespace inverse {

void show_notice(Singular which) {
  if (which == Singular::kNo) return;
  const bool a = which == Singular::kPivotColumn;
  textio::Console& con = textio::console();
  con.list();
  con.list(a ? kNoticeA1 : kNoticeB1);
  con.list(a ? kNoticeA2 : kNoticeB2);
  con.list();
}

// The reduction writes nothing and answers which notice it calls for: the
// fit pass reduces M + 2 systems and learns only at its end whether it shows
// an equation, and the notice is shown only when it does not. The reduction
// below comes in two forms: with the flags looked at after every statement
// that can fail, and without.

namespace {

// One rounded result of the elimination; the checked pass looks at the
// flags after it, as the statement that can fail.
template <bool kChecked>
void put(double& to, long double value, textio::Where where = textio::Where::current()) {
  if constexpr (kChecked) {
    textio::store(to, value, where);
  } else {
    to = static_cast<double>(value);
  }
}

// The elimination of rows 1..size (size >= 1) and the determinant. kChecked
// looks at the floating-point flags after each statement that can fail: the
// multiplier, a row's updates, each factor of the determinant; without it
// no flag is read, and only a size below Matrix::kCols is taken (every
// element then lies in the array, so no index can fail either).
template <bool kChecked>
Singular eliminate(Matrix& a, int8_t size, double& det) {
  float sign = 1.0f;

  // The counters are 8 bits wide; they never get past 26, because the guarded
  // matrix stops the run at the first row or column beyond 25.
  for (int8_t i = 1; i < size; ++i) {
    int8_t pivot = i;
    double largest = std::fabs(a(i, i));
    for (int8_t k = i + 1; k <= size; ++k) {
      const double candidate = std::fabs(a(k, i));
      // Strictly greater: among equal magnitudes the lowest row stays.
      if (candidate > largest) {
        pivot = k;
        largest = candidate;
      }
    }
    if (largest < kThreshold) return Singular::kPivotColumn;

    if (pivot != i) {
      for (int8_t k = 1; k <= size + 1; ++k) {
        const double held = a(i, k);
        a(i, k) = a(pivot, k);
        a(pivot, k) = held;
      }
      sign = -sign;
    }

    for (int8_t j = i + 1; j <= size; ++j) {
      if (a(j, i) == 0.0) continue;
      double r;
      put<kChecked>(r, -(static_cast<long double>(a(j, i)) / a(i, i)));
      // From column 1, not i; r is fixed first, so the update of A(j,i) itself
      // does not change what the later columns receive.
      // The flags are looked at once the row is done (reading them costs more
      // than an update on some processors); a failure of the update shows there.
      if (size < Matrix::kCols) {
        // Both rows lie whole in the array (columns 1..size + 1), so they are
        // walked by pointer, one column (kRows elements) a step, without the
        // check of every index: the same updates in the same order.
        // Four columns a step, for fewer loop instructions than updates.
        const double* from = &a(i, 1);
        double* to = &a(j, 1);
        auto update = [&](int32_t k) {
          const auto at = static_cast<size_t>(k) * Matrix::kRows;
          to[at] = static_cast<double>(static_cast<long double>(from[at]) * r + to[at]);
        };
        int32_t k = 0;
        for (; k + 4 <= size + 1; k += 4) {
          update(k);
          update(k + 1);
          update(k + 2);
          update(k + 3);
        }
        for (; k <= size; ++k) update(k);
      } else {
        for (int8_t k = 1; k <= size + 1; ++k) {
          a(j, k) = static_cast<double>(static_cast<long double>(a(i, k)) * r + a(j, k));
        }
      }
      if constexpr (kChecked) textio::fpcheck();
    }
  }

  // Only the last pivot has not been tested yet (and A(1,1) when n is 1).
  for (int8_t i = 1; i <= size; ++i) {
    if (std::fabs(a(i, i)) < kThreshold) return Singular::kLastDiagonal;
  }

  det = sign;
  for (int8_t i = 1; i <= size; ++i) {
    put<kChecked>(det, static_cast<long double>(a(i, i)) * det);
  }
  return Singular::kNo;
}

}  // namespace

Singular reduce(Matrix& a, const int32_t& n, double& det) {
  det = 1.0;
  const int8_t size = textio::narrow8(n);
  // Reading the flags costs more than a row's updates. A system of two or
  // more equations (one takes a single check) that lies whole in the array,
  // with no failure flag pending, is reduced without reading them, and they
  // are read once at the end. Only when a failure
  // flag is set then is the system reduced again from its saved input, with
  // the failure flags cleared as they were at the start and every statement
  // checked: the same operations raise the same flags, so the failure is
  // named at its statement (or left pending where no check follows it) as
  // by a checked pass alone.
  if (size >= 2 && size < Matrix::kCols && (textio::fpflags() & textio::kFpFailFlags) == 0) {
    // Columns 1..size + 1 whole: all that the elimination reads or writes.
    const auto used = static_cast<size_t>(size + 1) * Matrix::kRows;
    std::array<double, static_cast<size_t>(Matrix::kRows) * Matrix::kCols> saved;
    std::copy_n(a.data(), used, saved.begin());
    const Singular found = eliminate<false>(a, size, det);
    if ((textio::fpflags() & textio::kFpFailFlags) == 0) return found;
    std::feclearexcept(textio::kFpFailFlags);
    std::copy_n(saved.begin(), used, a.data());
  }
  return reduce_checked(a, n, det);
}

Singular reduce_checked(Matrix& a, const int32_t& n, double& det) {
  det = 1.0;
  const int8_t size = textio::narrow8(n);
  if (size < 1) return Singular::kNo;
  return eliminate<true>(a, size, det);
}

}  // namespace inverse
