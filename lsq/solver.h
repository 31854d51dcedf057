// SPDX-License-Identifier: MIT
// The least-squares polynomial fit by a numerically stable method, with a
// proven bound on every coefficient: points in as two views of doubles, for
// each order m (n = m + 1 coefficients) the coefficients of x^0..x^m and
// intervals that hold the exact least-squares coefficients.
//
//   Workspace<3> arrays;  Solver s(arrays);  s.load(x = {1, 2, 3}, y = {1, 4, 9});
//   s.fit(2)  -> kFit, coef {0, 0, 1}, lo <= exact <= hi for each
//   s.fit(3)  -> kNoUniqueFit (3 distinct x for 4 coefficients)
//
// The method:
// - x is changed to t = (x - c) / 2^e, c the midpoint of the x range and 2^e
//   at or above the half range, so that |t| <= 1; each t is held exactly as a
//   wide (double-double) value. y is scaled by a power of two when that is
//   exact, so that no sum can overflow (scaling.h).
// - Householder QR of the Vandermonde matrix of t (columns 1, t, ..., t^15)
//   in extended precision gives R; its leading n x n block is the R of order
//   m, so one QR per point set serves every order (qr.h).
// - The coefficients b of the powers of t come from corrected seminormal
//   steps: the residual y - Vb and g = V'r in wide precision (residual.h),
//   the correction R^-1 R^-T g in extended precision, until the bound stops
//   improving (steps.h).
// - The bound: with X the computed R^-1, G = V'V and F = X'GX, the exact
//   solution is b* = b_prev + X F^-1 X' g*, and |F - I| is bounded through
//   the QR's backward error (|dv_j| <= 16 N n u |v_j|, u = 2^-64) and |RX - I|;
//   every rounding of the computation is bounded as well, and the result is
//   doubled for safety (bound.h).
// - Back to powers of x by a Taylor shift in wide precision, carrying the
//   shift of |q| and of the bound beside it (basis.h).
//
// Points with fewer than n distinct x values have no unique fit. A problem so
// ill-conditioned that the bound cannot be had (|F - I| >= 1/2) counts as
// having none either. The solver raises no failure: it leaves the
// floating-point status flags as it found them. It fits orders up to
// kMaxTerms - 1 (work.h) to as many points as its Workspace holds.
#ifndef LSQ_SOLVER_H_
#define LSQ_SOLVER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "lsq/wide.h"
#include "lsq/work.h"

