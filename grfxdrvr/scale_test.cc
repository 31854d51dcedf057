// SPDX-License-Identifier: MIT
#include "grfxdrvr/scale.h"

#include <gtest/gtest.h>

namespace grfxdrvr {
namespace {

bool same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

Screen pattern() {
  Screen s;
  for (int i = 0; i < kWidth * kHeight; ++i) s.pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  return s;
}

TEST(ScaledRgb, WholeMultiplesArePaletteBlocks) {
  const Screen s = pattern();
  struct Case {
    int w, h;
  } cases[] = {{640, 350}, {1280, 700}, {1920, 350}};
  for (const Case& c : cases) {
    const std::vector<Rgb> px = scaled_rgb(s, c.w, c.h);
    ASSERT_EQ(px.size(), static_cast<size_t>(c.w) * c.h);
    const int fx = c.w / kWidth, fy = c.h / kHeight;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_TRUE(same(px[static_cast<size_t>(y) * c.w + x], kPalette[s.at(x / fx, y / fy)]))
            << c.w << "x" << c.h << " at " << x << "," << y;
  }
}

TEST(ScaledRgb, OneColourStaysThatColourAtAnySize) {
  Screen s;
  s.pixels.fill(kYellow);
  for (auto [w, h] : {std::pair{1280, 960}, {700, 333}, {101, 77}}) {
    for (const Rgb& p : scaled_rgb(s, w, h))
      ASSERT_TRUE(same(p, kPalette[kYellow])) << w << "x" << h;
  }
}

// At 1280 x 960 a raster row is 2.74 output rows: the axis row keeps its full
// colour on its inner rows and shades only where it meets the black rows.
TEST(ScaledRgb, ThinLineKeepsItsColourInsideAndShadesAtItsEdges) {
  Screen s;
  for (int col = 0; col < kWidth; ++col) s.pixels[175 * kWidth + col] = kYellow;
  const std::vector<Rgb> px = scaled_rgb(s, 1280, 960);
  auto at = [&](int y) { return px[static_cast<size_t>(y) * 1280 + 600]; };
  // Raster row 175 spans output rows 480.0 .. 482.74.
  EXPECT_TRUE(same(at(480), kPalette[kYellow]));
  EXPECT_TRUE(same(at(481), kPalette[kYellow]));
  const Rgb edge = at(482);  // 74 % yellow
  EXPECT_GT(edge.r, 150);
  EXPECT_LT(edge.r, kPalette[kYellow].r);
  EXPECT_TRUE(same(at(479), kPalette[kBlack]));
  EXPECT_TRUE(same(at(483), kPalette[kBlack]));
}

}  // namespace
}  // namespace grfxdrvr
