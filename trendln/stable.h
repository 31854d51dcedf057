// SPDX-License-Identifier: MIT
// The least-squares fit by a numerically stable method, with a proven bound
// on every coefficient. The fit pass uses it to check the equation that the
// normal equations gave, and to replace it where that equation is wrong.
//
// The method, for the loaded points and an order m (n = m + 1 coefficients):
// - x is changed to t = (x - c) / 2^e, c the midpoint of the x range and 2^e
//   at or above the half range, so that |t| <= 1; each t is held exactly as a
//   wide (double-double) value. y is scaled by a power of two when that is
//   exact, so that no sum can overflow.
// - Householder QR of the Vandermonde matrix of t (columns 1, t, ..., t^15)
//   in extended precision gives R; its leading n x n block is the R of order
//   m, so one QR per point set serves every order.
// - The coefficients b of the powers of t come from corrected seminormal
//   steps: the residual y - Vb and g = V'r in wide precision, the correction
//   R^-1 R^-T g in extended precision, until the bound stops improving.
// - The bound: with X the computed R^-1, G = V'V and F = X'GX, the exact
//   solution is b* = b_prev + X F^-1 X' g*, and |F - I| is bounded through
//   the QR's backward error (|dv_j| <= 16 N n u |v_j|, u = 2^-64) and |RX - I|;
//   every rounding of the computation is bounded as well, and the result is
//   doubled for safety.
// - Back to powers of x by a Taylor shift (Horner over polynomials) in wide
//   precision, carrying the shift of |q| and of the bound beside it.
//
// Points with fewer than n distinct x values have no unique fit. A problem so
// ill-conditioned that the bound cannot be had (|F - I| >= 1/2) counts as
// having none either.
#ifndef TRENDLN_STABLE_H_
#define TRENDLN_STABLE_H_

#include <array>
#include <cstdint>
#include <functional>

#include "trendln/wide.h"

namespace trendln {

// The most coefficients (order 15) and points that a fit takes.
constexpr int kMaxTerms = 16;
constexpr int kMaxFitPoints = 1000;

struct StableFit {
  enum class Status {
    kFit,             // coefficients and proven intervals
    kNoUniqueFit,     // fewer distinct x values than coefficients
    kIllConditioned,  // the bound could not be had
    kFailed,          // the data or the fit leaves the double range
  };
  Status status = Status::kFailed;
  int32_t m = 0;
  // Index k belongs to x^k. coef is the double nearest to the computed
  // coefficient, or 0 where the interval holds 0; [lo, hi] holds the exact
  // least-squares coefficient of the points as doubles.
  std::array<double, kMaxTerms> coef{}, lo{}, hi{};
  // The residual sum of squares of the fit, in the units of y, at wide
  // precision.
  Wide rss{};
  // The Frobenius condition number of the scaled Vandermonde matrix.
  double cond = 0;
  int32_t passes = 0;  // corrected seminormal steps taken
  // false for a fit of stable_fit_until() whose steps were paused: its
  // intervals hold the exact coefficients too, but are those of an earlier
  // step than the complete fit's.
  bool complete = true;
};

// The number of distinct x values of the loaded points.
int32_t distinct_x();

// The stable fit of order m (0..15) to the loaded points. The work that does
// not depend on m (the scaled points and the QR) is done at the first call
// after the points were loaded, and each order's fit at its first call; both
// are kept until reset_stable(). Leaves the floating-point status flags as it
// found them; raises nothing.
StableFit stable_fit(int32_t m);

// The stable fit of order m refined only as far as the caller needs: before
// each step after the first, settled(fit) is asked with the fit as it would
// end there (kFit, complete false, [lo, hi] holding the exact coefficients);
// when it answers true the steps pause and that fit is returned. Otherwise,
// and where a later step or the change to powers of x could still leave the
// double range (so that the complete fit might fail where the paused one did
// not), the same as stable_fit(m). A later stable_fit(m) resumes the paused
// steps and returns the complete fit, bit for bit the one an uninterrupted
// run gives. settled is called with partial intervals only, so a caller may
// rely on the complete fit's intervals also holding the exact coefficients
// and nothing else: e.g. if both ends of a paused interval print alike, so
// does the exact coefficient, and the complete interval's ends print on
// either side of it.
StableFit stable_fit_until(int32_t m, const std::function<bool(const StableFit&)>& settled);

// false makes stable_fit_until() the same as stable_fit() (for tests, to hold
// the two against each other). Forgets the fits; returns the choice before.
bool pause_when_settled(bool lazy);

// Forgets the work kept for the loaded points.
void reset_stable();

// Forgets the fits but keeps the QR and the first step, which every order
// shares (for timing a solve).
void forget_stable_fits();

// The products of the solve are fused multiply-adds where the processor has
// them, and split (Dekker) otherwise; both give the same bits. false asks for
// the split ones (tests, to hold the two against each other). Forgets the
// fits; returns the choice before.
bool use_fused_products(bool fused);

// The QR's values are held in memory as pairs of doubles where that is
// exact, and as extended values otherwise; both give the same bits. false
// asks for extended values throughout (tests, to hold the two against each
// other). Forgets the work kept for the loaded points; returns the choice
// before.
bool use_split_cells(bool split);

// The coefficients' covariance over the residual variance, C = T X X' T',
// for the stable fit of order m (kFit): with s^2 = rss / (points - m - 1),
// the standard error of the coefficient of x^k is sqrt(s^2 C[k][k]). X is the
// inverse of the QR's R (the scaled problem) and T takes coefficients of the
// powers of t to those of the powers of x. Entries beyond m are 0.
using Covariance = std::array<std::array<double, kMaxTerms>, kMaxTerms>;
Covariance covariance_factor(int32_t m);

}  // namespace trendln

#endif  // TRENDLN_STABLE_H_
