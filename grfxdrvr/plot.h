// SPDX-License-Identifier: MIT
// The plot of one fit: the points and the sampled curve scaled onto the
// 640 x 350 raster so that the origin always shows, with the two axes through
// it, then a pause for a line and back to the text screen.
#ifndef GRFXDRVR_PLOT_H_
#define GRFXDRVR_PLOT_H_

#include <cstdint>
#include <string_view>

#include "textio/guard.h"

namespace grfxdrvr {

// The tables the plot is handed: the point set (at most 1000 points) and the
// sampled curve (500 samples). The run keeps its point set and curve in these
// tables, so that they are handed over as they are.
constexpr int kMaxPoints = 1000;
constexpr int kSamples = 500;
using PointTable = textio::Array<double, 1, kMaxPoints>;
using CurveTable = textio::Array<double, 1, kSamples>;

// The closing prompt, a list-directed console record.
constexpr std::string_view kContinuePrompt = "HIT <CR> TO CONTINUE";

// Draws points x(1..n), y(1..n) and the 500 curve samples; xmin..xmax is the
// x range of the points, ymin..ymax the range of the calculated y. Then writes
// the prompt, reads one line (any line) from the keyboard and returns in text
// mode.
//
// Scaling, in single precision: a span is xmax when xmin > 0, xmax - xmin when
// xmax >= 0, else -xmin; a span of 0 is taken as 1. Column = (x + xoff) /
// (span / 640), row = (y + yoff) / -(yspan / 350) + 350, the offset being
// -min or 0 when that is negative; positions truncate toward zero. The x axis
// row (at most 349) and the y axis column (at most 639) are those of the
// origin.
//   x 0..640, y 0..350:  axes row 349, column 0;  point (100,100) -> marker
//                        columns 98..102 x rows 248..252, curve pixel (100,250)
//   x -5..5, y -35..35:  axes row 175, column 320
//   x -8..-2, y -9..-1:  axes row 0, column 639
// A marker is the 5 x 5 block around the point, less any pixel with a
// negative column or row; a marker or curve sample whose position has no
// 32-bit value is left out. Curve pixels cover markers, markers the axes.
// When nothing may show the plot (plot_may_show() false) no marker or curve
// position is computed: none would be drawn or placed, and none can fail once
// the scales passed their checks (finite values over finite nonzero scales;
// a position without a 32-bit value is never converted).
//
// Failures: the scaling's arithmetic (M61nn, in text mode still), an index
// beyond the tables (F6096), the end of the keyboard input at the prompt
// (F6501, the display left in graphics mode).
void plot(const double& xmin, const double& xmax, const double& ymin, const double& ymax,
          const int32_t& n, const PointTable& x, const PointTable& y, const CurveTable& curvex,
          const CurveTable& curvey);

}  // namespace grfxdrvr

#endif  // GRFXDRVR_PLOT_H_
