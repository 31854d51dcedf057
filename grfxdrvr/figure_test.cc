// SPDX-License-Identifier: MIT
#include "grfxdrvr/figure.h"

#include <gtest/gtest.h>

#include <string>

namespace grfxdrvr {
namespace {

int count(const Screen& s, uint8_t colour) {
  int n = 0;
  for (uint8_t p : s.pixels) n += p == colour;
  return n;
}

TEST(Figure, DrawsLinesMarkersCurveAndText) {
  Figure f;
  f.lines.push_back({{10, 5}, {12, 5}, kYellow});
  f.lines.push_back({{0, 0}, {3, 9}, kYellow});  // steep: one pixel per row
  f.markers.push_back({100.5, 50});
  f.markers.push_back({600, 1});  // cut where it leaves `inside`
  f.curve = {{200, 100}, {210, 100}, {1e300, 0}, {220, 110}};
  f.inside = {1, 639, 1, 349};
  f.labels.push_back({{300, 200}, "H", kLightGrey, Label::Anchor::kRight});
  Screen s;
  draw_figure(f, s);
  EXPECT_EQ(count(s, kYellow), 3 + 10);
  EXPECT_EQ(s.at(98, 48), kLightRed);
  EXPECT_EQ(s.at(102, 52), kLightRed);
  EXPECT_EQ(s.at(103, 50), kBlack);
  EXPECT_EQ(count(s, kLightRed), 25 + 15);  // the second marker: rows 1..3
  // The segment to the far sample and on from it is left out.
  EXPECT_EQ(count(s, kLightMagenta), 11);
  // 'H' ends at column 299: its stems in columns 292..293 and 297..298.
  EXPECT_EQ(s.at(292, 206), kLightGrey);
  EXPECT_EQ(s.at(300, 206), kBlack);
}

TEST(Figure, SvgHasTextPathAndShapes) {
  Figure f;
  f.markers = {{10, 20}, {30, 40}};
  f.curve = {{0, 0}, {640, 350}};
  f.labels.push_back({{8, 0}, "R^2 <1> & \"so\"", kLightGrey, Label::Anchor::kLeft});
  const std::string svg = svg_document(f, "trendln - order 1 fit");
  EXPECT_NE(svg.find("<title>trendln - order 1 fit</title>"), std::string::npos);
  EXPECT_NE(svg.find("d=\"M0.00 0.00 L640.00 480.00\""), std::string::npos);
  EXPECT_NE(svg.find(">R^2 &lt;1&gt; &amp; &quot;so&quot;</text>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"7.50\" y=\"24.00\" width=\"5\" height=\"6.86\"/>"),
            std::string::npos);
}

}  // namespace
}  // namespace grfxdrvr
