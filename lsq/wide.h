// SPDX-License-Identifier: MIT
// Double-double arithmetic for the stable solve: a value held as the
// unevaluated sum hi + lo of two doubles with |lo| <= ulp(hi) / 2, about 106
// significant bits, with error-free transformations underneath.
//
// Every operation below returns a normalised pair whose relative error is at
// most kWideUnit (sums of two wide values 3u^2, products 7u^2 with u = 2^-53,
// rounded up to a power of two with room to spare):
//   add(Wide{1, 0x1p-60}, Wide{-1, 0}) -> {0x1p-60, 0}     (no cancellation loss)
//   mul(Wide{1 + 0x1p-52, 0}, 1 + 0x1p-52) -> {1 + 0x1p-51, 0x1p-104}
// A product's error term is exact either way it is had: by Dekker's
// splitting (exact while the factors stay below 2^995 in magnitude, far above
// anything the fit holds), or, in the operations with kFused set, by a fused
// multiply-add. The two give the same bits wherever the error term is a
// normal double, so the results do not depend on the processor; kFused is
// only for code compiled for a processor that has the instruction (the residual
// pass chooses at run time), since elsewhere the compiler calls a slow library fma.
// Overflow gives infinities or NaN in hi, which the caller tests with finite().
#ifndef LSQ_WIDE_H_
#define LSQ_WIDE_H_

#include <cmath>

namespace lsq {

// The relative error bound of one operation on wide values.
constexpr double kWideUnit = 0x1p-102;

struct Wide {
  double hi = 0, lo = 0;
};

// s + e == a + b exactly.
inline Wide two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a is 0).
inline Wide fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// p + e == a * b exactly (Dekker, with Veltkamp's split at 27 bits; or fused).
template <bool kFused = false>
inline Wide two_prod(double a, double b) {
  if constexpr (kFused) {
    const double p = a * b;
    return {p, __builtin_fma(a, b, -p)};
  }
  constexpr double kSplit = 0x1p27 + 1;
  const double p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Wide add(Wide a, Wide b) {
  const Wide s = two_sum(a.hi, b.hi);
  const Wide t = two_sum(a.lo, b.lo);
  Wide r = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(r.hi, r.lo + t.lo);
}

inline Wide neg(Wide a) { return {-a.hi, -a.lo}; }
inline Wide sub(Wide a, Wide b) { return add(a, neg(b)); }

template <bool kFused = false>
inline Wide mul(Wide a, Wide b) {
  const Wide p = two_prod<kFused>(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

template <bool kFused = false>
inline Wide mul(Wide a, double b) {
  const Wide p = two_prod<kFused>(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

// The wide value nearest to a long double (whose 64 bits it holds exactly).
inline Wide widen(long double v) {
  const double hi = static_cast<double>(v);
  return {hi, static_cast<double>(v - hi)};
}

inline long double narrow(Wide a) { return static_cast<long double>(a.hi) + a.lo; }

// Exact scaling by 2^e (while no result leaves the normal range).
inline Wide scale(Wide a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }

inline bool finite(Wide a) { return std::isfinite(a.hi) && std::isfinite(a.lo); }

// a < b, for normalised values.
inline bool less(Wide a, Wide b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

}  // namespace lsq

#endif  // LSQ_WIDE_H_
