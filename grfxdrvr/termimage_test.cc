// SPDX-License-Identifier: MIT
#include "grfxdrvr/termimage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "grfxdrvr/png.h"

namespace grfxdrvr {
namespace {

// The blanks matter: downsample() leaves out pixels under characters and text_runs() prints them,
// so tests start with no text. The pixels keep the values Screen gives them, which the tests below
// count on being black.
Screen blank_screen() {
  Screen s;
  s.text.fill(' ');
  return s;
}

// Nothing wraps or clips here: the index is plain row-major, so a string running past the row's
// last column would go on in the next row. "RIGHT EDGE" at column 70 just fits, filling columns 70
// to 79.
void put_string(Screen& s, int col, int row, std::string_view text) {
  for (char ch : text) s.text[row * kTextCols + col++] = ch;
}

// Column comes before row, and neither is checked; a column of kWidth or more would land in a
// later row.
void set(Screen& s, int col, int row, uint8_t colour) { s.pixels[row * kWidth + col] = colour; }

// The palette index whose colour lies within a rounding step of `c`.
int palette_index(const Rgb& c) {
  // Sixel registers hold whole percentages, so a channel comes back slightly off: 170 of 255
  // becomes 67 %, which is 170.85. Half a percent is about 1.3 steps, hence the tolerance of 2. A
  // colour that matches nothing gives -1, which equals no pixel's index and so counts as wrong.
  for (int i = 0; i < 16; ++i) {
    const Rgb& p = kPalette[i];
    if (std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2) return i;
  }
  return -1;
}

// Every colour in stripes and dots, up to the last (short) sixel band.
Screen busy_screen() {
  // The three terms change at different rates, giving both short runs and lone dots: pixel (10,
  // 20) is 3 + 4 + 200 % 7 = 11. With 350 rows there are 58 full bands of six and one of two rows;
  // the two pixels set by hand mark both ends of its last row.
  Screen s = blank_screen();
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col)
      set(s, col, row, static_cast<uint8_t>((col / 3 + row / 5 + (col * row) % 7) % 16));
  set(s, 639, 349, kLightMagenta);
  set(s, 0, 349, kYellow);
  return s;
}

// A terminal of cells, enough to read back what the half-block renderer wrote:
// cursor positioning, SGR colours, printable ASCII and U+2580.
struct Term {
  struct Cell {
    std::string glyph = " ";
    // -1 stands for no colour set, both in a cell not yet written and after SGR 0. The half-block
    // test relies on it to find cells that were left out.
    int fg = -1, bg = -1;
  };
  int cols, rows;
  std::vector<Cell> cells;
  Term(int c, int r) : cols(c), rows(r), cells(c * r) {}
  Cell& at(int col, int row) { return cells[row * cols + col]; }

