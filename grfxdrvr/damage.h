// SPDX-License-Identifier: MIT
// What has been drawn on a raster since it was last all black, so that making
// it black again writes only there: a plot lights a few thousand of the
// 224,000 pixels, and clearing the whole raster at every plot cost more than
// drawing it.
//
// Each pixel row keeps which of its ten 64-pixel chunks were drawn on (one
// bit each, so marking a run of a row is one OR); the clear blackens those
// chunks and forgets them.
//   add(5, 10, 20); add(5, 300, 300) -> row 5 chunks 0 and 4;  clear -> none
#ifndef GRFXDRVR_DAMAGE_H_
#define GRFXDRVR_DAMAGE_H_

#include <array>
#include <cstdint>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

class Damage {
 public:
  static constexpr int kChunk = 64;  // pixels
  static_assert(kWidth % kChunk == 0 && kWidth / kChunk <= 16, "a row's chunks fit 16 bits");

  // Pixels col0..col1 of `row` may have been drawn. Both ends and the row must
  // be on the raster, col0 <= col1.
  void add(int row, int col0, int col1) {
    // Chunks col0 / 64 .. col1 / 64: bits up to the last, less those below the first.
    const unsigned chunks = (2u << (col1 / kChunk)) - (1u << (col0 / kChunk));
    rows_[static_cast<size_t>(row)] |= static_cast<uint16_t>(chunks);
  }
  // Every pixel of `a`, which must lie on the raster (or be empty).
  void add(const Area& a) {
    if (a.col0 > a.col1) return;
    for (int row = a.row0; row <= a.row1; ++row) add(row, a.col0, a.col1);
  }
  // Blackens every chunk added since the last clear (or forget) and forgets them.
  void clear(std::array<uint8_t, kWidth * kHeight>& pixels);
  // Nothing drawn: the raster is known to be black.
  void forget() { rows_.fill(0); }

 private:
  std::array<uint16_t, kHeight> rows_{};  // bit k: chunk k of the row
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_DAMAGE_H_
