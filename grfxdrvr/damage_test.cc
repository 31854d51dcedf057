// SPDX-License-Identifier: MIT
#include "grfxdrvr/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace grfxdrvr {
namespace {

using Pixels = std::array<uint8_t, kWidth * kHeight>;

long lit(const Pixels& p) {
  return std::count_if(p.begin(), p.end(), [](uint8_t v) { return v != kBlack; });
}

TEST(Damage, ClearBlackensWhatWasAddedAndNothingElse) {
  auto pixels = std::make_unique<Pixels>();
  std::mt19937 rng(3);
  Damage d;
  for (int round = 0; round < 20; ++round) {
    // Pixels and runs drawn and added, corners and whole rows among them.
    for (int i = 0; i < 500; ++i) {
      const int row = static_cast<int>(rng() % kHeight), c0 = static_cast<int>(rng() % kWidth);
      const int c1 = std::min(kWidth - 1, c0 + static_cast<int>(rng() % 9));
      std::fill(&(*pixels)[row * kWidth + c0], &(*pixels)[row * kWidth + c1] + 1, kLightRed);
      d.add(row, c0, c1);
    }
    for (const Area& a : {Area{0, 0, 0, 0}, Area{639, 639, 349, 349}, Area{0, 639, 100, 101}}) {
      for (int row = a.row0; row <= a.row1; ++row) {
        std::fill(&(*pixels)[row * kWidth + a.col0], &(*pixels)[row * kWidth + a.col1] + 1,
                  kYellow);
      }
      d.add(a);
    }
    d.add(Area{kWidth, -1, kHeight, -1});  // empty
    d.clear(*pixels);
    ASSERT_EQ(lit(*pixels), 0) << "round " << round;
  }
  // A chunk of a row never added is not written: the clear is only for what
  // was drawn.
  (*pixels)[5] = kYellow;  // (5, 0), in chunk 0 of row 0
  d.add(0, 64, 639);
  d.add(1, 0, 4);
  d.clear(*pixels);
  EXPECT_EQ(lit(*pixels), 1);
  d.clear(*pixels);  // nothing added since
  EXPECT_EQ(lit(*pixels), 1);
  d.add(0, 5, 5);
  d.forget();
  d.clear(*pixels);
  EXPECT_EQ(lit(*pixels), 1);
}

}  // namespace
}  // namespace grfxdrvr
