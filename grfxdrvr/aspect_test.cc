// SPDX-License-Identifier: MIT
#include "grfxdrvr/aspect.h"

#include <gtest/gtest.h>

#include <ostream>

namespace grfxdrvr {

// Holds the sizing functions to worked sizes, comparing whole rectangles or cell counts; no state
// passes from one case to the next. The letterbox cases are also checked against the area itself,
// apart from their expected values. This printer makes a failed comparison readable. It stays in
// Rect's own namespace, outside the unnamed one, because googletest finds it by argument-dependent
// lookup.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << "}";
}

namespace {

TEST(Aspect, LetterboxKeepsFourToThreeCentredInBlackBars) {
  struct Case {
    int w, h;
    Rect want;
  };
  // At 1920 x 1080 the full width would need 1440 rows, so the height limits: 1080 * 4 / 3 = 1440
  // wide, leaving (1920 - 1440) / 2 = 240 on each side. A 1 x 1 area keeps its width, but 3 / 4
  // rounds down to height 0.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1000, 480, {180, 0, 640, 480}},  // bars left and right
      {640, 600, {0, 60, 640, 480}},    // bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {641, 481, {0, 0, 641, 480}},  // rounded down, never larger than the area
      {3, 3, {0, 0, 3, 2}},
      {1, 1, {0, 0, 1, 0}},
      {0, 480, {0, 0, 0, 0}},
      {640, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = letterbox(c.w, c.h);
    EXPECT_EQ(r, c.want) << c.w << " x " << c.h;
    // A negative side counts as 0 here, or the empty rectangle returned for height -1 would fail
    // as 0 <= -1.
    EXPECT_LE(r.x + r.w, std::max(c.w, 0)) << c.w << " x " << c.h;
    EXPECT_LE(r.y + r.h, std::max(c.h, 0)) << c.w << " x " << c.h;
  }
}

TEST(Aspect, SharpFactorCoversTheDestination) {
  struct Case {
    int dest, source, want;
  };
  // Rounding up makes 351 from 350 give (351 + 349) / 350 = 2; a destination of 0 gives 639 / 640
  // = 0, which is raised to 1.
  const Case cases[] = {
      {480, 350, 2},  {350, 350, 1},  {351, 350, 2}, {1080, 350, 4}, {640, 640, 1},
      {1280, 640, 2}, {1281, 640, 3}, {100, 640, 1}, {0, 640, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sharp_factor(c.dest, c.source), c.want) << c.dest << " from " << c.source;
}

TEST(Aspect, InitialWindowIsAWholeMultipleOf640x480ThatFits) {
  struct Case {
    int w, h;
    Rect want;
  };
  // The tighter side decides: 3840 x 2160 at 0.9 is 3456 x 1944, which holds 5 widths but 4
  // heights, so the factor is 4.
  const Case cases[] = {
      {1920, 1080, {0, 0, 1280, 960}},  {1024, 768, {0, 0, 640, 480}},
      {3840, 2160, {0, 0, 2560, 1920}}, {800, 600, {0, 0, 640, 480}},
      {320, 200, {0, 0, 640, 480}},  // never below 640 x 480
  };
  for (const Case& c : cases)
    EXPECT_EQ(initial_window(c.w, c.h, 0.9), c.want) << c.w << " x " << c.h;
}

TEST(Aspect, TerminalPictureIsFourToThreeInCells) {
  struct Case {
    int cols, rows, cell_w, cell_h;
    int want_cols, want_rows;
  };
  // For 106 x 40 the width is 39 * 18 * 4 / (3 * 9) = 104 columns. In a single cell the ratio asks
  // for 3 columns, and the clamp cuts that to 1.
  const Case cases[] = {
      {80, 24, 1, 2, 64, 24},
      {80, 50, 1, 2, 80, 30},
      {200, 50, 1, 2, 133, 50},
      {80, 24, 10, 20, 64, 24},
      {80, 24, 8, 14, 56, 24},  // squatter cells take fewer columns
      {1, 1, 1, 2, 1, 1},       // never empty
      // 954 x 715 pixels would be 106 x 39.7 cells: 39 rows, so 104 columns.
      {106, 40, 9, 18, 104, 39},
  };
  for (const Case& c : cases) {
    const Rect r = terminal_picture(c.cols, c.rows, c.cell_w, c.cell_h);
    EXPECT_EQ(r.w, c.want_cols) << c.cols << " x " << c.rows << " cells " << c.cell_w << "x"
                                << c.cell_h;
    EXPECT_EQ(r.h, c.want_rows) << c.cols << " x " << c.rows << " cells " << c.cell_w << "x"
                                << c.cell_h;
  }
}

TEST(Aspect, SixelPictureIsFourToThreeInPixelsAboveTheLastRow) {
  struct Case {
    int cols, rows, cell_w, cell_h;
    Rect want;
  } cases[] = {
      {80, 24, 6, 13, {0, 0, 398, 299}},   // height-limited, 23 rows
      {40, 50, 10, 20, {0, 0, 400, 300}},  // width-limited
      {1, 1, 1, 1, {0, 0, 1, 1}},          // never empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sixel_picture(c.cols, c.rows, c.cell_w, c.cell_h), c.want)
        << c.cols << " x " << c.rows << " cells " << c.cell_w << "x" << c.cell_h;
  }
}

TEST(Aspect, WithinALimitKeepsTheShape) {
  EXPECT_EQ(within({0, 0, 1333, 1000}, 1000, 1000), (Rect{0, 0, 1000, 750}));
  // The width already fits here; the height alone forces the shrink, to 600 * 4 / 3 = 800 wide.
  EXPECT_EQ(within({0, 0, 1600, 1200}, 2000, 600), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(within({0, 0, 773, 580}, 1000, 1000), (Rect{0, 0, 773, 580}));
}

}  // namespace
}  // namespace grfxdrvr
