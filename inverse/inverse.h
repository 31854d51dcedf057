// SPDX-License-Identifier: MIT
// The determinant routine: reduces a system of n equations in place to upper
// triangular form by Gaussian elimination with partial pivoting and returns
// the determinant of its n x n coefficient part.
//
// The array holds n rows of n coefficients and the right-hand side in column
// n + 1; that column is carried through every exchange and update but never
// changes the determinant. No inverse is built and there is no back
// substitution: afterwards the array holds the reduced system (rows possibly
// exchanged, residues of the arithmetic below the diagonal).
//
//   rows (2 0 0) (0 3 0) (0 0 4), n 3       -> kNo, det 24
//   rows (0 1 | 5) (1 0 | 7), n 2           -> kNo, det -1, rhs (7, 5)
//   rows (2 1) (-2 1), n 2                  -> kNo, det 4 (a tie: no exchange)
//   rows (1 2) (2 4), n 2                   -> kLastDiagonal (notice B), det 1
//   first column all zero, n 3              -> kPivotColumn (notice A), det 1
//   n from -128 to 0                        -> kNo, det 1, array untouched
// The reduction shows nothing: its caller shows the notice, when it wants it,
// with show_notice().
#ifndef INVERSE_INVERSE_H_
#define INVERSE_INVERSE_H_

#include <cstdint>
#include <string_view>

#include "textio/guard.h"

namespace inverse {

constexpr int kMatrixSize = 25;
using Matrix = textio::Matrix<double, kMatrixSize, kMatrixSize>;

// A pivot whose magnitude is below this counts as zero. It is the single
// precision 1.0e-30 widened, 1.0000000031710769e-30, so a pivot that is the
// double nearest to 1.0e-30 is still too small.
constexpr double kThreshold = 1.0e-30f;

// The console notices of a singular system, each shown as four list-directed
// records: an empty one, the two lines, an empty one. Notice A: a pivot
// column without a usable entry; notice B: the last diagonal entry too small.
constexpr std::string_view kNoticeA1 = "The matrix is singular... the solution cannot ";
constexpr std::string_view kNoticeA2 = "               be found.";
constexpr std::string_view kNoticeB1 = "The matrix is singular... The solution cannot be";
constexpr std::string_view kNoticeB2 = "                found.";

// Which notice a singular system calls for: A, a pivot column without a
// usable entry; B, the last diagonal entry too small.
enum class Singular { kNo, kPivotColumn, kLastDiagonal };

// Reduces rows 1..n, columns 1..n+1 of `a` and sets `det` to the determinant,
// showing nothing. Returns kNo on a normal return; otherwise which notice the
// singular system calls for, with det left at 1.0 and the array as far as the
// elimination had come. A caller that decides later whether the notice is
// worth showing holds it and calls show_notice().
// Contract:
// - n below 1 is an empty system: det 1.0, kNo, array untouched.
// - n outside -128..127 raises F6099 before any element is read.
// - Every element is reached through the guarded matrix: a row or column past
//   25 raises F6096 at the first such element, so n must not exceed 24 for a
//   system that needs an exchange or an update (column n + 1).
// - A result beyond the double range (an overflowing determinant or
//   multiplier) raises the floating-point failure M6104; it is not caught here.
Singular reduce(Matrix& a, const int32_t& n, double& det);

// reduce() with the floating-point flags looked at after every statement
// that can fail, which reduce() does only for a system that fails (or does
// not lie whole in the array): the same answer, array, determinant, failure
// and flags, at more cost. For holding reduce() against.
Singular reduce_checked(Matrix& a, const int32_t& n, double& det);

// The four console records of the notice (none for kNo).
void show_notice(Singular which);

}  // namespace inverse

#endif  // INVERSE_INVERSE_H_
