// SPDX-License-Identifier: MIT
#include "grfxdrvr/views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grfxdrvr/plot.h"
#include "grfxdrvr/png.h"
#include "grfxdrvr/ticks.h"

namespace grfxdrvr {
namespace {

TEST(Ticks, RoundValuesWithinTheMarginedRange) {
  struct Case {
    const char* what;
    long double lo, hi;  // of the values
    int most;
    std::vector<std::string> labels;
  } cases[] = {
      {"all positive", 2, 10, 6, {"2", "4", "6", "8", "10"}},
      {"all negative", -9, -1, 6, {"-8", "-6", "-4", "-2"}},
      {"spanning 0", -35, 35, 6, {"-20", "0", "20"}},
      {"one value", 3, 3, 6, {"2.8", "3.0", "3.2"}},
      {"every value 0", 0, 0, 6, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
      {"huge", 1e300, 5e300, 6, {"1e+300", "2e+300", "3e+300", "4e+300", "5e+300"}},
      {"beyond the doubles' span", -1e308, 1e308, 4, {"-1e+308", "0", "1e+308"}},
      {"tiny", 1e-9, 3e-9, 6, {"1.0e-09", "1.5e-09", "2.0e-09", "2.5e-09", "3.0e-09"}},
      {"years", 1871, 1970, 6, {"1880", "1900", "1920", "1940", "1960"}},
      {"lake levels", 575.96L, 581.86L, 8, {"576", "577", "578", "579", "580", "581", "582"}},
      {"small around a large value",
       1e15 + 2,
       1e15 + 6,
       3,
       {"1.000000000000002e+15", "1.000000000000004e+15", "1.000000000000006e+15"}},
  };
  for (const Case& c : cases) {
    const Span s = padded(c.lo, c.hi);
    EXPECT_LE(s.lo, c.lo) << c.what;
    EXPECT_GE(s.hi, c.hi) << c.what;
    const Ticks t = round_ticks(s, c.most);
    EXPECT_EQ(t.labels, c.labels) << c.what;
    ASSERT_EQ(t.values.size(), t.labels.size()) << c.what;
    for (long double v : t.values) {
      EXPECT_GE(v, s.lo) << c.what;
      EXPECT_LE(v, s.hi) << c.what;
    }
  }
}

// The example of a fit that misses its points worst at the right: vapour
// pressure of mercury (mmHg) against temperature (degrees C), and the line
// of order 1 through it.
struct Example {
  std::vector<double> x, y, calculated, curvex, curvey;
  PlotInfo plot;

  Example(std::vector<double> xs, std::vector<double> ys, double a, double b)
      : x(std::move(xs)), y(std::move(ys)), curvex(kSamples), curvey(kSamples) {
    for (double v : x) calculated.push_back(a + b * v);
    const double lo = x.front(), step = (x.back() - x.front()) / kSamples;
    for (int i = 0; i < kSamples; ++i) {
      curvex[i] = lo + i * step;
      curvey[i] = a + b * curvex[i];
    }
    plot.order = 1;
    plot.x = x.data(), plot.y = y.data(), plot.n = static_cast<int32_t>(x.size());
    plot.curvex = curvex.data(), plot.curvey = curvey.data();
    plot.calculated = calculated.data();
  }
};

Example pressure() {
  Example e(
      {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 260, 280, 300, 320, 340, 360},
      {0.0002, 0.0012, 0.006, 0.03, 0.09, 0.27, 0.75, 1.85, 4.2, 8.8, 17.3, 32.1, 57, 96, 157, 247,
       376, 558, 806},
      -147.89887263157894, 1.5124198771929824);
  e.plot.r2 = 0.5742492379830388, e.plot.rms = 142.65615118280704;
  return e;
}

// Lake levels (feet) by year, and the Nile's flow with raw years: data far
// from the origin, where the plot shows a band or a sliver.
Example lake() {
  std::vector<double> x, y;
  for (int i = 0; i < 98; ++i) {
    x.push_back(1875 + i);
    y.push_back(579.0 + 2.9 * std::sin(i * 0.37) * (i % 7 == 0 ? 1 : 0.8));
  }
  return Example(x, y, 581.0, -0.001);
}

Example nile() {
  std::vector<double> x, y;
  for (int i = 0; i < 100; ++i) {
    x.push_back(1871 + i);
    y.push_back(i < 28 ? 1100 + 270 * std::cos(i * 1.3) : 850 + 250 * std::sin(i * 0.9));
  }
  return Example(x, y, 6000, -2.6);
}

// Every point's whole marker lies inside the view's frame, and the curve
// within the raster.
TEST(DataView, HoldsEveryPointAndTheCurve) {
  for (const Example& e : {pressure(), lake(), nile()}) {
    const Figure f = data_figure(e.plot);
    ASSERT_EQ(f.markers.size(), e.x.size());
    for (const Position& m : f.markers) {
      EXPECT_GE(static_cast<int>(m.col - 2), f.inside.col0) << m.col;
      EXPECT_LE(static_cast<int>(m.col + 2), f.inside.col1) << m.col;
      EXPECT_GE(static_cast<int>(m.row - 2), f.inside.row0) << m.row;
      EXPECT_LE(static_cast<int>(m.row + 2), f.inside.row1) << m.row;
    }
    for (const Position& p : f.curve) {
      EXPECT_GE(p.col, f.inside.col0);
      EXPECT_LE(p.col, f.inside.col1 + 1);
      EXPECT_GE(p.row, f.inside.row0);
      EXPECT_LE(p.row, f.inside.row1 + 1);
    }
    Screen s;
    draw_figure(f, s);
    for (size_t i = 0; i < f.markers.size(); ++i) {
      const uint8_t c =
          s.at(static_cast<int>(f.markers[i].col), static_cast<int>(f.markers[i].row));
      EXPECT_TRUE(c == kLightRed || c == kLightMagenta) << "point " << i;
    }
  }
}

// The labels of a figure, as they read.
std::vector<std::string> labels_of(const Figure& f) {
  std::vector<std::string> out;
  for (const Label& l : f.labels) out.push_back(l.text);
  return out;
}

TEST(DataView, TicksLabelsAndLegend) {
  const Figure f = data_figure(pressure().plot);
  EXPECT_EQ(labels_of(f), (std::vector<std::string>{"0", "50", "100", "150", "200", "250", "300",
                                                    "350", "0", "200", "400", "600", "800",
                                                    "order 1   R^2 0.574249   rms error 142.656"}));
  // The x labels stand centred under their ticks, the y labels right of
  // nothing but left of the frame.
  const Figure years = data_figure(nile().plot);
  for (const Label& l : years.labels) {
    if (l.anchor == Label::Anchor::kCentre) EXPECT_EQ(l.at.row, kViewBottom + 6) << l.text;
    if (l.anchor == Label::Anchor::kRight) EXPECT_LT(l.at.col, years.inside.col0) << l.text;
  }
  const std::vector<std::string> nile_labels = labels_of(years);
  EXPECT_EQ(nile_labels.front(), "1880");
}

TEST(DataView, ZeroLinesOnlyWhereZeroIsInRange) {
  auto yellow_lines = [](const Figure& f) {
    int n = 0;
    for (const Line& l : f.lines) n += l.colour == kYellow;
    return n;
  };
  EXPECT_EQ(yellow_lines(data_figure(pressure().plot)), 2);  // x from 0, y below 0
  EXPECT_EQ(yellow_lines(data_figure(nile().plot)), 0);
  EXPECT_EQ(yellow_lines(residual_figure(nile().plot)), 1);  // the residuals' zero
}

TEST(ResidualView, NamesTheLargestResidual) {
  const Figure f = residual_figure(pressure().plot);
  ASSERT_FALSE(f.labels.empty());
  EXPECT_EQ(f.labels.back().text, "residuals of the order 1 fit   largest 409.428 at x 360");
  ASSERT_EQ(f.markers.size(), 19u);
  // The point at x 100 is about on the line: its marker on the zero line.
  const Line& zero = f.lines[1];  // after the x zero line
  ASSERT_EQ(zero.from.row, zero.to.row);
  EXPECT_NEAR(f.markers[5].row, zero.from.row, 3.0);
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string testdata(const std::string& name) {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/') + 1) + "testdata/" + name;
}

// The views of the example, pixel for pixel as stored (as PNG files, to
// be looked at). TRENDLN_UPDATE_PICTURES=1 writes them anew.
TEST(Views, AsStored) {
  const Example e = pressure();
  for (auto [view, name] : {std::pair{View::kData, "pressure-data.png"},
                            {View::kResiduals, "pressure-residuals.png"}}) {
    Screen s;
    draw_figure(figure_of(view, e.plot), s);
    const std::string path = testdata(name);
    if (std::getenv("TRENDLN_UPDATE_PICTURES") != nullptr) std::ofstream(path) << png_bytes(s);
    std::vector<Rgb> px;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_png(read(path), &px, &w, &h)) << path;
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    int differ = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      const Rgb& want = px[i];
      const Rgb& got = kPalette[s.pixels[i]];
      differ += want.r != got.r || want.g != got.g || want.b != got.b;
    }
    EXPECT_EQ(differ, 0) << name;
  }
}

TEST(Views, KeysAndTheirText) {
  Example e = pressure();
  EXPECT_EQ(keys_text(View::kPlot, e.plot), "plot - D data  R residuals  S PNG  V SVG");
  e.plot.outside = 2;
  EXPECT_EQ(keys_text(View::kPlot, e.plot),
            "plot, 2 points outside: D shows all - R residuals  S PNG  V SVG");
  e.plot.outside = 1;
  EXPECT_EQ(keys_text(View::kPlot, e.plot),
            "plot, 1 point outside: D shows all - R residuals  S PNG  V SVG");
  EXPECT_EQ(keys_text(View::kData, e.plot), "data view - P plot  R residuals  S PNG  V SVG");
  EXPECT_EQ(keys_text(View::kResiduals, e.plot), "residuals - P plot  D data  S PNG  V SVG");
  EXPECT_EQ(view_for_key('d', e.plot), View::kData);
  EXPECT_EQ(view_for_key('R', e.plot), View::kResiduals);
  EXPECT_EQ(view_for_key('p', e.plot), View::kPlot);
  EXPECT_EQ(view_for_key('x', e.plot), std::nullopt);
  // Without the calculated values there are no residuals to show.
  e.plot.calculated = nullptr;
  EXPECT_EQ(view_for_key('r', e.plot), std::nullopt);
  EXPECT_EQ(keys_text(View::kData, e.plot), "data view - P plot  S PNG  V SVG");
  EXPECT_EQ(first_view(nullptr), View::kPlot);
  EXPECT_EQ(first_view("data"), View::kData);
  EXPECT_EQ(first_view("DATA"), View::kPlot);
}

// A view on the live screen keeps the live text (the prompt) and cursor.
TEST(Views, ShownWithTheConsoleText) {
  Screen live;
  live.text.fill(' ');
  const std::string prompt = "HIT <CR> TO CONTINUE";
  std::copy(prompt.begin(), prompt.end(), live.text.begin() + kTextCols);
  live.cursor_row = 2;
  const Screen s = view_screen(View::kData, pressure().plot, live);
  EXPECT_EQ(s.text, live.text);
  EXPECT_EQ(s.cursor_row, 2);
  bool grey_in_prompt = false;
  for (int row = 14; row < 28; ++row)
    for (int col = 0; col < 8; ++col) grey_in_prompt |= s.at(col, row) == kLightGrey;
  EXPECT_TRUE(grey_in_prompt);
}

// For half blocks the labels are characters of the text layer, nearest to
// where they would be drawn, and not glyphs on the raster.
TEST(Views, LabelsAsText) {
  Screen live;
  live.text.fill(' ');
  const Screen s = view_screen(View::kData, pressure().plot, live, Labels::kAsText);
  auto text_row = [&s](int row) {
    return std::string(s.text.begin() + row * kTextCols, s.text.begin() + (row + 1) * kTextCols);
  };
  EXPECT_EQ(text_row(0).substr(1, 42), "order 1   R^2 0.574249   rms error 142.656");
  EXPECT_NE(text_row(23).find("150"), std::string::npos);  // the x labels
  int grey = 0;
  for (uint8_t p : s.pixels) grey += p == kLightGrey;
  // Only the tick marks: 4 pixels each.
  EXPECT_EQ(grey, 4 * (8 + 5));
}

}  // namespace
}  // namespace grfxdrvr
