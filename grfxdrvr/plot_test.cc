// SPDX-License-Identifier: MIT
#include "grfxdrvr/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grfxdrvr/display_testing.h"
#include "grfxdrvr/font.h"
#include "textio/reader.h"

namespace grfxdrvr {
namespace {

struct Ranges {
  double xmin, xmax, ymin, ymax;
};

std::ostream& operator<<(std::ostream& os, const Ranges& r) {
  return os << "x " << r.xmin << ".." << r.xmax << " y " << r.ymin << ".." << r.ymax;
}

const Ranges kUnit = {0, 640, 0, 350};  // one user unit per pixel
const Ranges kCentred = {-5, 5, -35, 35};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kOffRaster = 1e6;  // a curve sample right of the raster

using XY = std::pair<double, double>;

class PlotTest : public DisplayTest {
 protected:
  // Plots `points` and `samples` (the other samples right of the raster) on
  // a fresh display, the keyboard reading `input` and the console line
  // pending, as the fit pass leaves it; returns the screen as the presenter
  // showed it while the plot waited.
  const Screen& plot(const Ranges& r, const std::vector<XY>& points,
                     const std::vector<XY>& samples = {}) {
    SetUp();
    type(input);
    return plot_next(r, points, samples);
  }
  // The same, the display as the last plot left it.
  const Screen& plot_next(const Ranges& r, const std::vector<XY>& points,
                          const std::vector<XY>& samples = {}) {
    for (size_t i = 0; i < points.size(); ++i) {
      x(static_cast<int64_t>(i + 1)) = points[i].first;
      y(static_cast<int64_t>(i + 1)) = points[i].second;
    }
    for (int i = 1; i <= kSamples; ++i) {
      bool given = static_cast<size_t>(i) <= samples.size();
      curvex(i) = given ? samples[static_cast<size_t>(i - 1)].first : kOffRaster;
      curvey(i) = given ? samples[static_cast<size_t>(i - 1)].second : 0;
    }
    int32_t n = static_cast<int32_t>(points.size());
    textio::console().list("PLOT");
    grfxdrvr::plot(r.xmin, r.xmax, r.ymin, r.ymax, n, x, y, curvex, curvey);
    return *presenter.seen;
  }

  std::string input = "\n";
  PointTable x, y;
  CurveTable curvex, curvey;
};

struct Box {
  int col0, col1, row0, row1;
  long count;  // pixels of the colour
};

bool operator==(const Box& a, const Box& b) {
  return a.col0 == b.col0 && a.col1 == b.col1 && a.row0 == b.row0 && a.row1 == b.row1 &&
         a.count == b.count;
}
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "cols " << b.col0 << ".." << b.col1 << " rows " << b.row0 << ".." << b.row1 << " ("
            << b.count << " pixels)";
}

// The smallest box around every pixel of `colour`.
Box box_of(const Screen& s, uint8_t colour) {
  Box b{kWidth, -1, kHeight, -1, 0};
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      if (s.at(col, row) != colour) continue;
      b = {std::min(b.col0, col), std::max(b.col1, col), std::min(b.row0, row),
           std::max(b.row1, row), b.count + 1};
    }
  }
  return b;
}

Box block(int col0, int col1, int row0, int row1) {
  return {col0, col1, row0, row1, long{col1 - col0 + 1} * (row1 - row0 + 1)};
}

std::vector<int> yellow_rows_at(const Screen& s, int col) {
  std::vector<int> rows;
  for (int row = 0; row < kHeight; ++row) {
    if (s.at(col, row) == kYellow) rows.push_back(row);
  }
  return rows;
}

std::vector<int> yellow_cols_at(const Screen& s, int row) {
  std::vector<int> cols;
  for (int col = 0; col < kWidth; ++col) {
    if (s.at(col, row) == kYellow) cols.push_back(col);
  }
  return cols;
}

std::string text_row(const Screen& s, int row) {
  return std::string(s.text.begin() + row * kTextCols, s.text.begin() + (row + 1) * kTextCols);
}

