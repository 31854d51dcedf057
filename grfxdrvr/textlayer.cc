// SPDX-License-Identifier: MIT
#include "grfxdrvr/textlayer.h"

#include <algorithm>

#include "grfxdrvr/font.h"

namespace grfxdrvr {
namespace {

constexpr size_t kRowPixels = static_cast<size_t>(kWidth) * kCellHeight;

void scroll_up(Screen& s) {
  std::copy(s.text.begin() + kTextCols, s.text.end(), s.text.begin());
  std::fill(s.text.end() - kTextCols, s.text.end(), ' ');
  std::copy(s.pixels.begin() + kRowPixels, s.pixels.end(), s.pixels.begin());
  std::fill(s.pixels.end() - kRowPixels, s.pixels.end(), kBlack);
}

void line_feed(Screen& s) {
  if (s.cursor_row == kTextRows - 1) {
    scroll_up(s);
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

void put_text(Screen& s, std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') {
      s.cursor_col = 0;
    } else if (c == '\n') {
      line_feed(s);
    } else if (has_glyph(c)) {
      s.text[static_cast<size_t>(s.cursor_row * kTextCols + s.cursor_col)] = c;
      draw_char(s, s.cursor_col, s.cursor_row, c, kTextColour);
      if (++s.cursor_col == kTextCols) {
        s.cursor_col = 0;
        line_feed(s);
      }
    }
  }
}

}  // namespace grfxdrvr
