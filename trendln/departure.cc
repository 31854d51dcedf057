// SPDX-License-Identifier: MIT
#include "trendln/departure.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lsq/solver.h"
#include "textio/fields.h"
#include "textio/guard.h"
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

Departure table_departure(int32_t m) {
  const textio::KeepFlags keep;
  const Points& p = storage().points;
  Departure d;
  static std::array<double, kMaxPoints> calc;
  d.evaluated = table_values(calc);
  if (!d.evaluated) return d;
  static lsq::PointResiduals<kMaxPoints> res;
  if (!stable_solver().residuals(m, res)) return d;
  // The fitted values y - r in extended precision: their rounding (a unit
  // of the larger of |y| and |r|) goes into the bound.
  static std::array<Ext, kMaxPoints> fitted, bound;
  Ext largest = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const Ext y = p.y.data()[i];
    const Ext r = std::ldexp(lsq::narrow(res.r[at]), res.yexp);
    fitted[at] = y - r;
    bound[at] = (std::ldexp(res.bound[at], res.yexp) + 4 * kUnit * (std::fabs(y) + std::fabs(r))) *
                (1 + 4 * kUnit);
    largest = std::fmax(largest, std::fabs(fitted[at]) + bound[at]);
  }
  const Ext tolerance = print_tolerance(largest);
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    const Ext apart = std::fabs(calc[at] - fitted[at]) * (1 - 4 * kUnit);
    if (apart - bound[at] > tolerance) {
      d.departs = true;
      break;
    }
  }
  return d;
}

Drift printed_drift() {
  const textio::KeepFlags keep;
  const Points& p = storage().points;
  const Fit& f = storage().fit;
  const int32_t n = f.m + 1;
  Drift drift;
  static std::array<double, kMaxPoints> calc;
  if (!table_values(calc)) return drift;
  std::array<Ext, kMaxTerms> printed{};
  for (int32_t j = 1; j <= n; ++j) printed[static_cast<size_t>(n - j)] = printed_value(f.coef(j));
  Ext largest = 0, misfit = 0, worst = 0, worst_error = 0;
  Ext low = HUGE_VALL, high = -HUGE_VALL;
  for (int32_t i = 0; i < p.n; ++i) {
    const auto at = static_cast<size_t>(i);
    largest = std::fmax(largest, std::fabs(Ext{calc[at]}));
    misfit = std::fmax(misfit, std::fabs(Ext{p.y.data()[i]} - calc[at]));
    low = std::fmin(low, Ext{calc[at]});
    high = std::fmax(high, Ext{calc[at]});
    Ext error = 0;
    const Ext apart = std::fabs(horner(printed, f.m, p.x.data()[i], &error) - calc[at]);
    if (apart > worst) {
      worst = apart;
      worst_error = error;
      drift.at_x = p.x.data()[i];
    }
  }
  drift.by = static_cast<double>(worst);
  drift.off = std::isfinite(drift.by) &&
              worst - worst_error >
                  std::fmax(std::fmax(print_tolerance(largest), misfit), (high - low) / kPlotRows);
  return drift;
}

}  // namespace trendln
