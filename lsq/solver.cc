// SPDX-License-Identifier: MIT
#include "lsq/solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "lsq/basis.h"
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
  map_rows(w.mapped_v_hi, w.v_hi, w.n, static_cast<size_t>(w.columns));
  map_rows(w.mapped_v_lo, w.v_lo, w.n, static_cast<size_t>(w.columns));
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

bool Solver::residuals(int32_t m, std::span<Wide> r, std::span<Ext> bound, int32_t* yexp) {
  const textio::KeepFlags keep;
  if (fit(m).status != Fit::Status::kFit) return false;
  const Work& w = work_;
  const Refinement& o = w.orders[static_cast<size_t>(m)];
  const int32_t n = m + 1;
  if (r.size() < static_cast<size_t>(w.n) || bound.size() < static_cast<size_t>(w.n)) return false;
  *yexp = w.scaling.yexp;
  std::array<double, kMaxTerms> ab{};
  Ext bsum = 0;
  for (int32_t j = 0; j < n; ++j) {
    ab[j] = std::fabs(o.b[j].hi) * (1 + 0x1p-52);
    bsum += ab[j];
  }
  // The fitted value of b (b_low, which the slow passes find, only in the
  // bound) as a sum of products with the powers, each power within
  // j wide units, the products and the sum within n + 2 more, the
  // subtraction one (as in the residual pass); the exact one within the
  // coefficients' bounds (doubled, as for the intervals), and what the
  // scaling lost of extreme points (under 2^-1074 a point).
  const Ext rounding = gamma(3 * n + 4, kWideUnit);
  const Ext lost = (w.y_loss > 0 ? 0x1p-1074L : 0) + (w.t_loss > 0 ? 0x1p-1074L * n * bsum : 0);
  for (int32_t i = 0; i < w.n; ++i) {
    const size_t row = static_cast<size_t>(i) * kMaxTerms;
    Wide fitted{};
    Ext spread = 0, size = 0;
    for (int32_t j = 0; j < n; ++j) {
      fitted = add(fitted, mul(Wide{w.pw_hi[row + j], w.pw_lo[row + j]}, o.b[j]));
      spread += w.apw[row + j] * (o.eb[j] + std::fabs(narrow(o.b_low[j])));
      size += w.apw[row + j] * ab[j];
    }
    r[static_cast<size_t>(i)] = sub(Wide{w.y[i], 0}, fitted);
    bound[static_cast<size_t>(i)] =
        (kSafety * spread + rounding * (std::fabs(w.y[i]) + size) + lost) * kSlack;
  }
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
