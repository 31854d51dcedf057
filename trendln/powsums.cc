// SPDX-License-Identifier: MIT
#include "trendln/powsums.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "textio/failure.h"
#include "textio/guard.h"
#include "textio/record.h"
#include "trendln/powers.h"
#include "trendln/storage.h"

namespace trendln {

namespace {

// Point i's power k into *xk, or false when the power fails: the failure is
// the sum's, it does not end the run; other failures pass through.
bool take_power(PowerRows& rows, int32_t i, int32_t k, double* xk) {
  try {
    *xk = rows.raise(i, k);
    return true;
  } catch (const textio::Failure& e) {
    if (!e.arithmetic()) throw;
    return false;
  }
}

}  // namespace

void powsums() {
  const Points& p = storage().points;
  PowerSums& s = storage().sums;
  textio::console().list("PLEASE WAIT... COMPUTING COEFFICIENTS.");
  // One pass over the points carries all 60 running sums: each adds its
  // terms in point order, rounded to double at every addition, and the 60
  // additions of one point do not wait on each other. A sum fails where a
  // power of it fails, and takes no more terms, or where an addition
  // overflows: it is then infinite from there on, since every term is
  // finite. Such a sum only rules out the orders that need it, so the flags
  // of its failure are cleared and the run goes on (no flag is pending
  // before the sums: the wait message's record looked at them). The tests
  // hold the sums against one pass per sum, bit for bit.
  struct Running {
    double x = 0, xy = 0;  // the sums of x^k and of y·x^k so far
    bool failed = false;   // a power failed: the sums take no more terms
  };
  std::array<Running, kMaxPower> sums{};  // x^k's in sums[k - 1]
  // The points' powers are kept for the fit passes that evaluate at them.
  PowerRows& rows = point_powers();
  rows.use(p.x.data(), p.n);
  rows.map(kMaxOrder);  // the pass keeps every point's powers 1..kMaxOrder
  for (int32_t i = 1; i <= p.n; ++i) {
    const Ext y{p.y(i)};
    // The powers that cannot fail, in one batch, are taken without a check.
    std::array<double, kMaxPower> x_to;
    const int32_t sure = rows.ahead(i - 1, kMaxPower, x_to.data());
    for (int32_t k = 1; k <= kMaxPower; ++k) {
      Running& sum = sums[static_cast<size_t>(k - 1)];
      if (sum.failed) continue;
      double xk = 0;
      if (k <= sure) {
        xk = x_to[static_cast<size_t>(k - 1)];
      } else if (!take_power(rows, i - 1, k, &xk)) {
        sum.failed = true;
        continue;
      }
      sum.x = static_cast<double>(Ext{sum.x} + xk);
      sum.xy = static_cast<double>(Ext{sum.xy} + Ext{xk} * y);
    }
  }
  bool any_failed = false;
  for (int32_t k = 1; k <= kMaxPower; ++k) {
    const Running& sum = sums[static_cast<size_t>(k - 1)];
    s.xpowsum(k) = sum.x;
    s.xypowsum(k) = sum.xy;
    s.xpow_overflow(k) = sum.failed || !std::isfinite(sum.x);
    s.xypow_overflow(k) = sum.failed || !std::isfinite(sum.xy);
    any_failed = any_failed || s.xpow_overflow(k) || s.xypow_overflow(k);
  }
  if (any_failed) textio::fpclear();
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
