// SPDX-License-Identifier: MIT
// The coefficients of a fit by Cramer's rule, and the equation report.
//
// Each coefficient is the determinant of the normal-equation matrix with one
// column replaced by the right-hand side, over the determinant of the matrix
// itself; inverse::reduce() gives every determinant, working on the work
// matrix that copymat() restores after each call.
#ifndef TRENDLN_COEFFICIENTS_H_
#define TRENDLN_COEFFICIENTS_H_

#include <cstdint>

#include "trendln/stable.h"

namespace trendln {

// Fills coefficients 1..m+1 of storage().fit (entry j belongs to x^(m+1-j),
// the constant last) by Cramer's rule for the order m whose normal equations
// are built. Returns false when no equation can be had: a power sum that the
// order needs overflowed, the normal-equation matrix is singular, or a
// determinant or coefficient fails its arithmetic. Shows nothing: the notice
// of a singular normal-equation matrix is held in storage().fit.notice. A
// singular replaced matrix is no failure: that coefficient is 0.
// Requires: 0 <= m <= 15, build_normal() done for m.
bool solve_coefficients();

// The equation a fit pass shows, always the least-squares fit:
// - fewer distinct x values than coefficients: no unique fit (kNoUniqueFit);
// - the equation of solve_coefficients() when every coefficient's print lies
//   within the prints of its proven interval (kNormalEquations);
// - otherwise the stable fit (kStable), a coefficient whose interval holds 0
//   set to 0 when that changes no print of the table (the others the doubles
//   nearest to the least-squares ones), unless the table, as
//   it evaluates the shown coefficients, departs from the exact
//   least-squares values by more than its print can show (kNotRepresentable:
//   powers of x in double cannot hold the fit; departure.h), or the stable
//   fit cannot be had (kSingular).
// Fills storage().fit: coef with the equation shown, outcome and shown, the
// normal equations' coefficients and the stable fit (its steps paused,
// complete false, once their equation is certain to be shown; stable_fit()
// completes it). Raises no failure of its own.
// Requires: 0 <= m <= 15, build_normal() done for m.
bool choose_equation();

// Whether the print of v in the equation's field lies between the prints of
// lo and hi, compared as numbers:
//   print_within(0.99999991, 0.9999999999, 1.0000000001)  -> false
//   print_within(1.00000000, 0.9999999999, 1.0000000001)  -> true
//   print_within(0.123456785, 0.1234567849, 0.1234567851) -> true (both prints)
// A value or an end beyond the double range (infinite or NaN) has no print:
//   print_within(1, 0, inf) -> false;  print_within(nan, 0, 1) -> false
bool print_within(double v, double lo, double hi);

// The equation of order m: the heading, one term record per power m..1 and
// the constant record, report file first, then console, record by record
// after the heading. When the equation as printed (8 digits) does not give
// its own table, by more than the table and the plot show (departure.h,
// printed_drift()), a notice follows it, report file first:
//   THE 8-DIGIT EQUATION IS OFF BY UP TO .54226504E+00
//   AT X = .19970000E+04.  X SHIFTED NEARER 0
//   (DATAPREP --X-OFFSET) GIVES A USABLE EQUATION.
void report_equation();

// Tells, report file first and then console, that no equation of the order
// can be fitted to the points; the held notice of a singular normal-equation
// matrix, if any, comes first on the console.
void report_no_equation();

}  // namespace trendln

#endif  // TRENDLN_COEFFICIENTS_H_
