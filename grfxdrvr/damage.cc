// SPDX-License-Identifier: MIT
#include "grfxdrvr/damage.h"

#include <cstring>

namespace grfxdrvr {

void Damage::clear(std::array<uint8_t, kWidth * kHeight>& pixels) {
  for (int row = 0; row < kHeight; ++row) {
    const Span& s = rows_[static_cast<size_t>(row)];
    if (s.col0 > s.col1) continue;
    std::memset(&pixels[static_cast<size_t>(row * kWidth + s.col0)], kBlack,
                static_cast<size_t>(s.col1 - s.col0 + 1));
  }
  forget();
}

void Damage::forget() { rows_.fill(Span{kWidth, -1}); }

}  // namespace grfxdrvr
