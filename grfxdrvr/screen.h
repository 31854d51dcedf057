// SPDX-License-Identifier: MIT
// The screen as memory: the 640 x 350 raster of palette indices and the
// 80 x 25 text layer that console text writes while the display is in
// graphics mode. Presenters show it; tests read it back.
#ifndef GRFXDRVR_SCREEN_H_
#define GRFXDRVR_SCREEN_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace grfxdrvr {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kTextCols = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;

// Palette indices the program uses.
constexpr uint8_t kBlack = 0, kLightGrey = 7, kLightRed = 12, kLightMagenta = 13, kYellow = 14;

struct Rgb {
  uint8_t r, g, b;
};
// The standard 16-colour palette of the 640 x 350 mode.
extern const std::array<Rgb, 16> kPalette;

enum class Mode { kText, kGraphics };

// A rectangle of pixel positions, columns col0..col1 by rows row0..row1; it
// may reach beyond the raster, and is empty when col0 > col1 or row0 > row1.
struct Area {
  int32_t col0, col1, row0, row1;
  bool operator==(const Area&) const = default;
};

struct Screen {
  Mode mode = Mode::kText;
  std::array<uint8_t, kWidth * kHeight> pixels{};  // row by row
  std::array<char, kTextCols * kTextRows> text{};  // ' ' where nothing stands
  int cursor_col = 0, cursor_row = 0;

  uint8_t at(int col, int row) const { return pixels[row * kWidth + col]; }
  char text_at(int col, int row) const { return text[row * kTextCols + col]; }
};

}  // namespace grfxdrvr

#endif  // GRFXDRVR_SCREEN_H_
