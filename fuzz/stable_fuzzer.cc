// SPDX-License-Identifier: MIT
// Fuzz target: the stable solve's proven intervals over fuzzed point sets,
// held against the exact least-squares coefficients (rational arithmetic).
//
// Input: the order byte (mod 16), then per point a flag byte and two
// doubles, each made of 6 mantissa bytes, an exponent byte (2^-40 to 2^40,
// so that exact arithmetic stays quick) and a sign; a flag with its low bit
// set repeats an earlier x. At most 40 points.
// Checked: fewer distinct x than coefficients gives no unique fit and the
// exact normal equations are singular; otherwise every interval of a fit
// holds the exact coefficient, and so does every interval of a fit whose
// steps were paused at the first chance; resumed, those steps end in the fit
// of an uninterrupted run, bit for bit; nothing else may come out but a fit,
// no unique fit, or a problem too ill-conditioned to bound.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "lsq/exact_testing.h"
#include "lsq/solver.h"

namespace {

constexpr int kMaxPoints = 40;
constexpr int kExponentRange = 40;

double value(fuzz::Bytes& in) {
  const uint64_t mantissa = in.word(6);
  const int exponent = static_cast<int>(in.byte() % (2 * kExponentRange + 1)) - kExponentRange;
  const bool negative = in.byte() & 1;
  const double v = std::ldexp(1 + static_cast<double>(mantissa) * 0x1p-48, exponent);
  return negative ? -v : v;
}

// Every field of two fits, bit for bit.
bool same_bits(const lsq::Fit& a, const lsq::Fit& b) {
  auto same = [](double u, double v) {
    return std::bit_cast<uint64_t>(u) == std::bit_cast<uint64_t>(v);
  };
  bool equal = a.status == b.status && a.m == b.m && a.passes == b.passes &&
               a.complete == b.complete && same(a.cond, b.cond) && same(a.rss.hi, b.rss.hi) &&
               same(a.rss.lo, b.rss.lo);
  for (int k = 0; k < lsq::kMaxTerms; ++k) {
    equal = equal && same(a.coef[k], b.coef[k]) && same(a.lo[k], b.lo[k]) && same(a.hi[k], b.hi[k]);
  }
  return equal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const int m = in.byte() % 16;
  std::vector<std::pair<double, double>> points;
  const size_t kPointBytes = 1 + 2 * 8;
  for (size_t left = size - (size > 0 ? 1 : 0);
       left >= kPointBytes && static_cast<int>(points.size()) < kMaxPoints; left -= kPointBytes) {
    const uint8_t flag = in.byte();
    double x = value(in);
    const double y = value(in);
    if ((flag & 1) && !points.empty()) x = points[flag / 2 % points.size()].first;
    points.emplace_back(x, y);
  }
  // In static storage, as the program's solver is: its work starts as zeros.
  static lsq::Workspace<kMaxPoints> arrays;
  static lsq::Solver solver(arrays);
  std::vector<double> xs, ys;
  for (const auto& [x, y] : points) {
    xs.push_back(x);
    ys.push_back(y);
  }
  solver.load(xs, ys);
  // The steps paused at the first chance, then resumed; and once more
  // without a pause, which must give the same fit bit for bit.
  const lsq::Fit paused = solver.fit_until(m, [](const lsq::Fit&) { return true; });
  const lsq::Fit fit = solver.fit(m);
  solver.forget_fits();
  const lsq::Fit straight = solver.fit(m);
  const std::vector<mpq_class> exact = lsq::exact_fit(points, m);
  const std::string where = std::to_string(points.size()) + " points, order " + std::to_string(m);
  using Status = lsq::Fit::Status;
  if (!same_bits(fit, straight)) fuzz::fault(where + ": the resumed fit differs");
  if (!paused.complete) {
    if (paused.status != Status::kFit) fuzz::fault(where + ": a paused fit that is no fit");
    for (int k = 0; k <= m; ++k) {
      if (mpq_class(paused.lo[k]) > exact[k] || mpq_class(paused.hi[k]) < exact[k]) {
        fuzz::fault(where + ": the paused interval of x^" + std::to_string(k) + " misses " +
                    std::to_string(exact[k].get_d()));
      }
    }
  }
  if (exact.empty() != (fit.status == Status::kNoUniqueFit)) {
    fuzz::fault(where + ": no unique fit " + (exact.empty() ? "exists" : "claimed"));
  }
  if (fit.status == Status::kFailed) fuzz::fault(where + ": the solve failed");
  if (fit.status != Status::kFit) return 0;
  for (int k = 0; k <= m; ++k) {
    if (mpq_class(fit.lo[k]) > exact[k] || mpq_class(fit.hi[k]) < exact[k]) {
      fuzz::fault(where + ": the interval of x^" + std::to_string(k) + " misses " +
                  std::to_string(exact[k].get_d()));
    }
  }
  return 0;
}
