// SPDX-License-Identifier: MIT
#include "trendln/departure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lsq/solver.h"
#include "textio/fields.h"
#include "textio/guard.h"
#include "textio/processor.h"
#include "trendln/stable.h"
#include "trendln/storage.h"
#include "trendln/table.h"

namespace trendln {
namespace {

using textio::Ext;

constexpr Ext kUnit = 0x1p-64L;
// The rows of the plot's raster: a curve off by less than the y range over
// this is drawn on the same pixels.
constexpr Ext kPlotRows = 350;

// The polynomial sum c[k] x^k (k = 0..m) by Horner's rule in extended
// precision, with a bound on its rounding added to *error (the sum of
// |c[k]| |x|^k times 2m + 2 units, enlarged for the bound's own rounding).
Ext horner(const std::array<Ext, kMaxTerms>& c, int32_t m, Ext x, Ext* error) {
  Ext v = 0, size = 0;
  for (int32_t k = m; k >= 0; --k) {
    v = v * x + c[static_cast<size_t>(k)];
    size = size * std::fabs(x) + std::fabs(c[static_cast<size_t>(k)]);
  }
  *error += size * (2 * m + 4) * kUnit;
  return v;
}

}  // namespace

bool table_values(std::array<double, kMaxPoints>& calc) {
  const Points& p = storage().points;
  return textio::math_ok([&] { evaluate_unchecked(p.x.data(), calc.data(), p.n); });
}

long double print_tolerance(long double v) {
  if (!(v > 0)) return 0;
  const int digits = static_cast<int>(std::floor(std::log10(v))) + 1;
  return 0.5L * std::pow(10.0L, digits - 8);
}

std::string extended_field(long double v) {
  if (v == 0 || !std::isfinite(v)) return textio::expfield(static_cast<double>(v), 16, 8);
  std::array<char, 64> text{};
  const long double magnitude = v < 0 ? -v : v;
  std::snprintf(text.data(), text.size(), "%.15Le", magnitude);  // d.ddd...de+X
  std::string digits = std::string(1, text[0]) + std::string(text.data() + 2, 15);
  int exponent = std::atoi(text.data() + 18) + 1;  // of .DDD...
  uint64_t kept = std::stoull(digits.substr(0, 8));
  if (digits[8] >= '5') ++kept;
  if (kept == 100000000) {
    kept = 10000000;
    ++exponent;
  }
  std::array<char, 32> field{};
  if (std::abs(exponent) < 100) {
    std::snprintf(field.data(), field.size(), "%s.%08lluE%c%02d", v < 0 ? "-" : "",
                  static_cast<unsigned long long>(kept), exponent < 0 ? '-' : '+',
                  std::abs(exponent));
  } else {
    std::snprintf(field.data(), field.size(), "%s.%08llu%c%03d", v < 0 ? "-" : "",
                  static_cast<unsigned long long>(kept), exponent < 0 ? '-' : '+',
                  std::abs(exponent));
  }
  const std::string body(field.data());
  return std::string(16 - body.size(), ' ') + body;
}

long double printed_value(double v) {
  const std::string text = textio::expfield(v, 16, 8);
  const size_t point = text.find('.');
  const long double digits = std::stold(text.substr(point + 1, 8));
  const size_t exp_at = point + 9 + (text[point + 9] == 'E' ? 1 : 0);
  const int exponent = std::stoi(text.substr(exp_at));
  const long double magnitude = digits * std::pow(10.0L, exponent - 8);
  return text.find('-') < point ? -magnitude : magnitude;
}

namespace {

// Four doubles in vector lanes (the compiler's own vector type).
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = uint64_t __attribute__((vector_size(32)));

// The lanes' bits but the sign bits, for |v| lane by lane.
constexpr LaneBits kMagnitudeBits = {~(uint64_t{1} << 63), ~(uint64_t{1} << 63),
                                     ~(uint64_t{1} << 63), ~(uint64_t{1} << 63)};

// What the screen of the printed polynomial needs: its coefficients c[k]
// (k = 0..m, of x^k) as doubles and their sizes |c[k]|, and the terms of
// Horner's error bound.
struct ScreenTerms {
  const double* c;
  const double* size_of;
  int32_t m;
  double unit, tiny, most_down;
};

// Points 0.. four at a time, as many as fill whole groups: unsettled[i] is
// 1 where the double Horner sum at x[i] cannot show |sum - calc[i]| within
// most_down, 0 where it can; returns the points screened. The lanes do the
// operations of the point-by-point screen in printed_drift(), each its own
// product and sum (no fused multiply-add), so the same bits.
[[gnu::always_inline]] inline int32_t screen_fours_body(const double* xs, const double* calc,
                                                        int32_t n, const ScreenTerms& t,
                                                        uint8_t* unsettled) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Lanes x, v{}, size{}, reach{}, calc_y;
    std::memcpy(&x, &xs[i], sizeof x);
    std::memcpy(&calc_y, &calc[i], sizeof calc_y);
    const auto ax = reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(x) & kMagnitudeBits);
    for (int32_t k = t.m; k >= 0; --k) {
      v = v * x + t.c[k];
      size = size * ax + t.size_of[k];
      reach = reach * ax + 1;
    }
    Lanes apart = v - calc_y;
    apart = reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(apart) & kMagnitudeBits);
    apart = (apart + (t.unit * size + t.tiny * reach)) * (1 + 0x1p-50);
    const auto within = apart <= t.most_down;  // false where NaN
    for (int l = 0; l < 4; ++l) unsettled[i + l] = within[l] == 0 ? 1 : 0;
  }
  return i;
}

