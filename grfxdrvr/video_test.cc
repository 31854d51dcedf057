// SPDX-License-Identifier: MIT
#include "grfxdrvr/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "grfxdrvr/display_testing.h"
#include "textio/reader.h"

namespace grfxdrvr {
namespace {

using VideoTest = DisplayTest;

uint8_t pixel(int col, int row) { return screen().at(col, row); }

// The full 80 columns, trailing blanks kept, so a result compares equal to kBlankRow only when the
// row holds nothing else.
std::string text_row(int row) {
  const Screen& s = screen();
  return std::string(s.text.begin() + row * kTextCols, s.text.begin() + (row + 1) * kTextCols);
}

// Counts over the whole raster, so a pixel set in the wrong place shows up as well as a missing
// one.
long lit_pixels() {
  const auto& p = screen().pixels;
  return std::count_if(p.begin(), p.end(), [](uint8_t v) { return v != kBlack; });
}

const std::string kBlankRow(kTextCols, ' ');

TEST_F(VideoTest, AxisLinesLeaveTheirFirstPixel) {
  egamode();
  hline(349);
  EXPECT_EQ(pixel(0, 349), kBlack);
  // ASSERT stops at the first wrong column instead of reporting up to 639 of them.
  for (int col = 1; col < kWidth; ++col) ASSERT_EQ(pixel(col, 349), kYellow) << col;
  EXPECT_EQ(pixel(1, 348), kBlack);

  vline(0);
  EXPECT_EQ(pixel(0, 0), kBlack);
  // Row 349 is included: vline fills the corner (0, 349) that hline left black.
  for (int row = 1; row < kHeight; ++row) ASSERT_EQ(pixel(0, row), kYellow) << row;
  EXPECT_EQ(pixel(1, 0), kBlack);
}

TEST_F(VideoTest, DotsSetOnePixelAndTheLaterWriteWins) {
  egamode();
  dot12(5, 7);
  // Read from the array itself, which fixes the layout as row by row: 7 * 640 + 5 = 4485.
  EXPECT_EQ(screen().pixels[7 * kWidth + 5], kLightRed);
  EXPECT_EQ(pixel(4, 7), kBlack);
  EXPECT_EQ(pixel(6, 7), kBlack);
  EXPECT_EQ(pixel(5, 6), kBlack);
  EXPECT_EQ(pixel(5, 8), kBlack);
  dot13(5, 7);
  EXPECT_EQ(pixel(5, 7), kLightMagenta);
  dot12(5, 7);
  EXPECT_EQ(pixel(5, 7), kLightRed);
}

TEST_F(VideoTest, BlocksFillTheirAreaOnTheRaster) {
  struct Case {
    Area area;
    // Counted after clipping. {-2, 2, -2, 2} keeps 0..2 both ways, 9 pixels. Widths 4 to 8 take
    // the overlapping stores, so 8 and 9 test either side of that limit, and {10, 14, 5, 9} takes
    // the whole-marker path.
    long lit;  // pixels
  } cases[] = {
      {{10, 10, 5, 5}, 1},  {{10, 12, 5, 6}, 6},       {{10, 13, 5, 5}, 4},
      {{10, 14, 5, 9}, 25}, {{10, 17, 0, 0}, 8},       {{10, 18, 0, 1}, 18},
      {{-2, 2, -2, 2}, 9},  {{637, 641, 347, 351}, 9}, {{0, 639, 349, 349}, 640},
      {{5, 4, 0, 9}, 0},    {{0, 9, 5, 4}, 0},         {{INT32_MIN, INT32_MAX, 100, 100}, 640},
  };
  for (const Case& c : cases) {
    egamode();  // in graphics mode after the first: clears the last case's block
    blocks12({&c.area, 1});
    // Also proves the account of drawn pixels: had blocks12 left some out, egamode would not clear
    // them and the next case would count too many.
    EXPECT_EQ(lit_pixels(), c.lit) << c.area.col0 << ".." << c.area.col1;
    // The first pixel of the clipped area: for {637, 641, 347, 351} it is (637, 347). An empty
    // area has no such pixel, hence the check on lit.
    const int32_t col = std::max(c.area.col0, 0), row = std::max(c.area.row0, 0);
    if (c.lit > 0) {
      EXPECT_EQ(pixel(col, row), kLightRed) << c.area.col0 << ".." << c.area.col1;
    }
  }
}

TEST_F(VideoTest, RequestsOutsideTheRasterAreIgnored) {
  // Unchecked, (640, 0) would land on (0, 1) and (0, 350) past the end.
  struct Case {
    int32_t col, row;
  } cases[] = {
      {640, 0}, {-1, 0}, {0, 350}, {0, -1}, {639, 350}, {INT32_MAX, 0}, {0, INT32_MIN},
  };
  egamode();
  for (const Case& c : cases) {
    dot12(c.col, c.row);
    dot13(c.col, c.row);
    EXPECT_EQ(lit_pixels(), 0) << "(" << c.col << "," << c.row << ")";
  }
  // 350 is the first row below the raster and 640 the first column to its right.
  for (int32_t at : {-1, 350, 640, INT32_MAX, INT32_MIN}) {
    hline(at);
    if (at != 350) vline(at);  // column 350 is inside
    EXPECT_EQ(lit_pixels(), 0) << at;
  }
}

TEST_F(VideoTest, EgamodeClearsAndBeginsThePresenter) {
  set_plot_order(3);
  egamode();
  dot12(10, 10);
  textio::console().list("LEFT OVER");
  // Going through text mode makes the next egamode a fresh start that calls begin again. The dot
  // is still on the raster here, since textmode leaves the pixels alone.
  textmode();
  egamode();

  EXPECT_EQ(screen().mode, Mode::kGraphics);
  EXPECT_EQ(lit_pixels(), 0);
  EXPECT_EQ(text_row(0), kBlankRow);
  EXPECT_EQ(screen().cursor_col, 0);
  EXPECT_EQ(screen().cursor_row, 0);
  EXPECT_EQ(presenter.begins, 2);
  EXPECT_EQ(presenter.begun_order, 3);
  // The mode is set before begin runs, so a presenter already finds the screen in graphics mode.
  EXPECT_EQ(presenter.begun_mode, Mode::kGraphics);
}

TEST_F(VideoTest, EgamodeInGraphicsModeOnlyClears) {
  egamode();
  dot12(10, 10);
  egamode();
  EXPECT_EQ(pixel(10, 10), kBlack);
  EXPECT_EQ(presenter.begins, 1);
  textmode();
  // Two egamode calls made one graphics period, so there is one end.
  EXPECT_EQ(presenter.ends, 1);
}

TEST_F(VideoTest, ConsoleTextLandsOnTheScreenInGraphicsModeOnly) {
  struct Case {
    bool pass;
    std::string out;
  } cases[] = {
      {true, "BEFORE\r\nPLOTTED\r\nAFTER"},
      {false, "BEFORE\r\nAFTER"},  // the presenter shows the text itself
  };
  for (const Case& c : cases) {
    // Each case needs a fresh console, because its expected output starts without a line break.
    textio::console().reset(sink);
    sink.bytes.clear();
    presenter.pass = c.pass;
    textio::console().list("BEFORE");
    egamode();
    textio::console().list("PLOTTED");
    // The line break comes ahead of each later line, so PLOTTED arrives behind a CR LF and lands
    // on row 1, where the cursor stays.
    EXPECT_EQ(text_row(1).substr(0, 7), "PLOTTED") << c.pass;
    EXPECT_EQ(screen().cursor_row, 1) << c.pass;
    textmode();
    textio::console().list("AFTER");
    EXPECT_EQ(text_row(0), kBlankRow) << c.pass;
    EXPECT_EQ(sink.bytes, c.out) << c.pass;
  }
}

TEST_F(VideoTest, TextmodeLeavesAnEmptyTextScreen) {
  // The clear sequence reaches the sink only when it counts as a terminal.
  sink.terminal = true;
  egamode();
  textio::console().list("HIT <CR> TO CONTINUE");
  textmode();
  EXPECT_EQ(screen().mode, Mode::kText);
  for (int r = 0; r < kTextRows; ++r) EXPECT_EQ(text_row(r), kBlankRow) << r;
  EXPECT_EQ(screen().cursor_col, 0);
  EXPECT_EQ(screen().cursor_row, 0);
  EXPECT_EQ(presenter.ends, 1);
  EXPECT_EQ(sink.bytes, "HIT <CR> TO CONTINUE\x1b[H\x1b[2J");
}

TEST_F(VideoTest, TextmodeInTextModeClearsTheTerminalOnly) {
  sink.terminal = true;
  textmode();
  EXPECT_EQ(sink.bytes, "\x1b[H\x1b[2J");
  EXPECT_EQ(presenter.ends, 0);
}

TEST_F(VideoTest, KeyboardWaitsThroughThePresenterInGraphicsMode) {
  type("typed\n");
  egamode();
  // Continuing in the window answers with an empty line and takes nothing.
  presenter.continue_in_window = true;
  // The empty line reads as a blank, and the typed input stays for the next read.
  EXPECT_EQ(textio::read_char(textio::keyboard()), ' ');
  EXPECT_EQ(presenter.waits, 1);

  presenter.continue_in_window = false;
  EXPECT_EQ(textio::read_char(textio::keyboard()), 't');
  EXPECT_EQ(presenter.waits, 2);

  textmode();  // from here the read meets the end of the input, not the presenter
  // Reading 't' used up its whole line, so no input is left.
  EXPECT_THROW(textio::read_char(textio::keyboard()), textio::Failure);
  EXPECT_EQ(presenter.waits, 2);
}

}  // namespace
}  // namespace grfxdrvr
