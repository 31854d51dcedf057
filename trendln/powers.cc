// SPDX-License-Identifier: MIT
#include "trendln/powers.h"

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
  b.known = 0;
  b.has_log = false;
  g_memo.slot[i] = ++g_memo.used;
  return &b;
}

// x^p of a remembered base, 1 <= p <= kMaxPower.
double power_of(Base& b, double x, int32_t p, textio::Where where) {
  const uint32_t bit = uint32_t{1} << (p - 1);
  if ((b.known & bit) != 0) return b.r[static_cast<size_t>(p - 1)];
  if (!b.has_log) {
    b.log2_abs = x == 0 ? 0.0L : textio::log2_abs(x);  // log2 0 would raise a flag
    b.has_log = true;
  }
  const double r = textio::power_by_log(x, p, b.log2_abs, where);
  b.r[static_cast<size_t>(p - 1)] = r;
  b.known |= bit;
  return r;
}

}  // namespace

double power(double x, double k, textio::Where where) {
  if (!(k >= 1 && k <= kMaxPower) || k != std::floor(k)) return textio::power(x, k, where);
  Base* b = base_of(x);
  if (b == nullptr) return textio::power(x, k, where);
  return power_of(*b, x, static_cast<int32_t>(k), where);
}

Powers::Powers(double x) : x_(x), base_(base_of(x)) {}

double Powers::compute(int32_t k, textio::Where where) const {
  if (base_ == nullptr) return textio::power(x_, k, where);
  return power_of(*base_, x_, k, where);
}

void forget_powers() {
  g_memo.slot.fill(0);
  g_memo.used = 0;
}

}  // namespace trendln