int32_t screen_fours(const double* xs, const double* calc, int32_t n, const ScreenTerms& t,
                     uint8_t* unsettled) {
  return screen_fours_body(xs, calc, n, t, unsettled);
}

// The same in whole vectors, where the processor has them (AVX2 only: no
// multiply and add is fused, as contraction is off).
[[gnu::target("avx2")]] int32_t screen_fours_avx2(const double* xs, const double* calc, int32_t n,
                                                  const ScreenTerms& t, uint8_t* unsettled) {
  return screen_fours_body(xs, calc, n, t, unsettled);
}

// The calculated y at the points, for one check at a time.
std::array<double, kMaxPoints>& calculated() {
  static std::array<double, kMaxPoints> calc;
  return calc;
}

// The larger of two values that are not NaN, inline (the library's fmax is
// a call).
Ext larger(Ext a, Ext b) { return a < b ? b : a; }

// The double at or below v.
double down(Ext v) {
  double d = static_cast<double>(v);
  if (d > v) d = std::nextafter(d, -HUGE_VAL);
  return d;
}

// The fitted value y - r at point i and its bound, in extended precision,
// from residuals(): their rounding (a unit of the larger of |y| and |r|)
// goes into the bound.
// scale is 2^yexp: the solver's values times it are exact in extended
// precision, whose range holds them whatever their exponent.
void exact_fitted(const Points& p, const lsq::PointResiduals<kMaxPoints>& res, Ext scale, size_t at,
                  Ext* fitted, Ext* bound) {
  const Ext y = p.y.data()[at];
  const Ext r = lsq::narrow(res.r[at]) * scale;
  *fitted = y - r;
  *bound = (res.bound[at] * scale + 4 * kUnit * (std::fabs(y) + std::fabs(r))) * (1 + 4 * kUnit);
}

bool point_departs(Ext calc, Ext fitted, Ext bound, Ext tolerance) {
  const Ext apart = std::fabs(calc - fitted) * (1 - 4 * kUnit);
  return apart - bound > tolerance;
}

// Every point by residuals().
bool departs_exactly(int32_t m, const std::array<double, kMaxPoints>& calc) {
  const Points& p = storage().points;
  static lsq::PointResiduals<kMaxPoints> res;
  if (!stable_solver().residuals(m, res)) return false;
  static std::array<Ext, kMaxPoints> fitted, bound;
  const Ext scale = std::ldexp(1.0L, res.yexp);
  Ext largest = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    exact_fitted(p, res, scale, at, &fitted[at], &bound[at]);
    largest = std::fmax(largest, std::fabs(fitted[at]) + bound[at]);
  }
  const Ext tolerance = print_tolerance(largest);
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    if (point_departs(calc[at], fitted[at], bound[at], tolerance)) return true;
  }
  return false;
}

// The same answer from the solver's look at the residuals, with
// residuals() only at the points that the look leaves open: those that
// may hold the largest |fitted value| + bound (whose print sets the
// tolerance), and those whose calculated y it cannot show to be within the
// tolerance. The look's bounds, below, are in double precision and in the
// solver's units (2^yexp, for |yexp| <= kMostExponent, so that a power of
// two scales a double exactly unless the result falls below the normal
// range): each enlarged by 2^-50 for its own few roundings and by 2^-1070
// for a value below the normal range; the 2^-61 and 2^-60 of |y| + |near|
// + e bound exact_fitted()'s own roundings (two and three of 2^-64).
constexpr int32_t kMostExponent = 960;

