#include "trendln/powsums.h"

#include "textio/guard.h"
#include "textio/record.h"
#include "trendln/powers.h"
#include "trendln/storage.h"

namespace trendln {

void powsums() {
  const Points& p = storage().points;
  PowerSums& s = storage().sums;
  textio::console().list("PLEASE WAIT... COMPUTING COEFFICIENTS.");
  for (int32_t k = 1; k <= kMaxPower; ++k) {
    const double kpow = k;
    // The two sums of a power run apart, so that y·x^k overflowing leaves the
    // sum of x^k usable; each power is taken afresh for each sum. Each sum is
    // rounded to double at every addition; the region looks at the flags
    // once, at its end.
    double& xsum = s.xpowsum(k);
    xsum = 0;
    s.xpow_overflow(k) = !textio::math_ok([&] {
      for (int32_t i = 1; i <= p.n; ++i) {
        xsum = static_cast<double>(Ext{xsum} + power(p.x(i), kpow));
      }
    });
    double& xysum = s.xypowsum(k);
    xysum = 0;
    s.xypow_overflow(k) = !textio::math_ok([&] {
      for (int32_t i = 1; i <= p.n; ++i) {
        xysum = static_cast<double>(Ext{xysum} + Ext{power(p.x(i), kpow)} * p.y(i));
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
