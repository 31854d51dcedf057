// SPDX-License-Identifier: MIT
// An exact sum of doubles and of products of doubles, for the solver's slow
// pass: held as a nonoverlapping expansion (Shewchuk), a list of doubles in
// increasing magnitude whose exact sum is the value, each added double
// merged in by error-free sums. A sum of doubles is exact at any magnitude;
// a product a * b goes in as p + e (p = a * b, e = fma(a, b, -p)), exact but
// where e falls below the double range, which loses under 2^-1074 a product
// and is counted in lost().
//   add(1e30), add(1), add(-1e30)     -> value 1 exactly
//   add_product(1 + 2^-52, 1 + 2^-52) -> 1 + 2^-51 + 2^-104 exactly
// A sum that leaves the double range is not finite() and holds no value.
#ifndef LSQ_EXACT_SUM_H_
#define LSQ_EXACT_SUM_H_

#include <array>
#include <cstdint>

#include "lsq/wide.h"
#include "textio/guard.h"

namespace lsq {

class ExactSum {
 public:
  // Enough for any value of doubles once compressed (about 2100 bits of
  // range in 53-bit parts), with room to grow between compressions.
  static constexpr int32_t kCapacity = 96;

  void add(double v);
  void add_product(double a, double b);

  bool finite() const { return finite_; }
  // A bound on what the products lost below the double range.
  textio::Ext lost() const { return underflows_ * 0x1p-1074L; }

  // The value as its k largest parts, largest first, into part[0..k-1]
  // (zeros where it has fewer), with *rest a bound on the value less their
  // sum (lost() included).
  //   1 + 2^-60 + 2^-130, k 2 -> {1, 2^-60}, rest about 2^-130
  template <int32_t kParts>
  void lead(std::array<double, kParts>& part, textio::Ext* rest) {
    compress();
    textio::Ext r = lost();
    for (int32_t i = 0; i < kParts; ++i) part[i] = i < size_ ? e_[size_ - 1 - i] : 0;
    for (int32_t i = 0; i + kParts < size_; ++i) r += std::fabs(textio::Ext{e_[i]});
    *rest = r * (1 + 0x1p-60L);
  }

  // The value as a wide value (the two largest parts, exact as such) and a
  // bound on the rest.
  Wide wide(textio::Ext* rest);

 private:
  void compress();

  std::array<double, kCapacity> e_{};
  int32_t size_ = 0;
  int32_t underflows_ = 0;
  bool finite_ = true;
};

}  // namespace lsq

#endif  // LSQ_EXACT_SUM_H_
