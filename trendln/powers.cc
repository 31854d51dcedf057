// SPDX-License-Identifier: MIT
#include "trendln/powers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/guard.h"

namespace trendln {
namespace {

// log2 |x|, the same for every power of x; log2 0 would raise a flag, and
// zero's powers do not use it.
long double log_of(double x) { return x == 0 ? 0.0L : textio::log2_abs(x); }

}  // namespace

double Powers::operator()(int32_t k, textio::Where where) {
  if (k > ready_ && !capped_) ahead(k);
  if (k <= ready_) return r_[static_cast<size_t>(k - 1)];
  // A power that may fail is raised afresh each time, so that its failure is
  // raised at every statement that takes it.
  return textio::power_by_log(x_, k, log2_abs_, where);
}

int32_t Powers::ahead(int32_t k) {
  if (k > ready_ && !capped_) {
    if (ready_ == 0) log2_abs_ = log_of(x_);  // the first batch
    const int32_t end =
        textio::whole_powers_by_log(x_, log2_abs_, ready_ + 1, k, &r_[static_cast<size_t>(ready_)]);
    ready_ = end - 1;
    capped_ = end <= k;
  }
  return std::min(ready_, k);
}

void PowerRows::use(const double* x, int32_t count) {
  const auto size = static_cast<size_t>(count);
  if (count == count_ && std::memcmp(x, bases_.data(), size * sizeof(double)) == 0) return;
  std::copy_n(x, size, bases_.begin());
  std::fill_n(ready_.begin(), size, uint8_t{0});
  std::fill_n(capped_.begin(), size, false);
  count_ = count;
  known_ = 0;
  ++generation_;
}

const long double& PowerRows::log2_abs(size_t i) {
  if (ready_[i] == 0 && !capped_[i]) log2_abs_[i] = log_of(bases_[i]);
  return log2_abs_[i];
}

void PowerRows::extend(size_t i, int32_t m, textio::Where where) {
  int32_t ready = ready_[i];
  if (ready >= m) return;
  const double x = bases_[i];
  const long double& lg = log2_abs(i);
  if (!capped_[i]) {
    std::array<double, kMaxOrder> r;
    const int32_t end = textio::whole_powers_by_log(x, lg, ready + 1, m, r.data());
    for (int32_t k = ready + 1; k < end; ++k) at(k, i) = r[static_cast<size_t>(k - ready - 1)];
    capped_[i] = end <= m;
    ready = end - 1;
    ready_[i] = static_cast<uint8_t>(ready);
  }
  // Powers that may fail: a failure is raised and nothing kept; a power that
  // did not fail never will, so it is kept.
  for (int32_t k = ready + 1; k <= m; ++k) {
    at(k, i) = textio::power_by_log(x, k, lg, where);
    ready_[i] = static_cast<uint8_t>(k);
  }
}

void PowerRows::map(int32_t m) {
  mapped_.map_to(rows_.data(), static_cast<size_t>(m * count_) * sizeof(double));
}

void PowerRows::prepare(int32_t m, textio::Where where) {
  if (m <= known_) return;
  map(m);
  for (size_t i = 0; i < static_cast<size_t>(count_); ++i) {
    if (ready_[i] >= m) continue;
    // The usual step, a plot of the next order: one power more of a base
    // that holds the one below and whose log is known. The batch of that
    // one power, straight into its row; extend() takes a batch that ends
    // short, as it would have.
    if (m >= 2 && ready_[i] == m - 1 && !capped_[i] &&
        textio::whole_powers_by_log(bases_[i], log2_abs_[i], m, m, &at(m, i)) > m) {
      ready_[i] = static_cast<uint8_t>(m);
      continue;
    }
    extend(i, m, where);
  }
  known_ = m;
}

int32_t PowerRows::ahead(int32_t i, int32_t k, double* r) {
  const auto b = static_cast<size_t>(i);
  const int32_t ready = std::min<int32_t>(ready_[b], k);
  for (int32_t j = 1; j <= ready; ++j) r[j - 1] = at(j, b);
  if (capped_[b] || k == ready) return ready;
  const int32_t end = textio::whole_powers_by_log(bases_[b], log2_abs(b), ready + 1, k, r + ready);
  capped_[b] = end <= k;
  const int32_t kept = std::min(end - 1, kMaxOrder);
  for (int32_t j = ready + 1; j <= kept; ++j) at(j, b) = r[j - 1];
  ready_[b] = static_cast<uint8_t>(std::max(ready, kept));
  return end - 1;
}

double PowerRows::raise(int32_t i, int32_t k, textio::Where where) {
  const auto b = static_cast<size_t>(i);
  return textio::power_by_log(bases_[b], k, log2_abs(b), where);
}

void PowerRows::forget() {
  count_ = 0;
  known_ = 0;
  ++generation_;
}

PowerRows& point_powers() {
  static PowerRows rows;
  return rows;
}

PowerRows& sample_powers() {
  static PowerRows rows;
  return rows;
}

void forget_powers() {
  point_powers().forget();
  sample_powers().forget();
}

}  // namespace trendln
