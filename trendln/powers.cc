// SPDX-License-Identifier: MIT
#include "trendln/powers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "textio/guard.h"

namespace trendln {
namespace {

// The index over the bases: a power of two more than twice kRememberedBases,
// so that a search meets a free slot after a step or two.
constexpr int kSlotBits = 12;
constexpr size_t kSlots = size_t{1} << kSlotBits;
static_assert(kSlots > 2 * kRememberedBases);

using Base = PowerBase;

// Bases take their places in the order they come, so that a short run touches
// few pages of the table.
struct Memo {
  std::array<uint16_t, kSlots> slot{};  // 0: free; otherwise the base's place + 1
  std::array<Base, kRememberedBases> bases;
  uint16_t used = 0;
};

Memo g_memo;

// The place of x, taken now when x is new; nullptr when x is new and the
// table is full.
Base* base_of(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  size_t i = (bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits);
  for (; g_memo.slot[i] != 0; i = (i + 1) % kSlots) {
    Base& b = g_memo.bases[g_memo.slot[i] - 1u];
    if (b.x_bits == bits) return &b;
  }
  if (g_memo.used == kRememberedBases) return nullptr;
  Base& b = g_memo.bases[g_memo.used];
  b.x_bits = bits;
  b.ready = 0;
  b.capped = false;
  g_memo.slot[i] = ++g_memo.used;
  return &b;
}

// Computes the powers of b up to x^k (1 <= k <= kMaxPower) that are sure not
// to fail, all that are missing in one batch.
void extend(Base& b, double x, int32_t k) {
  if (k <= b.ready || b.capped) return;
  if (b.ready == 0) {                                  // the first batch
    b.log2_abs = x == 0 ? 0.0L : textio::log2_abs(x);  // log2 0 would raise a flag
  }
  const int32_t end = textio::whole_powers_by_log(x, b.log2_abs, b.ready + 1, k,
                                                  &b.r[static_cast<size_t>(b.ready)]);
  b.ready = end - 1;
  b.capped = end <= k;
}

}  // namespace

double power(double x, double k, textio::Where where) {
  if (!(k >= 1 && k <= kMaxPower) || k != std::floor(k)) return textio::power(x, k, where);
  return Powers(x)(static_cast<int32_t>(k), where);
}

Powers::Powers(double x) : x_(x), base_(base_of(x)) {}

int32_t Powers::ahead(int32_t k) const {
  if (base_ == nullptr) return 0;
  extend(*base_, x_, k);
  return std::min(base_->ready, k);
}

double Powers::compute(int32_t k, textio::Where where) const {
  if (base_ == nullptr) return textio::power(x_, k, where);
  extend(*base_, x_, k);
  if (k <= base_->ready) return base_->r[static_cast<size_t>(k - 1)];
  // A power that may fail is raised afresh each time, so that its failure is
  // raised at every statement that takes it.
  return textio::power_by_log(x_, k, base_->log2_abs, where);
}

void forget_powers() {
  g_memo.slot.fill(0);
  g_memo.used = 0;
}

}  // namespace trendln
