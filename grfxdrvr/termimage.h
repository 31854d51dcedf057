// SPDX-License-Identifier: MIT
// Pictures of the graphics screen for a terminal, as the bytes to write.
//
// Three ways: the kitty graphics protocol shows the exact raster as an image
// that the terminal scales to the cells given; sixel shows it scaled here to
// the pixels given; Unicode half blocks (U+2580, top half in the foreground colour,
// bottom half in the background) show it in the terminal's 16 ANSI colours,
// downsampled to the cells at hand, with the text layer as real characters.
// All of them draw from the top-left cell; the caller places the cursor there.
#ifndef GRFXDRVR_TERMIMAGE_H_
#define GRFXDRVR_TERMIMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// Base64 text per kitty graphics command; the protocol's limit.
constexpr size_t kKittyChunk = 4096;

// The raster as a PNG image in kitty graphics commands, shown over
// cols x rows cells at the cursor, under the text (so the typed echo shows
// over it), the cursor not moved and no reply asked for (ST is ESC backslash):
//   ESC _ G a=T,f=100,q=2,C=1,z=-1,c=64,r=24,m=1;<4096 base64> ST
//   ESC _ G m=1;<4096 base64> ST   ...   ESC _ G m=0;<rest> ST
std::string kitty_image(const Screen& screen, int cols, int rows);
// Removes every picture that kitty_image placed (before the screen is left).
constexpr const char* kKittyDelete = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The raster as one sixel image of w x h pixels (at most 16 colour registers,
// the palette's, which every sixel terminal has), every pixel painted (black
// too): DCS 0;1;0 q "1;1;w;h #0;2;0;0;0 ... #15;2;100;100;100 bands of six
// rows ... ST. Colours are percentages, rounded. The raster is scaled as
// downsample() does with the text's pixels kept: sharp, no colour mixed, a
// 1-pixel line never lost; 640 x 350 is the exact raster.
std::string sixel_image(const Screen& screen, int w = kWidth, int h = kHeight);

// The ANSI colour (0..7 normal, 8..15 bright; SGR 30+n / 90+n-8) nearest to a
// palette colour. The two orders differ: palette 1 is blue, ANSI 1 is red.
//   0 black -> 0   1 blue -> 4   4 red -> 1   6 brown -> 3   7 -> 7
//   8 dark grey -> 8   12 light red -> 9   13 light magenta -> 13   14 -> 11
int ansi_colour(uint8_t index);

// How much a colour counts when many pixels share one cell: the curve, then
// the markers, the axes, text, other colours, and black last.
//   13 -> 5   12 -> 4   14 -> 3   7 -> 2   others -> 1   0 -> 0
int priority(uint8_t index);

// The raster shrunk (or grown) to w x h: each result pixel takes the colour of
// highest priority among the raster pixels it covers, so a 1-pixel axis or
// curve point is never averaged away. Pixels under a text-layer character are
// left out unless `keep_text`: the character is printed over them. Row by row.
//   a raster with only the axis row 175 -> row 175 * h / 350 yellow
std::vector<uint8_t> downsample(const Screen& screen, int w, int h, bool keep_text = false);

// A terminal cell, counted from 0 at the top-left.
struct Cell {
  int col, row;
};

// The cursor movement to a cell (CSI row;col H, counted from 1).
//   cup({0, 0}) -> "\x1b[1;1H"     cup({9, 2}) -> "\x1b[3;10H"
std::string cup(Cell at);

// Where text-layer cell (col, row) lands in a picture of cols x rows terminal
// cells: the cell holding the centre of its 8 x 14 pixels.
//   (0, 1) in 80 x 25 -> (0, 1)     (79, 24) in 40 x 12 -> (39, 11)
Cell text_cell(int col, int row, int cols, int rows);

// The text layer as printed characters: each row's text in runs of words
// with single blanks between them, in order, each from the cell where its
// first character lands (clipped at the picture's right edge, never
// squeezed, so it reads); two blanks or more end a run.
struct TextRun {
  Cell at;
  std::string text;
};
std::vector<TextRun> text_runs(const Screen& screen, int cols, int rows);

// The cell where the typed echo goes: the text cursor's cell, moved right past
// printed text that stands before the cursor on its row.
Cell cursor_cell(const Screen& screen, int cols, int rows);

// The picture as half blocks over cols x rows cells (2 x rows pixel rows),
// then the text runs in light grey on black; ends with SGR 0.
std::string half_blocks(const Screen& screen, int cols, int rows);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_TERMIMAGE_H_
