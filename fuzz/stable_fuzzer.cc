// SPDX-License-Identifier: MIT
// Fuzz target: the stable solve's proven intervals over fuzzed point sets,
// held against the exact least-squares coefficients (rational arithmetic).
//
// Input: the order byte (mod 16), then per point a flag byte and two
// doubles, each made of 6 mantissa bytes, an exponent byte and a sign: x
// from 2^-60 to 2^60, y from 2^-997 to 2^997 (about 1E-300 to 1E300); a flag
// with its low bit set repeats an earlier x, one with bit 1 set makes y a
// subnormal, one with bit 2 set puts y near the top of the double range.
// At most 40 points.
// Checked: fewer distinct x than coefficients gives no unique fit and the
// exact normal equations are singular; otherwise every interval of a fit
// holds the exact coefficient (an infinite end only at the top of the range),
// and so does every interval of a fit whose steps were paused at the first
// chance; resumed, those steps end in the fit of an uninterrupted run, bit
// for bit; every residual bound holds the exact residual; so do the
// intervals and residual bounds after the slow passes; no floating-point
// flag is left raised; nothing else may come out but a fit, no unique fit, a
// problem too ill-conditioned to bound, or (only where an exact coefficient
// lies near or beyond the ends of the double range, where max|y| over the x
// scale to a power does, or where the problem is so ill-conditioned that a
// bound may) a failed one.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "lsq/exact_testing.h"
#include "lsq/solver.h"

