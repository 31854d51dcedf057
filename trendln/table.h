// SPDX-License-Identifier: MIT
// The test of function: the fitted polynomial set against every point, on the
// console and in the report file, the x and y ranges found on the way, and the
// plot question with the 500-sample curve handed to the plot.
#ifndef TRENDLN_TABLE_H_
#define TRENDLN_TABLE_H_

#include <cstdint>

namespace trendln {

// The largest and the smallest calculated y start from these, so that the
// first point replaces both.
constexpr double kCalcYStart = 9.99999033865149E+24;

// The fitted polynomial of storage().fit at x: a plain sum of the terms,
// highest power first, each power by the real power function, then the
// constant. Requires: coefficients 1..m+1 computed.
double evaluate(double x);
// The same value with no look at the floating-point status flags, which are
// left for the caller to read (a power failure is still raised): for loops
// that read them once for many values.
double evaluate_unchecked(double x);
// Whose powers an evaluation of many values keeps: the points' or the curve
// samples' (each set comes back to every fit pass with the same bits).
enum class Bases { kPoints, kSamples };
// evaluate_unchecked at x[0..count) into y[0..count), the same values, from
// the powers of x kept for `bases` (point_powers() or sample_powers()), read
// row by row, term by term. Bases other than the kept ones (another point
// set) replace them. The values of the points are kept too, for the bits of
// the polynomial: evaluated again, they are taken. count <= kMaxPoints.
void evaluate_unchecked(const double* x, double* y, int32_t count, Bases bases = Bases::kPoints);

// The table heading, then per point its row of X, Y and the calculated y,
// console row first, then report row; sets xmin, xmax (of the X values), ymin,
// ymax (of the calculated y), the running x (xmin) and the step (a 500th of
// the x range). Requires: at least one point, coefficients computed.
void test_table();

// Fills curvex and curvey with the 500 samples from the running x on, each x
// reached from the last by adding the step.
void sample_curve();

// Asks "Do you want a plot - EGA required (Y or N): "; on an answer beginning
// with Y or y warns of the wait, samples the curve and calls the plot.
// Requires: test_table() done.
void plot_question();

// Hands the fit to the plot's views: the order, the calculated y at each
// point (as the table shows them), R^2 and the rms error of the equation
// shown, from those values (NaN where undefined: every y equal, or a sum
// beyond the doubles); when nothing can show the plot
// (grfxdrvr::plot_may_show()), the order alone, with no figures.
// Requires: test_table() done.
void hand_fit_to_plot();

}  // namespace trendln

#endif  // TRENDLN_TABLE_H_
