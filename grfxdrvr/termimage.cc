// SPDX-License-Identifier: MIT
#include "grfxdrvr/termimage.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "grfxdrvr/png.h"

namespace grfxdrvr {
namespace {

// Turns a Screen into strings of terminal output in three ways: a PNG in kitty graphics commands,
// a sixel picture, or half-block characters with the text layer written over them. Nothing is sent
// from here and the screen is only read. The sixel and half-block forms shrink the raster through
// downsample(), while the kitty form leaves the scaling to the terminal. Text runs and the cursor
// are both placed through text_cell(), so they stay aligned.
constexpr int kSixelBand = 6;     // pixel rows per sixel character
constexpr int kSixelMinRun = 4;   // shorter runs are cheaper written out
constexpr char kSixelZero = '?';  // the sixel character with no bit set

// Packs three bytes into 24 bits and writes them as four 6-bit digits. A tail of n bytes gives n +
// 1 digits and '=' for the rest: the single byte "M" becomes "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

int percent(uint8_t v) { return (v * 100 + 127) / 255; }

// One colour's characters across a band, runs of a character compressed and
// the empty tail left out.
void sixel_row(std::string& out, std::string_view chars) {
  // For a row of nothing but '?' the search gives npos, and npos + 1 wraps to 0, so nothing is
  // written.
  chars = chars.substr(0, chars.find_last_not_of(kSixelZero) + 1);
  for (size_t at = 0; at < chars.size();) {
    const size_t end = std::min(chars.size(), chars.find_first_not_of(chars[at], at));
    const size_t count = end - at;
    if (count >= kSixelMinRun) {
      out += '!' + std::to_string(count) + chars[at];
    } else {
      out.append(count, chars[at]);
    }
    at = end;
  }
}

int sgr_number(int ansi, int normal_base, int bright_base) {
  return ansi < 8 ? normal_base + ansi : bright_base + ansi - 8;
}

std::string sgr(int fg_ansi, int bg_ansi) {
  return "\x1b[" + std::to_string(sgr_number(fg_ansi, 30, 90)) + ';' +
         std::to_string(sgr_number(bg_ansi, 40, 100)) + 'm';
}

bool printable(char ch) { return ch > ' ' && ch < 0x7f; }

// A row's text with the text-layer position of its first character.
struct SourceRun {
  int col, row;
  std::string text;
};

// A row's words with single blanks between them are one run; a wider gap
// starts another, placed on its own (the labels of a view stay over their
// ticks however the picture is scaled).
constexpr int kRunGap = 2;

// A run begins at a printable character and ends after two blanks in a row or at the row's end:
// "ab c  d" gives "ab c" at column 0 and "d" at column 6. Unprintable characters count as blanks.
std::vector<SourceRun> source_runs(const Screen& screen) {
  std::vector<SourceRun> runs;
  for (int row = 0; row < kTextRows; ++row) {
    int col = 0;
    while (true) {
      while (col < kTextCols && !printable(screen.text_at(col, row))) ++col;
      if (col == kTextCols) break;
      SourceRun run{col, row, {}};
      int blanks = 0;
      for (; col < kTextCols && blanks < kRunGap; ++col) {
        const char ch = screen.text_at(col, row);
        blanks = printable(ch) ? 0 : blanks + 1;
        run.text += printable(ch) ? ch : ' ';
      }
      run.text.erase(run.text.find_last_not_of(' ') + 1);
      runs.push_back(run);
    }
  }
  return runs;
}

}  // namespace

std::string cup(Cell at) {
  return "\x1b[" + std::to_string(at.row + 1) + ';' + std::to_string(at.col + 1) + 'H';
}

std::string kitty_image(const Screen& screen, int cols, int rows) {
  const std::string payload = base64(png_bytes(screen));
  std::string out;
  for (size_t at = 0; at < payload.size(); at += kKittyChunk) {
    const bool more = at + kKittyChunk < payload.size();
    out += "\x1b_G";
    // Only the first chunk carries the picture's settings. Among them q=2 keeps the terminal from
    // replying into the input, C=1 leaves the cursor where it is, and z=-1 puts the picture
    // beneath the text.
    if (at == 0) {
      out +=
          "a=T,f=100,q=2,C=1,z=-1,c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ',';
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, kKittyChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string sixel_image(const Screen& screen, int w, int h) {
  const std::vector<uint8_t> px = downsample(screen, w, h, true);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ';' + std::to_string(h);
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = kPalette[i];
    out += '#' + std::to_string(i) + ";2;" + std::to_string(percent(c.r)) + ';' +
           std::to_string(percent(c.g)) + ';' + std::to_string(percent(c.b));
  }
  for (int top = 0; top < h; top += kSixelBand) {
    const int height = std::min(kSixelBand, h - top);
    std::array<bool, 16> used{};
    for (int y = top; y < top + height; ++y)
      for (int x = 0; x < w; ++x) used[at(x, y)] = true;
    bool first = true;
    for (int colour = 0; colour < 16; ++colour) {
      if (!used[colour]) continue;
      if (!first) out += '$';  // back to the band's left edge for the next colour
      first = false;
      out += '#' + std::to_string(colour);
      std::string chars(w, kSixelZero);
      for (int x = 0; x < w; ++x) {
        int bits = 0;
        for (int k = 0; k < height; ++k)
          if (at(x, top + k) == colour) bits |= 1 << k;
        // The band's top row is bit 0, so a column with this colour in rows 0 and 2 has bits 5 and
        // becomes 'D'. All six bits give '~'.
        chars[x] = static_cast<char>(kSixelZero + bits);
      }
      sixel_row(out, chars);
    }
    if (top + kSixelBand < h) out += '-';
  }
  out += "\x1b\\";
  return out;
}

int ansi_colour(uint8_t index) {
  // The SGR colours in their usual rendering are the same 16 colours in
  // another order: ANSI numbers red as bit 0 and blue as bit 2, the palette
  // the other way round.
  static constexpr std::array<int, 16> kAnsi = {0, 4,  2,  6,  1, 5,  3,  7,
                                                8, 12, 10, 14, 9, 13, 11, 15};
  return kAnsi[index];
}

// Ranks colours for downsample(), where the highest rank in a block wins: one light magenta pixel
// among light grey ones colours the whole output pixel, so thin lines survive shrinking. Black
// alone ranks 0 and gives way to everything.
int priority(uint8_t index) {
  switch (index) {
    case kLightMagenta:
      return 5;
    case kLightRed:
      return 4;
    case kYellow:
      return 3;
    case kLightGrey:
      return 2;
    case kBlack:
      return 0;
    default:
      return 1;
  }
}

std::vector<uint8_t> downsample(const Screen& screen, int w, int h, bool keep_text) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h, kBlack);
  for (int y = 0; y < h; ++y) {
    // The source rows are y0 up to but not including y1. With h = 100, output row 0 takes rows 0
    // to 2 and row 1 takes 3 to 6. When enlarging, both quotients can be equal, and the max()
    // still leaves one row to read.
    const int y0 = y * kHeight / h, y1 = std::max(y0 + 1, (y + 1) * kHeight / h);
    for (int x = 0; x < w; ++x) {
      const int x0 = x * kWidth / w, x1 = std::max(x0 + 1, (x + 1) * kWidth / w);
      uint8_t best = kBlack;
      for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
          // The whole 8 x 14 cell of a printable character is passed over, so a block lying
          // entirely within such cells comes out black.
          if (!keep_text && printable(screen.text_at(px / kCellWidth, py / kCellHeight))) continue;
          const uint8_t c = screen.at(px, py);
          if (priority(c) > priority(best)) best = c;
        }
      }
      out[static_cast<size_t>(y) * w + x] = best;
    }
  }
  return out;
}