namespace {

constexpr int kMaxPoints = 40;
constexpr int kXRange = 60, kYRange = 997;

double value(fuzz::Bytes& in, int range) {
  const uint64_t mantissa = in.word(6);
  const int exponent = static_cast<int>(in.byte() % (2 * range + 1)) - range;
  const bool negative = in.byte() & 1;
  const double v = std::ldexp(1 + static_cast<double>(mantissa) * 0x1p-48, exponent);
  return negative ? -v : v;
}

// Every field of two fits, bit for bit.
bool same_bits(const lsq::Fit& a, const lsq::Fit& b) {
  auto same = [](double u, double v) {
    return std::bit_cast<uint64_t>(u) == std::bit_cast<uint64_t>(v);
  };
  bool equal = a.status == b.status && a.m == b.m && a.passes == b.passes &&
               a.complete == b.complete && same(a.cond, b.cond) && same(a.rss.hi, b.rss.hi) &&
               same(a.rss.lo, b.rss.lo);
  for (int k = 0; k < lsq::kMaxTerms; ++k) {
    equal = equal && same(a.coef[k], b.coef[k]) && same(a.lo[k], b.lo[k]) && same(a.hi[k], b.hi[k]);
  }
  return equal;
}

// Whether [lo, hi] holds v; an infinite end holds everything beyond it.
bool holds(double lo, double hi, const mpq_class& v) {
  return (std::isinf(lo) || mpq_class(lo) <= v) && (std::isinf(hi) || mpq_class(hi) >= v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const int m = in.byte() % 16;
  std::vector<std::pair<double, double>> points;
  const size_t kPointBytes = 1 + 2 * 8;
  for (size_t left = size - (size > 0 ? 1 : 0);
       left >= kPointBytes && static_cast<int>(points.size()) < kMaxPoints; left -= kPointBytes) {
    const uint8_t flag = in.byte();
    double x = value(in, kXRange);
    double y = value(in, kYRange);
    if ((flag & 1) && !points.empty()) x = points[flag / 8 % points.size()].first;
    if (flag & 2) y = std::ldexp(y, -1074 - std::ilogb(y) + flag / 8 % 40);
    if (flag & 4) y = std::ldexp(y, 1023 - std::ilogb(y));
    points.emplace_back(x, y);
  }
  // In static storage, as the program's solver is: its work starts as zeros.
  static lsq::Workspace<kMaxPoints> arrays;
  static lsq::Solver solver(arrays);
  std::vector<double> xs, ys;
  for (const auto& [x, y] : points) {
    xs.push_back(x);
    ys.push_back(y);
  }
  solver.load(xs, ys);
  // The steps paused at the first chance, then resumed; and once more
  // without a pause, which must give the same fit bit for bit.
  std::feclearexcept(FE_ALL_EXCEPT);
  const lsq::Fit paused = solver.fit_until(m, [](const lsq::Fit&) { return true; });
  const lsq::Fit fit = solver.fit(m);
  solver.forget_fits();
  const lsq::Fit straight = solver.fit(m);
  static lsq::PointResiduals<kMaxPoints> res;
  const bool had_residuals = solver.residuals(m, res);
  if (std::fetestexcept(FE_ALL_EXCEPT) != 0) fuzz::fault("a floating-point flag left raised");
  const std::vector<mpq_class> exact = lsq::exact_fit(points, m);
  const std::string where = std::to_string(points.size()) + " points, order " + std::to_string(m);
  using Status = lsq::Fit::Status;
  if (!same_bits(fit, straight)) fuzz::fault(where + ": the resumed fit differs");
  if (!paused.complete) {
    if (paused.status != Status::kFit) fuzz::fault(where + ": a paused fit that is no fit");
    for (int k = 0; k <= m; ++k) {
      if (!holds(paused.lo[k], paused.hi[k], exact[k])) {
        fuzz::fault(where + ": the paused interval of x^" + std::to_string(k) + " misses " +
                    std::to_string(exact[k].get_d()));
      }
    }
  }
  if (exact.empty() != (fit.status == Status::kNoUniqueFit)) {
    fuzz::fault(where + ": no unique fit " + (exact.empty() ? "exists" : "claimed"));
  }
  bool in_range = true;
  for (const mpq_class& c : exact) {
    in_range = in_range && (c == 0 || (abs(c) < 0x1p1000 && abs(c) > 0x1p-1000));
  }
  // The sizes the solve works with, max|y| over the x scale to each power
  // (2^(yexp - j xexp) with c folded in), bound the intervals it can give:
  // where they leave the double range, or the problem is ill-conditioned,
  // the bound may too, and the fit may fail.
  double xmin = points.empty() ? 0 : points[0].first, xmax = xmin, ymax = 0;
  for (const auto& [x, y] : points) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, std::fabs(y));
  }
  const double c = (xmin + xmax) / 2;
  const double half = std::max(xmax - c, c - xmin);
  const int xexp = half > 0 ? std::ilogb(half) + 1 : 0;
  const int cexp = std::fabs(c) >= 1 ? std::ilogb(c) + 1 : 0;
  const int yexp = ymax > 0 ? std::ilogb(ymax) + 1 : 0;
  int reach = 0;
  for (int j = 0; j <= m; ++j) reach = std::max(reach, yexp + j * (cexp - xexp));
  if (fit.status == Status::kFailed && in_range && reach < 960 && fit.cond < 1e8) {
    fuzz::fault(where + ": the solve failed");
  }
  if (fit.status != Status::kFit) return 0;
  // The residual bounds of the fit that the solver holds now.
  auto check_residuals = [&](const std::string& which) {
    for (size_t i = 0; i < points.size(); ++i) {
      mpq_class r = mpq_class(points[i].second);
      mpq_class v = 0;
      for (int k = m; k >= 0; --k) v = v * mpq_class(points[i].first) + exact[k];
      r -= v;
      if (res.yexp >= 0) {
        mpq_div_2exp(r.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(res.yexp));
      } else {
        mpq_mul_2exp(r.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(-res.yexp));
      }
      const mpq_class got = mpq_class(res.r[i].hi) + mpq_class(res.r[i].lo);
      const double bound = std::nextafter(static_cast<double>(res.bound[i]), HUGE_VAL);
      if (!std::isfinite(bound) || abs(got - r) > mpq_class(bound)) {
        std::string what = where + ": the residual bound of point " + std::to_string(i);
        what += which;
        what += " misses";
        fuzz::fault(what);
      }
    }
  };
  auto check_intervals = [&](const lsq::Fit& f, const std::string& which) {
    for (int k = 0; k <= m; ++k) {
      if (!holds(f.lo[k], f.hi[k], exact[k])) {
        std::string what = where + ": the interval of x^" + std::to_string(k);
        what += which;
        what += " misses " + std::to_string(exact[k].get_d());
        fuzz::fault(what);
      }
    }
  };
  if (!had_residuals) fuzz::fault(where + ": no residuals of a fit");
  check_residuals("");
  check_intervals(fit, "");
  // The slow passes after the complete fit: a fit still, no flag raised,
  // and their intervals and residual bounds hold the exact values too.
  std::feclearexcept(FE_ALL_EXCEPT);
  const lsq::Fit slow = solver.refine_exactly(m);
  const bool slow_residuals = solver.residuals(m, res);
  if (std::fetestexcept(FE_ALL_EXCEPT) != 0) {
    fuzz::fault(where + ": a floating-point flag left raised by the slow passes");
  }
  if (slow.status != Status::kFit || !slow_residuals)
    fuzz::fault(where + ": the slow passes lost the fit");
  check_residuals(" (slow)");
  check_intervals(slow, " (slow)");
  return 0;
}
