// SPDX-License-Identifier: MIT
// The powers of the fit, remembered for a session.
//
// The power is by far the costliest operation of a session, and its arguments
// repeat: the power sums raise every x to each power, and every fit pass
// raises the same points and the same curve samples (the same ones in every
// pass, since they span the points' x range) to the same powers again. So
// the fit's powers are textio::power remembered per base, for the whole
// exponents 1 to kMaxPower, each base's computed together up to the highest
// asked for: the same bits in give the same bits out, and a failure is
// raised each time, never remembered.
//   power(2, 3) -> 8 (computed);  power(2, 3) -> 8 (remembered)
//   power(2, 0.5), power(2, 31) -> textio::power, not remembered
// There is room for the bases of a session, kMaxPoints points and kSamples
// curve samples; further bases are computed every time.
#ifndef TRENDLN_POWERS_H_
#define TRENDLN_POWERS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/failure.h"
#include "trendln/storage.h"

namespace trendln {

constexpr int kRememberedBases = kMaxPoints + kSamples;

// x^k as textio::power(x, k, where) gives it.
double power(double x, double k, textio::Where where = textio::Where::current());

// A remembered base: x^k in r[k - 1] for k <= ready. The powers are computed
// in batches (textio::whole_powers_by_log), each up to the highest one asked
// for; when a batch ends short, at a power that may fail, the powers from
// there on are computed each time they are asked for (capped).
struct PowerBase {
  uint64_t x_bits = 0;
  int32_t ready = 0;
  bool capped = false;
  long double log2_abs = 0;  // log2 |x|, the same for every power of x; set by the first batch
  std::array<double, kMaxPower> r{};
};

// One base's remembered powers, found once: a loop over the terms of a
// polynomial or the powers of a sum asks for many powers of the same x, and
// the search for x would cost more than taking a remembered power.
//   Powers p(2);  p(3) -> 8, the bits of power(2, 3)
class Powers {
 public:
  explicit Powers(double x);
  // x^k for a whole k in 1..kMaxPower, as power(x, k, where) gives it.
  double operator()(int32_t k, textio::Where where = textio::Where::current()) const {
    if (base_ != nullptr && k <= base_->ready) return base_->r[static_cast<size_t>(k - 1)];
    return compute(k, where);
  }
  // Computes x^1..x^k (k in 1..kMaxPower) at once, raising nothing, and
  // returns how many of them are now remembered: operator() takes those
  // without a failure; a power above them may fail (or x is not remembered,
  // and the answer is 0).
  //   Powers(2).ahead(30) -> 30;  Powers(1e20).ahead(30) -> 15
  int32_t ahead(int32_t k) const;

 private:
  double compute(int32_t k, textio::Where where) const;
  double x_;
  PowerBase* base_;  // nullptr: the table is full and x is not in it
};

// Forgets every remembered power (the start of a run).
void forget_powers();

}  // namespace trendln

#endif  // TRENDLN_POWERS_H_