// Scales the middle of the text cell rather than its corner, rounding down. At 80 x 25 each cell
// maps to itself; at 40 columns, column 3 gives 28 * 40 / 640, which is column 1.
Cell text_cell(int col, int row, int cols, int rows) {
  return {(col * kCellWidth + kCellWidth / 2) * cols / kWidth,
          (row * kCellHeight + kCellHeight / 2) * rows / kHeight};
}

std::vector<TextRun> text_runs(const Screen& screen, int cols, int rows) {
  std::vector<TextRun> runs;
  for (const SourceRun& s : source_runs(screen)) {
    const Cell at = text_cell(s.col, s.row, cols, rows);
    // Only the start is scaled; each character still takes one cell. At 40 columns a run from
    // column 60 starts at 30, so its first 10 characters fit.
    runs.push_back({at, s.text.substr(0, std::max(0, cols - at.col))});
  }
  return runs;
}

// Since text is not squeezed, the scaled cursor could land inside its own line. With 40 columns
// and a run from column 0, a cursor at column 10 scales to 5 but is moved to 10, just past the ten
// characters before it.
Cell cursor_cell(const Screen& screen, int cols, int rows) {
  Cell cell = text_cell(screen.cursor_col, screen.cursor_row, cols, rows);
  for (const SourceRun& s : source_runs(screen)) {
    if (s.row != screen.cursor_row || s.col >= screen.cursor_col) continue;
    const Cell at = text_cell(s.col, s.row, cols, rows);
    cell.col = std::max(cell.col, at.col + (screen.cursor_col - s.col));
  }
  cell.col = std::min(cell.col, cols - 1);
  return cell;
}

std::string half_blocks(const Screen& screen, int cols, int rows) {
  static constexpr std::string_view kUpperHalf = "\xe2\x96\x80";
  const std::vector<uint8_t> px = downsample(screen, cols, 2 * rows);
  std::string out;
  for (int row = 0; row < rows; ++row) {
    out += cup({0, row});
    // No colour is -1, so the first cell of each row sets its colours anew; later cells do so only
    // on a change.
    int fg = -1, bg = -1;
    for (int col = 0; col < cols; ++col) {
      const int top = ansi_colour(px[static_cast<size_t>(2 * row) * cols + col]);
      const int bottom = ansi_colour(px[static_cast<size_t>(2 * row + 1) * cols + col]);
      if (top != fg || bottom != bg) out += sgr(top, bottom);
      fg = top, bg = bottom;
      out += kUpperHalf;
    }
  }
  const std::string text_colour = sgr(ansi_colour(kLightGrey), ansi_colour(kBlack));
  for (const TextRun& run : text_runs(screen, cols, rows)) {
    if (run.text.empty()) continue;
    out += cup(run.at) + text_colour + run.text;
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace grfxdrvr