namespace lsq {

struct Fit {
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
  // An end beyond the double range is infinite: for a coefficient at the
  // top of the range, known far closer than the double next to it, or for
  // one whose interval holds 0 but whose bound has no double (coef 0).
  // nearest is the double nearest to the computed coefficient, also where
  // coef is 0 (0 where that has no double and the interval holds 0).
  std::array<double, kMaxTerms> coef{}, lo{}, hi{}, nearest{};
  // The exact coefficient lies within spread of nearest: the interval before
  // its ends were rounded to doubles (which, near 0 or at the top of the
  // range, is all it holds).
  std::array<Ext, kMaxTerms> spread{};
  // The residual sum of squares of the fit, in the units of y, at wide
  // precision.
  Wide rss{};
  // The Frobenius condition number of the scaled Vandermonde matrix.
  double cond = 0;
  int32_t passes = 0;  // corrected seminormal steps taken
  // false for a fit of fit_until() whose steps were paused: its intervals
  // hold the exact coefficients too, but are those of an earlier step than
  // the complete fit's.
  bool complete = true;
};

// Ways of doing the same work; every choice gives the same bits, and the
// tests hold them against each other.
struct Options {
  // false makes fit_until() the same as fit().
  bool pause_when_settled = true;
  // The products of the solve are fused multiply-adds where the processor
  // has them, and split (Dekker) otherwise; false asks for the split ones.
  bool fused_products = true;
  // The QR's values are held in memory as pairs of doubles where that is
  // exact, and as extended values otherwise; false asks for extended values
  // throughout.
  bool split_cells = true;
};

// The coefficients' covariance over the residual variance, C = T X X' T':
// with s^2 = rss / (points - m - 1), the standard error of the coefficient
// of x^k is sqrt(s^2 C[k][k]).
// In extended precision, whose range holds it for any points of doubles.
using Covariance = std::array<std::array<Ext, kMaxTerms>, kMaxTerms>;

// The complete fit of one order at the points: per point the residual
// y - p(x) of the computed coefficients (of the powers of t), as a wide value
// in units of 2^yexp (times 2^yexp, in the units of y), and a bound, in the
// same units, on how far it is from the exact least-squares residual, which
// is how far the computed fitted value is from the exact one.
//   points (0, 1), (1, 3), (2, 5), order 1 -> residuals 0, bounds near 2^-100
// For up to kPoints points; no initial value of its own, as a Workspace.
template <size_t kPoints>
struct PointResiduals {
  int32_t yexp;
  std::array<Wide, kPoints> r;
  std::array<Ext, kPoints> bound;
};

// A cheap look, in double precision, at the residuals of the complete fit of
// one order, for a caller that needs residuals() only at the points where
// the look cannot settle its question. Per point i, in units of 2^yexp:
//   |(y[i] / 2^yexp - r[i]) - fitted[i]| <= error[i]
// for the r[i] that residuals() gives (r.hi + r.lo as a real number), and
//   bound[i] of residuals() <= reach[i].
//   points (0, 1), (1, 3), (2, 5), order 1 -> fitted {0.125, 0.375, 0.625}
//   (yexp 3), error and reach near 2^-50 of them
template <size_t kPoints>
struct PointScreen {
  int32_t yexp;
  std::array<double, kPoints> fitted, error, reach;
};

// The arrays of a solve over up to kPoints points, about 0.7 KB a point. They
// have no initial value of their own and are written before they are read:
// in static storage they are zeros that cost no space in a program's file
// and no page of memory that a run does not touch.
template <size_t kPoints>
struct Workspace {
  static constexpr size_t kTerms = static_cast<size_t>(kPoints) * kMaxTerms;
  std::array<double, kPoints> t_hi, t_lo, y, sorted, r_hi, r_lo, r_size;
  std::array<double, kTerms> pw_hi, pw_lo, apw;
  std::array<Ext, kTerms> v;
};

// The solve of one point set, and what it keeps between fits: the work that
// does not depend on the order (the scaled points and the QR) is done at the
// first fit after load(), each order's fit at its first call; both are kept
// until the next load() or reset().
class Solver {
 public:
  // A solver whose work is in `arrays`, which must outlive it; it takes up
  // to kPoints points.
  template <size_t kPoints>
  explicit Solver(Workspace<kPoints>& arrays) {
    Work& w = work_;
    w.t_hi = arrays.t_hi;
    w.t_lo = arrays.t_lo;
    w.y = arrays.y;
    w.sorted = arrays.sorted;
    w.r_hi = arrays.r_hi;
    w.r_lo = arrays.r_lo;
    w.r_size = arrays.r_size;
    w.pw_hi = arrays.pw_hi;
    w.pw_lo = arrays.pw_lo;
    w.apw = arrays.apw;
    w.v_hi = arrays.pw_hi;
    w.v_lo = arrays.pw_lo;
    w.v = arrays.v;
  }

  // The most points it takes.
  size_t capacity() const { return work_.t_hi.size(); }

  // Takes the points: x[i], y[i] for i < min(x.size(), y.size(), capacity()).
  // The views must stay valid, and their values unchanged, until the next
  // load() or reset(). Forgets the work kept for earlier points.
  void load(std::span<const double> x, std::span<const double> y);

  // Forgets the points and the work kept for them.
  void reset();

  // Whether points were loaded since the last reset().
  bool loaded() const { return loaded_; }
  std::span<const double> x() const { return x_; }
  std::span<const double> y() const { return y_; }

  // The number of distinct x values of the points.
  int32_t distinct_x();

  // The fit of order m (0..15).
  Fit fit(int32_t m);

