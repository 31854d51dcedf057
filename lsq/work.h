// SPDX-License-Identifier: MIT
// The solver's work for one point set, shared by its parts (scaling, QR,
// bound, residual pass, steps, change of basis), and the constants of its
// error bounds. Not for callers of the solver: they see solver.h.
#ifndef LSQ_WORK_H_
#define LSQ_WORK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

#include "lsq/wide.h"
#include "textio/guard.h"
#include "textio/pages.h"

namespace lsq {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the QR and its bounds assume the x87 80-bit long double");

using textio::Ext;

// The most coefficients (order 15) that a solve takes.
constexpr int kMaxTerms = 16;

// The unit roundoff of long double, and the constants of the error bounds.
constexpr Ext kUnit = 0x1p-64L;
// The QR's backward error is |dv_j| <= c N n u |v_j| for a small constant c;
// 16 leaves room for any reasonable accounting of it.
constexpr Ext kQrConstant = 16;
// Bounds are computed in long double and enlarged by this to cover their own
// rounding; the final bound is doubled.
constexpr Ext kSlack = 1 + 0x1p-40L;
constexpr Ext kSafety = 2;
// The corrected seminormal steps stop when every bound is below kEnough
// times the largest coefficient, when a step no longer shrinks the bound, or
// after kMaxSteps steps.
constexpr Ext kEnough = 0x1p-64L;
constexpr int kMaxSteps = 5;
// F must be this close to the identity for the bound to hold.
constexpr Ext kMaxEta = 0.5L;

constexpr Ext gamma(Ext k, Ext u) { return k * u / (1 - k * u); }

// Calls op(std::integral_constant<int, kCount>{}, j) for the columns from..to-1
// in groups of up to kGroup: the columns of a group go through the points
// together, each still summed in order, so that their extended additions
// (whose latency would otherwise set the pace) run side by side and the
// values that they share are loaded once.
template <int kGroup, class Op>
void in_groups(int32_t from, int32_t to, Op op) {
  int32_t j = from;
  for (; j + kGroup <= to; j += kGroup) op(std::integral_constant<int, kGroup>{}, j);
  if constexpr (kGroup > 1) {
    if (j < to) in_groups<kGroup - 1>(j, to, op);
  }
}

// The scaled variable of the points: t = (x - c) / 2^xexp, and y taken as
// y / 2^yexp.
struct Scaling {
  double c = 0;
  int32_t xexp = 0, yexp = 0;
};

// The leading n x n block's bound on |F - I| (F = X'GX), or a value at or
// above kMaxEta when it cannot be had; also the Frobenius norms of X and V.
struct Conditioning {
  Ext eta = 0, xnorm = 0, vnorm = 0;
  std::array<Ext, kMaxTerms> xrow{};  // |row j of X|
};

// One pass over the points: g = V'(y - Vb) in wide precision and the
// residual sum of squares of b. The rounding of g is bounded in two parts: the
// residual's own, dr (a vector over the points, which reaches g through V'),
// and that of the products and sums that make g from it, which is a multiple
// (depending on the order) of size.
struct Pass {
  std::array<Wide, kMaxTerms> g{};
  Ext dr = 0;                         // |r - r*|, Euclidean, over the points
  std::array<Ext, kMaxTerms> size{};  // the sum of |t^j| |r| over the points
  Wide rss{};
  // The slow pass (exact_pass.h) bounds the rounding of g directly:
  // |g - V'r| <= dg (Euclidean), size unused.
  bool exact = false;
  Ext dg = 0;
};

// An order's corrected seminormal steps, kept between calls so that they can
// pause once the caller has what it asked (Solver::fit_until()) and resume
// later into exactly the steps that an uninterrupted run takes. Its fit is
// the solver's: while not done, the status decided so far (kFailed) with the
// condition number, the steps taken and the residual of the last one,
// unscaled.
struct Refinement {
  bool begun = false;
  bool done = false;  // the solver's fit of the order is the complete fit
  bool can_pause = false;
  Conditioning k;
  std::array<Wide, kMaxTerms> b{};
  // The further parts of b that the slow passes find (b + b_low; 0 before).
  std::array<Wide, kMaxTerms> b_low{};
  std::array<Ext, kMaxTerms> eb{};
  Ext last = 0;        // the worst bound of the step before
  bool exact = false;  // refined by the slow passes (Solver::refine_exactly)
};

// The arrays over the points are the owner's (Workspace, solver.h): they
// are written before they are read, rows 0..n-1 and as many columns as the
// pass uses.
struct Work {
  bool ready = false;
  bool failed = false;  // the scaled points are not exact, or overflow
  int32_t n = 0;        // points
  int32_t distinct = 0;
  int32_t columns = 0;  // usable columns of the QR
  Scaling scaling;
  // t as wide values, the high and the low parts apart.
  std::span<double> t_hi, t_lo;
  std::span<double> y;
  // The powers t^j in wide precision by repeated products, point by point.
  // Held as two arrays, the high and the low parts, so that the pass over the
  // terms of a point runs on whole vectors of them.
  std::span<double> pw_hi, pw_lo;
  std::span<double> apw;  // |t|^j, rounded up
  // The QR's work matrix, column-major with columns n long: as pairs of
  // doubles (SplitCells) or, where those cannot hold it, as extended values.
  // The pairs are in the arrays of the powers, which are made only once the
  // QR is done with them (a quarter megabyte fewer pages to fill).
  std::span<double> v_hi, v_lo;
  std::span<Ext> v;
  // Scratch over the points: the sorted x (scaling), and a pass's residuals
  // (r_hi, r_lo) and their sizes |r| rounded up.
  std::span<double> sorted, r_hi, r_lo, r_size;
  Ext r[kMaxTerms][kMaxTerms]{};
  Ext x[kMaxTerms][kMaxTerms]{};  // the computed inverse of r
  Ext colnorm[kMaxTerms]{};       // |v_j| of the matrix before the QR
  double ymax = 0;                // the largest |y| as scaled
  // The Euclidean norms of what scaling lost of t and of y (scaled), below
  // the double range: 0 for all but extreme points.
  Ext t_loss = 0, y_loss = 0;
  // How far each array over the points has been mapped (textio/pages.h):
  // kept across point sets, since pages once mapped stay so.
  textio::MappedPrefix mapped_t_hi, mapped_t_lo, mapped_y, mapped_pw_hi, mapped_pw_lo, mapped_apw;
  // The first step of every order starts from b = 0, so its residual is y
  // and its g = V'y: the same, term by term, for every order. It is had once,
  // for all usable columns, at the first fit that needs it.
  bool first_ready = false;
  Pass first;
  // The orders' steps: a pass that shows the stable fit of order m also
  // needs that of m - 1, and the user may come back to an order.
  std::array<Refinement, kMaxTerms> orders{};

  Wide t(int32_t i) const { return {t_hi[static_cast<size_t>(i)], t_lo[static_cast<size_t>(i)]}; }
};

}  // namespace lsq

#endif  // LSQ_WORK_H_
