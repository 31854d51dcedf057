// SPDX-License-Identifier: MIT
#include "lsq/solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "lsq/basis.h"
#include "lsq/kernels.h"
#include "lsq/qr.h"
#include "lsq/residual.h"
#include "lsq/scaling.h"
#include "lsq/steps.h"
#include "textio/guard.h"
#include "textio/processor.h"

namespace lsq {
namespace {

// Maps the pages of the first n rows of an array at once: the solve is about
// to write all of them (mapping pages that are there is cheaper than a
// fault, but not free, so each array keeps how far it was mapped).
template <class T>
void map_rows(textio::MappedPrefix& mapped, std::span<T> a, int32_t n, size_t row_length) {
  mapped.map_to(a.data(), static_cast<size_t>(n) * row_length * sizeof(T));
}

void map_work(Work& w) {
  map_rows(w.mapped_t_hi, w.t_hi, w.n, 1);
  map_rows(w.mapped_t_lo, w.t_lo, w.n, 1);
  map_rows(w.mapped_y, w.y, w.n, 1);
  map_rows(w.mapped_pw_hi, w.pw_hi, w.n, kMaxTerms);
  map_rows(w.mapped_pw_lo, w.pw_lo, w.n, kMaxTerms);
  map_rows(w.mapped_apw, w.apw, w.n, kMaxTerms);
}

}  // namespace

void Solver::load(std::span<const double> x, std::span<const double> y) {
  const size_t n = std::min({x.size(), y.size(), capacity()});
  x_ = x.first(n);
  y_ = y.first(n);
  loaded_ = true;
  work_.ready = false;
}

void Solver::reset() {
  x_ = {};
  y_ = {};
  loaded_ = false;
  work_.ready = false;
}

void Solver::prepare() {
  // The QR reads the flags to know that its values were held exactly.
  const textio::KeepFlags keep;
  Work& w = work_;
  // Field by field: the work arrays are written before they are read, and a
  // fresh Work would be a large temporary.
  w.ready = true;
  w.failed = false;
  w.first_ready = false;
  for (Refinement& o : w.orders) o.begun = false;
  w.n = static_cast<int32_t>(x_.size());
  double xmin = 0, xmax = 0;
  w.distinct = count_distinct(x_.data(), w.n, w.sorted.data(), &xmin, &xmax);
  w.columns = std::min(w.distinct, kMaxTerms);
  map_work(w);
  scale_points(w, x_, y_, xmin, xmax);
  if (!w.failed) {
    factor(w, options_.split_cells);
    powers(w);
  }
}

int32_t Solver::distinct_x() {
  if (!work_.ready) prepare();
  return work_.distinct;
}

// The fit of order m, its steps paused as soon as `settled` (when given) says
// so and pausing is safe, else taken to their end.
Fit Solver::refine(int32_t m, const std::function<bool(const Fit&)>* settled) {
  const textio::KeepFlags keep;
  Work& w = work_;
  if (!w.ready) prepare();
  // Asked at the first pass, not while a program's constructors run.
  const bool fused = options_.fused_products && textio::has_fma_avx2();
  const auto i = static_cast<size_t>(m);
  Refinement& o = w.orders[i];
  if (!o.begun) begin(w, m, o, fits_[i]);
  while (!o.done) {
    if (settled != nullptr && o.can_pause && fits_[i].passes > 0) {
      const Fit fit = so_far(w, o, fits_[i]);
      if (fit.status == Fit::Status::kFit && (*settled)(fit)) return fit;
    }
    step(w, fused, o, fits_[i]);
  }
  return fits_[i];
}

Fit Solver::fit(int32_t m) { return refine(m, nullptr); }

Fit Solver::fit_until(int32_t m, const std::function<bool(const Fit&)>& settled) {
  return refine(m, options_.pause_when_settled ? &settled : nullptr);
}

Fit Solver::refine_exactly(int32_t m, const std::function<bool(const Fit&)>& settled) {
  const textio::KeepFlags keep;
  const Fit complete = fit(m);
  const auto i = static_cast<size_t>(m);
  Refinement& o = work_.orders[i];
  if (complete.status != Fit::Status::kFit || o.exact) return complete;
  for (int32_t s = 0; s < kMaxExactSteps; ++s) {
    const Refinement before = o;
    const Fit fit_before = fits_[i];
    const ExactStep next = exact_step(work_, o, fits_[i]);
    if (next == ExactStep::kWorse) {
      o = before;
      fits_[i] = fit_before;
    }
    if (next != ExactStep::kBetter) break;
    if (settled && settled(fits_[i])) return fits_[i];
  }
  o.exact = true;
  return fits_[i];
}

void Solver::forget_fits() {
  for (Refinement& o : work_.orders) o.begun = false;
}

void Solver::set_options(const Options& options) {
  if (options.split_cells != options_.split_cells) work_.ready = false;
  if (options.fused_products != options_.fused_products) work_.first_ready = false;
  options_ = options;
  forget_fits();
}

namespace {

// The residual of the complete fit of an order at each point, as
// residuals() gives it: what does not depend on the point is had once.
class ResidualOf {
 public:
  ResidualOf(const Work& w, const Refinement& o, int32_t n) : w_(w), o_(o), n_(n) {
    Ext bsum = 0;
    for (int32_t j = 0; j < n; ++j) {
      ab_[j] = std::fabs(o.b[j].hi) * (1 + 0x1p-52);
      bsum += ab_[j];
    }
    rounding_ = gamma(3 * n + 4, kWideUnit);
    lost_ = (w.y_loss > 0 ? 0x1p-1074L : 0) + (w.t_loss > 0 ? 0x1p-1074L * n * bsum : 0);
  }