  // Cursor and colours carry over from one sequence to the next, as on a terminal, and the cursor
  // starts at the top-left. The function returns void because the ASSERT macros need it; a failed
  // one leaves play() but not the calling test.
  void play(std::string_view out) {
    int col = 0, row = 0, fg = -1, bg = -1;
    for (size_t i = 0; i < out.size();) {
      if (out[i] == '\x1b') {
        ASSERT_EQ(out[i + 1], '[') << "at " << i;
        // Parameters are digits and semicolons, so the first H or m after the escape ends the
        // sequence. "\x1b[3;10H" gives params "3;10", thus row 2 and column 9 counted from 0.
        const size_t end = out.find_first_of("Hm", i);
        const std::string params(out.substr(i + 2, end - i - 2));
        // Parameters that are absent stay 0. An SGR without any is then a reset, while a cursor
        // move without any gives row -1, and the next character fails the bounds check.
        int a = 0, b = 0;
        std::sscanf(params.c_str(), "%d;%d", &a, &b);
        if (out[end] == 'H') {
          row = a - 1, col = b - 1;
        } else if (a == 0) {
          fg = bg = -1;
        } else {
          // Both colours are taken from one sequence, foreground first, as in "30;103". A sequence
          // with just one colour would set the background to 0.
          fg = a, bg = b;
        }
        i = end + 1;
        continue;
      }
      // A byte with the top bit set is taken as the start of U+2580, which is three bytes in
      // UTF-8. The cast is needed because char may be signed, and such bytes would then compare as
      // negative.
      const size_t len = static_cast<uint8_t>(out[i]) < 0x80 ? 1 : 3;
      // The cursor does not wrap. After the last cell of a row col equals cols, which is allowed
      // as long as a cursor move comes before the next character.
      ASSERT_TRUE(col >= 0 && col < cols && row >= 0 && row < rows)
          << "writes outside the terminal at " << col << "," << row;
      // The last write to a cell wins, which is how text printed after the half blocks replaces
      // them.
      at(col, row) = {std::string(out.substr(i, len)), fg, bg};
      ++col;
      i += len;
    }
  }
  // Row comes first here, unlike in at().
  std::string line(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += at(c, row).glyph;
    return s;
  }
};

TEST(AnsiColour, MapsThePaletteOrderToTheAnsiOrder) {
  struct Case {
    int index, ansi, priority;
  };
  // Between the two orders the bits for 1 and 4 change places and the bit for 8 stays: 3 becomes
  // 6, 6 becomes 3, 12 becomes 9, while 5 and 10 map to themselves.
  const Case cases[] = {
      {0, 0, 0},  {1, 4, 1},   {2, 2, 1},   {3, 6, 1},   {4, 1, 1},   {5, 5, 1},
      {6, 3, 1},  {7, 7, 2},   {8, 8, 1},   {9, 12, 1},  {10, 10, 1}, {11, 14, 1},
      {12, 9, 4}, {13, 13, 5}, {14, 11, 3}, {15, 15, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ansi_colour(c.index), c.ansi) << "palette " << c.index;
    EXPECT_EQ(priority(c.index), c.priority) << "palette " << c.index;
  }
}

TEST(Downsample, OnePixelLinesSurvive) {
  Screen s = blank_screen();
  for (int col = 1; col < kWidth; ++col) set(s, col, 175, kYellow);   // the x axis
  for (int row = 1; row < kHeight; ++row) set(s, 320, row, kYellow);  // the y axis
  set(s, 100, 40, kLightMagenta);                                     // one curve point
  set(s, 639, 349, kLightRed);                                        // a marker's corner
  struct Case {
    int w, h;
  };
  // The sizes include 17 x 9, which divides neither side of the raster evenly, and the full size,
  // where each result pixel covers one raster pixel.
  const Case cases[] = {{64, 48}, {80, 48}, {160, 100}, {17, 9}, {640, 350}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> px = downsample(s, c.w, c.h);
    auto at = [&](int x, int y) { return px[y * c.w + x]; };
    // Integer division finds the result pixel that covers a raster pixel: at 17 x 9 the axes land
    // in row 175 * 9 / 350 = 4 and column 320 * 17 / 640 = 8.
    const int axis_row = 175 * c.h / kHeight, axis_col = 320 * c.w / kWidth;
    // At full size the axes leave out column 0 and row 0, as they are drawn.
    const int first = c.w == kWidth ? 1 : 0;
    for (int x = first; x < c.w; ++x)
      if (x != axis_col) {
        EXPECT_EQ(at(x, axis_row), kYellow) << c.w << "x" << c.h << " column " << x;
      }
    for (int y = first; y < c.h; ++y)
      if (y != axis_row) {
        EXPECT_EQ(at(axis_col, y), kYellow) << c.w << "x" << c.h << " row " << y;
      }
    EXPECT_EQ(at(100 * c.w / kWidth, 40 * c.h / kHeight), kLightMagenta) << c.w << "x" << c.h;
    EXPECT_EQ(at(c.w - 1, c.h - 1), kLightRed) << c.w << "x" << c.h;
    EXPECT_EQ(at(0, 0), kBlack) << c.w << "x" << c.h;
  }
}

TEST(Downsample, ACellTakesItsColourOfHighestPriority) {
  // Pixels in one 10 x 10 block of a 64 x 35 result, and the colour it shows.
  struct Case {
    std::vector<uint8_t> colours;
    uint8_t want;
  };
  // The colours are listed from low to high priority in the first case and from high to low in the
  // second, so picking by position in the block would fail one of them.
  const Case cases[] = {
      {{kBlack, kLightGrey, kYellow, kLightRed, kLightMagenta}, kLightMagenta},
      {{kLightRed, kYellow, kLightGrey}, kLightRed},
      {{kLightGrey, kYellow}, kYellow},
      {{kLightGrey}, kLightGrey},
      {{1, kLightGrey}, kLightGrey},
      {{15}, 15},
      {{}, kBlack},
  };
  for (const Case& c : cases) {
    Screen s = blank_screen();
    int k = 0;
    // The pixels step diagonally from (10, 11). Up to five colours fit, the fifth at (18, 15),
    // before leaving the block of columns 10 to 19 and rows 10 to 19 that result pixel (1, 1)
    // covers.
    for (uint8_t colour : c.colours) set(s, 10 + 2 * k, 11 + k, colour), ++k;
    const std::vector<uint8_t> px = downsample(s, 64, 35);
    std::string desc;
    for (uint8_t colour : c.colours) desc += std::to_string(colour) + " ";
    // The braces turn uint8_t into int so that a failure prints numbers and not characters.
    EXPECT_EQ(int{px[1 * 64 + 1]}, int{c.want}) << desc;
  }
}

TEST(Downsample, LeavesOutPixelsUnderTextCharacters) {
  Screen s = blank_screen();
  put_string(s, 0, 1, "H");
  for (int row = 14; row < 28; ++row) set(s, 3, row, kLightGrey);  // the glyph's pixels
  set(s, 12, 20, kLightGrey);                                      // beside the character
  // At 80 x 25 a result pixel covers exactly one 8 x 14 text cell. The H hides columns 0 to 7 of
  // rows 14 to 27, while the pixel at (12, 20) belongs to the blank cell next to it.
  const std::vector<uint8_t> px = downsample(s, 80, 25);
  EXPECT_EQ(px[1 * 80 + 0], kBlack);
  EXPECT_EQ(px[1 * 80 + 1], kLightGrey);
  // A sixel picture shows the glyphs' pixels: they are kept.
  EXPECT_EQ(downsample(s, 80, 25, true)[1 * 80 + 0], kLightGrey);
}

TEST(TextCell, PlacesTextCellsByTheirCentres) {
  struct Case {
    int col, row, cols, rows;
    Cell want;
  };
  // The last case tells the centre from the corner: text cell (10, 1) has its centre at pixel (84,
  // 21), which gives 84 * 160 / 640 = 21 and 21 * 50 / 350 = 3. Its top-left corner (80, 14) would
  // give (20, 2).
  const Case cases[] = {
      {0, 0, 80, 25, {0, 0}},     {0, 1, 80, 25, {0, 1}},    {79, 24, 80, 25, {79, 24}},
      {79, 24, 40, 12, {39, 11}}, {0, 1, 64, 24, {0, 1}},    {0, 2, 64, 24, {0, 2}},
      {40, 12, 64, 24, {32, 12}}, {10, 1, 160, 50, {21, 3}},
  };
  for (const Case& c : cases) {
    const Cell got = text_cell(c.col, c.row, c.cols, c.rows);
    EXPECT_TRUE(got.col == c.want.col && got.row == c.want.row)
        << "(" << c.col << "," << c.row << ") in " << c.cols << "x" << c.rows << " -> (" << got.col
        << "," << got.row << ")";
  }
}

TEST(TextRuns, KeepWordsTogetherFromWhereTheirFirstCharacterLands) {
  Screen s = blank_screen();
  put_string(s, 0, 1, "HIT <CR> TO CONTINUE");
  // Column 70 has its centre at pixel 564, so the run starts in cell 564 * 40 / 640 = 35. Five
  // cells remain there, enough for "RIGHT".
  put_string(s, 70, 5, "RIGHT EDGE");  // runs past a 40-cell picture's edge
  s.text[3 * kTextCols + 5] = '\0';    // nothing printable: no run
  const std::vector<TextRun> runs = text_runs(s, 40, 12);
  // The size is asserted, not just expected, because the lines after it index into the vector.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "HIT <CR> TO CONTINUE");
  EXPECT_EQ(runs[0].at.col, 0);
  EXPECT_EQ(runs[0].at.row, 0);
  EXPECT_EQ(runs[1].at.col, 35);
  EXPECT_EQ(runs[1].text, "RIGHT");
  // Two blanks or more part the runs: each word lands where it stands.
  put_string(s, 0, 8, "0  A B");
  put_string(s, 40, 8, "50");
  // Runs come in row order, so the first two are still those from above and the labels start at
  // index 2. "A" stands in text column 3, centre 28, and lands in cell 28 * 40 / 640 = 1.
  const std::vector<TextRun> labels = text_runs(s, 40, 12);
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[2].text, "0");
  EXPECT_EQ(labels[3].text, "A B");
  EXPECT_EQ(labels[3].at.col, 1);
  EXPECT_EQ(labels[4].text, "50");
  EXPECT_EQ(labels[4].at.col, 20);
}

