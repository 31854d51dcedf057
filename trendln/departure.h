// SPDX-License-Identifier: MIT
// How far what the user sees stands from the least-squares fit: the table
// that the shown equation gives, and the equation as printed (8 digits).
//
// Both are measured in the table's own print: half a unit in the 8th digit
// of the largest |value| is what an 8-digit field cannot show.
//   largest value 315.97 -> tolerance 0.5E-05
//   largest value 0      -> tolerance 0 (only an exact table passes)
#ifndef TRENDLN_DEPARTURE_H_
#define TRENDLN_DEPARTURE_H_

#include <array>
#include <cstdint>
#include <string>

#include "trendln/storage.h"

namespace trendln {

// The table's calculated y at the points, as test_table() shows them, into
// calc[0..points); false (the flags cleared) when their evaluation fails.
bool table_values(std::array<double, kMaxPoints>& calc);

// Half a unit in the 8th significant digit of v (v >= 0, finite; 0 for 0).
//   print_tolerance(315.97) -> 5E-6;  print_tolerance(1E300) -> 5E292
long double print_tolerance(long double v);

// The value of v's print in the equation's field (8 digits and exponent),
// read back:  printed_value(0.123456785) -> 0.12345679
long double printed_value(double v);

// The print of an extended value in the equation's field (16 characters, 8
// digits), rounded as the field rounds a double: to 16 significant digits,
// ties to even, then half up to 8. For a double it is the double's print:
//   extended_field(0.123456785L) -> "   .12345679E+00"
//   extended_field(0x1p-1074L)   -> "   .49406565-323"
//   extended_field(1e308L * 2)   -> "   .20000000+309" (beyond the double range)
std::string extended_field(long double v);

// Whether the table of the equation in storage().fit (each calculated y as
// the table evaluates it) departs from the exact least-squares fitted values
// of order m by more than the table's print can show: some calculated y is,
// for certain, more than print_tolerance(the largest |fitted value|) away
// from the exact fitted value at its x. The exact values are known through
// the stable solve's residuals and their bounds (lsq::PointResiduals), so
// that this holds at every x the points have, however far from 0.
// Nothing departs when the stable fit of order m is not kFit; the table
// cannot be evaluated (an overflow) when `evaluated` is false.
// Leaves the floating-point status flags as it found them.
// Both checks below settle most points by a cheap look in double precision
// with a proven error bound, and take the exact path of every point only
// where asked (kExact: for the tests, which hold the two against each other).
enum class Check { kScreened, kExact };
struct Departure {
  bool evaluated = false;
  bool departs = false;
};
Departure table_departure(int32_t m, Check check = Check::kScreened);

// The equation as printed against its own table: the largest difference
// between the polynomial of the 8-digit prints and the calculated y, over
// the points, and the x of the first point where it is taken. `off` when
// that is, for certain, more than anything the table and the plot show: more
// than print_tolerance(the largest |calculated y|), more than the fit itself
// misses a point by (the largest |y - calculated y|, which the table shows
// beside it), and more than a row of the plot's 350 (the range of the
// calculated y over 350). Nothing is off when the table cannot be evaluated.
//   years 1980..2020, order 2: off by 4E-4, misses by 0.5         -> not off
//   x = 0..100, order 13: off by 2.3E-3, misses by 4E-4, a row 0.29 -> not off
//   lake levels by year, order 5: off by 241.7, a row 0.01          -> off
// by and at_x are those of the exact path whenever off is true (else they
// may be those of a few points only).
struct Drift {
  bool off = false;
  double by = 0, at_x = 0;
};
Drift printed_drift(Check check = Check::kScreened);

}  // namespace trendln

#endif  // TRENDLN_DEPARTURE_H_
