// SPDX-License-Identifier: MIT
#include "grfxdrvr/damage.h"

#include <bit>
#include <cstring>

namespace grfxdrvr {

void Damage::clear(std::array<uint8_t, kWidth * kHeight>& pixels) {
  for (int row = 0; row < kHeight; ++row) {
    unsigned chunks = rows_[static_cast<size_t>(row)];
    uint8_t* line = &pixels[static_cast<size_t>(row) * kWidth];
    // Each pass drops the lowest set bit: 0b10001 blackens columns 0..63, then 256..319, and
    // stops.
    for (; chunks != 0; chunks &= chunks - 1) {
      std::memset(line + std::countr_zero(chunks) * kChunk, kBlack, kChunk);
    }
  }
  // Must follow the loop, which still reads the bits this zeroes.
  forget();
}

}  // namespace grfxdrvr
