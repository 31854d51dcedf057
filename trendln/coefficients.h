// The coefficients of a fit by Cramer's rule, and the equation report.
//
// Each coefficient is the determinant of the normal-equation matrix with one
// column replaced by the right-hand side, over the determinant of the matrix
// itself; inverse() gives every determinant, working on the work matrix that
// copymat() restores after each call.
#ifndef TRENDLN_COEFFICIENTS_H_
#define TRENDLN_COEFFICIENTS_H_

namespace trendln {

// Fills coefficients 1..m+1 of storage().fit (entry j belongs to x^(m+1-j),
// the constant last) for the order m whose normal equations are built.
// Returns false when no equation can be had: a power sum that the order needs
// overflowed, the normal-equation matrix is singular (inverse() has shown its
// notice), or a determinant or coefficient fails its arithmetic (nothing
// shown). A singular replaced matrix is no failure: that coefficient is 0,
// and no notice is shown for it.
// Requires: 0 <= m <= 15, build_normal() done for m.
bool solve_coefficients();

// The equation of order m: the heading, one term record per power m..1 and
// the constant record, report file first, then console, record by record
// after the heading.
void report_equation();

// Tells, report file first and then console, that no equation of the order
// can be fitted to the points.
void report_no_equation();

}  // namespace trendln

#endif  // TRENDLN_COEFFICIENTS_H_
