// SPDX-License-Identifier: MIT
// The 8 x 14 font of the graphics screen: our own glyphs for printable ASCII
// (32 ' ' to 126 '~'), in the shape of the screens the program was made for:
// two-pixel stems, capitals on rows 2..10, lowercase from row 5, descenders
// down to row 13, column 7 left blank as the gap between characters.
#ifndef GRFXDRVR_FONT_H_
#define GRFXDRVR_FONT_H_

#include <cstdint>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

constexpr char kFirstGlyph = ' ';
constexpr char kLastGlyph = '~';

// Whether c has a glyph:  'A' -> true;  ' ' -> true;  '\r' -> false;  '\x7f' -> false.
bool has_glyph(char c);

// Row `row` (0..13) of c's glyph, bit 7 the leftmost pixel; 0 for a character
// without a glyph or a row outside the cell.
//   glyph_row('H', 6) -> 0xFE (#######.);  glyph_row('H', 0) -> 0;  glyph_row('\n', 6) -> 0
uint8_t glyph_row(char c, int row);

// Fills text cell (col, row) of the 80 x 25 grid with c: its glyph pixels get
// `colour`, the cell's other pixels black, as the display draws text over a
// picture. A character without a glyph leaves a black cell; a cell outside the
// grid is ignored.
//   draw_char(s, 0, 1, 'H', kLightGrey) -> pixels x 0..7, y 14..27
void draw_char(Screen& s, int col, int row, char c, uint8_t colour);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_FONT_H_
