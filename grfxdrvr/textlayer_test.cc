// SPDX-License-Identifier: MIT
#include "grfxdrvr/textlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "grfxdrvr/font.h"

namespace grfxdrvr {

std::ostream& operator<<(std::ostream& os, const Area& a) {
  return os << "cols " << a.col0 << ".." << a.col1 << " rows " << a.row0 << ".." << a.row1;
}

namespace {

std::unique_ptr<Screen> cleared() {
  auto s = std::make_unique<Screen>();
  clear_text(*s);
  return s;
}

std::string text_row(const Screen& s, int row) {
  std::string line(s.text.begin() + row * kTextCols, s.text.begin() + (row + 1) * kTextCols);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(TextLayer, BytesMoveTheCursorAndFillTheLayer) {
  struct Case {
    std::string bytes;
    std::vector<std::string> rows;  // the first rows of the layer
    int col, row;                   // the cursor afterwards
  } cases[] = {
      {"", {""}, 0, 0},
      {"HIT", {"HIT"}, 3, 0},
      {"\r\nHIT <CR>", {"", "HIT <CR>"}, 8, 1},
      {"ABC\rX", {"XBC"}, 1, 0},
      {"AB\nC", {"AB", "  C"}, 3, 1},  // LF alone keeps the column
      {"A\tB\x07\x1b", {"AB"}, 2, 0},  // bytes without a glyph do nothing
      {std::string(80, 'x') + "y", {std::string(80, 'x'), "y"}, 1, 1},
      {std::string(80, 'x'), {std::string(80, 'x'), ""}, 0, 1},
  };
  for (const Case& c : cases) {
    auto s = cleared();
    put_text(*s, c.bytes);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(text_row(*s, static_cast<int>(r)), c.rows[r]) << "[" << c.bytes << "] row " << r;
    }
    EXPECT_EQ(s->cursor_col, c.col) << "[" << c.bytes << "]";
    EXPECT_EQ(s->cursor_row, c.row) << "[" << c.bytes << "]";
  }
}

// What put_text reports as changed is what egamode() clears, so it must hold
// every cell drawn.
TEST(TextLayer, TellsThePixelsItChanged) {
  constexpr Area kNone = {kWidth, -1, kHeight, -1};
  struct Case {
    std::string bytes;
    Area changed;
  } cases[] = {
      {"", kNone},
      {"\r\n\x07", kNone},                      // nothing drawn
      {"HIT", {0, 23, 0, 13}},                  // three cells of text row 0
      {"\r\n HIT <CR>", {0, 71, 14, 27}},       // blank cells drawn too
      {std::string(81, 'x'), {0, 639, 0, 27}},  // on to the next row
  };
  for (const Case& c : cases) {
    auto s = cleared();
    EXPECT_EQ(put_text(*s, c.bytes), c.changed) << "[" << c.bytes << "]";
  }
}

TEST(TextLayer, CharactersAreDrawnInLightGreyInTheirCell) {
  auto s = cleared();
  put_text(*s, "\r\nH");
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      uint8_t want = (glyph_row('H', y) & (0x80 >> x)) ? kLightGrey : kBlack;
      EXPECT_EQ(s->at(x, kCellHeight + y), want) << "(" << x << "," << y << ")";
    }
  }
  EXPECT_EQ(s->at(0, 0), kBlack);
}

TEST(TextLayer, LineFeedOnTheLastRowScrollsTextAndPicture) {
  auto s = cleared();
  for (int r = 0; r < kTextRows; ++r) {
    put_text(*s, std::string(1, static_cast<char>('A' + r)));
    if (r < kTextRows - 1) put_text(*s, "\r\n");
  }
  s->pixels[static_cast<size_t>(kCellHeight * kWidth + 300)] = kYellow;    // (300, 14)
  s->pixels[static_cast<size_t>((kHeight - 1) * kWidth + 300)] = kYellow;  // (300, 349)
  // Every pixel may have moved.
  EXPECT_EQ(put_text(*s, "\r\nZ"), (Area{0, kWidth - 1, 0, kHeight - 1}));

  EXPECT_EQ(text_row(*s, 0), "B");
  EXPECT_EQ(text_row(*s, kTextRows - 2), "Y");
  EXPECT_EQ(text_row(*s, kTextRows - 1), "Z");
  EXPECT_EQ(s->cursor_row, kTextRows - 1);
  EXPECT_EQ(s->at(300, 0), kYellow);  // up one text row
  EXPECT_EQ(s->at(300, kHeight - 1 - kCellHeight), kYellow);
  EXPECT_EQ(s->at(300, kHeight - 1), kBlack);  // the new row is black
  // The 'Y' cell moved up with its glyph, the 'Z' cell is drawn below it.
  EXPECT_EQ(s->at(1, (kTextRows - 2) * kCellHeight + 2), kLightGrey);
  EXPECT_EQ(s->at(1, (kTextRows - 1) * kCellHeight + 2), kLightGrey);
}

// For a raster that nothing shows: the layer and the cursor as when drawn,
// scrolls included, and not one pixel written.
TEST(TextLayer, WithTheRasterLeftOnlyTheLayerChanges) {
  std::string screenful;
  for (int r = 0; r < kTextRows + 2; ++r)
    screenful += std::string(1, static_cast<char>('A' + r)) + "\r\n";
  const std::string cases[] = {
      "HIT <CR>",
      "\r\nAB\nC\x07",
      std::string(81, 'x'),
      screenful,
      screenful + std::string(85, 'z'),
  };
  for (const std::string& bytes : cases) {
    auto drawn = cleared(), left = cleared();
    left->pixels.fill(kYellow);
    put_text(*drawn, bytes);
    const Area changed = put_text(*left, bytes, Raster::kLeft);
    EXPECT_TRUE(changed.col0 > changed.col1 && changed.row0 > changed.row1) << "[" << bytes << "]";
    EXPECT_TRUE(left->text == drawn->text) << "[" << bytes << "]";
    EXPECT_EQ(left->cursor_col, drawn->cursor_col) << "[" << bytes << "]";
    EXPECT_EQ(left->cursor_row, drawn->cursor_row) << "[" << bytes << "]";
    EXPECT_TRUE(std::all_of(left->pixels.begin(), left->pixels.end(),
                            [](uint8_t p) { return p == kYellow; }))
        << "[" << bytes << "]";
  }
}

}  // namespace
}  // namespace grfxdrvr