  // The fit of order m refined only as far as the caller needs: before each
  // step after the first, settled(fit) is asked with the fit as it would end
  // there (kFit, complete false, [lo, hi] holding the exact coefficients);
  // when it answers true the steps pause and that fit is returned. Otherwise,
  // and where a later step or the change to powers of x could still leave
  // the double range (so that the complete fit might fail where the paused
  // one did not), the same as fit(m). A later fit(m) resumes the paused steps
  // and returns the complete fit, bit for bit the one an uninterrupted run
  // gives. settled is called with partial intervals only, so a caller may
  // rely on the complete fit's intervals also holding the exact coefficients
  // and nothing else: e.g. if both ends of a paused interval print alike, so
  // does the exact coefficient, and the complete interval's ends print on
  // either side of it.
  Fit fit_until(int32_t m, const std::function<bool(const Fit&)>& settled);

  // The complete fit of order m refined further by slow passes that sum the
  // residual and V'r exactly and hold the coefficients to about 212 bits
  // (exact_pass.h), for a caller whose print the complete fit leaves
  // undecided: the bounds then shrink to about 2^-200 of the coefficients
  // where the usual steps stop at the rounding of the terms that cancel.
  //   points (0, 1e30), (0, 1), (0, -1e30), order 0: fit(0) [-4.02, 4.69],
  //   refine_exactly(0) -> an interval of a few doubles about 1/3
  // Steps are taken while each shrinks the bound by 2^8 (at most
  // kMaxExactSteps); one that would not shrink it is dropped. When settled
  // is given, the steps also stop once it answers true for the fit as it
  // stands (a later call goes on from there). Each step costs about 15 ms
  // at 1000 points and order 15. Afterwards fit(m) and residuals() are
  // those of this fit.
  Fit refine_exactly(int32_t m, const std::function<bool(const Fit&)>& settled = {});

  // Forgets the fits but keeps the QR and the first step, which every order
  // shares (for timing a solve).
  void forget_fits();

  // Forgets what the new options would do otherwise: the fits, and for
  // another choice of cells the QR.
  void set_options(const Options& options);
  const Options& options() const { return options_; }

  // The residuals of the complete fit of order m into out; false unless that
  // fit is kFit (out is then unchanged).
  bool residuals(int32_t m, std::span<Wide> r, std::span<Ext> bound, int32_t* yexp);
  template <size_t kPoints>
  bool residuals(int32_t m, PointResiduals<kPoints>& out) {
    return residuals(m, out.r, out.bound, &out.yexp);
  }

  // residuals() at the points at[0..) only: r[at[k]] and bound[at[k]], the
  // same bits as residuals() gives there (the rest of r and bound unchanged).
  bool residuals_at(int32_t m, std::span<const int32_t> at, std::span<Wide> r, std::span<Ext> bound,
                    int32_t* yexp);
  template <size_t kPoints>
  bool residuals_at(int32_t m, std::span<const int32_t> at, PointResiduals<kPoints>& out) {
    return residuals_at(m, at, out.r, out.bound, &out.yexp);
  }

  // The look at the residuals of the complete fit of order m (PointScreen);
  // false unless that fit is kFit and every value of the look is finite.
  // Where the processor has FMA and AVX2 (and options() allow fused
  // products) in vector lanes, else term by term: the values may differ in
  // their last bits, the bounds hold for both.
  bool residual_screen(int32_t m, std::span<double> fitted, std::span<double> error,
                       std::span<double> reach, int32_t* yexp);
  template <size_t kPoints>
  bool residual_screen(int32_t m, PointScreen<kPoints>& out) {
    return residual_screen(m, out.fitted, out.error, out.reach, &out.yexp);
  }

  // C for the fit of order m (kFit). X is the inverse of the QR's R (the
  // scaled problem) and T takes coefficients of the powers of t to those of
  // the powers of x. Entries beyond m are 0.
  Covariance covariance_factor(int32_t m);

 private:
  Fit refine(int32_t m, const std::function<bool(const Fit&)>* settled);
  static constexpr int32_t kMaxExactSteps = 8;
  void prepare();

  bool loaded_ = false;
  std::span<const double> x_, y_;
  Options options_;
  // The orders' fits as far as their steps have gone (Refinement).
  std::array<Fit, kMaxTerms> fits_{};
  Work work_;
};

}  // namespace lsq

#endif  // LSQ_SOLVER_H_