TEST(CursorCell, FollowsThePrintedTextOnItsRow) {
  struct Case {
    int col, row, cols, rows;
    Cell want;
  };
  // In the 64-cell case column 20 alone would map to cell 16, inside the prompt, whose 20
  // characters fill cells 0 to 19; hence 20. At 16 cells wide the prompt is clipped, so the cursor
  // stops in the last cell, 15.
  const Case cases[] = {
      {0, 2, 64, 24, {0, 2}},    // after the prompt's line end: the next row's start
      {20, 1, 64, 24, {20, 1}},  // right after the prompt, though 20 text columns span 16 cells
      {20, 1, 16, 8, {15, 0}},   // kept inside the picture
      {30, 1, 80, 25, {30, 1}},  // beyond the text
  };
  for (const Case& c : cases) {
    Screen s = blank_screen();
    put_string(s, 0, 1, "HIT <CR> TO CONTINUE");
    s.cursor_col = c.col, s.cursor_row = c.row;
    const Cell got = cursor_cell(s, c.cols, c.rows);
    EXPECT_TRUE(got.col == c.want.col && got.row == c.want.row)
        << "cursor (" << c.col << "," << c.row << ") in " << c.cols << "x" << c.rows << " -> ("
        << got.col << "," << got.row << ")";
  }
}