// The look's error and reach become the bounds `off` and `high` in place.
bool departs_screened(int32_t m, lsq::PointScreen<kMaxPoints>& look,
                      const std::array<double, kMaxPoints>& calc) {
  const Points& p = storage().points;
  std::array<double, kMaxPoints>& off = look.error;
  std::array<double, kMaxPoints>& high = look.reach;
  static std::array<int32_t, kMaxPoints> open;
  constexpr double kUp = 1 + 0x1p-50, kDown = 1 - 0x1p-50, kTiny = 0x1p-1070;
  const double to_units = std::ldexp(1.0, -look.yexp);
  double most_low = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const double y = std::fabs(p.y.data()[i]) * to_units;
    const double near = std::fabs(look.fitted[at]), e = look.error[at], reach = look.reach[at];
    // exact_fitted()'s fitted value is y - r rounded twice, r within
    // |y| + |near| + e of 0.
    off[at] = (e + 0x1p-61 * (y + near + e)) * kUp + kTiny;
    high[at] = (near + off[at] + reach + 0x1p-60 * (y + near + e)) * kUp + kTiny;
    most_low = std::max(most_low, (near - off[at]) * kDown);
  }
  // The largest value is that of a point whose highest value reaches the
  // largest lowest one.
  int32_t opened = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    if (high[static_cast<size_t>(i)] >= most_low) open[static_cast<size_t>(opened++)] = i;
  }
  static lsq::PointResiduals<kMaxPoints> res;
  if (!stable_solver().residuals_at(m, std::span(open.data(), static_cast<size_t>(opened)), res)) {
    return false;
  }
  const Ext scale = std::ldexp(1.0L, look.yexp);
  static std::array<Ext, kMaxPoints> fitted, bound;
  static std::array<bool, kMaxPoints> known;
  std::fill_n(known.begin(), p.n, false);
  Ext largest = 0;
  for (int32_t k = 0; k < opened; ++k) {
    const auto at = static_cast<size_t>(open[static_cast<size_t>(k)]);
    exact_fitted(p, res, scale, at, &fitted[at], &bound[at]);
    known[at] = true;
    largest = larger(largest, std::fabs(fitted[at]) + bound[at]);
  }
  const Ext tolerance = print_tolerance(largest);
  const double within = down(tolerance / scale);
  int32_t undecided = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    if (known[at]) {
      if (point_departs(calc[at], fitted[at], bound[at], tolerance)) return true;
    } else if (!((std::fabs(calc[at] * to_units - look.fitted[at]) + off[at]) * kUp + kTiny <=
                 within)) {
      open[static_cast<size_t>(undecided++)] = i;
    }
  }
  if (undecided == 0) return false;
  const std::span<const int32_t> rest(open.data(), static_cast<size_t>(undecided));
  if (!stable_solver().residuals_at(m, rest, res)) return false;
  for (const int32_t i : rest) {
    const auto at = static_cast<size_t>(i);
    exact_fitted(p, res, scale, at, &fitted[at], &bound[at]);
    if (point_departs(calc[at], fitted[at], bound[at], tolerance)) return true;
  }
  return false;
}

}  // namespace

Departure table_departure(int32_t m, Check check) {
  const textio::KeepFlags keep;
  Departure d;
  std::array<double, kMaxPoints>& calc = calculated();
  d.evaluated = table_values(calc);
  if (!d.evaluated) return d;
  static lsq::PointScreen<kMaxPoints> look;
  d.departs = check == Check::kScreened && stable_solver().residual_screen(m, look) &&
                      std::abs(look.yexp) <= kMostExponent
                  ? departs_screened(m, look, calc)
                  : departs_exactly(m, calc);
  return d;
}

namespace {

// What the drift of the printed equation must exceed to be off (see
// printed_drift()), from the calculated y at the points: the largest of
// print_tolerance(the largest |calc|), the largest |y - calc| and the range
// of calc over the plot's rows, in extended precision.
Ext drift_bound_exactly(const std::array<double, kMaxPoints>& calc) {
  const Points& p = storage().points;
  Ext largest = 0, misfit = 0;
  Ext low = HUGE_VALL, high = -HUGE_VALL;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    largest = std::fmax(largest, std::fabs(Ext{calc[at]}));
    misfit = std::fmax(misfit, std::fabs(Ext{p.y.data()[i]} - calc[at]));
    low = std::fmin(low, Ext{calc[at]});
    high = std::fmax(high, Ext{calc[at]});
  }
  return std::fmax(std::fmax(print_tolerance(largest), misfit), (high - low) / kPlotRows);
}

