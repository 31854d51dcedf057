// SPDX-License-Identifier: MIT
#include "trendln/powsums.h"

#include <vector>

#include "textio/guard.h"
#include "textio/record.h"
#include "trendln/powers.h"
#include "trendln/storage.h"

namespace trendln {

void powsums() {
  const Points& p = storage().points;
  PowerSums& s = storage().sums;
  textio::console().list("PLEASE WAIT... COMPUTING COEFFICIENTS.");
  // Each point's powers found once, not at each of its 60 powers.
  static std::vector<Powers> x_to;
  x_to.clear();
  for (int32_t i = 1; i <= p.n; ++i) x_to.emplace_back(p.x(i));
  for (int32_t k = 1; k <= kMaxPower; ++k) {
    // The two sums of a power run apart, so that y·x^k overflowing leaves the
    // sum of x^k usable; each power is taken afresh for each sum. Each sum is
    // rounded to double at every addition; the region looks at the flags
    // once, at its end.
    double& xsum = s.xpowsum(k);
    xsum = 0;
    s.xpow_overflow(k) = !textio::math_ok([&] {
      for (int32_t i = 1; i <= p.n; ++i) {
        xsum = static_cast<double>(Ext{xsum} + x_to[static_cast<size_t>(i - 1)](k));
      }
    });
    double& xysum = s.xypowsum(k);
    xysum = 0;
    s.xypow_overflow(k) = !textio::math_ok([&] {
      for (int32_t i = 1; i <= p.n; ++i) {
        xysum = static_cast<double>(Ext{xysum} + Ext{x_to[static_cast<size_t>(i - 1)](k)} * p.y(i));
      }
    });
  }
  s.xypowsum(0) = p.ysum;
  s.xpowsum(0) = p.n;
}

bool sums_usable(int32_t m) {
  const PowerSums& s = storage().sums;
  for (int32_t k = 0; k <= textio::mul(2, m); ++k) {
    if (s.xpow_overflow(k)) return false;
  }
  for (int32_t k = 0; k <= m; ++k) {
    if (s.xypow_overflow(k)) return false;
  }
  return true;
}

}  // namespace trendln