  // The fitted value of b (b_low, which the slow passes find, only in the
  // bound) as a sum of products with the powers, each power within
  // j wide units, the products and the sum within n + 2 more, the
  // subtraction one (as in the residual pass); the exact one within the
  // coefficients' bounds (doubled, as for the intervals), and what the
  // scaling lost of extreme points (under 2^-1074 a point).
  void at(int32_t i, Wide* r, Ext* bound) const {
    const size_t row = static_cast<size_t>(i) * kMaxTerms;
    Wide fitted{};
    Ext spread = 0, size = 0;
    for (int32_t j = 0; j < n_; ++j) {
      fitted = add(fitted, mul(Wide{w_.pw_hi[row + j], w_.pw_lo[row + j]}, o_.b[j]));
      spread += w_.apw[row + j] * (o_.eb[j] + std::fabs(narrow(o_.b_low[j])));
      size += w_.apw[row + j] * ab_[j];
    }
    *r = sub(Wide{w_.y[i], 0}, fitted);
    *bound = (kSafety * spread + rounding_ * (std::fabs(w_.y[i]) + size) + lost_) * kSlack;
  }

 private:
  const Work& w_;
  const Refinement& o_;
  int32_t n_;
  std::array<double, kMaxTerms> ab_{};
  Ext rounding_ = 0, lost_ = 0;
};

// The double at or above v.
double up(Ext v) {
  double d = static_cast<double>(v);
  if (d < v) d = std::nextafter(d, HUGE_VAL);
  return d;
}

}  // namespace

bool Solver::residuals(int32_t m, std::span<Wide> r, std::span<Ext> bound, int32_t* yexp) {
  const textio::KeepFlags keep;
  if (fit(m).status != Fit::Status::kFit) return false;
  const Work& w = work_;
  if (r.size() < static_cast<size_t>(w.n) || bound.size() < static_cast<size_t>(w.n)) return false;
  *yexp = w.scaling.yexp;
  const ResidualOf of(w, w.orders[static_cast<size_t>(m)], m + 1);
  for (int32_t i = 0; i < w.n; ++i)
    of.at(i, &r[static_cast<size_t>(i)], &bound[static_cast<size_t>(i)]);
  return true;
}

bool Solver::residuals_at(int32_t m, std::span<const int32_t> at, std::span<Wide> r,
                          std::span<Ext> bound, int32_t* yexp) {
  const textio::KeepFlags keep;
  if (fit(m).status != Fit::Status::kFit) return false;
  const Work& w = work_;
  if (r.size() < static_cast<size_t>(w.n) || bound.size() < static_cast<size_t>(w.n)) return false;
  *yexp = w.scaling.yexp;
  const ResidualOf of(w, w.orders[static_cast<size_t>(m)], m + 1);
  for (const int32_t i : at) {
    if (i >= 0 && i < w.n) of.at(i, &r[static_cast<size_t>(i)], &bound[static_cast<size_t>(i)]);
  }
  return true;
}

bool Solver::residual_screen(int32_t m, std::span<double> fitted, std::span<double> error,
                             std::span<double> reach, int32_t* yexp) {
  const textio::KeepFlags keep;
  if (fit(m).status != Fit::Status::kFit) return false;
  const Work& w = work_;
  const auto count = static_cast<size_t>(w.n);
  if (fitted.size() < count || error.size() < count || reach.size() < count) return false;
  const Refinement& o = w.orders[static_cast<size_t>(m)];
  const int32_t n = m + 1;
  ScreenTerms terms;
  terms.n = n;
  double bsum = 0;
  for (int32_t j = 0; j < n; ++j) {
    terms.b_hi[j] = o.b[j].hi;
    terms.ab[j] = std::fabs(o.b[j].hi) * (1 + 0x1p-52);
    terms.ce[j] = up(o.eb[j] + std::fabs(narrow(o.b_low[j])));
    bsum += terms.ab[j];
  }
  // Per point: f = the sum of pw_hi b_hi, s = of apw ab, sp = of apw ce, in
  // fitted, error and reach for now.
  const bool fused = options_.fused_products && textio::has_fma_avx2();
  if (fused) {
    screen_sums_fused(w, terms, fitted.data(), error.data(), reach.data());
  } else {
    screen_sums(w, terms, fitted.data(), error.data(), reach.data());
  }
  // f leaves out the low parts of the powers and of b (under 2^-53 of each
  // product) and the rounding of its n products and sums (under n units of
  // 2^-53 of s, whatever their order, which s and the apw bound to room to
  // spare); the wide sum and subtraction of residuals() are within 2^-100 of
  // |y| and s, and a product or a sum below the normal range of doubles within
  // 2^-1074 (as is a y scaled below it). Below that range a power's low part
  // is only within 2^-1075, not 2^-53 of its high part: times |b_hi|.
  const double slack = 1 + 0x1p-40;
  const double tiny = ((n + 4) + 2 * bsum * slack) * 0x1p-1074;
  const double rounding = up(gamma(3 * n + 6, kWideUnit));
  const double lost = (w.y_loss > 0 || w.t_loss > 0 ? 2 * n * (bsum * slack) + 2 : 0) * 0x1p-1074;
  const double widen = 1 + (n + 4) * 0x1p-52;
  double all = 0;
  for (size_t i = 0; i < count; ++i) {
    const double s = error[i], sp = reach[i], y = std::fabs(w.y[i]);
    error[i] = ((n + 4) * 0x1p-53 * s + 0x1p-98 * y) * slack + tiny;
    // residuals()'s bound, its sums of n extended products bounded by those
    // of n double ones, and its own slack.
    reach[i] = ((kSafety * sp + rounding * (y + s)) * widen + lost) * (slack * slack) + tiny;
    all += std::fabs(fitted[i]) + error[i] + reach[i];
  }
  if (!std::isfinite(all)) return false;
  *yexp = w.scaling.yexp;
  return true;
}

Covariance Solver::covariance_factor(int32_t m) {
  Covariance out{};
  Work& w = work_;
  if (!w.ready) prepare();
  const int32_t n = m + 1;
  if (n > w.columns) return out;
  // T[k][j]: the coefficient of x^k in ((x - c) / 2^xexp)^j.
  const BasisMatrix t = x_from_t(w.scaling, m);
  // TX, then (TX)(TX)'.
  Ext tx[kMaxTerms][kMaxTerms]{};
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t l = k; l <= j; ++l) tx[k][j] += t[k][l] * w.x[l][j];
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t l = 0; l < n; ++l) {
      Ext sum = 0;
      for (int32_t j = 0; j < n; ++j) sum += tx[k][j] * tx[l][j];
      out[static_cast<size_t>(k)][static_cast<size_t>(l)] = sum;
    }
  }
  return out;
}

}  // namespace lsq
