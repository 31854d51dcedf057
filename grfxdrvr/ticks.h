// SPDX-License-Identifier: MIT
// The scale of a view's axis: a range with a margin that holds every value
// drawn, and tick marks at round values (1, 2 or 5 times a power of ten)
// with their labels.
//
// The arithmetic is in long double: its range holds the span of any two
// doubles and the tenth of the largest, so no range of the user's data
// overflows here.
#ifndef GRFXDRVR_TICKS_H_
#define GRFXDRVR_TICKS_H_

#include <string>
#include <vector>

namespace grfxdrvr {

struct Span {
  long double lo = 0, hi = 1;
};

// The values' range widened by a margin of 4% of it at each end; a range of
// one value v is widened to v -+ |v| / 10, and 0 to -1..1.
//   0, 100 -> -4..104     5, 5 -> 4.5..5.5     0, 0 -> -1..1
Span padded(long double lo, long double hi);

struct Ticks {
  long double step = 1;             // 1, 2 or 5 times a power of ten
  std::vector<long double> values;  // within the span, increasing
  std::vector<std::string> labels;  // one per value
  size_t widest() const;            // characters of the longest label
};

// The ticks of the smallest round step that puts at most `most` of them in
// the span (lo < hi, most >= 1); there is at least one whenever a multiple
// of that step lies in the span.
//   -4..104, most 6 -> step 20: 0 20 40 60 80 100
//   1866..1975, 5    -> step 50: 1900 1950
Ticks round_ticks(const Span& span, int most);

// A tick's label: fixed decimals as the step needs them, or, for values of
// 10^7 and more or steps below 10^-5, a mantissa and exponent; no "-0".
//   20, step 20 -> "20"     0.25, 0.05 -> "0.25"    0, 0.5 -> "0.0"
//   3e12, 1e12 -> "3e+12"   1.5e-9, 5e-10 -> "1.5e-09"   0, 1e12 -> "0"
std::string tick_label(long double value, long double step);

// A figure of the fit in a few significant digits, as a legend shows it;
// NaN as "undefined".
//   0.998765432 -> "0.998765"   1234567 -> "1.23457e+06"
std::string figure_text(double value);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_TICKS_H_
