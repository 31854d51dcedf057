// SPDX-License-Identifier: MIT
#include "lsq/steps.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lsq/basis.h"
#include "lsq/bound.h"
#include "lsq/exact_pass.h"
#include "lsq/exact_sum.h"
#include "lsq/residual.h"

namespace lsq {
namespace {

const Pass& first_pass(Work& w, bool fused) {
  if (!w.first_ready) {
    w.first = residual_pass(w, fused, {}, w.columns, true);
    w.first_ready = true;
  }
  return w.first;
}

// The complete fit from the last step's coefficients and bounds.
void finish(const Work& w, Refinement& o, Fit& fit) {
  fit.rss = scale(fit.rss, 2 * w.scaling.yexp);
  fit.status = Fit::Status::kFit;
  to_x_powers(w.scaling, fit.m, o.b, o.eb, fit);
  o.done = true;
}

// The correction that pass p gives, into o.b, with its bound o.eb; the
// largest bound and the largest coefficient.
// A slow pass (p.exact) keeps b + b_low to about 212 bits.
void correct(const Work& w, const Pass& p, Refinement& o, Fit& fit, Ext* worst, Ext* largest) {
  const int32_t n = fit.m + 1;
  const Conditioning& k = o.k;
  const Ext contraction = k.eta / (1 - k.eta);
  fit.rss = p.rss;
  // h = X'g and d = Xh, with bounds on their rounding.
  std::array<Ext, kMaxTerms> h{}, habs{}, d{}, dabs{};
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t l = 0; l <= i; ++l) {
      const Ext g = narrow(p.g[l]);
      h[i] += w.x[l][i] * g;
      habs[i] += std::fabs(w.x[l][i] * g);
    }
  }
  // The power (n products), the product with r and the sum over the points.
  const Ext gs = gamma(w.n + n + 4, kWideUnit);
  Ext h2 = 0, habs2 = 0, ds2 = 0;
  for (int32_t i = 0; i < n; ++i) {
    h2 += h[i] * h[i];
    habs2 += habs[i] * habs[i];
    const Ext ds = gs * p.size[i] * kSlack;  // |g - V'r| of the term
    ds2 += ds * ds;
  }
  const Ext dg = p.exact ? p.dg : std::sqrt(ds2);
  // |X'(g* - g)|: the residual's rounding reaches it through VX, whose norm
  // is sqrt|F| <= sqrt(1 + eta); the rest through X.
  const Ext dgx = (std::sqrt(1 + k.eta) * p.dr + k.xnorm * dg) * kSlack;
  const Ext big_h = (std::sqrt(h2) + gamma(n + 1, kUnit) * std::sqrt(habs2)) * kSlack + dgx;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = j; i < n; ++i) {
      d[j] += w.x[j][i] * h[i];
      dabs[j] += std::fabs(w.x[j][i]) * habs[i];
    }
  }
  Ext b2 = 0;
  std::array<Ext, kMaxTerms> kept{};  // the rounding of b + d
  for (int32_t j = 0; j < n; ++j) {
    if (p.exact) {
      ExactSum sum;
      const Wide dj = widen(d[j]);
      for (const double v : {o.b[j].hi, o.b[j].lo, o.b_low[j].hi, o.b_low[j].lo, dj.hi, dj.lo}) {
        sum.add(v);
      }
      std::array<double, 4> part{};
      sum.lead<4>(part, &kept[j]);
      o.b[j] = fast_two_sum(part[0], part[1]);
      o.b_low[j] = fast_two_sum(part[2], part[3]);
    } else {
      o.b[j] = add(o.b[j], widen(d[j]));
      kept[j] = kWideUnit * std::fabs(narrow(o.b[j]));
    }
    b2 += narrow(o.b[j]) * narrow(o.b[j]);
  }
  // What the scaling lost of extreme points (0 for all others) moves the
  // exact solution: a change dy of y by at most X dy (doubled for the rest
  // of the pseudo-inverse), a change dV of the powers of t (|dV| <=
  // n^2 t_loss, as |t| <= 1) by at most X (dV b + X' dV' r).
  const Ext lost =
      2 * (w.y_loss + w.t_loss * n * n *
                          (std::sqrt(b2) + k.xnorm * std::sqrt(static_cast<Ext>(w.n)) * w.ymax));
  *worst = 0;
  *largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    o.eb[j] = (k.xrow[j] * (contraction * big_h + dgx + lost) + gamma(2 * n + 2, kUnit) * dabs[j] +
               kept[j]) *
              kSlack;
    *worst = std::max(*worst, o.eb[j]);
    *largest = std::max(*largest, std::fabs(narrow(o.b[j])));
  }
}

}  // namespace

void begin(const Work& w, int32_t m, Refinement& o, Fit& fit) {
  o = Refinement{};
  o.begun = true;
  o.done = true;
  o.last = HUGE_VALL;
  fit = Fit{};
  fit.m = m;
  const int32_t n = m + 1;
  if (w.distinct < n) {
    fit.status = Fit::Status::kNoUniqueFit;
    return;
  }
  if (w.failed) return;
  if (w.columns < n) {
    fit.status = Fit::Status::kIllConditioned;
    return;
  }
  o.k = conditioning(w, n);
  fit.cond = static_cast<double>(o.k.xnorm * o.k.vnorm);
  if (!(o.k.eta < kMaxEta)) {
    fit.status = Fit::Status::kIllConditioned;
    return;
  }
  o.done = false;
  o.can_pause = cannot_fail(w, m, o.k);
}

void step(Work& w, bool fused, Refinement& o, Fit& fit) {
  const int32_t n = fit.m + 1;
  const int32_t pass = fit.passes + 1;
  const Pass later = pass == 1 ? Pass{} : residual_pass(w, fused, o.b, n, false);
  const Pass& p = pass == 1 ? first_pass(w, fused) : later;
  Ext worst = 0, largest = 0;
  correct(w, p, o, fit, &worst, &largest);
  fit.passes = pass;
  if (!std::isfinite(worst)) {
    o.done = true;  // kFailed
    return;
  }
  if (pass > 1 && (worst <= kEnough * largest || worst > o.last * 0x1p-8L)) {
    finish(w, o, fit);
    return;
  }
  o.last = worst;
  if (pass == kMaxSteps) finish(w, o, fit);
}

ExactStep exact_step(const Work& w, Refinement& o, Fit& fit) {
  const int32_t n = fit.m + 1;
  Ext before = 0;
  for (int32_t j = 0; j < n; ++j) before = std::max(before, o.eb[j]);
  Pass p;
  if (!exact_pass(w, o.b, o.b_low, n, p)) return ExactStep::kWorse;
  Ext worst = 0, largest = 0;
  correct(w, p, o, fit, &worst, &largest);
  ++fit.passes;
  if (!(worst < before)) return ExactStep::kWorse;
  fit.rss = scale(fit.rss, 2 * w.scaling.yexp);
  fit.status = Fit::Status::kFit;
  to_x_powers_exactly(w.scaling, fit.m, o.b, o.b_low, o.eb, fit);
  if (fit.status != Fit::Status::kFit) return ExactStep::kWorse;
  return worst <= before * 0x1p-8L ? ExactStep::kBetter : ExactStep::kSettled;
}

Fit so_far(const Work& w, const Refinement& o, const Fit& steps) {
  Fit fit = steps;
  fit.complete = false;
  fit.rss = scale(fit.rss, 2 * w.scaling.yexp);
  fit.status = Fit::Status::kFit;
  to_x_powers(w.scaling, fit.m, o.b, o.eb, fit);
  return fit;
}

}  // namespace lsq
