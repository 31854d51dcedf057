// SPDX-License-Identifier: MIT
#include "grfxdrvr/font.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>

namespace grfxdrvr {
namespace {

using Glyph = std::array<uint8_t, kCellHeight>;

Glyph glyph(char c) {
  Glyph g{};
  for (int r = 0; r < kCellHeight; ++r) g[static_cast<size_t>(r)] = glyph_row(c, r);
  return g;
}

TEST(Font, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
  std::set<Glyph> seen;
  for (char c = kFirstGlyph; c <= kLastGlyph; ++c) {
    Glyph g = glyph(c);
    bool blank = g == Glyph{};
    EXPECT_EQ(blank, c == ' ') << "'" << c << "'";
    EXPECT_TRUE(seen.insert(g).second) << "'" << c << "' looks like an earlier glyph";
  }
}

TEST(Font, LastColumnIsTheGapBetweenCharacters) {
  // Only the underscore runs through, so that a row of them joins up.
  for (char c = kFirstGlyph; c <= kLastGlyph; ++c) {
    if (c == '_') continue;
    for (int r = 0; r < kCellHeight; ++r) {
      EXPECT_EQ(glyph_row(c, r) & 0x01, 0) << "'" << c << "' row " << r;
    }
  }
}

TEST(Font, RowsOfKnownGlyphs) {
  struct Case {
    char c;
    int row;
    uint8_t bits;
  } cases[] = {
      {'H', 6, 0xFE},         // #######.  the crossbar
      {'H', 2, 0xC6},         // ##...##.  the top of the stems
      {'H', 0, 0x00},         // capitals start on row 2
      {'H', 11, 0x00},        // and stand on row 10
      {'g', 13, 0x78},        // .####...  the foot of a descender
      {'_', 12, 0xFF},        // the one glyph across the gap
      {'\r', 6, 0},           // no glyph
      {'\x7f', 6, 0},         // no glyph
      {'\x80', 6, 0},         // no glyph
      {'H', -1, 0},           // outside the cell
      {'H', kCellHeight, 0},  // outside the cell
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyph_row(c.c, c.row), c.bits) << "char " << int(c.c) << " row " << c.row;
  }
}

TEST(Font, HasGlyphIsPrintableAscii) {
  struct Case {
    char c;
    bool has;
  } cases[] = {
      {' ', true},     {'~', true},   {'A', true},     {'\x1f', false},
      {'\x7f', false}, {'\0', false}, {'\xff', false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_glyph(c.c), c.has) << int(c.c);
}

TEST(Font, DrawCharFillsItsCellOnly) {
  struct Case {
    int col, row;
  } cases[] = {{0, 0}, {0, 1}, {79, 24}, {40, 12}};
  for (const Case& c : cases) {
    auto s = std::make_unique<Screen>();
    s->pixels.fill(kYellow);
    draw_char(*s, c.col, c.row, 'A', kLightGrey);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int cx = x - c.col * kCellWidth, cy = y - c.row * kCellHeight;
        uint8_t want = kYellow;
        if (cx >= 0 && cx < kCellWidth && cy >= 0 && cy < kCellHeight) {
          want = (glyph_row('A', cy) & (0x80 >> cx)) ? kLightGrey : kBlack;
        }
        ASSERT_EQ(s->at(x, y), want)
            << "cell (" << c.col << "," << c.row << ") pixel (" << x << "," << y << ")";
      }
    }
  }
}

// Every byte, glyph or not, in colours other than the usual one: each pixel of
// the cell is its glyph bit in that colour or black.
TEST(Font, DrawCharDrawsEveryRowOfTheGlyph) {
  auto s = std::make_unique<Screen>();
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    for (uint8_t colour : {kLightGrey, kYellow, uint8_t{15}}) {
      draw_char(*s, 3, 2, c, colour);
      for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
          const uint8_t want = (glyph_row(c, y) & (0x80 >> x)) ? colour : kBlack;
          ASSERT_EQ(s->at(3 * kCellWidth + x, 2 * kCellHeight + y), want)
              << "code " << code << " colour " << int{colour} << " pixel (" << x << "," << y << ")";
        }
      }
    }
  }
}

TEST(Font, DrawCharOutsideTheGridIsIgnored) {
  struct Case {
    int col, row;
  } cases[] = {{-1, 0}, {0, -1}, {80, 0}, {0, 25}, {80, 24}};
  for (const Case& c : cases) {
    auto s = std::make_unique<Screen>();
    draw_char(*s, c.col, c.row, 'A', kLightGrey);
    EXPECT_EQ(s->pixels, Screen{}.pixels) << "(" << c.col << "," << c.row << ")";
  }
}

}  // namespace
}  // namespace grfxdrvr