TEST_F(PlotTest, AxesGoThroughTheOrigin) {
  struct Case {
    Ranges r;
    int row, col;
  } cases[] = {
      {kUnit, 349, 0},             // row 350 clamped
      {kCentred, 175, 320},        // the centre of the raster
      {{2, 10, 1, 3}, 349, 0},     // spans from the origin, 10 and 3
      {{-8, -2, -9, -1}, 0, 639},  // row just below 0; column 640 clamped
      {{3, 3, 0, 350}, 349, 0},    // every x 3
      {{0, 0, -35, 35}, 175, 0},   // every x 0: the span is taken as 1
      {{-5, 5, 0, 0}, 349, 320},   // every calculated y 0: the same
      {{0, 0, 0, 0}, 349, 0},
  };
  for (const Case& c : cases) {
    const Screen& s = plot(c.r, {});
    // Away from the prompt (text rows 0..1) and from the other axis.
    EXPECT_EQ(yellow_rows_at(s, 600), std::vector<int>{c.row}) << c.r;
    EXPECT_EQ(yellow_cols_at(s, 300), std::vector<int>{c.col}) << c.r;
  }
}

TEST_F(PlotTest, MarkersAreBlocksCutAtTheTopAndLeft) {
  struct Case {
    Ranges r;
    XY point;
    Box marker;
  } cases[] = {
      {kUnit, {100, 100}, block(98, 102, 248, 252)},
      {kUnit, {0.5, 349.5}, block(0, 2, 0, 2)},       // positions 0.5: -1..2 visited
      {kUnit, {640, 0}, block(638, 639, 348, 349)},   // beyond the raster: ignored
      {kCentred, {0, 0}, block(318, 322, 173, 177)},  // row 175.0000026
      // Every x 3: the point is at column 640 but for the single-precision
      // scale 3/640, a little too large: 639.99997, so columns 637..641.
      {{3, 3, 0, 350}, {3, 100}, block(637, 639, 248, 252)},
      {{0, 0, 0, 350}, {0, 100}, block(0, 2, 248, 252)},     // zero x span
      {{0, 640, 0, 0}, {100, 0}, block(98, 102, 348, 349)},  // zero y span
  };
  for (const Case& c : cases) {
    const Screen& s = plot(c.r, {c.point});
    EXPECT_EQ(box_of(s, kLightRed), c.marker)
        << c.r << " point " << c.point.first << "," << c.point.second;
  }
}

// A point counts as outside when no pixel of its marker is on the raster
// (or its position has no 32-bit value); the presenter is told before the
// wait.
TEST_F(PlotTest, PointsOutsideAreCounted) {
  plot(kUnit, {{100, 100}, {100, 1000}, {700, 100}, {640, 0}, {-3, 100}, {100, 1e300}});
  EXPECT_EQ(presenter.placed_outside, 4);
  plot(kUnit, {{100, 100}, {640, 0}, {-2.5, 100}});
  EXPECT_EQ(presenter.placed_outside, 0);
}

TEST_F(PlotTest, CurveSampleLightsOnePixel) {
  const Screen& s = plot(kUnit, {}, {{100, 100}, {0.5, 349.5}, {639.9, 0.1}});
  EXPECT_EQ(s.at(100, 250), kLightMagenta);
  EXPECT_EQ(s.at(0, 0), kLightMagenta);
  EXPECT_EQ(s.at(639, 349), kLightMagenta);
  EXPECT_EQ(box_of(s, kLightMagenta).count, 3);
}

TEST_F(PlotTest, CurveCoversMarkersCoverAxes) {
  // The point sits on the x axis (row 349) and the sample on the point.
  const Screen& s = plot(kUnit, {{100, 1}}, {{100, 1}});
  EXPECT_EQ(s.at(100, 349), kLightMagenta);
  EXPECT_EQ(s.at(98, 349), kLightRed);
  EXPECT_EQ(s.at(102, 347), kLightRed);
  EXPECT_EQ(s.at(97, 349), kYellow);
  EXPECT_EQ(s.at(103, 349), kYellow);
}

TEST_F(PlotTest, PositionsBeyondTheIntegersAreLeftOut) {
  const double kHuge = 1e300;
  const Screen& s = plot(kUnit, {{100, 100}, {100, kHuge}, {kNaN, 100}, {-1e12, 100}},
                         {{200, 100}, {kHuge, 0}, {0, -kHuge}, {kNaN, kNaN}});
  EXPECT_EQ(box_of(s, kLightRed), block(98, 102, 248, 252));
  EXPECT_EQ(box_of(s, kLightMagenta), block(200, 200, 250, 250));
  EXPECT_EQ(screen().mode, Mode::kText);
}

