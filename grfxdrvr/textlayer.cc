// SPDX-License-Identifier: MIT
#include "grfxdrvr/textlayer.h"

#include <algorithm>

#include "grfxdrvr/font.h"

namespace grfxdrvr {
namespace {

constexpr size_t kRowPixels = static_cast<size_t>(kWidth) * kCellHeight;

void scroll_up(Screen& s, Raster raster) {
  // The ranges overlap; a forward copy is sound because the destination starts before the source.
  std::copy(s.text.begin() + kTextCols, s.text.end(), s.text.begin());
  std::fill(s.text.end() - kTextCols, s.text.end(), ' ');
  if (raster == Raster::kLeft) return;
  std::copy(s.pixels.begin() + kRowPixels, s.pixels.end(), s.pixels.begin());
  std::fill(s.pixels.end() - kRowPixels, s.pixels.end(), kBlack);
}

constexpr Area kWholeRaster = {0, kWidth - 1, 0, kHeight - 1};

// Widens `a` to hold `b`.
void include(Area& a, const Area& b) {
  // Bounds are inclusive, so the smaller starts and larger ends cover both areas.
  a = {std::min(a.col0, b.col0), std::max(a.col1, b.col1), std::min(a.row0, b.row0),
       std::max(a.row1, b.row1)};
}

// Keeps the column. On the last row the cursor stays put and the contents move up instead, which
// alters pixels far from the cursor, hence the whole raster.
void line_feed(Screen& s, Raster raster, Area& changed) {
  if (s.cursor_row == kTextRows - 1) {
    scroll_up(s, raster);
    if (raster == Raster::kDrawn) changed = kWholeRaster;
  } else {
    ++s.cursor_row;
  }
}

}  // namespace

void clear_text(Screen& s) {
  s.text.fill(' ');
  s.cursor_col = 0;
  s.cursor_row = 0;
}

Area put_text(Screen& s, std::string_view bytes, Raster raster) {
  // Inverted bounds mean empty: the first include() yields exactly that glyph's box, and the value
  // is returned as it stands if no pixels change.
  Area changed = {kWidth, -1, kHeight, -1};
  for (char c : bytes) {
    if (c == '\r') {
      s.cursor_col = 0;
    } else if (c == '\n') {
      line_feed(s, raster, changed);
    } else if (has_glyph(c)) {
      s.text[static_cast<size_t>(s.cursor_row * kTextCols + s.cursor_col)] = c;
      if (raster == Raster::kDrawn) {
        draw_char(s, s.cursor_col, s.cursor_row, c, kTextColour);
        include(changed,
                {s.cursor_col * kCellWidth, s.cursor_col * kCellWidth + kCellWidth - 1,
                 s.cursor_row * kCellHeight, s.cursor_row * kCellHeight + kCellHeight - 1});
      }
      // Wraps as soon as the last column is filled, keeping the cursor inside the grid for the
      // next write. A line feed right after a full row therefore moves down a second row.
      if (++s.cursor_col == kTextCols) {
        s.cursor_col = 0;
        line_feed(s, raster, changed);
      }
    }
  }
  return changed;
}

}  // namespace grfxdrvr