// The same value with the largest, smallest and largest absolute calc taken
// in double (exactly: they are doubles), and |y - calc| in double too, its
// extended value had only where the double may be the largest: a double
// difference is within 2^-53 of it and 2^-1075 (below the normal range).
Ext drift_bound(const std::array<double, kMaxPoints>& calc) {
  const Points& p = storage().points;
  double largest = 0, low = HUGE_VAL, high = -HUGE_VAL, most_apart = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const double c = calc[static_cast<size_t>(i)];
    largest = std::max(largest, std::fabs(c));
    low = std::min(low, c);
    high = std::max(high, c);
    most_apart = std::max(most_apart, std::fabs(p.y.data()[i] - c));
  }
  const double near_most = most_apart * (1 - 0x1p-50) - 0x1p-1070;
  Ext misfit = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const double y = p.y.data()[i], c = calc[static_cast<size_t>(i)];
    if (std::fabs(y - c) >= near_most) misfit = larger(misfit, std::fabs(Ext{y} - c));
  }
  return std::fmax(std::fmax(print_tolerance(largest), misfit), (Ext{high} - Ext{low}) / kPlotRows);
}

}  // namespace

Drift printed_drift(Check check) {
  const textio::KeepFlags keep;
  const Points& p = storage().points;
  const Fit& f = storage().fit;
  const int32_t n = f.m + 1;
  Drift drift;
  std::array<double, kMaxPoints>& calc = calculated();
  if (!table_values(calc)) return drift;
  std::array<Ext, kMaxTerms> printed{};
  for (int32_t j = 1; j <= n; ++j) printed[static_cast<size_t>(n - j)] = printed_value(f.coef(j));
  const Ext most = check == Check::kExact ? drift_bound_exactly(calc) : drift_bound(calc);
  // The largest difference, and the error bound of the point where it is
  // first taken: drift.by and drift.at_x are only shown when it is off, and
  // it can only be off at a point whose difference is above `most`.
  Ext worst = 0, worst_error = 0;
  const auto exactly_at = [&](int32_t i) {
    Ext error = 0;
    const Ext apart =
        std::fabs(horner(printed, f.m, p.x.data()[i], &error) - calc[static_cast<size_t>(i)]);
    if (apart > worst) {
      worst = apart;
      worst_error = error;
      drift.at_x = p.x.data()[i];
    }
  };
  if (check == Check::kExact) {
    for (int32_t i = 0; i < p.n; ++i) exactly_at(i);
  } else {
    // The printed polynomial in double, Horner's rule: from horner()'s value
    // within 2m + 1 units of 2^-53 of the sum of |c[k]| |x|^k (2m roundings,
    // and c[k] rounded to a double), and within 2^-1075 times the sum of
    // |x|^k for each of those roundings below the normal range (the later
    // products carry one on); where that cannot show the difference within
    // `most`, horner() decides.
    std::array<double, kMaxTerms> c{}, size_of{};
    for (int32_t k = 0; k <= f.m; ++k) {
      const auto at = static_cast<size_t>(k);
      c[at] = static_cast<double>(printed[at]);
      size_of[at] = std::fabs(c[at]);
    }
    const double unit = (2 * f.m + 4) * 0x1p-52, tiny = (2 * f.m + 4) * 0x1p-1074;
    const double most_down = down(most);
    const auto settled = [&](double v, double size, double reach, int32_t i) {
      const double apart =
          (std::fabs(v - calc[static_cast<size_t>(i)]) + (unit * size + tiny * reach)) *
          (1 + 0x1p-50);
      return apart <= most_down;
    };
    // Four points side by side: their chains of products run together.
    const ScreenTerms terms{c.data(), size_of.data(), f.m, unit, tiny, most_down};
    static std::array<uint8_t, kMaxPoints> unsettled;
    const int32_t i = textio::has_fma_avx2()
                          ? screen_fours_avx2(p.x.data(), calc.data(), p.n, terms, unsettled.data())
                          : screen_fours(p.x.data(), calc.data(), p.n, terms, unsettled.data());
    for (int32_t at = 0; at < i; ++at) {
      if (unsettled[static_cast<size_t>(at)] != 0) exactly_at(at);
    }
    for (int32_t at = i; at < p.n; ++at) {
      const double x = p.x.data()[at], ax = std::fabs(x);
      double v = 0, size = 0, reach = 0;
      for (int32_t k = f.m; k >= 0; --k) {
        v = v * x + c[static_cast<size_t>(k)];
        size = size * ax + size_of[static_cast<size_t>(k)];
        reach = reach * ax + 1;
      }
      if (!settled(v, size, reach, at)) exactly_at(at);
    }
  }
  drift.by = static_cast<double>(worst);
  drift.off = std::isfinite(drift.by) && worst - worst_error > most;
  return drift;
}

}  // namespace trendln
