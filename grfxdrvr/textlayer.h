// SPDX-License-Identifier: MIT
// Console text on the graphics screen: the bytes the console writes while the
// display is in graphics mode, kept as characters in the 80 x 25 text layer
// and drawn as glyphs on the raster at the cursor, as the display's own text
// output does over a picture.
#ifndef GRFXDRVR_TEXTLAYER_H_
#define GRFXDRVR_TEXTLAYER_H_

#include <cstdint>
#include <string_view>

#include "grfxdrvr/screen.h"

namespace grfxdrvr {

// The colour of console text on the graphics screen.
constexpr uint8_t kTextColour = kLightGrey;

// Blanks the text layer and puts the cursor at the top-left; the raster is
// left alone.
void clear_text(Screen& s);

// Writes console bytes at the cursor. CR -> column 0; LF -> the next row; a
// printable character (32..126) is stored in the layer and drawn in light
// grey in its cell, and the cursor moves on, to the next row after column 79.
// Moving down from row 24 scrolls the layer and the raster up one text row
// (14 pixel rows), the new bottom row blank and black. Other bytes are not
// shown and do not move the cursor.
// Returns the pixels it may have changed (the whole raster after a scroll).
// With Raster::kLeft only the text layer and the cursor change (no glyphs, no
// scroll of the pixels), and the area is empty: for a raster nothing shows.
//   cursor (0,0), " HI\r\nX" -> text row 0 " HI", row 1 "X", cursor (1,1);
//                              changed: columns 0..23, rows 0..27
enum class Raster { kDrawn, kLeft };
Area put_text(Screen& s, std::string_view bytes, Raster raster = Raster::kDrawn);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_TEXTLAYER_H_
