// SPDX-License-Identifier: MIT
// What has been drawn on a raster since it was last all black, row by row, so
// that making it black again writes only those pixels: a plot lights a few
// thousand of the 224,000, and clearing the whole raster at every plot cost
// more than drawing it.
//
// Each pixel row keeps one span of columns, from the leftmost pixel drawn to
// the rightmost; the clear blackens every span and forgets them.
//   add(5, 10, 20); add(5, 300, 300) -> row 5 span 10..300;  clear -> no span
#ifndef GRFXDRVR_DAMAGE_H_
#define GRFXDRVR_DAMAGE_H_

#include <array>
#include <cstdint>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

class Damage {
 public:
  Damage() { forget(); }

  // Pixels col0..col1 of `row` may have been drawn. Both ends and the row must
  // be on the raster, col0 <= col1.
  void add(int row, int col0, int col1) {
    Span& s = rows_[static_cast<size_t>(row)];
    if (col0 < s.col0) s.col0 = static_cast<int16_t>(col0);
    if (col1 > s.col1) s.col1 = static_cast<int16_t>(col1);
  }
  // Every pixel of `a`, which must lie on the raster (or be empty).
  void add(const Area& a) {
    if (a.col0 > a.col1) return;
    for (int row = a.row0; row <= a.row1; ++row) add(row, a.col0, a.col1);
  }
  // Blackens every pixel added since the last clear (or forget) and forgets them.
  void clear(std::array<uint8_t, kWidth * kHeight>& pixels);
  // Nothing drawn: the raster is known to be black.
  void forget();

 private:
  struct Span {
    int16_t col0, col1;  // col0 > col1: nothing drawn in the row
  };
  std::array<Span, kHeight> rows_;
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_DAMAGE_H_