TEST(HalfBlocks, DrawsThePictureInAnsiColoursAndTheTextAsCharacters) {
  Screen s = blank_screen();
  for (int col = 1; col < kWidth; ++col) set(s, col, 349, kYellow);  // bottom row: lower halves
  for (int row = 1; row < kHeight; ++row) set(s, 0, row, kYellow);   // left column
  for (int col = 600; col < 605; ++col)
    for (int row = 0; row < 5; ++row) set(s, col, row, kLightRed);  // a marker at the top
  set(s, 320, 175, kLightMagenta);
  put_string(s, 0, 1, "HIT <CR> TO CONTINUE");
  // The terminal is exactly as large as the picture, so play() reports a character written outside
  // it. The picture is 64 x 48 pixels, two pixel rows to a cell: raster row 349 falls in pixel row
  // 47, the lower half of cell row 23.
  Term term(64, 24);
  term.play(half_blocks(s, 64, 24));
  const std::string kUpper = "\xe2\x96\x80";
  // The bottom row: black over yellow (SGR 30 on 103); the left column yellow.
  EXPECT_EQ(term.at(30, 23).glyph, kUpper);
  // A background code is the foreground code plus 10. Yellow is palette 14 and ANSI 11, thus 93 in
  // front and 103 behind.
  EXPECT_EQ(term.at(30, 23).fg, 30);
  EXPECT_EQ(term.at(30, 23).bg, 103);
  EXPECT_EQ(term.at(0, 10).fg, 93);
  EXPECT_EQ(term.at(0, 10).bg, 103);
  // The marker in the top half of its cell: light red is SGR 91.
  EXPECT_EQ(term.at(600 * 64 / 640, 0).fg, 91);
  EXPECT_EQ(term.at(600 * 64 / 640, 0).bg, 30 + 10);
  EXPECT_EQ(term.at(32, 12).fg, 95);  // row 175 of 350 is the top half of cell row 12
  // The prompt as real characters in light grey on black.
  EXPECT_EQ(term.line(1, 0, 20), "HIT <CR> TO CONTINUE");
  EXPECT_EQ(term.at(0, 1).fg, 37);
  EXPECT_EQ(term.at(0, 1).bg, 40);
  // The cell just after the prompt is still part of the picture: a run covers no more cells than
  // it has characters.
  EXPECT_EQ(term.at(20, 1).glyph, kUpper);
  for (const Term::Cell& cell : term.cells) EXPECT_NE(cell.fg, -1) << "a cell left undrawn";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Sixel, DecodesToTheExactRaster) {
  const Screen s = busy_screen();
  // mkdtemp() writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/sixel_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string six = std::string(dir) + "/in.six", png = std::string(dir) + "/out.png";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the converter reads it.
  std::ofstream(six, std::ios::binary) << sixel_image(s);
  const std::string cmd = "sixel2png -i " + six + " -o " + png + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "sixel2png (libsixel-bin) failed or is missing";
  std::vector<Rgb> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(decode_png(read_file(png), &rgb, &w, &h));
  // The files go first, since rmdir() removes only an empty directory.
  std::remove(six.c_str());
  std::remove(png.c_str());
  rmdir(dir);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  int wrong = 0;
  // Reporting stops after ten wrong pixels, so a shifted picture does not print hundreds of
  // thousands of failures.
  for (int i = 0; i < kWidth * kHeight && wrong < 10; ++i) {
    if (palette_index(rgb[i]) == s.pixels[i]) continue;
    ++wrong;
    ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << " want index "
                  << int{s.pixels[i]} << " got " << int{rgb[i].r} << "," << int{rgb[i].g} << ","
                  << int{rgb[i].b};
  }
}