// The raster is cleared at each plot by writing only what was drawn on it.
TEST_F(PlotTest, APlotAfterOthersShowsWhatItShowsAlone) {
  std::mt19937 rng(5);
  auto scatter = [&rng](int count, double lo, double hi) {
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<XY> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v.emplace_back(u(rng), u(rng));
    return v;
  };
  // Markers over the whole raster and beyond its edges, axes elsewhere.
  const std::vector<XY> before = scatter(kMaxPoints, -700, 700);
  const std::vector<XY> before_curve = scatter(kSamples, -700, 700);
  const std::vector<XY> points = scatter(50, 10, 30);
  const std::vector<XY> curve = scatter(kSamples, 10, 30);
  const Ranges r = {10, 30, 10, 30};
  // The raster keeps the picture once the plot is over.
  plot(r, points, curve);
  const Screen alone = screen();

  input = "\n\n\n";
  SetUp();
  type(input);
  plot_next(kCentred, before, before_curve);
  plot_next({-700, 700, -700, 700}, before, before_curve);
  plot_next(r, points, curve);
  EXPECT_TRUE(screen().pixels == alone.pixels);
}

// A presenter that shows no raster gets the same session, failures
// included, and nothing is drawn on the raster; the next plot that is shown
// draws what it draws alone.
TEST_F(PlotTest, ARasterThatNothingShowsIsLeftAlone) {
  struct Case {
    Ranges r;
    std::vector<XY> points, samples;
    std::string input;
    int failure;  // 0: none
  } cases[] = {
      {kUnit, {{100, 100}, {0.5, 349.5}}, {{200, 100}}, "go on\n", 0},
      {kCentred, {{-5, -35}, {kNaN, 1}, {1e300, 1}}, {{0, 0}, {4.9, 34}}, "\n", 0},
      {{0, 1e39, 0, 350}, {{1, 1}}, {}, "\n", 6104},  // the scaling fails
      {kUnit, {{100, 100}}, {}, "", textio::kEndOfFile},
  };
  struct Seen {
    std::string console, text;
    int failure = 0, waits = 0;
    Mode mode = Mode::kText;
  };
  auto run = [this](const Case& c) {
    Seen seen;
    sink.bytes.clear();
    presenter.seen.reset();
    presenter.waits = 0;
    try {
      plot_next(c.r, c.points, c.samples);
    } catch (const textio::Failure& f) {
      seen.failure = f.code();
    }
    seen.console = sink.bytes;
    if (presenter.seen) seen.text.assign(presenter.seen->text.begin(), presenter.seen->text.end());
    seen.waits = presenter.waits;
    seen.mode = screen().mode;
    return seen;
  };
  const std::vector<XY> busy = {{100, 100}, {300, 200}, {600, 20}};
  for (const Case& c : cases) {
    presenter.shows = true;
    SetUp();
    type(c.input);
    const Seen shown = run(c);
    const Screen alone = screen();

    type("\n");
    plot_next(kUnit, busy, busy);
    const Screen picture = screen();
    presenter.shows = false;
    presenter.begins = 0;
    type(c.input);
    const Seen unshown = run(c);
    EXPECT_EQ(unshown.console, shown.console) << c.r;
    EXPECT_EQ(unshown.failure, shown.failure) << c.r;
    EXPECT_EQ(unshown.text, shown.text) << c.r;
    EXPECT_EQ(unshown.waits, shown.waits) << c.r;
    EXPECT_EQ(unshown.mode, shown.mode) << c.r;
    // Black from the switch to graphics on, as the plot found it before.
    EXPECT_TRUE(screen().pixels == (presenter.begins > 0 ? Screen{}.pixels : picture.pixels))
        << c.r;
    if (c.failure != 0) continue;
    presenter.shows = true;
    type(c.input);
    run(c);
    EXPECT_TRUE(screen().pixels == alone.pixels) << c.r;
  }
}

