// SPDX-License-Identifier: MIT
// The powers of the fit, kept for a session.
//
// The power is by far the costliest operation of a session, and its
// arguments repeat: the power sums raise every x to each power, and every fit
// pass raises the same points and the same curve samples (the same ones in
// every plot, since they span the points' x range) to the same powers again.
// So the powers x^1..x^kMaxOrder of the two sets of bases, the points and
// the curve samples, are kept in one place each, row by row (row k holds x^k
// of every base, as an evaluation of many values term by term reads them):
// the same bits in give the same bits out, and a failure is raised each time,
// never kept. Each base's powers are computed in batches (textio::
// whole_powers_by_log) up to the highest one asked for; when a batch ends
// short, at a power that may fail, the powers from there on are raised one
// by one (textio::power_by_log), as the power operation gives them.
//   PowerRows r;  r.use(x, 3);  r.prepare(2);  r.row(2) -> {x[0]^2, x[1]^2, x[2]^2}
//   Powers p(2);  p(3) -> 8, the bits of textio::power(2, 3)
#ifndef TRENDLN_POWERS_H_
#define TRENDLN_POWERS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/failure.h"
#include "textio/pages.h"
#include "trendln/storage.h"

namespace trendln {

// The powers of one base, computed when first asked for, for one use (the
// terms of one value, the power sums of one point); nothing is kept beyond
// the object.
class Powers {
 public:
  explicit Powers(double x) : x_(x) {}
  // x^k for a whole k in 1..kMaxPower, as textio::power(x, k, where) gives it.
  double operator()(int32_t k, textio::Where where = textio::Where::current());
  // Computes x^1..x^k (k in 1..kMaxPower) at once, raising nothing, and
  // returns how many of them are sure: operator() takes those without a
  // failure; a power above them may fail.
  //   Powers(2).ahead(30) -> 30;  Powers(1e20).ahead(30) -> 15
  int32_t ahead(int32_t k);

 private:
  double x_;
  int32_t ready_ = 0;  // x^1..x^ready_ in r_
  bool capped_ = false;
  long double log2_abs_ = 0;  // set by the first batch
  std::array<double, kMaxPower> r_{};
};

// The powers 1..kMaxOrder of a set of up to kMaxPoints bases, kept with the
// bases' bits. A base's powers are kept up to the highest one computed; a row
// is known once every base holds it.
class PowerRows {
 public:
  // Rows for the bases x[0..count), count <= kMaxPoints: the kept ones when
  // they are of these bases bit for bit, otherwise none (a new generation).
  void use(const double* x, int32_t count);
  // Changes whenever use() forgets the kept powers.
  uint32_t generation() const { return generation_; }
  // Makes rows 1..m known (m <= kMaxOrder); the powers that are missing are
  // computed, and a power that fails raises its failure at `where`, with the
  // rows from there on left unknown.
  void prepare(int32_t m, textio::Where where = textio::Where::current());
  // Rows 1..m (m <= kMaxOrder) are about to be written for every base: the
  // pages of those not yet mapped are mapped at once (textio/pages.h).
  // prepare() does it for the rows it makes known.
  void map(int32_t m);
  // Row k (1..m of the last prepare()): x[i]^k at i = 0..count-1.
  const double* row(int32_t k) const { return &rows_[static_cast<size_t>((k - 1) * count_)]; }
  // For the power sums: base i's powers 1..k (k <= kMaxPower) computed at
  // once into r[0..k), raising nothing, and kept up to kMaxOrder; returns how
  // many are sure (as Powers::ahead). The powers above them are taken with
  // raise().
  int32_t ahead(int32_t i, int32_t k, double* r);
  // Base i's power k (1..kMaxPower) raised afresh, failure and all, as
  // textio::power(x[i], k, where) gives it.
  double raise(int32_t i, int32_t k, textio::Where where = textio::Where::current());

  // Forgets every kept power.
  void forget();

 private:
  const long double& log2_abs(size_t i);
  double& at(int32_t k, size_t i) { return rows_[static_cast<size_t>((k - 1) * count_) + i]; }
  void extend(size_t i, int32_t m, textio::Where where);

  int32_t count_ = 0;
  int32_t known_ = 0;            // rows 1..known_ are known
  textio::MappedPrefix mapped_;  // of rows_
  uint32_t generation_ = 0;
  std::array<double, kMaxPoints> bases_{};
  std::array<long double, kMaxPoints> log2_abs_{};
  // Base i's powers 1..ready_[i] are kept; capped_[i]: a batch ended short.
  // Its log is known once either is set.
  std::array<uint8_t, kMaxPoints> ready_{};
  std::array<bool, kMaxPoints> capped_{};
  // Row k of count_ bases from (k - 1) * count_ on, so that a set of few
  // bases touches little memory.
  std::array<double, kMaxOrder * kMaxPoints> rows_{};
};

// The two sets of bases of a session.
PowerRows& point_powers();
PowerRows& sample_powers();

// Forgets every kept power (the start of a run).
void forget_powers();

}  // namespace trendln

#endif  // TRENDLN_POWERS_H_