// Scaled, the picture is the sharp downsample with the text's pixels kept:
// every pixel one of the palette's colours, as the 16 registers hold them.
TEST(Sixel, ScaledDecodesToTheSharpDownsample) {
  const Screen s = busy_screen();
  char dir[] = "/tmp/sixel_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string six = std::string(dir) + "/in.six", png = std::string(dir) + "/out.png";
  // One size shrinks the raster and one enlarges it, neither by a whole factor. Both heights end
  // in a short band: 299 is 49 * 6 + 5 and 760 is 126 * 6 + 4.
  struct Case {
    int w, h;
  } cases[] = {{398, 299}, {1013, 760}};
  const std::string cmd = "sixel2png -i " + six + " -o " + png + " 2>&1";
  for (const Case& c : cases) {
    std::ofstream(six, std::ios::binary) << sixel_image(s, c.w, c.h);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "sixel2png (libsixel-bin) failed or is missing";
    std::vector<Rgb> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_png(read_file(png), &rgb, &w, &h));
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    // The expected picture comes from downsample() itself, so this checks the sixel encoding and
    // its use of the scaler; the scaling rules have their own tests above.
    const std::vector<uint8_t> want = downsample(s, c.w, c.h, true);
    int wrong = 0;
    for (size_t i = 0; i < want.size() && wrong < 10; ++i) {
      if (palette_index(rgb[i]) == want[i]) continue;
      ++wrong;
      ADD_FAILURE() << c.w << "x" << c.h << " pixel " << i % c.w << "," << i / c.w;
    }
  }
  std::remove(six.c_str());
  std::remove(png.c_str());
  rmdir(dir);
}

TEST(Sixel, ABlackScreenIsShortAndPaintedBlack) {
  const std::string out = sixel_image(blank_screen());
  EXPECT_EQ(out.substr(0, 20), "\x1bP0;1;0q\"1;1;640;350");
  // One black band: register 0, then 640 times the character with all six pixels set, then the
  // step to the next band. The 1 in the header leaves unset pixels as they were on the terminal,
  // so black has to be painted like any other colour.
  EXPECT_NE(out.find("#0!640~-"), std::string::npos) << out.substr(0, 200);
  EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
  // The 58 full bands take 8 bytes each, 464 in all, which leaves room for the header and 16
  // colour definitions. Without run lengths a single band would already need 640 bytes.
  EXPECT_LT(out.size(), 1000u);
}

std::string unbase64(std::string_view text) {
  std::string out;
  uint32_t v = 0;
  int bits = 0;
  for (char ch : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (ch == '=') break;
    // Each digit adds six bits and a byte is taken off the top once eight are there; older bits
    // shift out of v harmlessly. "TWE=" gives "Ma", with two zero bits left over. The text must
    // hold nothing but base64 digits and padding, so no line breaks.
    v = v << 6 | static_cast<uint32_t>(std::string_view(digits).find(ch));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(v >> bits & 0xff);
    }
  }
  return out;
}

TEST(Kitty, ChunksDecodeToTheExactRaster) {
  const Screen s = busy_screen();
  const std::string out = kitty_image(s, 64, 24);
  std::string payload;
  size_t at = 0;
  int chunks = 0;
  bool last = false;
  // Each command must start exactly where the one before it ended, so stray bytes between commands
  // fail the test.
  while (at < out.size()) {
    ASSERT_FALSE(last) << "a command after the one with m=0";
    ASSERT_EQ(out.substr(at, 3), "\x1b_G") << "at " << at;
    const size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
    ASSERT_LT(semi, end);
    const std::string keys = out.substr(at + 3, semi - at - 3);
    if (chunks == 0) {
      EXPECT_EQ(keys, "a=T,f=100,q=2,C=1,z=-1,c=64,r=24,m=1");
    }
    last = keys.ends_with("m=0");
    EXPECT_TRUE(last || keys.ends_with("m=1")) << keys;
    const std::string chunk = out.substr(semi + 1, end - semi - 1);
    EXPECT_LE(chunk.size(), kKittyChunk);
    // 4096 is a multiple of 4, so full chunks break between base64 groups and padding can occur
    // only in the last one. That is why the pieces can be joined and decoded as one text.
    if (!last) {
      EXPECT_EQ(chunk.size(), kKittyChunk);
    }
    payload += chunk;
    ++chunks;
    at = end + 2;
  }
  EXPECT_TRUE(last);
  // A picture that fitted in one command would leave the continuation commands untested; the busy
  // pattern keeps the PNG large enough.
  EXPECT_GT(chunks, 1);
  std::vector<Rgb> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(decode_png(unbase64(payload), &rgb, &w, &h));
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i)
    ASSERT_EQ(palette_index(rgb[i]), s.pixels[i]) << "pixel " << i % kWidth << "," << i / kWidth;
}

}  // namespace
}  // namespace grfxdrvr
