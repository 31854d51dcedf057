// SPDX-License-Identifier: MIT
#include "grfxdrvr/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace grfxdrvr {
namespace {

constexpr long double kMargin = 0.04L;
constexpr long double kLargestFixed = 1e7L, kFinestFixed = 1e-5L;

// The number of multiples of `step` within lo..hi.
long double multiples(const Span& s, long double step) {
  // With -4..104 and step 20 this is 5 - 0 + 1 = 6; when no multiple lies inside, as for 1..9 and
  // step 10, it comes to 0.
  return std::floor(s.hi / step) - std::ceil(s.lo / step) + 1;
}

}  // namespace

Span padded(long double lo, long double hi) {
  if (hi > lo) {
    const long double margin = (hi - lo) * kMargin;
    return {lo - margin, hi + margin};
  }
  // A tenth of 0 would leave an empty span, and round_ticks() takes the logarithm of the span's
  // width.
  const long double half = lo == 0 ? 1 : std::fabs(lo) / 10;
  return {lo - half, lo + half};
}

size_t Ticks::widest() const {
  size_t w = 0;
  for (const std::string& l : labels) w = std::max(w, l.size());
  return w;
}

Ticks round_ticks(const Span& span, int most) {
  static constexpr long double kMantissas[] = {1, 2, 5};
  const long double rough = (span.hi - span.lo) / most;
  // For -4..104 and most 6, rough is 18 and lowest 1: step 10 gives 11 multiples, too many, and
  // step 20 gives 6.
  const int lowest = static_cast<int>(std::floor(std::log10(rough)));
  Ticks t;
  // Steps from just below the rough one up, until few enough multiples fit
  // (the step ten times the rough one always does).
  bool found = false;
  for (int digit = lowest; !found && digit <= lowest + 2; ++digit) {
    const long double power = std::pow(10.0L, digit);
    for (long double m : kMantissas) {
      t.step = m * power;
      if (multiples(span, t.step) <= most) {
        found = true;
        break;
      }
    }
  }
  // Each tick is a whole multiple of the step, not a running sum, so rounding errors do not add up
  // along the axis.
  const long double first = std::ceil(span.lo / t.step);
  const auto count = static_cast<int>(multiples(span, t.step));
  for (int i = 0; i < count; ++i) {
    // In -4..104 by 20, ceil(-0.2) is -0, which would be labelled "-0".
    t.values.push_back((first + i) * t.step + 0.0L);  // + 0: no -0
    t.labels.push_back(tick_label(t.values.back(), t.step));
  }
  return t;
}

std::string tick_label(long double value, long double step) {
  char text[64];
  // The small addition keeps a power of ten whose logarithm comes out just under a whole number
  // from losing a digit.
  const int step_digit = static_cast<int>(std::floor(std::log10(step) + 1e-9L));
  if (std::fabs(value) < kLargestFixed && step >= kFinestFixed) {
    std::snprintf(text, sizeof text, "%.*Lf", std::max(0, -step_digit), value);
    return text;
  }
  // Zero has no logarithm, so it must return before value_digit is worked out.
  if (value == 0) return "0";
  const int value_digit = static_cast<int>(std::floor(std::log10(std::fabs(value)) + 1e-9L));
  // The mantissa reaches down to the step's digit: 1.5e-9 with step 5e-10 has digits -9 and -10,
  // hence one decimal.
  std::snprintf(text, sizeof text, "%.*Le", std::max(0, value_digit - step_digit), value);
  return text;
}

std::string figure_text(double value) {
  if (std::isnan(value)) return "undefined";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value + 0.0);
  return text;
}

}  // namespace grfxdrvr
