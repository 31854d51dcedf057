// SPDX-License-Identifier: MIT
#include "lsq/exact_sum.h"

#include <cmath>

namespace lsq {
namespace {

// Below this a product's error term may fall below the double range.
constexpr double kExactProducts = 0x1p-969;

}  // namespace

void ExactSum::add(double v) {
  if (v == 0 || !finite_) return;
  if (size_ >= kCapacity - 1) compress();
  if (size_ >= kCapacity - 1) {
    finite_ = false;  // cannot happen for values of doubles; kept safe
    return;
  }
  // Grow-Expansion with zero elimination: the parts stay nonoverlapping and
  // in increasing magnitude.
  double q = v;
  int32_t kept = 0;
  for (int32_t i = 0; i < size_; ++i) {
    const Wide s = two_sum(q, e_[i]);
    q = s.hi;
    if (s.lo != 0) e_[kept++] = s.lo;
  }
  e_[kept++] = q;
  size_ = kept;
  if (!std::isfinite(q)) finite_ = false;
}

void ExactSum::add_product(double a, double b) {
  const double p = a * b;
  if (!std::isfinite(p)) {
    finite_ = false;
    return;
  }
  if (std::fabs(p) < kExactProducts && a != 0 && b != 0) ++underflows_;
  add(p);
  add(std::fma(a, b, -p));
}

// Compress: the same value in as few parts as the two sweeps find, the
// largest then within an ulp of the whole.
void ExactSum::compress() {
  if (size_ <= 1) return;
  std::array<double, kCapacity> g{};
  double q = e_[size_ - 1];
  int32_t bottom = size_ - 1;
  for (int32_t i = size_ - 2; i >= 0; --i) {
    const Wide s = fast_two_sum(q, e_[i]);
    if (s.lo != 0) {
      g[bottom--] = s.hi;
      q = s.lo;
    } else {
      q = s.hi;
    }
  }
  g[bottom] = q;
  int32_t top = 0;
  for (int32_t i = bottom + 1; i < size_; ++i) {
    const Wide s = fast_two_sum(g[i], q);
    q = s.hi;
    if (s.lo != 0) e_[top++] = s.lo;
  }
  e_[top++] = q;
  size_ = top;
}

Wide ExactSum::wide(textio::Ext* rest) {
  std::array<double, 2> part{};
  lead<2>(part, rest);
  // The two largest parts of a compressed expansion do not overlap: their
  // fast sum is exact.
  return fast_two_sum(part[0], part[1]);
}

}  // namespace lsq