TEST_F(PlotTest, PromptShowsOnTheSecondTextRow) {
  const Screen& s = plot(kUnit, {});
  EXPECT_EQ(text_row(s, 0), std::string(kTextCols, ' '));
  EXPECT_EQ(text_row(s, 1).substr(0, kContinuePrompt.size() + 1),
            std::string(kContinuePrompt) + " ");
  for (int i = 0; i < static_cast<int>(kContinuePrompt.size()); ++i) {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int px = 0; px < kCellWidth; ++px) {
        bool lit = glyph_row(kContinuePrompt[static_cast<size_t>(i)], y) & (0x80 >> px);
        ASSERT_EQ(s.at(i * kCellWidth + px, kCellHeight + y), lit ? kLightGrey : kBlack)
            << "character " << i << " pixel " << px << "," << y;
      }
    }
  }
  // The console holds the records' bytes and nothing else.
  EXPECT_EQ(sink.bytes, "PLOT\r\nHIT <CR> TO CONTINUE\r\n");
}

TEST_F(PlotTest, ReadsOneLineAndReturnsToText) {
  input = "go on\nnext\n";
  plot(kUnit, {{100, 100}});
  EXPECT_EQ(presenter.waits, 1);
  EXPECT_EQ(presenter.ends, 1);
  EXPECT_EQ(screen().mode, Mode::kText);
  EXPECT_EQ(text_row(screen(), 1), std::string(kTextCols, ' '));
  EXPECT_EQ(textio::read_char(textio::keyboard()), 'n');
}

// The presenter is handed the mapping the plot drew with: read back at a
// point's raster position it gives the point's values.
TEST_F(PlotTest, HandsThePresenterTheMappingItDrewWith) {
  struct Case {
    Ranges r;
    XY point;
  } cases[] = {
      {kUnit, {100, 100}},
      {kCentred, {2, 14}},
      {{2, 10, 1, 3}, {7.5, 2.25}},
      {{-8, -2, -9, -1}, {-3, -4}},
  };
  for (const Case& c : cases) {
    plot(c.r, {c.point});
    const PlotMapping& m = presenter.begun_mapping;
    const double col = static_cast<double>(m.column(c.point.first));
    const double row = static_cast<double>(m.row(c.point.second));
    EXPECT_NEAR(m.x_at(col), c.point.first, 1e-9) << c.r;
    EXPECT_NEAR(m.y_at(row), c.point.second, 1e-9) << c.r;
    // The marker is centred where the mapping puts the point.
    const Screen& s = *presenter.seen;
    EXPECT_EQ(s.at(static_cast<int>(col), static_cast<int>(row)), kLightRed) << c.r;
  }
  EXPECT_FLOAT_EQ(presenter.begun_mapping.xscale, 8.0f / 640);  // the last case: span 8
}

TEST_F(PlotTest, EndOfInputAtThePromptLeavesGraphicsMode) {
  input = "";
  try {
    plot(kUnit, {});
    FAIL() << "no failure";
  } catch (const textio::Failure& f) {
    EXPECT_EQ(f.code(), textio::kEndOfFile);
  }
  EXPECT_EQ(screen().mode, Mode::kGraphics);
}

TEST_F(PlotTest, ScalingFailsBeforeTheDisplayChanges) {
  // A span beyond single precision overflows when it is stored.
  try {
    plot({0, 1e39, 0, 350}, {});
    FAIL() << "no failure";
  } catch (const textio::Failure& f) {
    EXPECT_EQ(f.code(), 6104);
  }
  EXPECT_EQ(screen().mode, Mode::kText);
  EXPECT_EQ(presenter.begins, 0);
}

TEST_F(PlotTest, WholeCallOnTheNullPresenter) {
  auto null = make_null_presenter();
  use_presenter(null.get());
  type("\r\n");
  x(1) = 2;
  y(1) = 3;
  for (int i = 1; i <= kSamples; ++i) {
    curvex(i) = i * 0.02;
    curvey(i) = i * 0.02;
  }
  textio::console().list("PLOT");
  grfxdrvr::plot(0.0, 10.0, 0.0, 10.0, 1, x, y, curvex, curvey);

  EXPECT_EQ(screen().mode, Mode::kText);
  EXPECT_EQ(sink.bytes, "PLOT\r\nHIT <CR> TO CONTINUE\r\n");
  // The raster keeps the picture: the marker around column 128, row 245, and
  // the line y = x from (1, 349) up to column 638, its last sample (10, 10)
  // falling on column 640, beyond the raster.
  const Screen& s = screen();
  EXPECT_EQ(box_of(s, kLightRed), block(126, 130, 243, 247));
  EXPECT_EQ(box_of(s, kLightMagenta), (Box{1, 638, 0, 349, kSamples - 1}));
}

}  // namespace
}  // namespace grfxdrvr
